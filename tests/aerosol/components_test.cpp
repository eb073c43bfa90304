/*
 * Loads the built-in component tables through their loader functions and compares them with
 * published values at 0.55 um, then with physical bounds at every wavelength. One table of
 * expectations, kTelling, drives the first two tests, each row being loaded into fresh records.
 * The last test loads four components into the same records, to show which data add up side by
 * side and which are replaced.
 */
#include "aerosol/components.h"

#include <gtest/gtest.h>

#include "aerosol_test_support.h"

namespace dov {
namespace {

using test::agrees;

// Expected values are kept as text because agrees() takes the printed precision from the digits.
// For "8.52" half a unit is 0.005, wider than 5e-4 * 8.52 = 0.00426, so 0.005 applies; for "2096"
// the relative 1.05 exceeds 0.5 and applies instead.
struct Telling {
  const char* name;
  void (*load)(DoviCoef&, DoviAerbas&);
  // The single-component models use row 1, the same row as dust, so they cannot share a DoviCoef
  // with it.
  int k;               // row of dovi_coef
  const char* volume;  // nullptr: not set
  const char* ext;
  const char* sca;
  const char* asym;
  const char* phase_180;
  const char* phase_90;
  const char* phase_0;
  double rel;  // agreement of the tables with the published values
};

// Published values at 0.55 um; the four basic components agree to about
// 0.05 %, the three single-component models (fitted) to 1 %.
const Telling kTelling[] = {
    {"dust", dust, 1, "18.28599", "8.52", "6.215", "0.817", "0.496", "0.1283", "2096", 5e-4},
    {"wate", wate, 2, "1.8273731E-03", "1.0540E-02", "1.0145E-02", "0.638", "0.3249", "0.298",
     "12.0", 5e-4},
    {"ocea", ocea, 3, "4.9980903", "3.6587", "3.6587", "0.784", "0.5889", "0.1093", "740.1", 5e-4},
    {"soot", soot, 4, "6.0563041E-05", "5.5416E-04", "1.1566E-04", "0.337", "0.6066", "0.6184",
     "3.533", 5e-4},
    {"bdm", bdm, 1, nullptr, "7.475E-02", "7.218E-02", "0.665", "0.3445", "0.2633", "16.32", 1e-2},
    {"bbm", bbm, 1, nullptr, "3.959E-02", "3.692E-02", "0.623", "0.2078", "0.3275", "44.63", 1e-2},
    {"stm", stm, 1, nullptr, "1.384", "1.384", "0.808", "0.1489", "0.1094", "38.99", 1e-2},
};

TEST(AerosolComponents, TellingValuesAt550nm) {
  for (const Telling& t : kTelling) {
    SCOPED_TRACE(t.name);
    auto coef = std::make_unique<DoviCoef>();
    auto aerbas = std::make_unique<DoviAerbas>();
    // The marker -1 tells a volume the loader never wrote from one it set to 0.
    coef->comp_volume.fill(-1.0f);
    t.load(*coef, *aerbas);
    if (t.volume) {
      EXPECT_TRUE(agrees(coef->comp_volume(t.k), t.volume, t.rel));
    } else {
      for (int k = 1; k <= n_components; ++k) EXPECT_EQ(coef->comp_volume(k), -1.0f);
    }
    EXPECT_TRUE(agrees(coef->comp_ext(t.k, l_550), t.ext, t.rel));
    EXPECT_TRUE(agrees(coef->comp_sca(t.k, l_550), t.sca, t.rel));
    EXPECT_TRUE(agrees(coef->comp_asym(t.k, l_550), t.asym, t.rel));
    EXPECT_TRUE(agrees(aerbas->base_phase_i(l_550, 1), t.phase_180, t.rel));
    EXPECT_TRUE(agrees(aerbas->base_phase_i(l_550, 42), t.phase_90, t.rel));
    EXPECT_TRUE(agrees(aerbas->base_phase_i(l_550, 83), t.phase_0, t.rel));
  }
}

// Physical bounds and the structure of the scattering matrix at 0 and 180
// degrees, at every wavelength of every component.
TEST(AerosolComponents, PhaseMatrixAndAlbedoArePhysical) {
  for (const Telling& t : kTelling) {
    SCOPED_TRACE(t.name);
    auto coef = std::make_unique<DoviCoef>();
    auto aerbas = std::make_unique<DoviAerbas>();
    t.load(*coef, *aerbas);
    for (int l = 1; l <= n_wl_disc; ++l) {
      EXPECT_GT(coef->comp_sca(t.k, l), 0.0f) << l;
      // Equality must pass: ocea and stm have the same printed extinction and scattering.
      EXPECT_LE(coef->comp_sca(t.k, l), coef->comp_ext(t.k, l)) << l;
      EXPECT_GT(coef->comp_asym(t.k, l), 0.0f) << l;
      EXPECT_LT(coef->comp_asym(t.k, l), 1.0f) << l;
      // Node 1 is 180 degrees and node 83 is 0 degrees, hence the minus sign in the phase_u check
      // for node 1.
      EXPECT_EQ(aerbas->base_phase_q(l, 1), 0.0f) << l;
      EXPECT_EQ(aerbas->base_phase_q(l, 83), 0.0f) << l;
      EXPECT_FLOAT_EQ(aerbas->base_phase_u(l, 83), aerbas->base_phase_i(l, 83)) << l;
      EXPECT_FLOAT_EQ(aerbas->base_phase_u(l, 1), -aerbas->base_phase_i(l, 1)) << l;
      for (int j = 1; j <= 83; ++j) {
        EXPECT_GT(aerbas->base_phase_i(l, j), 0.0f);
        // The factor 1.0001 leaves room for rounding in the tables where the light is almost
        // wholly polarized.
        EXPECT_LE(std::fabs(aerbas->base_phase_q(l, j)), aerbas->base_phase_i(l, j) * 1.0001f);
      }
    }
  }
}

// The rows of comp_ext are read only after all four loads, so a loader that wrote into another's
// row would be caught. The phase tables have no component index, so a caller must use them before
// loading the next component.
TEST(AerosolComponents, EachBasicComponentWritesItsOwnRow) {
  auto coef = std::make_unique<DoviCoef>();
  auto aerbas = std::make_unique<DoviAerbas>();
  dust(*coef, *aerbas);
  wate(*coef, *aerbas);
  ocea(*coef, *aerbas);
  soot(*coef, *aerbas);
  // the last one loaded owns dovi_aerbas
  EXPECT_TRUE(agrees(aerbas->base_phase_i(l_550, 1), "0.6066", 5e-4));
  EXPECT_TRUE(agrees(coef->comp_ext(1, l_550), "8.52", 5e-4));
  EXPECT_TRUE(agrees(coef->comp_ext(2, l_550), "1.0540E-02", 5e-4));
  EXPECT_TRUE(agrees(coef->comp_ext(3, l_550), "3.6587", 5e-4));
  EXPECT_TRUE(agrees(coef->comp_ext(4, l_550), "5.5416E-04", 5e-4));
}

}  // namespace
}  // namespace dov
