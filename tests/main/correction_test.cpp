#include "main/correction.h"

#include <gtest/gtest.h>

#include <cmath>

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
