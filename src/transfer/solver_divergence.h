// The failure of a successive-orders series that does not converge: the
// orders of scattering grow, or the light they send out of the atmosphere
// exceeds the light the atmosphere scattered. A sound atmosphere (single-
// scattering albedo at most 1) can do neither; a phase function whose forward
// peak holds Legendre degrees beyond what the solver's direction grid
// integrates exactly does both, since its discrete form scatters more light
// than it receives.
#pragma once

#include <stdexcept>
#include <string>

namespace dov {

class SolverDivergence : public std::runtime_error {
 public:
  enum class Kind {
    growing_orders,  // an order scatters more light than the order before it
    energy_excess,   // the orders sent out more light than the atmosphere scattered
  };

  // solver: "os", "ospol" or "iso"; order: the order of scattering at which
  // the series failed; value: the ratio that gave it away (order g to order
  // g - 1 for growing orders; light sent out to light scattered for an energy
  // excess).
  SolverDivergence(std::string solver, Kind kind, int order, double value);

  // The same failure at the discrete wavelength wl (micrometres).
  SolverDivergence at_wavelength(float wl) const;

  const std::string& solver() const { return solver_; }
  Kind kind() const { return kind_; }
  int order() const { return order_; }
  double value() const { return value_; }
  // Micrometres; 0 while unknown.
  float wavelength() const { return wavelength_; }

 private:
  SolverDivergence(std::string solver, Kind kind, int order, double value, float wl);

  std::string solver_;
  Kind kind_;
  int order_;
  double value_;
  float wavelength_;
};

}  // namespace dov
