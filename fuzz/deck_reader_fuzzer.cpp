// libFuzzer harness of the deck reader: any input, taken as a deck, is read
// through the deck stages of a run (read_and_prepare without the atmospheric
// functions) on a started Run, under the fuzzing work caps. An input error or
// a model stop is a normal end, and an input error's message is one line that
// says so (as the whole-run properties ask); any other exception, a crash, a sanitizer report, a
// hang or a runaway allocation is a finding.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "api/run_sequence.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dov::fuzz::start_harness(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::istringstream in(dov::fuzz::deck_of(data, size));
  try {
    dov::fuzz::read_deck_stages(in);
  } catch (const dov::InputError& e) {
    const std::string m = e.what();
    if (m.rfind("input error", 0) != 0 || m.find('\n') != std::string::npos) {
      std::fprintf(stderr, "dov deck-reader fuzzer: a malformed input error message: %s\n",
                   m.c_str());
      std::abort();
    }
  } catch (const dov::ModelStop&) {
  }
  dov::fuzz::harness_scratch->restore();
  return 0;
}
