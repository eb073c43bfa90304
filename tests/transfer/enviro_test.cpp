/*
 * Compares the environment fractions from enviro, each 1 minus two exponentials of the target
 * radius, with the same fits rebuilt here from literal coefficients. The arguments are the
 * molecular and aerosol diffuse transmittances, the radius and sensor altitude in km, and the view
 * cosine. Nadir cases pin the values; oblique views are checked by their ordering and the
 * large-radius limit.
 */
#include "transfer/enviro.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dov {
namespace {

// Nadir environment functions of a sensor below 60 km with the given
// coefficients.
float f_ray(float cr1, float cr2, float r) {
  // The weights cr1 and 1 - cr1 add up to 1, so the result is 0 at r = 0 and tends to 1 for large
  // r.
  return 1.0f - cr1 * std::exp(-cr2 * r) - (1.0f - cr1) * std::exp(-0.08f * r);
}
float f_aer(float ca1, float ca2, float ca3, float r) {
  return 1.0f - ca1 * std::exp(-ca2 * r) - (1.0f - ca1) * std::exp(-ca3 * r);
}

TEST(Enviro, AtNadirTheFunctionsAreTheRadialFits) {
  // Satellite: 1 km radius.
  const EnviroResult s = enviro(0.1f, 0.1f, 1.0f, 1000.0f, 1.0f);
  EXPECT_NEAR(s.env_frac_ray, 1 - 0.93 * std::exp(-0.08) - 0.07 * std::exp(-1.1), 1e-6);
  EXPECT_NEAR(s.env_frac_aer, 1 - 0.448 * std::exp(-0.27) - 0.552 * std::exp(-2.83), 1e-6);
  // A plane at 2 km (a table row) and at 1.5 km (halfway between two rows).
  const EnviroResult p2 = enviro(0.1f, 0.1f, 1.0f, 2.0f, 1.0f);
  EXPECT_NEAR(p2.env_frac_ray, f_ray(0.656f, 0.845f, 1.0f), 1e-6);
  EXPECT_NEAR(p2.env_frac_aer, f_aer(0.588f, 1.02f, 5.48f, 1.0f), 1e-6);
  const EnviroResult p15 = enviro(0.1f, 0.1f, 1.0f, 1.5f, 1.0f);
  // The coefficients are interpolated, not the fractions: 0.683 is the mean of 0.656 at 2 km and
  // 0.71 in the row below.
  EXPECT_NEAR(p15.env_frac_ray, f_ray(0.683f, 1.1775f, 1.0f), 1e-6);
  EXPECT_NEAR(p15.env_frac_aer, f_aer(0.492f, 1.11f, 5.87f, 1.0f), 1e-6);
}

TEST(Enviro, GroundLevelUsesTheFirstRow) {
  for (float alt : {0.0f, 0.2f, 0.5f}) {
    const EnviroResult e = enviro(0.1f, 0.1f, 0.5f, alt, 1.0f);
    EXPECT_NEAR(e.env_frac_ray, f_ray(0.73f, 2.8f, 0.5f), 1e-6) << alt;
    EXPECT_NEAR(e.env_frac_aer, f_aer(0.239f, 1.4f, 9.17f, 0.5f), 1e-6) << alt;
  }
}

TEST(Enviro, LargeTargetFillsTheWholeSignal) {
  // At 500 km even the slow molecular term, exp(-0.08 * 500) = exp(-40), vanishes.
  for (float alt : {0.0f, 3.0f, 30.0f, 1000.0f}) {
    for (float mu_v : {1.0f, 0.5f}) {
      const EnviroResult e = enviro(0.1f, 0.2f, 500.0f, alt, mu_v);
      EXPECT_NEAR(e.env_frac_ray, 1.0f, 1e-5) << alt << " " << mu_v;
      EXPECT_NEAR(e.env_frac_aer, 1.0f, 1e-5) << alt << " " << mu_v;
      EXPECT_NEAR(e.env_fraction, 1.0f, 1e-5) << alt << " " << mu_v;
    }
  }
}

TEST(Enviro, ObliqueViewSeesMoreOfTheEnvironment) {
  const EnviroResult nadir = enviro(0.1f, 0.2f, 1.0f, 1000.0f, 1.0f);
  const EnviroResult oblique = enviro(0.1f, 0.2f, 1.0f, 1000.0f, 0.5f);
  EXPECT_LT(oblique.env_frac_ray, nadir.env_frac_ray);
  EXPECT_LT(oblique.env_frac_aer, nadir.env_frac_aer);
}

TEST(Enviro, MixtureIsWeightedByTheDiffuseTransmittances) {
  const EnviroResult e = enviro(0.1f, 0.3f, 1.0f, 1000.0f, 0.8f);
  EXPECT_NEAR(e.env_fraction, (0.3f * e.env_frac_aer + 0.1f * e.env_frac_ray) / 0.4f, 1e-6);
  // Negligible diffuse transmittances: the target is all there is.
  EXPECT_EQ(enviro(0.0005f, 0.0005f, 1.0f, 1000.0f, 0.8f).env_fraction, 1.0f);
  // With both weights zero the weighted mean would be 0/0, so a fixed 1 is expected.
  EXPECT_EQ(enviro(0.0f, 0.0f, 1.0f, 1000.0f, 0.8f).env_fraction, 1.0f);
}

}  // namespace
}  // namespace dov
