/*
 * The constructor reduces the profiles to layer terms, then derives from them the two
 * water-content entries, so whole_ and below_ must be filled before content_terms runs. Per gas,
 * transmittances then picks the cheapest route: skip, ozone table, stored zero-coefficient row or
 * full column sum. It is const and repeats the constructor's early-exit tests, so entries left
 * unfilled are not read.
 */
#include "atmosphere/gas_absorption.h"

#include <cmath>

namespace dov {

using gas_model::Amounts;
using gas_model::PathAmounts;
using gas_model::Special;

GasAbsorption::ProfileTerms GasAbsorption::profile_terms(const DoviAtm& atm) {
  ProfileTerms pr;
  for (int k = 1; k <= top; ++k) {
    // Layer k lies between levels k and k + 1, so layer 33 also reads the temperature of the
    // sentinel level 34.
    pr.te(k) = (atm.temperature_k(k) + atm.temperature_k(k + 1)) * 0.5f - 250.0f;
    pr.te2(k) = pr.te(k) * pr.te(k);
    pr.m_h2o(k) = gas_model::mixing_ratio(atm, gas_model::h2o, k);
    pr.m_o3(k) = gas_model::mixing_ratio(atm, gas_model::o3, k);
  }
  const auto& p = atm.pressure_mb;
  for (int k = 2; k <= top; ++k) {
    pr.dp(k) = p(k - 1) - p(k);
    pr.dp2(k) = p(k - 1) * p(k - 1) - p(k) * p(k);
  }
  pr.p1 = p(1);
  // Half of dp2 is the mean layer pressure times dp: from 1000 to 900 mb, 190000 / 2 = 950 x 100.
  // Dividing by 1013.25 turns that mean into atm.
  pr.up_den = 2.0f * pr.p1 * 1013.25f;
  return pr;
}

// The same sums as abstra's column integration, from the stored terms.
Amounts GasAbsorption::amounts(const ProfileTerms& pr, int g, const BandCoefficients& c, float s) {
  OffsetArray<float, 1, top> m, r2, r3;
  if (g == gas_model::h2o) {
    m = pr.m_h2o;
  } else if (g == gas_model::o3) {
    m = pr.m_o3;
  } else {
    m.fill(gas_model::well_mixed_ratio(g));
  }
  for (int k = 1; k <= top; ++k) {
    const float phi = std::exp(c(3) * pr.te(k) + c(4) * pr.te2(k));
    const float psi = std::exp(c(5) * pr.te(k) + c(6) * pr.te2(k));
    r2(k) = m(k) * phi;
    r3(k) = m(k) * psi;
  }
  Amounts x;
  for (int k = 2; k <= top; ++k) {
    // Dividing by p1 here is undone in to_columns; regrouping the factors would change the 32-bit
    // rounding and break the bitwise match with abstra.
    x.w += (m(k) + m(k - 1)) * 0.5f * pr.dp(k) / pr.p1 * s;
    x.u += (r2(k) + r2(k - 1)) * 0.5f * pr.dp(k) / pr.p1 * s;
    x.up += (r3(k) + r3(k - 1)) * 0.5f * pr.dp2(k) / pr.up_den * s;
  }
  gas_model::to_columns(x, pr.p1, g);
  return x;
}

PathAmounts GasAbsorption::path_amounts(const Amounts& whole, const Amounts& below) const {
  // Without a plane the view path crosses the whole profile; for a ground sensor outputs later
  // overwrites the upward and total values.
  return gas_model::path_amounts(whole, plane_ ? below : whole, in_.mu_s, in_.mu_v);
}

GasAbsorption::ContentTerms GasAbsorption::content_terms(float uh2o, float plane_uh2o) const {
  ContentTerms ct;
  ct.s = gas_model::scale_factors(in_.atm_model, uh2o, in_.uo3, in_.sensor_code, plane_uh2o,
                                  in_.plane_uo3, in_.plane_ref_uh2o, in_.plane_ref_uo3);
  const BandCoefficients zero{};
  for (int g = 1; g <= n_band_gases; ++g) {
    ct.whole0(g) = amounts(whole_, g, zero, ct.s.atm(g));
    if (plane_) ct.below0(g) = amounts(below_, g, zero, ct.s.plane(g));
    ct.zero_row(g) =
        gas_model::band_transmittances(g, zero, path_amounts(ct.whole0(g), ct.below0(g)));
  }
  return ct;
}

GasAbsorption::GasAbsorption(const GasAbsorptionInputs& in, const DoviAtm& atm,
                             const DoviPlanesim& planesim)
    : in_(in), plane_(gas_model::is_plane(in.sensor_code)) {
  if (in_.atm_model == 0 || in_.mu_s <= 0.0f || in_.mu_v <= 0.0f) return;  // nothing computed
  whole_ = profile_terms(atm);
  if (plane_) below_ = profile_terms(planesim);
  // The halves matter only for atm_model 8 or sensor_code 8; otherwise scale_factors ignores these
  // arguments and both entries are equal.
  content_[0] = content_terms(in_.uh2o / 2.0f, in_.plane_uh2o / 2.0f);
  content_[1] = content_terms(in_.uh2o, in_.plane_uh2o);
}

namespace {

bool all_zero(const BandCoefficients& c) {
  // c7 and c8 are left out because they hold wavenumber bounds, which can be nonzero in a row
  // without absorption.
  for (int i = 1; i <= 6; ++i)
    if (c(i) != 0.0f) return false;
  return true;
}

}  // namespace

GasTransmittances GasAbsorption::transmittances(float wavelength, WaterContent content,
                                                DoviIer& ier, Report& report) const {
  if (in_.atm_model == 0) return {};
  if (in_.mu_s <= 0.0f || in_.mu_v <= 0.0f) {
    print_error(ier, report, zenith_angle_error);
    return {};
  }
  const ContentTerms& ct = content_[content == WaterContent::half ? 0 : 1];
  const WavenumberInterval w = wavenumber_interval(wavelength);

  gas_model::Transmittances t;
  float cont_d = 1.0f, cont_v = 1.0f, cont_t = 1.0f;
  for (int g = 1; g <= n_band_gases; ++g) {
    const Special sp = gas_model::special_range(g, w.iv);
    if (sp == Special::unity) continue;
    // At iv 25000, for example, carbon dioxide and oxygen are skipped as unity, ozone stops the
    // loop, and gases 5 to 7 keep their initial values.
    if (sp == Special::unity_and_stop) break;
    if (sp == Special::ozone_table) {
      t(g) = gas_model::ozone_table_transmittances(ozone_coefficient(w.wn, w.iv),
                                                   path_amounts(ct.whole0(g), ct.below0(g)));
      continue;
    }
    // There is no continue here: the continuum factors multiply the band-model result in outputs,
    // so water vapour must go on to the band model below.
    if (sp == Special::h2o_continuum) {
      const PathAmounts pw = path_amounts(ct.whole0(g), ct.below0(g));  // W alone
      const float k = h2o_continuum_coefficient(w.wn);
      cont_d = std::exp(-k * pw.w_d);
      cont_v = std::exp(-k * pw.w_v);
      cont_t = std::exp(-k * pw.w_t);
    }
    const BandCoefficients c = band_coefficients(g, w.family, w.row);
    if (all_zero(c)) {
      t(g) = ct.zero_row(g);
      continue;
    }
    const Amounts whole = amounts(whole_, g, c, ct.s.atm(g));
    const Amounts below = plane_ ? amounts(below_, g, c, ct.s.plane(g)) : Amounts{};
    t(g) = gas_model::band_transmittances(g, c, path_amounts(whole, below));
  }
  return gas_model::outputs(t, cont_d, cont_v, cont_t, in_.sensor_code);
}

}  // namespace dov
