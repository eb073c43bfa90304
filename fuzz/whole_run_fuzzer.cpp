// libFuzzer harness of a whole run: any input, taken as a deck, runs through
// simulate on one thread under the fuzzing work caps, and the result must have
// every property of a sound run (tests/api/run_properties.h): a complete
// report without NaN, Inf or asterisk-filled fields, transmittances and
// spherical albedos in [0, 1], degrees of polarization in [0, 100]; or an
// input error with exit status 2 and one line naming the record; or a stop or
// a solver divergence with their statuses. A violation aborts: a finding.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/api/run_properties.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dov::fuzz::start_harness(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string deck = dov::fuzz::deck_of(data, size);
  const dov::Result r =
      dov::simulate_bounded(deck, dov::Options{.threads = 1}, dov::fuzz::fuzz_bounds);
  const std::vector<std::string> violations = dov::testing::run_property_violations(r);
  if (!violations.empty()) {
    std::fprintf(stderr, "dov whole-run fuzzer: status %s, exit %d, message: %s\n",
                 dov::status_name(r.status), r.exit_status, r.message.c_str());
    for (const std::string& v : violations) std::fprintf(stderr, "  violation: %s\n", v.c_str());
    std::abort();
  }
  dov::fuzz::harness_scratch->restore();
  return 0;
}
