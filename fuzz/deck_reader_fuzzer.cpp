// libFuzzer harness of the deck reader: any input, taken as a deck, is read
// through the deck stages of a run (read_and_prepare without the atmospheric
// functions) on a started Run, under the fuzzing work caps. An input error or
// a model stop is a normal end, and an input error's message is one line that
// says so (as the whole-run properties ask); any other exception, a crash, a sanitizer report, a
// hang or a runaway allocation is a finding.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "main/deck_reader.h"
#include "main/run.h"
#include "main/run_sequence.h"

namespace {

dov::fuzz::ScratchFolder* scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dov::fuzz::make_paths_absolute(argc, argv);
  scratch = new dov::fuzz::ScratchFolder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::istringstream in(dov::fuzz::deck_of(data, size));
  std::ostringstream report;
  auto run = std::make_unique<dov::Run>(report);
  run->threads = 1;
  run->bounds = dov::fuzz::fuzz_bounds;
  dov::startup(*run);
  dov::DeckReader reader(in);
  try {
    dov::read_and_prepare(*run, reader, /*atmospheric_functions=*/false);
  } catch (const dov::InputError& e) {
    const std::string m = e.what();
    if (m.rfind("input error", 0) != 0 || m.find('\n') != std::string::npos) {
      std::fprintf(stderr, "dov deck-reader fuzzer: a malformed input error message: %s\n",
                   m.c_str());
      std::abort();
    }
  } catch (const dov::ModelStop&) {
  }
  scratch->restore();
  return 0;
}
