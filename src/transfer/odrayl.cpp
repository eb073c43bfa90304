#include "transfer/odrayl.h"

namespace dov {

float odrayl(const DoviAtm& atm, const DoviDel& del, float wl) {
  const float inv_wl = 1.0f / wl;
  const float s = inv_wl * inv_wl;  // squared wavenumber, um^-2
  // Refractive index of air; the two differences in 32 bits.
  const double n =
      1.0 + static_cast<double>(1.0e-8f) *
                (static_cast<double>(8342.13f) + 2406030.0 / static_cast<double>(130.0f - s) +
                 15997.0 / static_cast<double>(38.9f - s));
  const double n2 = n * n;
  const float depol = del.depol;
  // 744.1505 (32-bit) is 24 pi^3; the King factor's two terms in 32 bits.
  static_assert(static_cast<double>(744.1505f) == 744.1505126953125);
  const double k_coef = (n2 - 1.0) * (n2 - 1.0) * static_cast<double>(744.1505f) *
                        static_cast<double>(6.0f + 3.0f * depol) /
                        static_cast<double>(6.0f - 7.0f * depol) / ((n2 + 2.0) * (n2 + 2.0));
  const double w = wl;
  const double wl4 = (w * w) * (w * w);

  float tau = 0.0f;
  for (int k = 1; k <= n_levels - 1; ++k) {
    // Mean density of the layer relative to 288.15 K and 1013.25 mb.
    const float ratio = (atm.pressure_mb(k) / atm.temperature_k(k) +
                         atm.pressure_mb(k + 1) / atm.temperature_k(k + 1)) *
                        0.28438193f * 0.5f;
    const double per_km = static_cast<double>(ratio) * k_coef / wl4 /
                          static_cast<double>(2.54743e19f) * static_cast<double>(1.0e16f) * 1.0e5;
    tau += static_cast<float>(per_km) * (atm.altitude_km(k + 1) - atm.altitude_km(k));
  }
  return tau;
}

}  // namespace dov
