#include "transfer/numerics.h"

#include "aerosol/gauss.h"
#include "util/offset_array.h"

namespace dov {

void fill_direction_grid(DirectionRule rule, int half_count, DirGridRef dir_grid,
                         DirGridRef cos_weights) {
  const int hc = half_count;
  if (rule == DirectionRule::full_range_gauss) {
    const int n = 2 * (hc - 1);
    DynOffsetArray<float> x(1, n), w(1, n);
    gauss(-1.0f, 1.0f, x, w, n);
    for (int j = 1; j <= hc - 1; ++j) {
      dir_grid(-j) = x(j);
      cos_weights(-j) = w(j);
      dir_grid(j) = x(n + 1 - j);
      cos_weights(j) = w(n + 1 - j);
    }
  } else {
    const int n = hc - 1;
    DynOffsetArray<float> x(1, n), w(1, n);
    gauss(0.0f, 1.0f, x, w, n);
    for (int j = 1; j <= n; ++j) {
      dir_grid(j) = x(n + 1 - j);
      cos_weights(j) = w(n + 1 - j);
      dir_grid(-j) = -dir_grid(j);
      cos_weights(-j) = cos_weights(j);
    }
  }
  cos_weights(-hc) = 0.0f;
  cos_weights(0) = 0.0f;
  cos_weights(hc) = 0.0f;
}

}  // namespace dov
