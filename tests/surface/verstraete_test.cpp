/*
 * Checks the mvbp1 canopy reflectance and the BRDF model built on it against closed forms, exact
 * equivalences between options, error codes and message texts. A Deck names the inputs, params
 * packs it into BrdfParams, and evaluate hands those arrays and an angle triple straight to mvbp1.
 * The Versbrdf tests instead run a model from make_verstraete_model, mainly through
 * model_brdf_products, and compare its tables with evaluate or a second model and its messages
 * with the text caught in a string stream. Several tests rest on one distinction: a bad option is
 * reset to 1 and the calculation goes on, while a bad angle or parameter gives reflectance -1.
 */
#include "surface/verstraete.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "surface/model_products.h"
#include "tests/surface/brdf_test_support.h"
#include "util/constants.h"

namespace dov {
namespace {

using testing::brdf_at;
using testing::startup_grids;

// The defaults are a valid canopy, so a test names just the fields it changes. Two fields have a
// double role: kpa1 is the first kappa under kappa_option 0 but chil under options 1 and 2, and
// assym is the Henyey-Greenstein asymmetry under phase_option 1 but beta1 under phase_option 2.
struct Deck {
  int kappa_option = 1, phase_option = 0, scattering_option = 0;
  float lad = 1.0f, rad = 0.1f, kpa1 = 0.0f, kpa2 = 0.0f;
  float om = 0.9f, assym = 0.0f, beta2 = 0.0f;
};

// The parameters as the deck reader stores them: options 1 and 2 always 1.
BrdfParams params(const Deck& d) {
  // The slot numbers matter: the messages quote them, for example optics (1) for om and struct (1)
  // for lad.
  BrdfParams p;
  p.vers_options(1) = 1;
  p.vers_options(2) = 1;
  p.vers_options(3) = d.kappa_option;
  p.vers_options(4) = d.phase_option;
  p.vers_options(5) = d.scattering_option;
  p.vers_struct(1) = d.lad;
  p.vers_struct(2) = d.rad;
  p.vers_struct(3) = d.kpa1;
  p.vers_struct(4) = d.kpa2;
  p.vers_optics(1) = d.om;
  p.vers_optics(2) = d.assym;
  p.vers_optics(3) = d.beta2;
  return p;
}

// Angles are in radians, in the order mvbp1 expects: sun zenith, view zenith, relative azimuth.
// Swapping the first two would exchange codes 201 and 202.
VersAngles angles(float theta_s, float theta_v, float phi) {
  VersAngles a;
  a(1) = theta_s;
  a(2) = theta_v;
  a(3) = phi;
  return a;
}

// Hands mvbp1 a fresh copy of the options, because it overwrites bad elements in the array it is
// given. Repeated calls with one Deck therefore start from the same options.
Mvbp1Result evaluate(const Deck& d, const VersAngles& a) {
  const BrdfParams p = params(d);
  VersOptions options = p.vers_options;
  return mvbp1(options, a, p.vers_optics, p.vers_struct);
}

// getline drops the line ends, so text that ends in a newline gives no extra empty line, and empty
// text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::vector<VersAngles> geometries = {
    angles(0.0f, 0.0f, 0.0f), angles(0.5f, 0.9f, 0.3f), angles(1.2f, 0.2f, 3.0f),
    angles(0.7f, 0.7f, 5.5f), angles(1.5f, 1.4f, 2.0f), angles(0.3f, 1.1f, 6.2831855f),
    angles(1.0f, 1.0f, 0.0f),
};

// At the hot spot G = 0, so Phs = 2 and cos g = 1: the reflectance is
// (2 P(1) + H) om / 4 kappa_s / D with P(1) = (1 - a) / (1 + a)^2 for
// Henyey-Greenstein (the backward direction pi - g) and 1 + beta1 + beta2 for
// Legendre.
TEST(Mvbp1, HotSpotClosedForm) {
  struct Case {
    const char* name;
    Deck deck;
    // Phase function value P(1) at the hot spot, worked out by hand for the deck.
    double p;
  };
  // lad and rad keep their defaults because they drop out where G = 0. The unequal kappas show
  // which of the two stands in the numerator. The Legendre value is 1 + 0.4 + 0.2 = 1.6.
  const Case cases[] = {
      {"isotropic", {.kappa_option = 0, .kpa1 = 0.5f, .kpa2 = 0.5f, .om = 0.9f}, 1.0},
      {"isotropic, unequal kappas",
       {.kappa_option = 0, .kpa1 = 0.3f, .kpa2 = 0.8f, .om = 0.5f},
       1.0},
      {"Henyey-Greenstein",
       {.kappa_option = 0, .phase_option = 1, .kpa1 = 0.3f, .kpa2 = 0.8f, .assym = 0.3f},
       0.7 / (1.3 * 1.3)},
      {"Legendre",
       {.kappa_option = 0,
        .phase_option = 2,
        .kpa1 = 0.3f,
        .kpa2 = 0.8f,
        .assym = 0.4f,
        .beta2 = 0.2f},
       1.6},
      {"multiple scattering",
       {.kappa_option = 0, .scattering_option = 1, .kpa1 = 0.3f, .kpa2 = 0.8f, .om = 0.75f},
       1.0},
  };
  for (const Case& c : cases) {
    // Taken from the deck's floats rather than retyped as double literals, so the expectation
    // starts from the same rounded inputs as the model.
    const double om = c.deck.om, k1 = c.deck.kpa1, k2 = c.deck.kpa2;
    for (float theta : {0.0f, 0.4f, 1.0f, 1.55f}) {
      for (float phi : {0.0f, 6.2831855f}) {
        const double mu = std::cos(static_cast<double>(theta));
        const double gam = std::sqrt(1.0 - om);
        // H is the product of (1 + x) / (1 + gam x) for x = mu / k1 and x = mu / k2, less 1. For
        // om = 0.75, gam is 0.5; at mu = 1 with kappas 0.3 and 0.8 the factors are 1.625 and about
        // 1.385, so H = 2.25 - 1 = 1.25.
        const double h =
            c.deck.scattering_option == 0
                ? 0.0
                : (1 + mu / k1) / (1 + gam * mu / k1) * (1 + mu / k2) / (1 + gam * mu / k2) - 1;
        // For the first case at theta = 0 this is 2 x 0.9 x 0.25 x 0.5 / (0.5 + 0.5) = 0.225.
        const double expected = (2.0 * c.p + h) * om * 0.25 * k1 / (k1 * mu + k2 * mu);
        const Mvbp1Result r = evaluate(c.deck, angles(theta, theta, phi));
        EXPECT_EQ(r.error_code, 0);
        EXPECT_NEAR(r.reflectance, expected, 2e-6 * expected)
            << c.name << " " << theta << " " << phi;
      }
    }
  }
}

// Special values of the options reproduce the simpler options exactly.
TEST(Mvbp1, SpecialParametersReduceToSimplerOptions) {
  // The common reference has both kappas at 0.5, the value the Goudriaan forms take at chil = 0
  // whatever the angle.
  const Deck isotropic{.kappa_option = 0, .kpa1 = 0.5f, .kpa2 = 0.5f};
  struct Case {
    const char* name;
    Deck deck;
  };
  const Case cases[] = {
      {"Henyey-Greenstein, asymmetry 0",
       {.kappa_option = 0, .phase_option = 1, .kpa1 = 0.5f, .kpa2 = 0.5f}},
      {"Legendre, beta1 = beta2 = 0",
       {.kappa_option = 0, .phase_option = 2, .kpa1 = 0.5f, .kpa2 = 0.5f}},
      {"Goudriaan, chil 0 (kappa 0.5)", {.kappa_option = 1, .kpa1 = 0.0f}},
      {"modified Goudriaan, chil 0", {.kappa_option = 2, .kpa1 = 0.0f}},
  };
  for (const bool multiple : {false, true}) {
    Deck reference = isotropic;
    reference.scattering_option = multiple ? 1 : 0;
    for (const Case& c : cases) {
      Deck d = c.deck;
      // Both sides must use the same scattering option, otherwise the comparison would measure
      // multiple scattering instead of the reduction.
      d.scattering_option = reference.scattering_option;
      for (const VersAngles& a : geometries) {
        // Equality is exact, without a tolerance: rearranging the float arithmetic of one option
        // branch in mvbp1 can break this even if the result stays mathematically the same.
        EXPECT_EQ(evaluate(d, a).reflectance, evaluate(reference, a).reflectance)
            << c.name << " multiple " << multiple << " at " << a(1) << " " << a(2) << " " << a(3);
      }
    }
  }
}

// The radiance-type scaling om/(4 pi) mu_s is the BRDF scaling times mu_s/pi.
TEST(Mvbp1, RadianceScalingIsTheBrdfTimesMuSOverPi) {
  const BrdfParams p = params({.phase_option = 1, .scattering_option = 1, .assym = -0.2f});
  for (const VersAngles& a : geometries) {
    VersOptions brdf_scaling = p.vers_options;
    VersOptions radiance_scaling = p.vers_options;
    // Element 2 selects the scaling: 1 gives the BRDF, 0 the radiance type. The deck reader stores
    // 1, so 0 has to be set by hand here.
    radiance_scaling(2) = 0;
    const float brdf = mvbp1(brdf_scaling, a, p.vers_optics, p.vers_struct).reflectance;
    const float radiance = mvbp1(radiance_scaling, a, p.vers_optics, p.vers_struct).reflectance;
    // The tolerance scales with the BRDF, not with the radiance, which shrinks with mu_s: at a sun
    // zenith of 1.5 the factor mu_s / pi is only about 0.0225.
    EXPECT_NEAR(radiance, brdf * std::cos(a(1)) / M_PI, 2e-6 * brdf);
  }
}

TEST(Mvbp1, ZenithAnglesUpTo157AndAzimuthsIn0To2PiAreAccepted) {
  struct Case {
    VersAngles a;
    int code;
  };
  // The limits themselves are accepted: 1.57 passes and 1.5701 does not. The float 6.2831855 lies
  // slightly above the true 2 pi and must still pass, since callers use it as a full turn.
  const Case cases[] = {
      {angles(1.57f, 1.57f, 0.0f), 0},    {angles(0.0f, 0.0f, 6.2831855f), 0},
      {angles(1.5701f, 0.0f, 0.0f), 201}, {angles(-0.001f, 0.0f, 0.0f), 201},
      {angles(0.0f, 1.5701f, 0.0f), 202}, {angles(0.0f, -0.001f, 0.0f), 202},
      {angles(0.0f, 0.0f, 6.2832f), 203}, {angles(0.0f, 0.0f, -0.001f), 203},
      {angles(1.6f, 1.6f, 7.0f), 203},  // the last finding is reported
  };
  for (const Case& c : cases) {
    const Mvbp1Result r = evaluate({.phase_option = 1, .assym = 0.3f}, c.a);
    EXPECT_EQ(r.error_code, c.code) << c.a(1) << " " << c.a(2) << " " << c.a(3);
    if (c.code != 0) {
      EXPECT_EQ(r.reflectance, -1.0f);
    } else {
      EXPECT_GT(r.reflectance, 0.0f);
    }
  }
}

TEST(Mvbp1, OutOfRangeParametersGiveMinusOne) {
  struct Case {
    const char* name;
    Deck deck;
    int code;
  };
  // A check applies under the options that use the parameter: assym = 5 is accepted as a Legendre
  // beta1, while 1.5 is refused as a Henyey-Greenstein asymmetry. The chil range also depends on
  // the option: -0.5 is refused for the modified form and 0.6 is accepted for option 1. With
  // several findings the last check wins.
  const Case cases[] = {
      {"om below 0", {.om = -0.1f}, 301},
      {"om above 1", {.om = 1.1f}, 301},
      {"assym above 1", {.phase_option = 1, .assym = 1.5f}, 302},
      {"beta1 is not checked", {.phase_option = 2, .assym = 5.0f}, 0},
      {"lad 0", {.lad = 0.0f}, 401},
      {"rad below 0", {.rad = -1.0f}, 402},
      {"kappa1 above 1", {.kappa_option = 0, .kpa1 = 1.5f, .kpa2 = 0.5f}, 411},
      {"kappa2 below -1", {.kappa_option = 0, .kpa1 = 0.5f, .kpa2 = -1.5f}, 412},
      {"both kappas: the last", {.kappa_option = 0, .kpa1 = 2.0f, .kpa2 = 2.0f}, 412},
      {"chil 0.7", {.kappa_option = 1, .kpa1 = 0.7f}, 421},
      {"chil -0.5, modified", {.kappa_option = 2, .kpa1 = -0.5f}, 421},
      {"chil 0.6", {.kappa_option = 1, .kpa1 = 0.6f}, 0},
      {"lad 0 and chil 0.7: the last", {.kappa_option = 1, .lad = 0.0f, .kpa1 = 0.7f}, 421},
      {"om 2 and angle: the parameter", {.om = 2.0f}, 301},
  };
  for (const Case& c : cases) {
    const Mvbp1Result r = evaluate(c.deck, angles(0.5f, 0.3f, 1.0f));
    EXPECT_EQ(r.error_code, c.code) << c.name;
    // Compares two truth values: the reflectance must be -1 exactly when a code is set, so callers
    // may test either one.
    EXPECT_EQ(r.reflectance == -1.0f, c.code != 0) << c.name;
  }
  // An angle finding is replaced by a later parameter finding.
  EXPECT_EQ(evaluate({.om = 2.0f}, angles(2.0f, 0.3f, 1.0f)).error_code, 301);
}

TEST(Mvbp1, BadOptionsAreResetTo1InTheCallersArray) {
  const BrdfParams p = params({.kappa_option = 3, .phase_option = 0, .kpa1 = 0.2f});
  VersOptions options = p.vers_options;
  const VersAngles a = angles(0.6f, 0.2f, 2.0f);
  const Mvbp1Result first = mvbp1(options, a, p.vers_optics, p.vers_struct);
  // Code 103 comes with a usable reflectance, unlike the angle and parameter codes. The reset
  // value stays in the caller's array, so the second call finds nothing to report.
  EXPECT_EQ(first.error_code, 103);
  EXPECT_EQ(options(3), 1);
  const Mvbp1Result second = mvbp1(options, a, p.vers_optics, p.vers_struct);
  EXPECT_EQ(second.error_code, 0);
  EXPECT_EQ(first.reflectance, second.reflectance);
  EXPECT_EQ(first.reflectance, evaluate({.kappa_option = 1, .kpa1 = 0.2f}, a).reflectance);

  // Every bad element is reset, negative ones too; the last is reported.
  VersOptions several = p.vers_options;
  // Element 3 is still 3 from the copied parameters, so three elements are bad now and the code is
  // that of element 5.
  several(4) = -1;
  several(5) = 7;
  EXPECT_EQ(mvbp1(several, a, p.vers_optics, p.vers_struct).error_code, 105);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(several(i), 1) << i;
  // The helper returns the repaired options and leaves the parameters it was given as they were.
  EXPECT_EQ(vers_reset_options(p.vers_options)(3), 1);
}

// Near the hot spot the rounded cos g can exceed 1 and the rounded G^2 fall
// below 0; the reflectance stays finite and close to its hot-spot value (G
// there is the root of a few rounding units of tan^2, enough to move Phs by
// a few 1e-3).
TEST(Mvbp1, NearTheHotSpotTheReflectanceIsFinite) {
  const Deck d{.phase_option = 1, .scattering_option = 1, .assym = -0.3f};
  // The zenith runs from 0 to 299 x 0.005 = 1.495, inside the accepted range even after the small
  // steps added below.
  for (int i = 0; i < 300; ++i) {
    const float theta_s = 0.005f * i;
    float theta_v = theta_s;
    // The first pass is the exact hot spot; the next three move the view zenith up by one
    // representable float each, where rounding in cos g and G^2 matters most.
    for (int ulp = 0; ulp < 4; ++ulp) {
      for (float phi : {0.0f, 6.2831855f}) {
        const float r = evaluate(d, angles(theta_s, theta_v, phi)).reflectance;
        ASSERT_TRUE(std::isfinite(r)) << theta_s << " " << theta_v << " " << phi;
        const float hot_spot = evaluate(d, angles(theta_s, theta_s, 0.0f)).reflectance;
        EXPECT_NEAR(r, hot_spot, 0.01f * hot_spot);
      }
      theta_v = std::nextafter(theta_v, 2.0f);
    }
  }
}

// The 302 text has 56 characters and is padded with 24 blanks. A code without a message gives an
// empty string, not 80 blanks; 410 tests a gap between known codes.
TEST(VersMessage, EightyColumnsBlankPadded) {
  EXPECT_EQ(
      vers_message(302),
      std::string("302: phase function parameter (optics (2) not acceptable").append(24, ' '));
  for (int code : {101, 102, 103, 104, 105, 201, 202, 203, 301, 302, 401, 402, 411, 412, 421}) {
    ASSERT_EQ(vers_message(code).size(), 80u) << code;
    EXPECT_EQ(vers_message(code).substr(0, 4), std::to_string(code) + ":");
  }
  EXPECT_EQ(vers_message(0), "");
  EXPECT_EQ(vers_message(410), "");
}

// The steps 100 to 110 bound the observation spectrum; the tests read it at 100 and 105, so a
// narrower range has to keep both.
BrdfInputs inputs(float mu_s, float mu_v, float rel_azimuth) {
  BrdfInputs in;
  in.brdf_model = 2;
  in.mu_s = mu_s;
  in.mu_v = mu_v;
  in.rel_azimuth = rel_azimuth;
  in.first_step = 100;
  in.last_step = 110;
  in.wl_eq = 0.55f;
  return in;
}

// The grid entries are mvbp1 at the relative azimuth brought into [0, 2 pi]
// (the sum with the Gauss azimuth goes up to 4 pi; the reciprocal grid of a
// zero relative azimuth starts at 2 pi), so no azimuth is refused.
TEST(Versbrdf, GridAzimuthsAreBroughtInto0To2Pi) {
  const auto& grids = startup_grids();
  const BrdfParams p = params({.phase_option = 1, .scattering_option = 1, .assym = 0.2f});
  for (float rel_azimuth : {0.0f, 3.0f, 6.2831855f}) {
    // The model keeps a pointer to the report, so the stream and the report are declared first and
    // outlive it.
    std::ostringstream text;
    Report report(text);
    const auto model = make_verstraete_model(p, &report);
    const BrdfInputs in = inputs(0.8f, 0.55f, rel_azimuth);
    const BrdfProducts out = model_brdf_products(*model, in, grids.dir_grid, grids.az_grid);
    EXPECT_EQ(text.str(), "") << rel_azimuth;

    // The sun grid toward dir_grid(j), the view grid from it.
    for (const bool sun : {true, false}) {
      const BrdfTable& table = sun ? out.brdf_sun_grid : out.brdf_view_grid;
      for (int k : {1, 20, 49}) {
        for (int j : {1, 12, 24}) {
          // The sun grid adds the Gauss azimuth and the view grid subtracts it. Sums above 2 pi
          // lose one turn and negative differences gain one; exactly 2 pi stays as it is. The work
          // is done in float because the table entries are compared for equality.
          float phi = sun ? rel_azimuth + grids.az_grid(k) : rel_azimuth - grids.az_grid(k);
          if (phi > two_pi) phi -= two_pi;
          if (phi < 0.0f) phi += two_pi;
          const float theta_j = std::acos(grids.dir_grid(j));
          // In the sun grid the sun is fixed and the grid direction is the view; in the view grid
          // the grid direction takes the sun's place.
          const VersAngles a = sun ? angles(std::acos(in.mu_s), theta_j, phi)
                                   : angles(theta_j, std::acos(in.mu_v), phi);
          const float expected =
              evaluate({.phase_option = 1, .scattering_option = 1, .assym = 0.2f}, a).reflectance;
          EXPECT_EQ(table(j, k), expected) << rel_azimuth << " " << j << " " << k;
        }
        // Row 25 is the observation geometry itself and does not depend on the Gauss azimuth, so
        // its columns must agree.
        EXPECT_EQ(table(25, k), table(25, 1)) << k;
      }
    }
    EXPECT_EQ(out.brdf_sun_grid(25, 1), out.brdf_obs_spectrum(100));
    EXPECT_EQ(out.brdf_sun_grid(25, 1), brdf_at(*model, 0.8f, 0.55f, rel_azimuth));
  }
}

// A bad option is written once, at the observation call, as one blank and the
// 80-column text, and every later evaluation uses 1.
TEST(Versbrdf, ABadOptionIsReportedOnceAndTreatedAs1) {
  const auto& grids = startup_grids();
  std::ostringstream text;
  Report report(text);
  const auto model = make_verstraete_model(params({.kappa_option = 3, .kpa1 = 0.3f}), &report);
  // A null report is allowed; the reference has valid options and nothing to write.
  const auto reference = make_verstraete_model(params({.kappa_option = 1, .kpa1 = 0.3f}), nullptr);
  const BrdfInputs in = inputs(0.7f, 0.9f, 1.0f);
  const BrdfProducts out = model_brdf_products(*model, in, grids.dir_grid, grids.az_grid);
  const BrdfProducts ref = model_brdf_products(*reference, in, grids.dir_grid, grids.az_grid);

  EXPECT_EQ(lines_of(text.str()), std::vector<std::string>{" " + vers_message(103)});
  EXPECT_EQ(lines_of(text.str())[0].size(), 81u);
  EXPECT_EQ(out.brdf_obs_spectrum(100), ref.brdf_obs_spectrum(100));
  for (int k = 1; k <= 49; ++k) {
    for (int j = 1; j <= 25; ++j) {
      EXPECT_EQ(out.brdf_sun_grid(j, k), ref.brdf_sun_grid(j, k));
      EXPECT_EQ(out.brdf_view_grid(j, k), ref.brdf_view_grid(j, k));
    }
  }
  // The albedo is evaluated apart from the grids, so this shows that the reset option reaches it
  // too.
  EXPECT_EQ(out.brdf_albedo, ref.brdf_albedo);
}

// A parameter out of range gives -1 at every point, with the message of each
// point the model evaluates.
TEST(Versbrdf, AParameterOutOfRangeGivesMinusOneAndAMessageAtEveryPoint) {
  const auto& grids = startup_grids();
  struct Case {
    Deck deck;
    int code;
  };
  for (const Case& c : {Case{{.kappa_option = 1, .kpa1 = 0.7f}, 421}, Case{{.lad = 0.0f}, 401}}) {
    std::ostringstream text;
    Report report(text);
    const auto model = make_verstraete_model(params(c.deck), &report);
    const BrdfProducts out =
        model_brdf_products(*model, inputs(0.7f, 0.9f, 1.0f), grids.dir_grid, grids.az_grid);
    EXPECT_EQ(out.brdf_obs_spectrum(105), -1.0f);
    for (int k = 1; k <= 49; ++k) {
      for (int j = 1; j <= 25; ++j) {
        ASSERT_EQ(out.brdf_sun_grid(j, k), -1.0f) << j << " " << k;
        ASSERT_EQ(out.brdf_view_grid(j, k), -1.0f) << j << " " << k;
      }
    }
    // The albedo is a weighted sum over nodes that all give -1, so it is -1 up to the rounding of
    // the sum.
    EXPECT_NEAR(out.brdf_albedo, -1.0f, 1e-5f);
    // The expected total is 1 + 1225 + 2352 + 1 + 27648 = 31227 lines. It depends on how often the
    // model is evaluated, so caching a row or changing the albedo nodes changes this number.
    const std::vector<std::string> lines = lines_of(text.str());
    // The observation, the 25 x 49 sun grid, 24 sky rows of 2 x 49 points,
    // row 25 of the view grid and the albedo nodes.
    EXPECT_EQ(lines.size(), 1u + 25u * 49u + 24u * 2u * 49u + 1u + 48u * 24u * 24u) << c.code;
    const std::string expected = " " + vers_message(c.code);
    for (const std::string& line : lines) ASSERT_EQ(line, expected);
  }
}

// With very large sun flecks Phs = 2 everywhere; for equal kappas, an
// isotropic phase function and single scattering the BRDF is om / 2 /
// (mu_s + mu_v), whose albedo is 2 om (2/3)(1 - ln 2).
TEST(Versalbe, LargeSunFlecksGiveTheClosedFormAlbedo) {
  for (float om : {0.0f, 0.4f, 1.0f}) {
    const auto model = make_verstraete_model(
        params({.kappa_option = 0, .rad = 1e30f, .kpa1 = 0.6f, .kpa2 = 0.6f, .om = om}), nullptr);
    // Follows from 4 times the integral of BRDF x mu_s x mu_v over both cosines. For om = 1 it is
    // about 0.409, for om = 0.4 about 0.164. The tolerance below is absolute, so that om = 0 can
    // be tested as well.
    const double expected = 2.0 * om * (2.0 / 3.0) * (1.0 - std::log(2.0));
    EXPECT_NEAR(model->albedo(0.55f), expected, 2e-6) << om;
  }
}

TEST(VerstraeteParameterError, RefusesWhatGivesMinusOneOrUndefinedValues) {
  struct Case {
    const char* name;
    Deck deck;
    std::vector<std::string> expected;  // empty: accepted
    bool minus_one = false;             // refused by the model itself
  };
  // The parameter check is stricter than mvbp1: a kappa of 0 or below, or an asymmetry of exactly
  // -1 or 1, is refused although the model does not return -1. Options are reset before checking,
  // so phase option 7 with assym = 2 is judged as Henyey-Greenstein. Unlike mvbp1, the check names
  // all findings of the last case, not just one.
  const Case cases[] = {
      {"Goudriaan canopy", {.phase_option = 1, .scattering_option = 1, .assym = -0.2f}, {}},
      {"given kappas", {.kappa_option = 0, .kpa1 = 0.4f, .kpa2 = 1.0f}, {}},
      {"Legendre: beta1 and beta2 any", {.phase_option = 2, .assym = 5.0f, .beta2 = -9.0f}, {}},
      {"bad kappa option, valid chil", {.kappa_option = 3, .kpa1 = 0.5f}, {}},
      {"om 1.5",
       {.om = 1.5f},
       {"om = 1.5", "301: single scattering albedo (optics (1)) not acceptable"},
       true},
      {"lad 0",
       {.lad = 0.0f},
       {"lad = 0", "401: leaf area density (struct (1)) not acceptable"},
       true},
      {"rad -2", {.rad = -2.0f}, {"rad = -2", "402: radius of sun flecks"}, true},
      {"assym 1.5", {.phase_option = 1, .assym = 1.5f}, {"assym = 1.5", "302: phase"}, true},
      {"bad phase option reset to HG", {.phase_option = 7, .assym = 2.0f}, {"assym = 2"}, true},
      {"kpa1 -1.5",
       {.kappa_option = 0, .kpa1 = -1.5f, .kpa2 = 0.5f},
       {"kpa1 = -1.5", "411:"},
       true},
      {"kpa2 2", {.kappa_option = 0, .kpa1 = 0.5f, .kpa2 = 2.0f}, {"kpa2 = 2", "412:"}, true},
      {"chil 0.7", {.kappa_option = 1, .kpa1 = 0.7f}, {"ksil = 0.7", "421: chil"}, true},
      {"bad kappa option reset, chil 0.7", {.kappa_option = -2, .kpa1 = 0.7f}, {"421:"}, true},
      {"kpa1 0", {.kappa_option = 0, .kpa1 = 0.0f, .kpa2 = 0.5f}, {"kpa1 = 0", "above 0"}},
      {"kpa2 -0.5", {.kappa_option = 0, .kpa1 = 0.5f, .kpa2 = -0.5f}, {"kpa2 = -0.5", "above 0"}},
      {"assym -1", {.phase_option = 1, .assym = -1.0f}, {"assym = -1", "strictly"}},
      {"assym 1", {.phase_option = 1, .assym = 1.0f}, {"assym = 1", "strictly"}},
      {"several", {.lad = 0.0f, .om = 2.0f}, {"om = 2", "lad = 0", "301:", "401:"}, true},
  };
  for (const Case& c : cases) {
    const BrdfParams p = params(c.deck);
    const std::optional<std::string> error = verstraete_parameter_error(p);
    EXPECT_EQ(error.has_value(), !c.expected.empty()) << c.name << ": " << error.value_or("");
    // The expected strings are fragments looked up in the error text, so its remaining wording and
    // the order of findings are free.
    for (const std::string& part : c.expected) {
      EXPECT_NE(error.value_or("").find(part), std::string::npos) << c.name << ": " << *error;
    }
    const auto model = make_verstraete_model(p, nullptr);
    EXPECT_EQ(brdf_at(*model, 0.8f, 0.6f, 1.0f) == -1.0f, c.minus_one) << c.name;
    // What is accepted is finite everywhere, the hot spot of the albedo's
    // equal zenith nodes included.
    if (!error) {
      // Refused parameters are left out here, since their albedo may be undefined.
      EXPECT_TRUE(std::isfinite(model->albedo(0.55f))) << c.name;
    }
  }
}

// A sun or view zenith above 1.57 rad (89.954 degrees) is refused point by
// point; the Gauss cosines of the direction grid are all well inside.
TEST(Versbrdf, ObservationSlotsBeyond157RadGiveTheAngleCodes) {
  const auto& grids = startup_grids();
  EXPECT_LT(std::acos(grids.dir_grid(24)), 1.54f);
  // 89.96 degrees is about 1.5701 rad, just past the limit of 1.57, while its cosine is still
  // positive at about 0.0007.
  const float grazing = std::cos(89.96f * pi / 180.0f);
  std::ostringstream text;
  Report report(text);
  const auto model = make_verstraete_model(params({}), &report);
  EXPECT_EQ(brdf_at(*model, grazing, 0.5f, 1.0f), -1.0f);
  EXPECT_EQ(brdf_at(*model, 0.5f, grazing, 1.0f), -1.0f);
  // Angle messages are written for each refused point, unlike the option message, and appear in
  // call order: the sun zenith first, then the view zenith.
  EXPECT_EQ(lines_of(text.str()),
            (std::vector<std::string>{" " + vers_message(201), " " + vers_message(202)}));
}

}  // namespace
}  // namespace dov
