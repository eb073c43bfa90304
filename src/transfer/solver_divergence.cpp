/*
 * Builds the exception that reports a failed series, with its complete message composed at
 * construction. Solvers throw it without a wavelength, and at_wavelength makes a second object
 * whose text names one.
 */
#include "transfer/solver_divergence.h"

#include <cstdio>
#include <utility>

namespace dov {

namespace {

// For "os", growing_orders, order 7, value 1.25 and wl 0.55 the text begins "os at 0.550 um: the
// orders of scattering diverge: order 7 scatters 1.25 times the light of order 6".
std::string describe(const std::string& solver, SolverDivergence::Kind kind, int order,
                     double value, float wl) {
  std::string where = solver;
  if (wl > 0.0f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " at %.3f um", static_cast<double>(wl));
    where += buf;
  }
  char what[160];
  if (kind == SolverDivergence::Kind::growing_orders) {
    std::snprintf(what, sizeof what,
                  "the orders of scattering diverge: order %d scatters %.4g times the light of "
                  "order %d",
                  order, value, order - 1);
  } else {
    std::snprintf(what, sizeof what,
                  "the orders of scattering do not conserve energy: after order %d the "
                  "atmosphere has sent out %.4g times the light it scattered",
                  order, value);
  }
  return where + ": " + what +
         " (a forward peak too sharp for the solver's direction grid, or an optical depth "
         "beyond its range)";
}

}  // namespace

SolverDivergence::SolverDivergence(std::string solver, Kind kind, int order, double value)
    : SolverDivergence(std::move(solver), kind, order, value, 0.0f) {}

// The base class is initialised first, so describe reads solver before it is moved into solver_.
SolverDivergence::SolverDivergence(std::string solver, Kind kind, int order, double value, float wl)
    : std::runtime_error(describe(solver, kind, order, value, wl)),
      solver_(std::move(solver)),
      kind_(kind),
      order_(order),
      value_(value),
      wavelength_(wl) {}

// The text of what() is fixed once built, hence a new object; this one stays unchanged.
SolverDivergence SolverDivergence::at_wavelength(float wl) const {
  return SolverDivergence(solver_, kind_, order_, value_, wl);
}

}  // namespace dov
