// What both fuzzing harnesses share: the work caps of a fuzzed run and the
// scratch folder it runs in.
//
// A deck may name an aerosol results file (".mie") to read (aerosol model 12)
// or to write (a Mie model with save flag 1). Every run happens in a scratch
// folder of its own that holds two valid results files, "golden_mie.mie" and
// "small.mie" (written at start by the decks of the test corpus that save
// them), so that a deck reading them gets past the file; every '/' of an input
// becomes '_', so that a name stays inside the folder; and after each input
// the folder is put back as it was, so that an input gives the same run
// whatever ran before it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "api/run_sequence.h"
#include "deck/deck_reader.h"
#include "run/run.h"
#include "run/work_bounds.h"

namespace dov::fuzz {

// Small enough that a whole run under the sanitizers takes under a second
// (0.7 s for a broad band, 1 to 7 s without the caps).
inline constexpr WorkBounds fuzz_bounds{
    .max_scattering_order = 4, .max_mie_radius_steps = 24, .equivalent_wavelength_only = true};

// The deck an input stands for: its bytes, with '/' turned into '_'.
inline std::string deck_of(const unsigned char* data, std::size_t size) {
  std::string deck(reinterpret_cast<const char*>(data), size);
  std::replace(deck.begin(), deck.end(), '/', '_');
  return deck;
}

// Reads a deck through the deck stages of a run (the aerosol and ground
// models, without the atmospheric functions) on one thread under the caps;
// false where the deck stops the run. Input errors and model stops propagate.
inline bool read_deck_stages(std::istream& deck) {
  std::ostringstream report;
  auto run = std::make_unique<Run>(report);
  run->threads = 1;
  run->bounds = fuzz_bounds;
  startup(*run);
  DeckReader reader(deck);
  return read_and_prepare(*run, reader, /*solution=*/nullptr);
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The harness works in its scratch folder: the paths of its command line
// (corpus folders, inputs, and the values of -artifact_prefix=, -dict= and
// -exact_artifact_path=) are made absolute first, before libFuzzer reads them.
inline void make_paths_absolute(int* argc, char*** argv) {
  static const char* const path_flags[] = {"-artifact_prefix=", "-dict=", "-exact_artifact_path="};
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    std::string prefix;
    if (!arg.empty() && arg[0] == '-') {
      for (const char* f : path_flags) {
        if (arg.rfind(f, 0) == 0) prefix = f;
      }
      if (prefix.empty()) continue;
    }
    std::string path = arg.substr(prefix.size());
    if (path.empty() || path[0] == '/') continue;
    // A relative artifact prefix may end in a partial name ("findings/crash-").
    const bool trailing_slash = path.back() == '/';
    path = std::filesystem::absolute(path).lexically_normal().string();
    if (trailing_slash && path.back() != '/') path += '/';
    (*argv)[i] = strdup((prefix + path).c_str());  // lives as long as the process
  }
}

class ScratchFolder {
 public:
  // Makes the folder, enters it and writes the results files.
  ScratchFolder() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "dov_fuzz_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("dov fuzzer: mkdtemp");
      std::abort();
    }
    path_ = tmpl;
    fs::current_path(path_);
    const fs::path src(DOV_SOURCE_DIR);
    // The deck stages alone write the file (after the Mie computation).
    for (const char* deck :
         {"tests/golden/mie_lognormal_save.deck", "tests/decks/mie_save_small.deck"}) {
      std::istringstream in(slurp(src / deck));
      if (!read_deck_stages(in)) {
        std::fprintf(stderr, "dov fuzzer: %s stopped\n", deck);
        std::abort();
      }
    }
    for (const auto& e : fs::directory_iterator(path_)) {
      kept_[e.path().filename().string()] = slurp(e.path());
    }
    if (kept_.size() != 2) {
      std::fprintf(stderr, "dov fuzzer: expected the two results files in %s\n", path_.c_str());
      std::abort();
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(path_.parent_path(), ec);
    std::filesystem::remove_all(path_, ec);
  }

  // Removes what a run left and restores the results files.
  void restore() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path_)) {
      const std::string name = e.path().filename().string();
      const auto k = kept_.find(name);
      if (k != kept_.end() && e.is_regular_file(ec) && slurp(e.path()) == k->second) continue;
      fs::remove_all(e.path(), ec);
    }
    for (const auto& [name, content] : kept_) {
      if (!fs::exists(path_ / name, ec)) std::ofstream(path_ / name, std::ios::binary) << content;
    }
  }

 private:
  std::filesystem::path path_;
  std::map<std::string, std::string> kept_;
};

// The scratch folder of a harness, made by start_harness at its
// initialisation and restored after each input.
inline ScratchFolder* harness_scratch = nullptr;

// What each harness's LLVMFuzzerInitialize does: the command line's paths
// made absolute, then the scratch folder made and entered.
inline void start_harness(int* argc, char*** argv) {
  make_paths_absolute(argc, argv);
  harness_scratch = new ScratchFolder;
}

}  // namespace dov::fuzz
