// Small decks for tests: a complete deck by record group, any group replaced.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "api/run_sequence.h"
#include "deck/deck_reader.h"
#include "run/run.h"
#include "scene/band_results.h"
#include "scene/spectral_loop.h"
#include "solution/scattering_solution.h"

namespace dov::testing {

struct Deck {
  std::string geometry = "0\n30 0 20 90 6 21\n";
  std::string atmosphere = "2\n";
  std::string aerosol = "1\n";
  std::string amount = "23\n";
  std::string target = "0\n";
  std::string sensor = "-1000\n";
  std::string band = "-1\n0.55\n";
  std::string ground = "0\n0\n0\n0.2\n";
  std::string correction = "-1\n";
  std::string polarization = "";

  std::string str() const {
    return geometry + atmosphere + aerosol + amount + target + sensor + band + ground + correction +
           polarization;
  }
};

struct ReadResult {
  std::unique_ptr<Run> run;
  // The scattering solution, when the atmospheric functions were asked for.
  std::unique_ptr<ScatteringSolution> solution;
  std::ostringstream report;
  std::string error;  // the input error, empty if the deck was read
  bool completed = false;
};

// A scratch folder that is the working directory while it lives: a run with
// a Mie aerosol writes its ".mie" file there.
class ScratchDir {
 public:
  ScratchDir() : old_(std::filesystem::current_path()) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("dov_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_, path_;
};

// Reads a deck through the deck stages of a run, in the current folder;
// the atmospheric functions of the band are computed only when asked for.
inline std::unique_ptr<ReadResult> read_deck_here(const std::string& text,
                                                  bool atmospheric_functions = false) {
  auto r = std::make_unique<ReadResult>();
  r->run = std::make_unique<Run>(r->report);
  if (atmospheric_functions) r->solution = std::make_unique<ScatteringSolution>();
  startup(*r->run);
  std::istringstream in(text);
  DeckReader reader(in);
  try {
    r->completed = read_and_prepare(*r->run, reader, r->solution.get());
  } catch (const InputError& e) {
    r->error = e.what();
  }
  return r;
}

// The same in a scratch folder of its own.
inline std::unique_ptr<ReadResult> read_deck(const std::string& text,
                                             bool atmospheric_functions = false) {
  ScratchDir scratch;
  return read_deck_here(text, atmospheric_functions);
}

// A whole run in a scratch folder: exit status, report and error stream.
struct SceneResult {
  int status = -1;
  std::string report, errors;
};

inline SceneResult run_deck(const std::string& text) {
  ScratchDir scratch;
  std::istringstream in(text);
  std::ostringstream out, err;
  SceneResult r;
  r.status = run_scene(in, out, err);
  r.report = out.str();
  r.errors = err.str();
  return r;
}

}  // namespace dov::testing

namespace dov::testing {

// A run up to its band results, without the report.
struct BandRun {
  std::unique_ptr<ReadResult> read;
  BandResults results;
  StepTable steps;
};

inline BandRun band_run(const std::string& text) {
  BandRun b;
  b.read = read_deck(text, true);
  if (b.read->error.empty() && b.read->completed)
    b.results = spectral_loop(*b.read->run, *b.read->solution, b.steps);
  return b;
}

}  // namespace dov::testing
