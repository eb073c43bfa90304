#include "scene/correction.h"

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
  c.from_radiance = !(corr_input < 0.0f);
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
  // Below 0 the measurement is darker than the atmosphere over a black
  // ground: no ground reflectance, Lambertian or bidirectional, gives it
  // (and past the pole of x / (s x + 1) the Lambertian value is even positive).
  c.below_black = !(y >= 0.0f);
  c.lambertian_solved = !c.below_black && c.acr_lamb <= 1.0f;
  c.brdf_solved = brdf != nullptr ? !c.below_black : c.lambertian_solved;
  if (brdf != nullptr && !c.below_black) {
    // The ground reflectance solves a quadratic whose coefficients depend on
    // the reflectance itself through the multiple reflections: solved twice,
    // from the Lambertian value, then from the first solution.
    // Where a divisor is 0 or a discriminant negative (a BRDF of 0 in the
    // observation direction, a black surface albedo, a measurement the
    // coupled ground cannot produce) or the root negative there is no
    // solution: the BRDF case keeps the Lambertian value and says so. A
    // Lambertian value above 1 is no ground, but still the start of the
    // solution: a glint reflects above 1 in its direction.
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
    // The corrected ground is the model's BRDF scaled to r2 in the view
    // direction, so its albedo is a r2: above 1 (the margin is that of the
    // model's own albedo, for the rounding of its quadrature) it would reflect
    // more light than it receives, and no surface of that shape gives the
    // measurement.
    if (!root(c2, r2) || r2 < 0.0f || a * r2 > 1.0001f) {
      c.brdf_solved = false;
      return c;
    }
    c.acr_brdf = r2;
  }
  return c;
}

bool correction_reported(const Correction& c) {
  return c.lambertian_solved || c.brdf_solved || c.below_black;
}

void write_correction(Report& out, const Correction& c) {
  // A part without a solution (below that of a black ground or, Lambertian,
  // above a white one) has no corrected reflectance: a negative one would
  // read as a ground.
  const char* const no_solution = "no solution";
  out.rule();
  for (int i = 0; i < 3; ++i) out.empty();
  out.rule();
  out.line().text("*").x(23).text(" atmospheric correction result ").tab(79).text("*");
  out.line().text("*").x(23).text(" ----------------------------- ").tab(79).text("*");
  out.line().text("*").x(6).text(" input apparent reflectance            :").x(1).f_fit(8, 3, c.rho_app).tab(79).text("*");
  out.line().text("*").x(6).text(" measured radiance [w/m2/sr/mic]       :").x(1).f_fit(8, 3, c.rad_app).tab(79).text("*");
  out.line().text("*").x(6).text(" atmospherically corrected reflectance  ").tab(79).text("*");
  if (c.lambertian_solved) {
    out.line().text("*").x(6).text(" Lambertian case :  ").x(1).f_fit(10, 5, c.acr_lamb).tab(79).text("*");
  } else {
    out.line().text("*").x(6).text(" Lambertian case :  ").x(2).text(no_solution).tab(79).text("*");
  }
  // An unsolved coupling keeps the Lambertian value where that one is a ground.
  if (c.brdf_solved || c.lambertian_solved) {
    out.line().text("*").x(6).text(" BRDF       case :  ").x(1).f_fit(10, 5, c.acr_brdf).tab(79).text("*");
  } else {
    out.line().text("*").x(6).text(" BRDF       case :  ").x(2).text(no_solution).tab(79).text("*");
  }
  if (c.below_black) {
    out.line().text("*").x(6).text(" no correction possible: the signal is below that of a black ground").tab(79).text("*");
    // The likeliest slip: a reflectance typed without its minus sign.
    if (c.from_radiance) out.line().text("*").x(6).text(" (the input is a radiance; a reflectance is given negative)").tab(79).text("*");
  } else if (!c.lambertian_solved) {
    out.line().text("*").x(6).text(" no Lambertian solution: the signal exceeds that of a white ground").tab(79).text("*");
  }
  // Coefficients of a grazing view (xb of 20 and more) keep their field with fewer decimals.
  out.line().text("*").x(6).text(" coefficients xa xb xc            :").x(1).f_fit(10, 8, c.xa).x(1).f_fit(10, 8, c.xb).x(1).f_fit(10, 8, c.xc).x(1).tab(79).text("*");
  out.line().text("*").x(6).text(" y=xa*(measured radiance)-xb;  acr=y/(1.+xc*y)").tab(79).text("*");
  out.rule();
}

}  // namespace dov
// clang-format on
