/*
 * Builds the grid of scattering-angle cosines for a given n_quad and finds where a cosine falls in
 * it. The nodes come from one Gauss rule of n_quad - 3 points, among which -1, 0 and +1 are set
 * with weight 0, so weighted sums stay those of the rule. The search relies on mu rising with j.
 */
#include "aerosol/phase_grid.h"

#include <stdexcept>
#include <string>

#include "aerosol/components.h"
#include "util/gauss.h"

namespace dov {

namespace {

PhaseGrid compute_phase_grid(int n_quad) {
  PhaseGrid g;
  g.n_quad = n_quad;
  const int n = n_quad - 3;
  QuadArray x, w;
  gauss(-1.0f, 1.0f, x, w, n);
  g.mu(1) = -1.0f;
  g.weight(1) = 0.0f;
  for (int i = 1; i <= n / 2; ++i) {
    g.mu(1 + i) = x(i);
    g.weight(1 + i) = w(i);
  }
  g.mu(n / 2 + 2) = 0.0f;
  g.weight(n / 2 + 2) = 0.0f;
  // The nodes shift by two here, past -1 and 0: for n_quad = 83, n is 80 and x(41) goes to mu(43).
  for (int i = n / 2 + 1; i <= n; ++i) {
    g.mu(i + 2) = x(i);
    g.weight(i + 2) = w(i);
  }
  g.mu(n_quad) = 1.0f;
  g.weight(n_quad) = 0.0f;
  return g;
}

}  // namespace

PhaseGrid phase_grid(int n_quad) {
  if (n_quad < 3 || n_quad > max_quad) {
    throw std::invalid_argument("phase_grid: n_quad " + std::to_string(n_quad) + " outside 3.." +
                                std::to_string(max_quad));
  }
  // The grid of the component tables, which every run with a built-in
  // aerosol reads: its Gauss rule computed once (a constant, as the tables).
  if (n_quad == component_n_quad) {
    static const PhaseGrid components = compute_phase_grid(component_n_quad);
    return components;
  }
  return compute_phase_grid(n_quad);
}

ScatterPoint scatter_point(const PhaseGrid& grid, float cos_scatter) {
  if (cos_scatter < grid.mu(1)) return {1, 0.0f};
  for (int j = 1; j <= grid.n_quad - 1; ++j) {
    if (grid.mu(j) <= cos_scatter && cos_scatter < grid.mu(j + 1)) {
      return {j, (cos_scatter - grid.mu(j)) / (grid.mu(j + 1) - grid.mu(j))};
    }
  }
  return {grid.n_quad - 1, 1.0f};
}

}  // namespace dov
