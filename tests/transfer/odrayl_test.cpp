#include "transfer/odrayl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "atmosphere/profiles.h"

namespace dov {
namespace {

struct PublishedDepth {
  float wl;     // um
  float depth;  // Rayleigh optical depth of the standard atmosphere
};

TEST(Odrayl, StandardAtmosphereMatchesPublishedDepths) {
  // Hansen & Travis (1974), Bodhaine et al. (1999): sea-level standard
  // atmosphere, within 1 %.
  DoviAtm atm;
  us62(atm);
  const DoviDel del;
  for (const PublishedDepth c : {PublishedDepth{0.40f, 0.360f}, PublishedDepth{0.55f, 0.0972f},
                                 PublishedDepth{0.86f, 0.0159f}}) {
    EXPECT_NEAR(odrayl(atm, del, c.wl) / c.depth, 1.0, 0.01) << c.wl;
  }
}

TEST(Odrayl, FallsOffAsTheInverseFourthPowerOfTheWavelength) {
  // tau wl^4 changes only through the dispersion of the refractive index: it
  // decreases slowly with the wavelength, by under 10 % over the whole range.
  DoviAtm atm;
  us62(atm);
  const DoviDel del;
  const float wl[] = {0.35f, 0.4f, 0.55f, 0.86f, 1.24f, 2.25f, 3.75f};
  double previous = HUGE_VAL;
  const double first = odrayl(atm, del, wl[0]) * std::pow(wl[0], 4.0);
  for (float w : wl) {
    const double scaled = odrayl(atm, del, w) * std::pow(w, 4.0);
    EXPECT_LT(scaled, previous) << w;
    EXPECT_GT(scaled / first, 0.9) << w;
    previous = scaled;
  }
}

TEST(Odrayl, ScalesWithThePressureOverTemperatureAndTheThickness) {
  DoviAtm atm;
  us62(atm);
  const DoviDel del;
  const float base = odrayl(atm, del, 0.55f);

  DoviAtm dense = atm;  // twice the pressure everywhere: twice the molecules
  for (int k = 1; k <= n_levels; ++k) dense.pressure_mb(k) *= 2.0f;
  EXPECT_NEAR(odrayl(dense, del, 0.55f) / base, 2.0, 1e-5);

  DoviAtm flat = atm;  // all levels at one altitude: no column
  for (int k = 1; k <= n_levels; ++k) flat.altitude_km(k) = 3.0f;
  EXPECT_EQ(odrayl(flat, del, 0.55f), 0.0f);
}

TEST(Odrayl, KingFactorRaisesTheDepthByTheDepolarization) {
  // (6 + 3 depol) / (6 - 7 depol) = 1.0479 for depol 0.0279.
  DoviAtm atm;
  us62(atm);
  const DoviDel del;
  const DoviDel no_depol{0.0f, del.aod_factor};
  EXPECT_NEAR(odrayl(atm, del, 0.55f) / odrayl(atm, no_depol, 0.55f),
              (6 + 3 * 0.0279) / (6 - 7 * 0.0279), 1e-5);
}

}  // namespace
}  // namespace dov
