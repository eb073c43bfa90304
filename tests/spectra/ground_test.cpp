/*
 * Checks the four tabulated ground reflectance spectra through their own routines and through the
 * selection by ground code. A case table pairs each code with its routine, the span where the
 * spectrum is non-zero and a few known values, and both tests loop over it. Output arrays are
 * reused or prefilled, so each routine has to write every step, zeros included.
 */
#include "spectra/ground.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace dov {
namespace {

using GroundRoutine = void (*)(SpectralArray&);

struct GroundCase {
  int code;
  GroundRoutine routine;
  float first_nonzero, last_nonzero;  // um
  bool half_first;                    // first entry half of the next
  float telling[7];                   // at 0.45, 0.55, 0.65, 0.75, 0.90, 1.6, 2.2 um
};

// The supports are turned into steps by step_of, so 0.3975 um is step 60. The zeros among the
// telling values fall beyond the last non-zero wavelength.
const GroundCase cases[] = {
    {1, vegeta, 0.3975f, 2.6f, true, {0.080f, 0.131f, 0.073f, 0.519f, 0.532f, 0.376f, 0.248f}},
    {2, clearw, 0.3975f, 0.7675f, true, {0.041f, 0.054f, 0.043f, 0.006f, 0, 0, 0}},
    {3, sand, 0.3975f, 2.3f, true, {0.095f, 0.128f, 0.173f, 0.248f, 0.295f, 0.379f, 0.372f}},
    {4, lakew, 0.3525f, 0.9875f, false, {0.070f, 0.082f, 0.068f, 0.041f, 0.018f, 0, 0}},
};
const float telling_wl[7] = {0.45f, 0.55f, 0.65f, 0.75f, 0.90f, 1.6f, 2.2f};

TEST(SpectraGround, TellingValuesAndSupports) {
  for (const GroundCase& c : cases) {
    SCOPED_TRACE("ground code " + std::to_string(c.code));
    auto refl = std::make_unique<SpectralArray>();
    refl->fill(-1.0f);  // nothing of a previous content may survive
    c.routine(*refl);
    for (int k = 0; k < 7; ++k) EXPECT_EQ((*refl)(step_of(telling_wl[k])), c.telling[k]);
    const int first = step_of(c.first_nonzero), last = step_of(c.last_nonzero);
    for (int l = 1; l <= n_steps; ++l) {
      const float r = (*refl)(l);
      if (l < first || l > last) {
        ASSERT_EQ(r, 0.0f) << "step " << l;
      } else {
        // Strictly positive inside the support means that a zero gap within the span fails as well
        // as a wrong end.
        ASSERT_GT(r, 0.0f) << "step " << l;
        ASSERT_LT(r, 1.0f) << "step " << l;
      }
    }
    if (c.half_first) {  // to the 6 decimals of the table
      EXPECT_NEAR((*refl)(first), (*refl)(first + 1) / 2.0f, 1e-6f);
    }
    EXPECT_EQ((*refl)(step_of(3.0f)), 0.0f);
  }
}

// The direct call gives the reference for each code. Codes 0 and 5, just outside the valid 1 to 4,
// must throw.
TEST(SpectraGround, CodesSelectTheirRoutine) {
  auto by_code = std::make_unique<SpectralArray>();
  auto direct = std::make_unique<SpectralArray>();
  for (const GroundCase& c : cases) {
    ground_spectrum(c.code, *by_code);
    c.routine(*direct);
    for (int l = 1; l <= n_steps; ++l) ASSERT_EQ((*by_code)(l), (*direct)(l)) << c.code;
  }
  EXPECT_THROW(ground_spectrum(0, *by_code), std::out_of_range);
  EXPECT_THROW(ground_spectrum(5, *by_code), std::out_of_range);
}

}  // namespace
}  // namespace dov
