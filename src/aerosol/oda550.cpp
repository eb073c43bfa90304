/*
 * Rebuilds an aerosol density profile for the requested visibility from two tabulated ones, then
 * sums the optical depth layer by layer upwards. The first loop has to fill the densities before
 * the second reads neighbouring levels in pairs.
 */
#include "aerosol/oda550.h"

#include <cmath>

#include "dov_data/atmosphere/aerosol_density.h"
#include "util/offset_array.h"

namespace dov {

namespace {

// Table rows: level, A5, A23 (particles per cm3).
static_assert(data::atmosphere_aerosol_density_rows == n_levels);
static_assert(data::atmosphere_aerosol_density_count == 3 * n_levels);

// Each row holds three values, so level k starts at entry 3 (k - 1); level 1 reads entries 1 and
// 2.
float density_5km(int k) { return data::atmosphere_aerosol_density[3 * (k - 1) + 1]; }
float density_23km(int k) { return data::atmosphere_aerosol_density[3 * (k - 1) + 2]; }

}  // namespace

float oda550(int aer_model, float visibility, const DoviAtm& atm, const DoviDel& del) {
  float aod550 = 0.0f;
  if (visibility == 0.0f || aer_model == 0) return aod550;
  OffsetArray<float, 1, n_levels> density;
  for (int k = 1; k <= n_levels; ++k) {
    const float a5 = density_5km(k);
    const float a23 = density_23km(k);
    // (A5 - A23) x 115/18 / V - (5 A5 - 23 A23) / 18: A5 at 5 km, A23 at 23 km
    density(k) = (a5 - a23) * 6.388889f / visibility - (a5 * 5.0f / 18.0f - a23 * 23.0f / 18.0f);
  }
  // The last layer ends at level 33; the topmost level, 34, bounds no layer here.
  for (int k = 1; k <= 32; ++k) {
    // Both logarithms need positive arguments; the negated form also skips a NaN density.
    if (!(density(k) > 0.0f && density(k + 1) > 0.0f)) continue;
    const double mean = std::exp((std::log(static_cast<double>(density(k))) +
                                  std::log(static_cast<double>(density(k + 1)))) *
                                 0.5);
    const float layer = static_cast<float>((atm.altitude_km(k + 1) - atm.altitude_km(k)) * mean);
    aod550 += layer * del.aod_factor * 0.001f;
  }
  return aod550;
}

}  // namespace dov
