// The discrete wavelengths chosen for a band bracket every wavelength the
// spectral loop evaluates, including end steps that lie just outside the
// band's bounds, and below 0.35 um the ultraviolet wavelengths continue the
// set.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "spectra/ffu.h"
#include "tests/aerosol/aerosol_test_support.h"
#include "tests/api/deck_test_support.h"
#include "transfer/discom.h"
#include "transfer/interp.h"

namespace dov {
namespace {

// Bounds every 0.1 nm from 0.25 to 4.0 um, each taken as a single wavelength
// and as the lower and the upper end of a band reaching the end of the
// spectrum. The loop evaluates the steps first..last; interp reads the two
// discrete wavelengths bracketing each of them.
TEST(BandEdge, EveryEvaluatedStepIsBracketedByComputedWavelengths) {
  const OffsetArray<float, 1, 20> wl = test::discrete_wavelengths();
  DoviDisc disc;
  disc.wl_disc = wl;
  int failures = 0;
  for (int i = 0; i <= 37500; ++i) {
    const float b = static_cast<float>(0.25 + 1.0e-4 * i);
    for (const auto& [wl_inf, wl_sup] :
         {std::pair{b, b}, std::pair{0.25f, b}, std::pair{b, 4.0f}}) {
      const WlFlags needed = discrete_wavelengths_needed(wl, wl_inf, wl_sup);
      // One run of consecutive wavelengths, so bracketing both end steps
      // brackets every step between them.
      int runs = 0, count = 0;
      for (int l = first_wl_uv; l <= 20; ++l) {
        if (needed(l) && (l == first_wl_uv || !needed(l - 1))) ++runs;
        if (needed(l)) ++count;
      }
      bool ok = runs == 1;
      // The ultraviolet wavelengths serve exactly the bands whose first step
      // lies below that of 0.35 um.
      const int first_l = first_needed(needed);
      ok = ok && (first_l < 1) == (step_of(wl_inf) < step_of(wl(1)));
      for (const int step : {step_of(wl_inf), step_of(wl_sup)}) {
        const WlBracket br(disc, first_l, wavelength_of_step(step));
        ok = ok && needed(br.kb) && needed(br.kb + 1);
        ok = ok && !(wavelength_of_step(step) < wl_of(disc, br.kb) && br.kb < 1);
      }
      // A single wavelength needs at most a node and its two neighbours.
      if (wl_inf == wl_sup) ok = ok && count <= 3;
      if (!ok && ++failures <= 5) {
        ADD_FAILURE() << "band " << wl_inf << " - " << wl_sup << ": " << count << " wavelengths in "
                      << runs << " runs";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

std::string without_lines_containing(const std::string& text, const std::string& what) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.find(what) == std::string::npos) kept += line + '\n';
  }
  return kept;
}

TEST(BandEdge, MonochromaticRunJustAboveANodeIsTheRunOfItsStep) {
  // 0.551 and 0.5499 um fall on the same step, 0.54999995 um, just below the
  // discrete wavelength 0.55 um: the two reports differ only by the
  // wavelength they restate.
  const testing::SceneResult above = testing::run_deck(testing::Deck{.band = "-1\n0.551\n"}.str());
  const testing::SceneResult below = testing::run_deck(testing::Deck{.band = "-1\n0.5499\n"}.str());
  ASSERT_EQ(above.status, 0);
  ASSERT_EQ(below.status, 0);
  EXPECT_EQ(above.report.find("NaN"), std::string::npos);
  const std::string wl_line = "monochromatic calculation at wl";
  ASSERT_NE(above.report.find(wl_line), std::string::npos);
  EXPECT_EQ(without_lines_containing(above.report, wl_line),
            without_lines_containing(below.report, wl_line));
}

}  // namespace
}  // namespace dov
