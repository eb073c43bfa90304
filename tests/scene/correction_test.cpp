#include "scene/correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace dov {
namespace {

// Band results of a Lambertian forward run over a ground of reflectance rho:
// apparent reflectance r_atm + tg t_down t_up rho / (1 - s rho).
BandResults forward(float rho) {
  BandResults r;
  r.tg_global.total = 0.93f;
  r.refl_atm = 0.061f;
  r.t_down = 0.82f;
  r.t_up = 0.88f;
  r.s_alb.tot = 0.14f;
  r.filter_integral = 0.1525f;
  r.solar_integral = 281.7f;
  r.tau.tot = 0.35f;
  r.toa_refl =
      r.refl_atm + r.tg_global.total * r.t_down * r.t_up * rho / (1.0f - r.s_alb.tot * rho);
  return r;
}

TEST(Correction, InvertsTheLambertianForwardSignal) {
  for (float rho : {0.0f, 0.05f, 0.3f, 0.8f}) {
    const BandResults r = forward(rho);
    const Correction c = correct(-r.toa_refl, r, 0.8f, 0.95f, nullptr);
    EXPECT_NEAR(c.acr_lamb, rho, 2e-6f) << rho;
    EXPECT_EQ(c.acr_brdf, c.acr_lamb);
    EXPECT_EQ(c.rho_app, r.toa_refl);
    // The radiance of that reflectance corrects to the same ground.
    const Correction from_radiance = correct(c.rad_app, r, 0.8f, 0.95f, nullptr);
    EXPECT_NEAR(from_radiance.acr_lamb, rho, 2e-6f) << rho;
    // The printed linear form gives the same result.
    const float y = c.xa * c.rad_app - c.xb;
    EXPECT_NEAR(y / (1.0f + c.xc * y), c.acr_lamb, 2e-6f);
  }
}

TEST(Correction, ZeroRadianceRemovesTheAtmosphere) {
  const Correction c = correct(0.0f, forward(0.2f), 0.8f, 0.95f, nullptr);
  EXPECT_EQ(c.rho_app, 0.0f);
  EXPECT_LT(c.acr_lamb, 0.0f);
  // Below the atmosphere's own signal: no ground gives it.
  EXPECT_TRUE(c.below_black);
  EXPECT_FALSE(c.lambertian_solved);
  EXPECT_FALSE(c.brdf_solved);
}

// The corrected-reflectance lines of the report section (from "Lambertian
// case" to the coefficients).
std::string answer_lines(const Correction& c) {
  std::ostringstream os;
  Report out(os);
  write_correction(out, c);
  const std::string s = os.str();
  const std::size_t from = s.find("*       Lambertian case");
  const std::size_t to = s.find("*       coefficients");
  return s.substr(from, to - from);
}

TEST(Correction, PartsWithoutSolutionAreSaidSo) {
  // A ground reflectance is 0 .. 1 for a Lambertian ground; a BRDF may exceed
  // 1 in its direction (a glint), never fall below 0.
  const BandResults r = forward(0.2f);
  const float white = forward(1.0f).toa_refl;
  const BrdfCoupling bright{2.0f, 0.07f, 0.17f, 0.17f};
  const std::string rad = "*       measured radiance";
  struct Case {
    const char* what;
    float input;
    const BrdfCoupling* brdf;
    bool lambertian, brdf_solved, below_black, reported;
    const char* lines;
  };
  const Case cases[] = {
      {"a radiance typed for a reflectance", 0.12f, nullptr, false, false, true, true,
       "*       Lambertian case :    no solution                                      *\n"
       "*       BRDF       case :    no solution                                      *\n"
       "*       no correction possible: the signal is below that of a black ground    *\n"
       "*       (the input is a radiance; a reflectance is given negative)            *\n"},
      {"a reflectance below the atmosphere's", -0.03f, &bright, false, false, true, true,
       "*       Lambertian case :    no solution                                      *\n"
       "*       BRDF       case :    no solution                                      *\n"
       "*       no correction possible: the signal is below that of a black ground    *\n"},
      {"brighter than white, Lambertian ground", -1.02f * white, nullptr, false, false, false,
       false, ""},
      {"brighter than white, bright BRDF", -1.02f * white, &bright, false, true, false, true,
       nullptr},
      {"within range", -r.toa_refl, nullptr, true, true, false, true,
       "*       Lambertian case :      0.20000                                        *\n"
       "*       BRDF       case :      0.20000                                        *\n"},
  };
  for (const Case& k : cases) {
    const Correction c = correct(k.input, r, 0.8f, 0.95f, k.brdf);
    EXPECT_EQ(c.lambertian_solved, k.lambertian) << k.what;
    EXPECT_EQ(c.brdf_solved, k.brdf_solved) << k.what;
    EXPECT_EQ(c.below_black, k.below_black) << k.what;
    EXPECT_EQ(correction_reported(c), k.reported) << k.what;
    if (k.reported && k.lines != nullptr) EXPECT_EQ(answer_lines(c), k.lines) << k.what;
  }
  // The bright BRDF's answer is above 1 and printed; the Lambertian one is not.
  const Correction c = correct(-1.02f * white, r, 0.8f, 0.95f, &bright);
  EXPECT_GT(c.acr_brdf, 1.0f);
  EXPECT_EQ(
      answer_lines(c),
      "*       Lambertian case :    no solution                                      *\n"
      "*       BRDF       case :  " +
          format_f(11, 5, c.acr_brdf) +
          "                                        *\n"
          "*       no Lambertian solution: the signal exceeds that of a white ground     *\n");
}

TEST(Correction, LambertianLikeBrdfGivesTheLambertianAnswer) {
  // A BRDF equal to rho everywhere couples like a Lambertian ground.
  const float rho = 0.25f;
  const BandResults r = forward(rho);
  const BrdfCoupling lambertian{rho, rho, rho, rho};
  const Correction c = correct(-r.toa_refl, r, 0.8f, 0.95f, &lambertian);
  EXPECT_NEAR(c.acr_brdf, rho, 2e-5f);
  EXPECT_NEAR(c.acr_lamb, rho, 2e-6f);
}

}  // namespace
}  // namespace dov
