// Minnaert's BRDF: a power of the product of the two zenith cosines, the same
// in every azimuth.
#include <cmath>

#include "surface/analytic_brdf.h"

namespace dov {

void minnbrdf(float par1, float par2, int columns, const BrdfDirGrid& dir, BrdfTable& table) {
  const int rows = dir.hi();
  const float mu_s = dir(0);
  for (int k = 1; k <= columns; ++k) {
    for (int j = 1; j <= rows; ++j) {
      table(j, k) = std::pow(mu_s * dir(j), par1 - 1.0f) * par2 * 0.5f * (par1 + 1.0f);
    }
  }
}

// The hemispherical integral in closed form.
float minnalbe(float par1, float par2) { return 2.0f * par2 / (par1 + 1.0f); }

}  // namespace dov
