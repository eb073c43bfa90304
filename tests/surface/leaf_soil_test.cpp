#include "surface/leaf_soil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dov {
namespace {

TEST(LeafSoilTables, HoldTheReferenceRowsOnTheModelGrid) {
  struct Row {
    int l;
    double nm, n, k0, kab, kw;
    double phis1, phis2, phis3, phis4;
  };
  // l = 100 has no soil reference row: its phis values are not checked.
  const std::vector<Row> rows = {
      {1, 404, 1.5123, 0.1104, 0.04664, 0, 0.088, 0.249, -0.417, 0.067},
      {50, 600, 1.4559, 0.0085, 0.01222, 0, 0.457, -0.259, 0.872, 0.167},
      {100, 800, 1.4345, 0.0075, 0, 0, NAN, NAN, NAN, NAN},
      {150, 1650, 1.3484, 0.0031, 0, 4.064, 1.147, 1.095, -0.528, 1.025},
      {200, 2500, 1.2736, 0, 0, 43.126, 0.235, 0.366, 0.065, -0.030},
  };
  const LeafTable& leaf = dat();
  const SoilBasis& soil = soil_basis();
  for (const Row& r : rows) {
    EXPECT_EQ(leaf_soil_wavelength(r.l), r.nm) << r.l;
    EXPECT_EQ(leaf.n(r.l), r.n) << r.l;
    EXPECT_EQ(leaf.k0(r.l), r.k0) << r.l;
    EXPECT_EQ(leaf.kab(r.l), r.kab) << r.l;
    EXPECT_EQ(leaf.kw(r.l), r.kw) << r.l;
    if (std::isnan(r.phis1)) continue;
    EXPECT_EQ(soil.phis1(r.l), r.phis1) << r.l;
    EXPECT_EQ(soil.phis2(r.l), r.phis2) << r.l;
    EXPECT_EQ(soil.phis3(r.l), r.phis3) << r.l;
    EXPECT_EQ(soil.phis4(r.l), r.phis4) << r.l;
  }
  EXPECT_EQ(leaf_soil_wavelength(101), 817.0);
  // Chlorophyll absorbs only up to 700 nm and water only from about 1000 nm.
  for (int l = 1; l <= leaf_soil_rows; ++l) {
    const double nm = leaf_soil_wavelength(l);
    if (nm > 700.0) {
      EXPECT_EQ(leaf.kab(l), 0.0) << nm;
    }
    if (nm < 1000.0) {
      EXPECT_EQ(leaf.kw(l), 0.0) << nm;
    }
    EXPECT_GT(leaf.n(l), 1.0) << nm;
    EXPECT_GE(leaf.k0(l), 0.0) << nm;
  }
}

TEST(ExponentialIntegral, MatchesReferenceValues) {
  struct Case {
    double x, e1;
  };
  const std::vector<Case> cases = {
      {0.5, 0.55977359477616081},   {1.0, 0.21938393439552027},    {2.0, 0.048900510708061120},
      {5.0, 0.0011482955912753258}, {10.0, 4.1569689296853243e-6},
  };
  for (const Case& c : cases) EXPECT_NEAR(s13aaf(c.x), c.e1, 2e-15 * c.e1) << c.x;
  EXPECT_NEAR(s13aaf(1.0), 0.21938393439552, 1e-14);
}

TEST(ExponentialIntegral, FollowsItsSeriesAndAsymptoticForms) {
  // Small x: -gamma - ln x + x - x^2/4 + x^3/18, truncation below x^4/96.
  for (double x : {1e-8, 1e-4, 1e-3}) {
    const double series = -0.57721566490153286 - std::log(x) + x - x * x / 4.0 + x * x * x / 18.0;
    EXPECT_NEAR(s13aaf(x), series, 1e-15 * series + x * x * x * x / 96.0) << x;
  }
  // Large x: exp(-x)/x sum_k (-1)^k k!/x^k, truncated at its smallest term,
  // which bounds its error.
  for (double x : {30.0, 50.0, 80.0}) {
    double term = 1.0, sum = 0.0;
    int k = 1;
    for (; std::fabs(term) > 1e-18 && k < x; ++k) {
      sum += term;
      term *= -k / x;
    }
    const double asymptotic = std::exp(-x) / x * sum;
    EXPECT_NEAR(s13aaf(x), asymptotic, (2e-15 + std::fabs(term)) * asymptotic) << x;
  }
  EXPECT_EQ(s13aaf(85.0), 0.0);
  // Series below 1, continued fraction above: no step at the switch.
  const double h = 1e-9;
  EXPECT_NEAR(s13aaf(1.0 - h) - s13aaf(1.0 + h), 2.0 * h * std::exp(-1.0), 1e-15);
}

// Unpolarized Fresnel transmissivity of a surface of relative index n at
// incidence theta (radians).
double fresnel_transmissivity(double theta, double n) {
  const double ci = std::cos(theta);
  const double st = std::sin(theta) / n;
  const double ct = std::sqrt(1.0 - st * st);
  const double rs = (ci - n * ct) / (ci + n * ct);
  const double rp = (n * ci - ct) / (n * ci + ct);
  return 1.0 - (rs * rs + rp * rp) / 2.0;
}

// The same average by Simpson's rule: int T sin 2 theta / sin^2 alpha.
double tav_by_quadrature(double alpha_deg, double n) {
  const double a = alpha_deg * M_PI / 180.0;
  const int m = 20000;
  double sum = 0.0;
  for (int i = 0; i <= m; ++i) {
    const double theta = a * i / m;
    const double w = (i == 0 || i == m) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += w * fresnel_transmissivity(theta, n) * std::sin(2.0 * theta);
  }
  return sum * a / (3.0 * m) / (std::sin(a) * std::sin(a));
}

TEST(Tav, IsTheCosineWeightedMeanOfTheFresnelTransmissivity) {
  for (double n : {1.2736, 1.4345, 1.5123}) {
    EXPECT_DOUBLE_EQ(tav(0.0, n), 4.0 * n / ((n + 1.0) * (n + 1.0))) << n;
    // Just off normal incidence the closed form joins the normal value.
    EXPECT_NEAR(tav(0.01, n), 4.0 * n / ((n + 1.0) * (n + 1.0)), 1e-7) << n;
    for (double alpha : {1.0, 30.0, 59.0, 90.0})
      EXPECT_NEAR(tav(alpha, n), tav_by_quadrature(alpha, n), 1e-10) << n << " " << alpha;
  }
}

// A plate lit by isotropic light inside, by adding the passes between its two
// faces: faces transmit t90 / n^2 from inside, the interior transmits tau.
struct Plate {
  double r_out, t_out;          // lit from outside within `alpha` degrees
  double r_diffuse, t_diffuse;  // lit isotropically (the plates below)
};
Plate plate(double n, double tau, double alpha) {
  const double t_in = tav(90.0, n) / (n * n);
  const double r_in = 1.0 - t_in;
  const double loop = 1.0 - tau * tau * r_in * r_in;
  const auto lit = [&](double t_entry) {
    return std::pair{(1.0 - t_entry) + t_entry * tau * r_in * tau * t_in / loop,
                     t_entry * tau * t_in / loop};
  };
  const auto [ro, to] = lit(tav(alpha, n));
  const auto [rd, td] = lit(tav(90.0, n));
  return {ro, to, rd, td};
}

TEST(Leaf, IsAPileOfPlatesByTheAddingMethod) {
  const double n = 1.4345;
  for (double k : {0.01, 0.3, 2.0}) {
    LeafIn probe{n, 1.0, k};
    LeafOut unused;
    leaf(probe, unused);
    const double tau = probe.k;
    EXPECT_NEAR(tau, (1.0 - k) * std::exp(-k) + k * k * s13aaf(k), 1e-16);
    const Plate p = plate(n, tau, 59.0);
    // The pile under the first plate, one plate at a time.
    double r_pile = 0.0, t_pile = 1.0;
    for (int plates = 1; plates <= 4; ++plates) {
      const double r = p.r_out + p.t_out * r_pile * p.t_diffuse / (1.0 - p.r_diffuse * r_pile);
      const double t = p.t_out * t_pile / (1.0 - p.r_diffuse * r_pile);
      LeafIn in{n, static_cast<double>(plates), k};
      LeafOut out;
      leaf(in, out);
      EXPECT_NEAR(out.reflectance, r, 1e-12) << k << " N = " << plates;
      EXPECT_NEAR(out.transmittance, t, 1e-12) << k << " N = " << plates;
      const double denominator = 1.0 - p.r_diffuse * r_pile;
      const double r_next = p.r_diffuse + p.t_diffuse * p.t_diffuse * r_pile / denominator;
      t_pile = p.t_diffuse * t_pile / denominator;
      r_pile = r_next;
    }
  }
}

TEST(Leaf, WithoutAbsorptionTheTransmissivityIsOneAndNothingIsLost) {
  LeafIn none{1.4, 2.0, 0.0};
  LeafOut out;
  leaf(none, out);
  EXPECT_EQ(none.k, 1.0);
  // Towards no absorption, reflectance and transmittance add up to 1.
  for (double n_plates : {1.0, 1.8, 3.0}) {
    LeafIn weak{1.4, n_plates, 1e-7};
    leaf(weak, out);
    EXPECT_NEAR(out.reflectance + out.transmittance, 1.0, 1e-5) << n_plates;
    EXPECT_LT(out.reflectance + out.transmittance, 1.0) << n_plates;
  }
}

TEST(Soil, IsTheWeightedBasisWithAReciprocalAngularShape) {
  SoilData s;
  s.rsl1 = 0.2, s.rsl2 = 0.05, s.rsl3 = 0.01, s.rsl4 = -0.02;
  s.th2 = 0.7853981633974485;
  soilspec(150, s);
  EXPECT_NEAR(s.rsoil, 0.2 * 1.147 + 0.05 * 1.095 + 0.01 * -0.528 - 0.02 * 1.025, 1e-15);

  // At theta_a = 0 the shape does not depend on the azimuth; at theta_b = th2
  // it is 1.
  const double cts = 16.41 - 4.3 * s.th2 * s.th2;
  for (double theta_b : {0.0, 0.5, s.th2, 1.3}) {
    for (double cos_phi : {1.0, 0.2, -1.0}) {
      soil(s, 0.0, theta_b, cos_phi);
      EXPECT_NEAR(s.bidirectional, (16.41 - 4.3 * theta_b * theta_b) * s.rsoil / cts, 1e-15);
    }
  }
  soil(s, 0.0, s.th2, 0.3);
  EXPECT_NEAR(s.bidirectional, s.rsoil, 1e-15);
  EXPECT_NEAR(s.bihemispherical, 14.25 / cts * s.rsoil, 1e-15);

  // Exchanging the two directions leaves the soil term unchanged.
  for (const auto& [a, b] :
       std::vector<std::pair<double, double>>{{0.2, 1.1}, {0.9, 0.4}, {1.4, 0.05}}) {
    soil(s, a, b, 0.6);
    const double forward = s.bidirectional;
    soil(s, b, a, 0.6);
    EXPECT_NEAR(s.bidirectional, forward, 1e-14);
  }
}

}  // namespace
}  // namespace dov
