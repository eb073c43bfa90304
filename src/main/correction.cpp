#include "main/correction.h"

#include <cmath>

#include "util/constants.h"

// Each report line is written as one statement, so that it reads like its layout.
// clang-format off
namespace dov {

bool correction_possible(const BandResults& r) {
  return r.tg_global.total > 0.0f && r.t_up > 0.0f && r.t_down > 0.0f;
}

Correction correct(float corr_input, const BandResults& r, float mu_s, float mu_v,
                   const BrdfCoupling* brdf) {
  Correction c;
  const float tg = r.tg_global.total;
  const float r_atm = r.refl_atm;
  const float s_alb = r.s_alb.tot;
  if (corr_input < 0.0f) {
    c.rho_app = -corr_input;
    c.rad_app = ((c.rho_app * mu_s * r.solar_integral) / pi) / r.filter_integral;
  } else {
    c.rad_app = corr_input;
    c.rho_app = (((c.rad_app * pi) * r.filter_integral) / mu_s) / r.solar_integral;
  }
  const float y = c.rho_app / tg - r_atm / tg;
  const float x = (y / r.t_up) / r.t_down;
  c.acr_lamb = x / (s_alb * x + 1.0f);
  c.xa = (((((pi * r.filter_integral) / mu_s) / r.solar_integral) / tg) / r.t_up) / r.t_down;
  c.xb = ((r_atm / r.t_up) / r.t_down) / tg;
  c.xc = s_alb;
  c.acr_brdf = c.acr_lamb;
  if (brdf != nullptr) {
    // The ground reflectance solves a quadratic whose coefficients depend on
    // the reflectance itself through the multiple reflections: solved twice,
    // from the Lambertian value, then from the first solution.
    // Where a divisor is 0 or a discriminant negative (a BRDF of 0 in the
    // observation direction, a black surface albedo, a measurement the
    // coupled ground cannot produce) there is no solution: the BRDF case
    // keeps the Lambertian value and says so.
    const float rd = brdf->rd;
    if (rd == 0.0f) {
      c.brdf_solved = false;
      return c;
    }
    const float a = brdf->brdf_albedo / rd;
    // The direct paths as in the forward signal: the sun's beam through the
    // whole column, the view path through the atmosphere below the sensor
    // (the whole column for a satellite; for a plane or a ground sensor the
    // whole column would not invert the forward run).
    const float td_s = std::exp(-r.tau.tot / mu_s);
    const float td_v = std::exp(-r.tau_plane.tot / mu_v);
    const float tf_s = r.t_down - td_s;
    const float tf_v = r.t_up - td_v;
    const float b = tf_s * tf_v * a + (brdf->sun_ratio / rd * (td_v * tf_s) + td_v * td_s +
                                       brdf->view_ratio / rd * (td_s * tf_v));
    const float c0 = r.t_up * r.t_down * s_alb * a * a;
    // One root of c x^2 + b x - y = 0, false where it does not exist.
    auto root = [&](float cq, float& x) {
      const float disc = b * b - 4.0f * cq * (-y);
      if (cq == 0.0f || !std::isfinite(cq) || !(disc >= 0.0f)) return false;
      x = (std::sqrt(disc) - b) / (2.0f * cq);
      return std::isfinite(x);
    };
    const float c1 = c0 / (1.0f - (c.acr_lamb / rd) * brdf->brdf_albedo * s_alb);
    float r1 = 0.0f, r2 = 0.0f;
    if (!root(c1, r1)) {
      c.brdf_solved = false;
      return c;
    }
    const float c2 = c0 / (1.0f - (r1 / rd) * brdf->brdf_albedo * s_alb);
    if (!root(c2, r2)) {
      c.brdf_solved = false;
      return c;
    }
    c.acr_brdf = r2;
  }
  return c;
}

void write_correction(Report& out, const Correction& c) {
  out.rule();
  for (int i = 0; i < 3; ++i) out.empty();
  out.rule();
  out.line().text("*").x(23).text(" atmospheric correction result ").tab(79).text("*");
  out.line().text("*").x(23).text(" ----------------------------- ").tab(79).text("*");
  out.line().text("*").x(6).text(" input apparent reflectance            :").x(1).f_fit(8, 3, c.rho_app).tab(79).text("*");
  out.line().text("*").x(6).text(" measured radiance [w/m2/sr/mic]       :").x(1).f_fit(8, 3, c.rad_app).tab(79).text("*");
  out.line().text("*").x(6).text(" atmospherically corrected reflectance  ").tab(79).text("*");
  out.line().text("*").x(6).text(" Lambertian case :  ").x(1).f_fit(10, 5, c.acr_lamb).tab(79).text("*");
  out.line().text("*").x(6).text(" BRDF       case :  ").x(1).f_fit(10, 5, c.acr_brdf).tab(79).text("*");
  // Coefficients of a grazing view (xb of 20 and more) keep their field with fewer decimals.
  out.line().text("*").x(6).text(" coefficients xa xb xc            :").x(1).f_fit(10, 8, c.xa).x(1).f_fit(10, 8, c.xb).x(1).f_fit(10, 8, c.xc).x(1).tab(79).text("*");
  out.line().text("*").x(6).text(" y=xa*(measured radiance)-xb;  acr=y/(1.+xc*y)").tab(79).text("*");
  out.rule();
}

}  // namespace dov
// clang-format on
