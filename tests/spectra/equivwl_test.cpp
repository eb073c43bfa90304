#include "spectra/equivwl.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "spectra/band_catalogue.h"
#include "spectra/solar.h"
#include "deck/deck_tokenizer.h"

namespace dov {
namespace {

constexpr float width = 0.0025f;

float wl_of(int l) { return static_cast<float>(l - 1) * width + 0.25f; }

class SpectraEquivwl : public ::testing::Test {
 protected:
  SpectraEquivwl() : report(out), ffu(std::make_unique<DoviFfu>()) { ffu->filter.fill(1.0f); }
  std::ostringstream out;
  Report report;
  std::unique_ptr<DoviFfu> ffu;
};

// Above 0.45 um the solar spectrum decreases: a flat filter's equivalent
// wavelength lies below the midpoint; in the ultraviolet, where it rises,
// above it.
TEST_F(SpectraEquivwl, FlatFilterFollowsTheSolarSlope) {
  const float falling = equivwl(step_of(0.5f), step_of(1.0f), width, *ffu, report);
  EXPECT_GT(falling, 0.5f);
  EXPECT_LT(falling, 0.75f - 0.01f);
  const float rising = equivwl(step_of(0.25f), step_of(0.35f), width, *ffu, report);
  EXPECT_GT(rising, 0.30f + 0.005f);
  EXPECT_LT(rising, 0.35f);
  EXPECT_EQ(out.str(), "");
}

TEST_F(SpectraEquivwl, OneStepBandIsItsWavelength) {
  EXPECT_FLOAT_EQ(equivwl(121, 121, width, *ffu, report), 0.55f);
  EXPECT_FLOAT_EQ(equivwl(1501, 1501, width, *ffu, report), 4.0f);
}

// Only the end steps are halved: filter 1, 1, 0 over three steps weighs the
// first step by half the irradiance of the second.
TEST_F(SpectraEquivwl, TrapezoidEndsAreHalved) {
  ffu->filter(122) = 0.0f;
  const double e1 = solirr(wl_of(120), report), e2 = solirr(wl_of(121), report);
  const double expected = (0.5 * e1 * wl_of(120) + e2 * wl_of(121)) / (0.5 * e1 + e2);
  EXPECT_NEAR(equivwl(120, 122, width, *ffu, report), expected, 2e-7);
}

TEST_F(SpectraEquivwl, EveryMeasuredBandLiesWithinItsBounds) {
  for (int code = first_builtin_code; code <= last_builtin_code; ++code) {
    try {
      load_band(code, *ffu);
    } catch (const InputError&) {
      continue;
    }
    const float wl = equivwl(step_of(ffu->wl_inf), step_of(ffu->wl_sup), width, *ffu, report);
    EXPECT_GE(wl, ffu->wl_inf) << "code " << code;
    EXPECT_LE(wl, ffu->wl_sup) << "code " << code;
  }
}

TEST_F(SpectraEquivwl, UndefinedRangesAreRefused) {
  EXPECT_THROW(equivwl(122, 121, width, *ffu, report), std::out_of_range);
  EXPECT_THROW(equivwl(0, 121, width, *ffu, report), std::out_of_range);
  EXPECT_THROW(equivwl(1400, 1502, width, *ffu, report), std::out_of_range);
}

}  // namespace
}  // namespace dov
