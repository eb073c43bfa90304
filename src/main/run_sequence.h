// One run: read the deck record group by record group, compute between the
// groups, write the report.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "main/work_bounds.h"

namespace dov {

struct Run;
class DeckReader;

// Exit statuses of a run other than 0 (a normal end, a stop point or a fatal
// model message).
inline constexpr int exit_input_error = 2;        // the deck cannot be read or makes no sense
inline constexpr int exit_internal_error = 3;     // a fault of the program
inline constexpr int exit_write_error = 4;        // the report could not be written
inline constexpr int exit_solver_divergence = 5;  // the successive orders do not converge

// The largest total optical depth (molecules and aerosol) at a discrete
// wavelength of the band for which the solvers conserve energy within 1 %.
inline constexpr float max_total_depth = 2.0f;

// The largest surface albedo of a bidirectional ground: a surface reflects at
// most the light it receives, 1, with a margin for the rounding of the
// albedo's quadrature (a BRDF of 1 everywhere).
inline constexpr float max_surface_albedo = 1.0001f;
// Hapke's model, whose H function (1 + 2 mu) / (1 + 2 sqrt(1 - om) mu) is an
// approximation, within about 4 % of Chandrasekhar's: a conservative isotropic
// surface (om 1, af 0, no hot spot), of albedo 1, gets 1.0136. An albedo up
// to 1.015 is that approximation's own error and runs, with a warning in the
// report; beyond, the surface would create light (a backscattering af, or a
// hot-spot surge, on a surface of om near 1).
inline constexpr float max_hapke_albedo = 1.015f;

// What a run delivered: its structured result (without the report text,
// which went to the stream) and whether the report stream failed.
struct RunOutcome {
  Result result;
  // Warnings about the deck ("warning: deck line N: ..."), which the report
  // does not hold.
  std::vector<std::string> warnings;
  bool write_failed = false;
  int write_errno = 0;  // errno when the final flush failed, else 0
};

// Runs the scene of the deck on `deck`, writing the report on `report`, with
// the numerics of `precision` and under the work caps `bounds` (none by
// default).
RunOutcome execute_run(std::istream& deck, std::ostream& report, int threads,
                       Precision precision = Precision::standard, const WorkBounds& bounds = {});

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
// polarization. Returns false when the run stops early on the error flag.
// Without `atmospheric_functions` the discrete-wavelength computation and the
// depths at the equivalent wavelength are left out (for checking a deck alone).
bool read_and_prepare(Run& run, DeckReader& deck, bool atmospheric_functions = true);

}  // namespace dov
