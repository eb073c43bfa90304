#include "spectra/named_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "spectra/equivwl.h"
#include "util/report_format.h"

namespace dov {
namespace {

// The published response of every named band: its centre (the check tables
// of the published copies) and equivalent width, with the tolerances of the
// 2.5 nm grid: 0.1 nm and 0.5 %, wider only where linear interpolation at
// 2.5 nm measurably loses more (docs/bands.md lists them).
struct PublishedBand {
  const char* name;
  double centre_nm;
  double width_nm;
  double centre_tol_nm;
  double width_tol;
};

constexpr PublishedBand published[] = {
#include "tests/spectra/named_band_checks.inc"
};

// Centre and equivalent width (nm) as the band sums weigh the filter: the
// trapezoid rule from the band's first to its last step.
struct Moments {
  double centre_nm = 0, width_nm = 0;
};

Moments moments(const DoviFfu& ffu) {
  const int first = step_of(ffu.wl_inf), last = step_of(ffu.wl_sup);
  double area = 0, moment = 0;
  for (int l = first; l <= last; ++l) {
    const double w = ffu.filter(l) * (l == first || l == last ? 0.5 : 1.0) * 2.5;
    area += w;
    moment += w * (250.0 + 2.5 * (l - 1));
  }
  return {moment / area, area};
}

TEST(NamedBands, CentreAndWidthOfEveryBandAgreeWithThePublishedResponse) {
  for (const PublishedBand& p : published) {
    NamedBand band;
    ASSERT_TRUE(find_named_band(p.name, band)) << p.name;
    DoviFfu ffu;
    load_named_band(band, ffu);
    const Moments m = moments(ffu);
    EXPECT_NEAR(m.centre_nm, p.centre_nm, p.centre_tol_nm) << p.name;
    EXPECT_NEAR(m.width_nm / p.width_nm, 1.0, p.width_tol) << p.name;
    // The wider tolerances stay small: the PlanetScope blue and red bands,
    // whose tails below 1e-3 the bounds cut, move most (1.1 nm).
    EXPECT_LE(p.centre_tol_nm, 1.2) << p.name;
    EXPECT_LE(p.width_tol, 0.1) << p.name;
  }
}

TEST(NamedBands, EveryBandIsCheckedOnce) {
  std::set<std::string> checked;
  for (const PublishedBand& p : published) EXPECT_TRUE(checked.insert(p.name).second) << p.name;
  std::set<std::string> listed;
  for (const NamedBand& b : named_bands()) listed.insert(b.name());
  EXPECT_EQ(checked, listed);
  EXPECT_EQ(listed.size(), 515u);
}

// The bounds fall one step outside the response of at least 1e-3, so that the
// halved end steps carry almost none of it, and nothing lies outside them.
TEST(NamedBands, BoundsEncloseTheResponse) {
  for (const NamedBand& b : named_bands()) {
    DoviFfu ffu;
    load_named_band(b, ffu);
    const int first = step_of(ffu.wl_inf), last = step_of(ffu.wl_sup);
    ASSERT_LT(first, last) << b.name();
    EXPECT_LT(ffu.filter(first), 1e-3f) << b.name();
    EXPECT_LT(ffu.filter(last), 1e-3f) << b.name();
    EXPECT_GE(ffu.filter(first + 1), 1e-3f) << b.name();
    EXPECT_GE(ffu.filter(last - 1), 1e-3f) << b.name();
    float outside = 0, peak = 0;
    for (int l = 1; l <= n_steps; ++l) {
      if (l < first || l > last) outside += ffu.filter(l);
      peak = std::max(peak, ffu.filter(l));
    }
    EXPECT_EQ(outside, 0.0f) << b.name();
    EXPECT_LE(peak, 1.0f) << b.name();
    EXPECT_LT(end_step_loss(ffu, first, last), 1e-3) << b.name();
  }
}

// The solar-weighted equivalent wavelength of a band of every sensor, against
// the check tables of the published copies (nm).
TEST(NamedBands, EquivalentWavelengthOfABandOfEverySensor) {
  const struct {
    const char* name;
    double eq_nm;
  } cases[] = {
      {"s2a_msi:b04", 664.48456},   {"s2b_msi:b8a", 863.95323},     {"s2c_msi:b11", 1611.04510},
      {"l8_oli:b5", 864.54470},     {"l9_oli2:b4", 654.04990},      {"l7_etm:b3", 660.72994},
      {"s3a_olci:oa17", 865.61210}, {"s3b_olci:oa08", 665.17615},   {"s3a_slstr:s5", 1612.60120},
      {"s3b_slstr:s3", 867.59776},  {"npp_viirs:m05", 671.37504},   {"j1_viirs:i01", 642.27784},
      {"j2_viirs:m07", 868.05050},  {"terra_modis:b01", 645.32214}, {"aqua_modis:b02", 856.51920},
      {"ps_0c:b3", 617.79820},      {"ps_0d05:b2", 540.20380},      {"ps_0d06:b4", 808.39740},
      {"ps_0e:b1", 511.06930},      {"ps_0f:b2", 543.62620},        {"ps_22:b3", 665.81660},
      {"ps_sd8:b1", 443.92604},     {"pace_oci:oci283", 939.61320},
  };
  for (const auto& c : cases) {
    NamedBand band;
    ASSERT_TRUE(find_named_band(c.name, band)) << c.name;
    DoviFfu ffu;
    load_named_band(band, ffu);
    Report report;
    const float eq =
        equivwl(step_of(ffu.wl_inf), step_of(ffu.wl_sup), 0.0025f, ffu, report) * 1000.0f;
    EXPECT_NEAR(eq, c.eq_nm, 0.1) << c.name;
  }
}

TEST(NamedBands, NamesMatchWithoutCaseAndLeadingZeros) {
  const struct {
    const char* given;
    const char* found;  // nullptr: no band
  } cases[] = {
      {"s2a_msi:b04", "s2a_msi:b04"},
      {"S2A_MSI:B4", "s2a_msi:b04"},
      {"s2a_msi:b8a", "s2a_msi:b8a"},
      {"l8_oli:b5", "l8_oli:b5"},
      {"l8_oli:b05", "l8_oli:b5"},
      {"pace_oci:oci1", "pace_oci:oci001"},
      {"pace_oci:OCI100", "pace_oci:oci100"},
      {"j1_viirs:i1", "j1_viirs:i01"},
      {"s2a_msi:b13", nullptr},
      {"s2a_msi", nullptr},
      {"b04", nullptr},
      {"s2a_msi:b04x", nullptr},
      {"pace_oci:oci10", "pace_oci:oci010"},
  };
  for (const auto& c : cases) {
    NamedBand band;
    const bool found = find_named_band(c.given, band);
    ASSERT_EQ(found, c.found != nullptr) << c.given;
    if (found) {
      EXPECT_EQ(band.name(), c.found) << c.given;
    }
  }
}

TEST(NamedBands, CloseMatchesOfAnUnknownName) {
  const struct {
    const char* given;
    const char* close;  // one of the closest names; nullptr: none
  } cases[] = {
      {"s2a_msi:b4x", "s2a_msi:b04"},
      {"l8_oil:b5", "l8_oli:b5"},
      {"s2a_msi:b13", "s2a_msi:b12"},
      {"sentinel", nullptr},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> close = close_band_names(c.given);
    if (c.close == nullptr) {
      EXPECT_TRUE(close.empty()) << c.given;
    } else {
      EXPECT_NE(std::find(close.begin(), close.end(), c.close), close.end()) << c.given;
      EXPECT_LE(close.size(), 4u);
    }
  }
}

// A Gaussian band of two steps or more keeps its centre and its width: its
// equivalent width is fwhm sqrt(pi / (4 ln 2)).
TEST(GaussianBand, KeepsItsCentreAndWidth) {
  const struct {
    float centre, fwhm;  // um
  } cases[] = {{0.865f, 0.02f}, {0.5012f, 0.005f}, {2.2f, 0.18f}, {1.3751f, 0.0061f}};
  for (const auto& c : cases) {
    DoviFfu ffu;
    load_gaussian_band(c.centre, c.fwhm, ffu);
    const Moments m = moments(ffu);
    EXPECT_NEAR(m.centre_nm, c.centre * 1000.0, 0.02) << c.centre;
    EXPECT_NEAR(m.width_nm / (c.fwhm * 1000.0 * std::sqrt(M_PI / (4.0 * std::log(2.0)))), 1.0,
                0.005)
        << c.centre;
    const int first = step_of(ffu.wl_inf), last = step_of(ffu.wl_sup);
    EXPECT_LT(ffu.filter(first), 1e-3f);
    EXPECT_LT(ffu.filter(last), 1e-3f);
  }
}

// At the edge of the grid the bounds stay on it and the end step then carries
// response: the loss is the halved step's share.
TEST(GaussianBand, HeldWithinTheGridAtItsEdge) {
  DoviFfu ffu;
  load_gaussian_band(0.25f, 0.01f, ffu);
  EXPECT_EQ(ffu.wl_inf, 0.25f);
  EXPECT_EQ(ffu.filter(1), 1.0f);
  const int last = step_of(ffu.wl_sup);
  double total = 0;
  for (int l = 1; l <= last; ++l) total += ffu.filter(l);
  EXPECT_NEAR(end_step_loss(ffu, 1, last), (1.0 + ffu.filter(last)) / 2.0 / total, 1e-6);
  EXPECT_GT(end_step_loss(ffu, 1, last), 0.1);
}

}  // namespace
}  // namespace dov
