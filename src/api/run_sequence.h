// One run: read the deck record group by record group, compute between the
// groups, write the report.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "run/work_bounds.h"

namespace dov {

struct Run;
struct ScatteringSolution;
class SolutionCache;
class DeckReader;

// Exit statuses of a run other than 0 (a normal end, a stop point or a fatal
// model message).
inline constexpr int exit_input_error = 2;        // the deck cannot be read or makes no sense
inline constexpr int exit_internal_error = 3;     // a fault of the program
inline constexpr int exit_write_error = 4;        // the report could not be written
inline constexpr int exit_solver_divergence = 5;  // the successive orders do not converge

// What a run delivered: its structured result (without the report text,
// which went to the stream) and whether the report stream failed.
struct RunOutcome {
  Result result;
  // Warnings about the deck ("warning: deck line N: ..."), which the report
  // does not hold.
  std::vector<std::string> warnings;
  // The report's messages (its unframed lines), in the order written.
  std::vector<std::string> messages;
  bool write_failed = false;
  int write_errno = 0;  // errno when the final flush failed, else 0
};

// Runs the scene of the deck on `deck`, writing the report on `report`, with
// the numerics of `precision` and under the work caps `bounds` (none by
// default). With a `cache` (a batch's), the scattering solution is taken
// from it where an earlier scene solved the same inputs, and kept there
// otherwise.
RunOutcome execute_run(std::istream& deck, std::ostream& report, int threads,
                       Precision precision = Precision::standard, const WorkBounds& bounds = {},
                       SolutionCache* cache = nullptr);

// Runs the scene of the deck on `deck`, writing the report on `report`.
// Returns the process exit status (above); every non-zero status comes with
// one line on `errors` (for an input error it names the record and token),
// after the deck's warnings, one line each.
// `threads` bounds the threads of the run's parallel stages (0: every
// available core); the report does not depend on it. `precision` chooses the
// numerics of the solvers (Options::precision).
int run_scene(std::istream& deck, std::ostream& report, std::ostream& errors, int threads = 0,
              Precision precision = Precision::standard);

// The deck stages of the run on an already started Run, up to the surface
// polarization: the deck, read whole by `deck`, is taken group by group in
// the order of the stages, each group's warnings and error met there; the
// scattering solution of the run goes into `solution` (the stages that finish
// the scene read it). Returns false when the run stops early on the error
// flag. Without a `solution` the atmospheric functions, the depths at the
// equivalent wavelength and a bidirectional ground's sky and coupling are
// left out (for checking a deck alone). With a `cache`, the solution comes
// from it (SolutionCache).
bool read_and_prepare(Run& run, DeckReader& deck, ScatteringSolution* solution,
                      SolutionCache* cache = nullptr);

}  // namespace dov
