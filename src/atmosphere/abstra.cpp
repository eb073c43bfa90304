/*
 * Computes gas transmittances at one wavelength. The wavelength selects a band interval; for each
 * gas, the interval's coefficients and the profile give column amounts, which become path amounts
 * and then transmittances by band model or ozone table. The water-vapour continuum is carried
 * separately until the outputs are assembled.
 */
#include "atmosphere/abstra.h"

#include <algorithm>
#include <cmath>

#include "atmosphere/gas_model.h"

namespace dov {

WavenumberInterval wavenumber_interval(float wavelength) {
  WavenumberInterval w;
  w.wn = 10000.0f / wavelength;
  // Truncates to a multiple of 5: 2.2 um gives wn = 4545.45, iv = 4545, family 1 and row 2045 / 10
  // + 1 = 205.
  w.iv = static_cast<int>(w.wn / 5.0f) * 5;
  w.family = (w.iv - 2500) / 2560 + 1;
  w.row = (w.iv - (2500 + 2560 * (w.family - 1))) / 10 + 1;
  return w;
}

float goody(const BandCoefficients& c, float a, float ap) {
  if (a == 0.0f && ap == 0.0f) return 1.0f;
  // With both coefficients 0 the ratio would be 0 / 0; q = 0 lets the exponent vanish, giving a
  // transmittance of 1.
  const float q = (c(1) == 0.0f && c(2) == 0.0f) ? 0.0f : c(1) / c(2);
  return std::exp(-c(1) * a / std::sqrt(1.0f + q * (a * a) / ap));
}

float malkmus(const BandCoefficients& c, float a, float ap) {
  if (a == 0.0f && ap == 0.0f) return 1.0f;
  const float q = (c(1) == 0.0f && c(2) == 0.0f) ? 0.0f : c(1) / c(2);
  return std::exp(-(c(2) * ap / (2.0f * a)) * (std::sqrt(1.0f + 4.0f * q * (a * a) / ap) - 1.0f));
}

float h2o_continuum_coefficient(float wn) {
  const float x = (wn - 2350.0f) / 50.0f + 1.0f;
  // j is the upper node of the interval. At wn = 2375, x = 1.5 and j = 2, halfway between entries
  // 1 and 2. The extra 0.001 keeps j at 2 if rounding leaves x just under 1.
  const int j = static_cast<int>(x + 1.001f);
  return h2o_continuum(j) + (x - static_cast<float>(j)) * (h2o_continuum(j) - h2o_continuum(j - 1));
}

float ozone_coefficient(float wn, int iv) {
  // Entry 1 is 13000 cm-1 and entry 53 is 23400 in steps of 200; entry 57 is 27500 and entry 102
  // is 50000 in steps of 500.
  const float x = iv <= 23400 ? (wn - 13000.0f) / 200.0f + 1.0f : (wn - 27500.0f) / 500.0f + 57.0f;
  // The table ends at 50000 cm-1; beyond it the last interval is extended.
  const int j = std::min(static_cast<int>(x + 1.001f), 102);
  return ozone_absorption(j) +
         (x - static_cast<float>(j)) * (ozone_absorption(j) - ozone_absorption(j - 1));
}

namespace {

using gas_model::Amounts;
using gas_model::PathAmounts;

// The column amounts W, U, UP of gas `g` (band-model order) over levels 1..33
// of `atm`, with the temperature scalings of `c` and the scale factor `s`:
// layer means of the mixing ratio weighted by the pressure difference (W),
// times phi (U), times psi and the mean pressure in atm (UP); in g/cm2, W of
// ozone in cm-atm.
Amounts column_amounts(const DoviAtm& atm, int g, const BandCoefficients& c, float s) {
  constexpr int top = n_levels - 1;
  OffsetArray<float, 1, top> m, r2, r3;
  for (int k = 1; k <= top; ++k) {
    // The scalings are 1 at a layer mean of 250 K. At k = 33 the mean includes the temperature of
    // the sentinel level, though its absorber is not used.
    const float te = (atm.temperature_k(k) + atm.temperature_k(k + 1)) * 0.5f - 250.0f;
    const float phi = std::exp(c(3) * te + c(4) * (te * te));
    const float psi = std::exp(c(5) * te + c(6) * (te * te));
    m(k) = gas_model::mixing_ratio(atm, g, k);
    r2(k) = m(k) * phi;
    r3(k) = m(k) * psi;
  }
  const auto& p = atm.pressure_mb;
  const float p1 = p(1);
  Amounts x;
  for (int k = 2; k <= top; ++k) {
    x.w += (m(k) + m(k - 1)) * 0.5f * (p(k - 1) - p(k)) / p1 * s;
    x.u += (r2(k) + r2(k - 1)) * 0.5f * (p(k - 1) - p(k)) / p1 * s;
    // Half the difference of squared pressures is the mean pressure times the pressure step;
    // 1013.25 converts mb to atm.
    x.up += (r3(k) + r3(k - 1)) * 0.5f * (p(k - 1) * p(k - 1) - p(k) * p(k)) /
            (2.0f * p1 * 1013.25f) * s;
  }
  gas_model::to_columns(x, p1, g);
  return x;
}

}  // namespace

AbstraOut abstra(const AbstraIn& in, const DoviAtm& atm, const DoviPlanesim& planesim, DoviIer& ier,
                 Report& report) {
  AbstraOut out;
  if (in.atm_model == 0) return out;
  if (in.mu_s <= 0.0f || in.mu_v <= 0.0f) {
    print_error(ier, report, zenith_angle_error);
    return out;
  }
  out.reference = AbsorberColumns{ref_uh2o_us62, ref_uo3_us62};

  const gas_model::ScaleFactors s =
      gas_model::scale_factors(in.atm_model, in.uh2o, in.uo3, in.sensor_code, in.plane_uh2o,
                               in.plane_uo3, in.plane_ref_uh2o, in.plane_ref_uo3);
  const bool plane = gas_model::is_plane(in.sensor_code);
  const WavenumberInterval w = wavenumber_interval(in.wavelength);

  gas_model::Transmittances t;  // band-model order
  float cont_d = 1.0f, cont_v = 1.0f, cont_t = 1.0f;
  for (int g = 1; g <= n_band_gases; ++g) {
    const BandCoefficients c = band_coefficients(g, w.family, w.row);
    const Amounts whole = column_amounts(atm, g, c, s.atm(g));
    // presplane repeats the plane's level up to the top, so the pressure steps above the plane are
    // 0 and add nothing.
    const Amounts below = plane ? column_amounts(planesim, g, c, s.plane(g)) : Amounts{};
    const PathAmounts pa = gas_model::path_amounts(whole, plane ? below : whole, in.mu_s, in.mu_v);

    const gas_model::Special sp = gas_model::special_range(g, w.iv);
    if (sp == gas_model::Special::unity) continue;
    // Leaves the loop, not just this gas: the gases after it in band-model order also keep 1,
    // while those already computed stand.
    if (sp == gas_model::Special::unity_and_stop) break;
    if (sp == gas_model::Special::ozone_table) {
      t(g) = gas_model::ozone_table_transmittances(ozone_coefficient(w.wn, w.iv), pa);
      continue;
    }
    // No continue here: water vapour still gets its band transmittance below, and the continuum
    // factors are passed on beside it.
    if (sp == gas_model::Special::h2o_continuum) {
      const float k = h2o_continuum_coefficient(w.wn);
      cont_d = std::exp(-k * pa.w_d);
      cont_v = std::exp(-k * pa.w_v);
      cont_t = std::exp(-k * pa.w_t);
    }
    t(g) = gas_model::band_transmittances(g, c, pa);
  }
  out.t = gas_model::outputs(t, cont_d, cont_v, cont_t, in.sensor_code);
  return out;
}

}  // namespace dov
