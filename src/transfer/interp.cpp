#include "transfer/interp.h"

#include <algorithm>
#include <cmath>

#include "transfer/trunca.h"

namespace dov {

WlBracket::WlBracket(const OffsetArray<float, 1, 20>& wl_disc, float wl_in) : kb(1), wl(wl_in) {
  for (int j = 1; j <= 19; ++j) {
    if (wl_disc(j) <= wl) kb = j;
  }
  set_interval(wl_disc(kb), wl_disc(kb + 1));
}

WlBracket::WlBracket(const DoviDisc& disc, int first_l, float wl_in) : kb(first_l), wl(wl_in) {
  for (int j = first_l; j <= 19; ++j) {
    if (wl_of(disc, j) <= wl) kb = j;
  }
  set_interval(wl_of(disc, kb), wl_of(disc, kb + 1));
}

WlBracket::WlBracket(float wl_lo, float wl_hi, float wl_in) : kb(1), wl(wl_in) {
  set_interval(wl_lo, wl_hi);
}

void WlBracket::set_interval(float wl_lo, float wl_next) {
  wl_kb = wl_lo;
  log_ratio = std::log(wl_next / wl_kb);
  frac = (wl - wl_kb) / (wl_next - wl_kb);
}

float WlBracket::power(float x1, float x2) const {
  const bool same_sign = (x1 > 0.0f && x2 > 0.0f) || (x1 < 0.0f && x2 < 0.0f);
  if (!same_sign) return linear(x1, x2);
  const float k = std::log(x2 / x1) / log_ratio;
  // x1 (wl / wl_kb)^k, as the quotient of two powers. A steep law (values
  // orders of magnitude apart over a short interval, such as an aerosol that
  // nearly stops scattering at one wavelength) overflows both powers, leaving
  // inf / inf: then the power of the ratio, which stays in range.
  const float below = std::pow(wl_kb, k);
  const float at = std::pow(wl, k);
  const float v = x1 / below * at;
  if (std::isnormal(below) && std::isnormal(at) && std::isfinite(v)) return v;
  return x1 * std::pow(wl / wl_kb, k);
}

float WlBracket::guarded(float x1, float x2) const {
  if (std::fabs(x1) < 0.001f || std::fabs(x2) < 0.001f || x1 * x2 < 0.0f) return linear(x1, x2);
  return power(x1, x2);
}

float WlBracket::positive_guarded(float x1, float x2) const {
  if (x1 > 0.001f && x2 > 0.001f) return power(x1, x2);
  return linear(x1, x2);
}

namespace {

// Q and U at the bracket's wavelength, beside the intensity i interpolated by
// its power law from i1 and i2. Each is interpolated on its own (guarded:
// linear when small); where the two laws part so far that the polarized
// reflectance would exceed i (a steep intensity beside small Q and U, which go
// linearly) although it is within the intensity at both ends, the degrees of
// polarization Q / I and U / I are interpolated instead, linearly and not
// beyond the bracket: as the pairs at both ends lie within the unit disc, so
// do theirs, and the polarized reflectance stays within the intensity.
void polarized_pair(const WlBracket& b, float i, float i1, float i2, float q1, float q2, float u1,
                    float u2, float& q, float& u) {
  q = b.guarded(q1, q2);
  u = b.guarded(u1, u2);
  if (!(i > 0.0f && i1 > 0.0f && i2 > 0.0f) || !(std::sqrt(q * q + u * u) > i)) return;
  if (std::sqrt(q1 * q1 + u1 * u1) > i1 || std::sqrt(q2 * q2 + u2 * u2) > i2) return;
  const float t = std::clamp(b.frac, 0.0f, 1.0f);
  q = i * (q1 / i1 + (q2 / i2 - q1 / i1) * t);
  u = i * (u1 / i1 + (u2 / i2 - u1 / i1) * t);
}

// A total transmittance (direct + diffuse) at the bracket's wavelength, given
// t, its value by the law of the totals, and `direct`, its direct part there,
// exp(-depth / mu) of the interpolated depth. The two laws differ: a power law
// of the totals against the exponential of a power law of the depth, whose
// curvature puts the power law below the direct part wherever the diffuse part
// is smaller than that difference (an aerosol that scatters little, soot at
// 2.5 um: a total 0.03 % below the direct part, a negative sky irradiance).
// There the total is made of its parts: the direct part plus the diffuse parts
// of the two discrete wavelengths interpolated (power law where both are
// positive, else linear, and never below 0).
float total_over_direct(const WlBracket& b, float t, float direct, float dif1, float dif2) {
  if (!(t < direct)) return t;  // also where a grazing view leaves no direct part (NaN)
  const float d1 = std::max(dif1, 0.0f), d2 = std::max(dif2, 0.0f);
  const float diffuse = d1 > 0.0f && d2 > 0.0f ? b.power(d1, d2) : std::max(b.linear(d1, d2), 0.0f);
  return direct + diffuse;
}

}  // namespace

AerosolOptics aerosol_optics(const DoviDisc& disc, const DoviAer& aer, int l) {
  if (l >= 1) {
    return {aer.aer_ext(l), aer.aer_ext(l) * aer.aer_ssa(l), aer.aer_phase_i(l), aer.aer_phase_q(l),
            aer.aer_phase_u(l)};
  }
  const WlBracket b(disc.wl_disc(1), disc.wl_disc(2), wl_of(disc, l));
  return {b.power(aer.aer_ext(1), aer.aer_ext(2)),
          b.power(aer.aer_ext(1) * aer.aer_ssa(1), aer.aer_ext(2) * aer.aer_ssa(2)),
          b.power(aer.aer_phase_i(1), aer.aer_phase_i(2)),
          b.positive_guarded(aer.aer_phase_q(1), aer.aer_phase_q(2)),
          b.positive_guarded(aer.aer_phase_u(1), aer.aer_phase_u(2))};
}

InterpResult interp(int aer_model, int sensor_code, float wl, float aod550, float aod550_plane,
                    float cos_scatter, float mu_s, float mu_v, [[maybe_unused]] int pol_mode,
                    const DoviDisc& disc, const DoviAer& aer, const DoviDel& del) {
  const WlBracket b(disc, disc.first_l, wl);
  const int k1 = b.kb;
  const int k2 = b.kb + 1;
  const bool with_aerosol = aer_model != 0;
  const bool above_ground = sensor_code != 0;
  using DiscField = OffsetArray2<float, 1, 3, first_wl_uv, 20>;
  // Component c of a dovi_disc field at the bracket.
  auto pw = [&](const DiscField& f, int c) { return b.power(f(c, k1), f(c, k2)); };

  InterpResult r{};
  r.t_down_aer = 1.0f;
  r.t_up_aer = 1.0f;
  r.s_alb_aer = 0.0f;

  const AerosolOptics o1 = with_aerosol ? aerosol_optics(disc, aer, k1) : AerosolOptics{};
  const AerosolOptics o2 = with_aerosol ? aerosol_optics(disc, aer, k2) : AerosolOptics{};
  if (with_aerosol) r.ph_aer = b.power(o1.phase_i, o2.phase_i);

  // Molecular phase matrix with depolarization.
  const float d = del.depol;
  const float a = 2.0f * (1.0f - d) / (2.0f + d);
  const float c2 = cos_scatter * cos_scatter;
  r.ph_ray = 0.75f * a * (1.0f + c2) + 3.0f * d / (2.0f + d);
  r.qph_ray = 0.75f * a * (c2 - 1.0f);
  r.uph_ray = a * 3.0f * 0.5f * cos_scatter;

  if (above_ground) {
    r.rho_ray = pw(disc.rho_atm, 1);
    r.rho_mix = pw(disc.rho_atm, 2);
    if (with_aerosol) r.rho_aer = pw(disc.rho_atm, 3);
  }
  if (with_aerosol) {
    r.qph_aer = b.positive_guarded(o1.phase_q, o2.phase_q);
    r.uph_aer = b.positive_guarded(o1.phase_u, o2.phase_u);
  }
  if (above_ground) {
    auto pair = [&](int c, float i, float& q, float& u) {
      polarized_pair(b, i, disc.rho_atm(c, k1), disc.rho_atm(c, k2), disc.rho_atm_q(c, k1),
                     disc.rho_atm_q(c, k2), disc.rho_atm_u(c, k1), disc.rho_atm_u(c, k2), q, u);
    };
    pair(1, r.rho_ray, r.q_ray, r.u_ray);
    pair(2, r.rho_mix, r.q_mix, r.u_mix);
    if (with_aerosol) pair(3, r.rho_aer, r.q_aer, r.u_aer);
  }

  r.tau_ray = b.power(disc.ray_od(k1), disc.ray_od(k2));
  r.tau_ray_p = above_ground ? b.power(disc.ray_od_plane(k1), disc.ray_od_plane(k2)) : 0.0f;

  if (with_aerosol) {
    const float e550 = aer.aer_ext(l_550);
    const float e1 = o1.ext, e2 = o2.ext;
    r.tau_sca = b.power(o1.sca, o2.sca) * aod550 / e550;
    r.tau_aer = b.power(e1, e2) * aod550 / e550;
    r.tau_aer_p = b.power(e1, e2) * aod550_plane / e550;
  }

  // Total transmittances; the mixed ones through their ratio to the molecular.
  auto total = [&](const DiscField& dir, const DiscField& dif, int c, int k) {
    return dir(c, k) + dif(c, k);
  };
  const float td_ray1 = total(disc.tdir_down, disc.tdif_down, 1, k1);
  const float td_ray2 = total(disc.tdir_down, disc.tdif_down, 1, k2);
  r.t_down_ray = b.power(td_ray1, td_ray2);
  r.t_down = r.t_down_ray * b.power(total(disc.tdir_down, disc.tdif_down, 2, k1) / td_ray1,
                                    total(disc.tdir_down, disc.tdif_down, 2, k2) / td_ray2);
  const float tu_ray1 = total(disc.tdir_up, disc.tdif_up, 1, k1);
  const float tu_ray2 = total(disc.tdir_up, disc.tdif_up, 1, k2);
  r.t_up_ray = b.power(tu_ray1, tu_ray2);
  r.t_up = r.t_up_ray * b.power(total(disc.tdir_up, disc.tdif_up, 2, k1) / tu_ray1,
                                total(disc.tdir_up, disc.tdif_up, 2, k2) / tu_ray2);
  if (with_aerosol) {
    r.t_down_aer = b.power(total(disc.tdir_down, disc.tdif_down, 3, k1),
                           total(disc.tdir_down, disc.tdif_down, 3, k2));
    r.t_up_aer =
        b.power(total(disc.tdir_up, disc.tdif_up, 3, k1), total(disc.tdir_up, disc.tdif_up, 3, k2));
  }
  // No total below its direct part; the direct parts are those the spectral
  // loop takes (the same expressions, so the same 32-bit values).
  auto keep = [&](float& t, float direct, const DiscField& dif, int c) {
    t = total_over_direct(b, t, direct, dif(c, k1), dif(c, k2));
  };
  keep(r.t_down_ray, std::exp(-r.tau_ray / mu_s), disc.tdif_down, 1);
  keep(r.t_down, std::exp(-(r.tau_ray + r.tau_aer) / mu_s), disc.tdif_down, 2);
  keep(r.t_up_ray, std::exp(-r.tau_ray_p / mu_v), disc.tdif_up, 1);
  keep(r.t_up, std::exp(-(r.tau_ray_p + r.tau_aer_p) / mu_v), disc.tdif_up, 2);
  if (with_aerosol) {
    keep(r.t_down_aer, std::exp(-r.tau_aer / mu_s), disc.tdif_down, 3);
    keep(r.t_up_aer, std::exp(-r.tau_aer_p / mu_v), disc.tdif_up, 3);
  }

  r.s_alb_ray = pw(disc.sph_alb, 1);
  r.s_alb = pw(disc.sph_alb, 2);
  if (with_aerosol) r.s_alb_aer = pw(disc.sph_alb, 3);
  return r;
}

void interpolate_phase_matrix(const WlBracket& b, int k1, int k2, const DoviPhase& phase,
                              const NumQuad& num_quad, int pol, DoviPolar& polar) {
  const int n_quad = num_quad.n_quad;
  // The second and third elements: linear unless both values exceed 0.001.
  auto element = [&](float x1, float x2) {
    if (x1 < 0.001f || x2 < 0.001f || x1 * x2 < 0.0f) return b.linear(x1, x2);
    return b.power(x1, x2);
  };
  for (int k = 1; k <= n_quad; ++k) {
    polar.quad_phase_i(k) = b.power(phase.phase_i(k1, k), phase.phase_i(k2, k));
  }
  if (pol != 0) {
    for (int k = 1; k <= n_quad; ++k) {
      polar.quad_phase_q(k) = element(phase.phase_q(k1, k), phase.phase_q(k2, k));
      polar.quad_phase_u(k) = element(phase.phase_u(k1, k), phase.phase_u(k2, k));
    }
  }
}

SpecInterpResult specinterp(float wl, float aod550, float aod550_plane, int pol,
                            const OffsetArray<float, 1, 20>& wl_disc, const DoviAer& aer,
                            const DoviPhase& phase, const NumQuad& num_quad, DoviPolar& polar) {
  const WlBracket b(wl_disc, wl);
  const int k1 = b.kb;
  const int k2 = b.kb + 1;
  const float e550 = aer.aer_ext(l_550);
  const float e1 = aer.aer_ext(k1), e2 = aer.aer_ext(k2);
  float tau_aer = b.power(e1, e2) * aod550 / e550;
  float tau_aer_p = b.power(e1, e2) * aod550_plane / e550;
  const float sca_ratio = b.power(e1 * aer.aer_ssa(k1), e2 * aer.aer_ssa(k2));
  const float tau_sca = sca_ratio * aod550 / e550;
  // Without aerosol amount the albedo is still that of the particles.
  float omega = tau_aer > 0.0f ? tau_sca / tau_aer : sca_ratio / b.power(e1, e2);
  const float omega_p = omega;

  interpolate_phase_matrix(b, k1, k2, phase, num_quad, pol, polar);
  const float coef = trunca(polar, num_quad, 0);
  tau_aer = (1.0f - omega * coef) * tau_aer;
  tau_aer_p = (1.0f - coef * omega_p) * tau_aer_p;
  omega = (1.0f - coef) * omega / (1.0f - omega * coef);
  return {tau_aer, tau_aer_p, omega, omega_p};
}

}  // namespace dov
