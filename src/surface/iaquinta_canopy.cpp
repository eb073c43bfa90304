#include "surface/iaquinta_canopy.h"

#include <cmath>

#include "util/gauss.h"
#include "util/constants.h"

namespace dov {
namespace {

constexpr float quarter_pi = 0.7853982f;    // maps [-1, 1] onto leaf inclinations [0, pi/2]
constexpr float two_over_pi = 0.63661975f;  // 2 / pi

constexpr int n_layers = 20;
constexpr int n_levels = n_layers + 1;  // level 1 at the top, 21 on the soil
constexpr int max_passes = 50;
constexpr float converged_change = 1e-4f;

using Field = OffsetArray2<float, 1, 10, 1, n_levels>;  // I(direction, level)
using LayerValues = OffsetArray<float, 1, n_layers>;

}  // namespace

// The mean projection, over the leaf azimuths, of a unit leaf of inclination
// theta_l on direction theta: |cos theta cos theta_l| when the leaf is never
// seen edge-on (|cot theta cot theta_l| > 1), else the classical form with
// the edge-on azimuth phit.
float psi(float theta, float theta_l) {
  const float cos_l = std::cos(theta_l);
  const float cos_t = std::cos(theta);
  const float sin_l = std::sin(theta_l);
  const float sin_t = std::sin(theta);
  if (cos_l == 1.0f) return std::fabs(cos_t);
  if (sin_t == 0.0f) return std::fabs(cos_l);
  const float f = cos_l * cos_t;
  float g = 0.0f;
  if (sin_l != 0.0f) {
    g = (cos_l / sin_l) * (cos_t / sin_t);
    if (std::fabs(g) > 1.0f) return std::fabs(f);
  }
  const float phit = std::acos(-g);
  return std::fabs((two_over_pi * phit - 1.0f) * f + two_over_pi * sin_l * sin_t * std::sin(phit));
}

// The horizontal distance, per unit depth, between the two rays: zero in the
// backscatter direction (theta2 = pi - theta1, phi2 = phi1 + pi). Kept above
// 1e-35 so that the hot-spot ratio stays finite.
float geo(float theta1, float phi1, float theta2, float phi2) {
  const float t1 = std::tan(theta1);
  const float t2 = std::tan(theta2);
  const float d = std::sqrt(std::fabs(t1 * t1 + t2 * t2 - 2.0f * t1 * t2 * std::cos(phi1 - phi2)));
  return d < 1e-35f ? 1e-35f : d;
}

// The hot-spot factor at depth x for the ratio q = hot-spot parameter / geo:
// it reduces the attenuation of the outgoing ray where it shares the gaps of
// the incoming one. 0.42441317 = 4 / (3 pi), 0.5755868 = 1 - 4 / (3 pi): the
// two branches meet at x = q. For q = 0 (no hot spot) it is 1.
float h(float x, float q) {
  if (x < q) return (0.5755868f / q) * x;
  return 1.0f - 0.42441317f * q / x;
}

IapiCanopy::IapiCanopy(const IapiP& params) : p(params) {
  lad();
  gauss_m.n = 10;
  gauss(-1.0f, 1.0f, gauss_m.x, gauss_m.w, gauss_m.n);
}

void IapiCanopy::lad() {
  switch (p.leaf_distribution) {
    case 1:  // planophile
      ld = {two_over_pi, two_over_pi, 0.0f, 0.0f};
      break;
    case 2:  // erectophile
      ld = {two_over_pi, -two_over_pi, 0.0f, 0.0f};
      break;
    case 3:  // plagiophile
      ld = {two_over_pi, 0.0f, -two_over_pi, 0.0f};
      break;
    case 4:  // extremophile
      ld = {two_over_pi, 0.0f, two_over_pi, 0.0f};
      break;
    default:  // uniform
      ld = {0.0f, 0.0f, 0.0f, 1.0f};
      break;
  }
}

float IapiCanopy::gl(float theta_l) const {
  return ld.a1 + ld.a2 * std::cos(2.0f * theta_l) + ld.a3 * std::cos(4.0f * theta_l) +
         ld.a4 * std::sin(theta_l);
}

// G(theta) = integral over theta_l in [0, pi/2] of gl(theta_l) psi(theta, theta_l).
float IapiCanopy::g_f(float theta) const {
  float g = 0.0f;
  for (int i = 1; i <= gauss_m.n; ++i) {
    const float theta_l = quarter_pi * gauss_m.x(i) + quarter_pi;
    g += gl(theta_l) * psi(theta, theta_l) * quarter_pi * gauss_m.w(i);
  }
  return g;
}

// Gamma = 0.5 x the integral over the leaf normals (inclination in [0, pi/2],
// azimuth in [0, 2 pi]) of gl |d1| |d2| Rl / pi for a leaf that reflects
// (the two directions on opposite sides of it) or Tl / pi for one that
// transmits, d1 and d2 the cosines between the leaf normal and the two
// directions.
float IapiCanopy::gamma_f(float theta1, float phi1, float theta2, float phi2) const {
  const float sin1 = std::sin(theta1), cos1 = std::cos(theta1);
  const float sin2 = std::sin(theta2), cos2 = std::cos(theta2);
  float outer = 0.0f;
  for (int i = 1; i <= gauss_m.n; ++i) {
    const float theta_l = quarter_pi * gauss_m.x(i) + quarter_pi;
    const float sin_l = std::sin(theta_l), cos_l = std::cos(theta_l);
    float t = 0.0f;
    for (int j = 1; j <= gauss_m.n; ++j) {
      const float phi_l = pi * gauss_m.x(j) + pi;
      const float d1 = sin1 * sin_l * std::cos(phi1 - phi_l) + cos1 * cos_l;
      const float d2 = sin2 * sin_l * std::cos(phi2 - phi_l) + cos2 * cos_l;
      const float f = d1 * d2 < 0.0f ? std::fabs(d2) * p.rl / pi : std::fabs(d2) * p.tl / pi;
      t += quarter_pi * gauss_m.w(j) * gl(theta_l) * f * std::fabs(d1);
    }
    outer += pi * gauss_m.w(i) * t;
  }
  return 0.5f * outer;
}

float IapiCanopy::ro_1(float theta1, float phi1, float theta2, float phi2) {
  const float lai = p.lai;
  const float c1 = std::cos(theta1);
  float c2 = std::cos(theta2);
  if (std::fabs(c2) < 1e-5f) c2 = 1e-5f;
  const float k1 = g_f(theta1) / std::fabs(c1);
  const float g2 = g_f(theta2);
  const float q = p.hot_spot / geo(theta1, phi1, theta2, phi2);

  // S = integral over depth z in [0, L] of the probability that both rays
  // cross the leaves above z; the exponent in 64 bits.
  float s = 0.0f;
  for (int i = 1; i <= gauss_m.n; ++i) {
    const float z = 0.5f * lai * gauss_m.x(i) + 0.5f * lai;
    const double e =
        (static_cast<double>(h(z, q)) * static_cast<double>(g2) / static_cast<double>(c2) +
         static_cast<double>(k1)) *
        static_cast<double>(z);
    if (std::fabs(e) < 1e-30f) {
      s += 0.5f * lai * gauss_m.w(i);
    } else if (e <= 20.0) {
      s = static_cast<float>(s + 0.5f * lai * gauss_m.w(i) * std::exp(-e));
    }
  }
  ro.rho1 = gamma_f(theta1, phi1, theta2, phi2) * s / std::fabs(c1) / c2;

  const float e = (h(lai, q) * g2 / c2 + k1) * lai;
  if (std::fabs(e) < 1e-30f) {
    ro.rhos = p.rs;
  } else if (e > 20.0f) {
    ro.rhos = 0.0f;
  } else {
    ro.rhos = p.rs * std::exp(-e);
  }
  return ro.rho1 + ro.rhos;
}

// Discrete ordinates mu_i = x_i (i = 1..5 downward, 6..10 upward) over 20
// layers of thickness dl, with isotropic scattering of albedo Rl + Tl and
// diamond-difference sweeps. The first-order field (sources s0 from the
// direct beam) is the single scattering already counted by ro_1; what is
// iterated is the field of the sources beyond it: the soil-reflected sun
// light scattered once (s1), the scattering of the first-order field (s2)
// and the scattering of the iterated field itself (sd), with the soil
// reflecting both the first-order (B1) and the iterated (Bd) downward flux.
// Radiances are integrated over azimuth and belong to a sun beam of unit flux
// across it: a flux is sum w_i |x_i| I(i), an isotropic radiance I carries
// the flux I / 2, and the reflectance is the upward flux at the top over mu0.
void IapiCanopy::solve(float theta1) {
  const int n = gauss_m.n;
  const int n_down = n / 2;
  const auto& x = gauss_m.x;
  const auto& w = gauss_m.w;
  const float lai = p.lai, rl = p.rl, tl = p.tl, rs = p.rs;

  const float mu0 = std::fabs(std::cos(theta1));
  const float dl = lai / static_cast<float>(n_layers);
  l.dl = dl;
  const float g0 = g_f(theta1);
  OffsetArray<float, 1, 10> gi;
  for (int i = 1; i <= n; ++i) gi(i) = g_f(std::acos(x(i)));

  // The direct beam scattered in each layer, at mid-layer.
  LayerValues s0;
  for (int m = 1; m <= n_layers; ++m) {
    const float e = (m - 0.5f) * dl * g0 / mu0;
    if (std::fabs(e) < 1e-30f) {
      s0(m) = (rl + tl) / 2.0f * g0;
    } else if (e >= 20.0f) {
      s0(m) = 0.0f;
    } else {
      s0(m) = (rl + tl) / 2.0f * g0 * std::exp(-e);
    }
  }

  // The soil lit by the direct beam: its isotropic upward radiance ...
  float f_soil;
  {
    const float e = lai * g0 / mu0;
    if (std::fabs(e) < 1e-30f) {
      f_soil = 2.0f * rs * mu0;
    } else if (e >= 20.0f) {
      f_soil = 0.0f;
    } else {
      f_soil = 2.0f * rs * mu0 * std::exp(-e);
    }
  }
  // ... and scattered once on its way up.
  LayerValues s1;
  for (int m = n_layers; m >= 1; --m) {
    const float z = (m - 0.5f) * dl;
    l.z = z;
    float sum = 0.0f;
    for (int i = n_down + 1; i <= n; ++i) {
      const float e = (gi(i) / x(i)) * (lai - z);
      if (e >= 20.0f) continue;
      const float attenuation = e < 1e-30f ? 1.0f : std::exp(-e);
      sum += f_soil * w(i) * (rl + tl) / 2.0f * gi(i) * attenuation;
    }
    s1(m) = sum;
  }

  Field rad;  // zero
  const auto sweep_down = [&](const LayerValues& src) {
    for (int i = 1; i <= n_down; ++i) {
      for (int lv = 2; lv <= n_levels; ++lv) {
        rad(i, lv) = (src(lv - 1) - (gi(i) / 2.0f + x(i) / dl) * rad(i, lv - 1)) /
                     (gi(i) / 2.0f - x(i) / dl);
      }
    }
  };
  const auto sweep_up = [&](const LayerValues& src) {
    for (int i = n_down + 1; i <= n; ++i) {
      for (int lv = n_levels; lv >= 2; --lv) {
        rad(i, lv - 1) =
            (src(lv - 1) - (gi(i) / 2.0f - x(i) / dl) * rad(i, lv)) / (gi(i) / 2.0f + x(i) / dl);
      }
    }
  };
  // The isotropic upward radiance of the soil lit by the downward field: 2 Rs
  // times the downward flux on it.
  const auto soil_reflected = [&] {
    float b = 0.0f;
    for (int i = 1; i <= n_down; ++i) b += 2.0f * w(i) * rs * std::fabs(x(i)) * rad(i, n_levels);
    return b;
  };
  // Isotropic scattering of the field, per layer (mean of its two levels).
  const auto scattered = [&](LayerValues& src) {
    for (int m = 1; m <= n_layers; ++m) {
      float sum = 0.0f;
      for (int i = 1; i <= n; ++i) {
        sum += (rl + tl) * w(i) * 0.5f * gi(i) * (rad(i, m + 1) + rad(i, m)) * 0.5f;
      }
      src(m) = sum;
    }
  };

  // First-order field, the soil black to it; its downward flux on the soil
  // gives B1.
  sweep_down(s0);
  const float b1 = soil_reflected();
  sweep_up(s0);

  LayerValues s2;
  scattered(s2);

  for (int i = 1; i <= n_down; ++i) {
    for (int lv = 1; lv <= n_levels; ++lv) rad(i, lv) = 0.0f;
  }
  LayerValues sd;  // zero
  Field previous;  // zero
  for (int pass = 1; pass <= max_passes; ++pass) {
    LayerValues src;
    for (int m = 1; m <= n_layers; ++m) src(m) = sd(m) + s1(m) + s2(m);
    sweep_down(src);
    const float bd = soil_reflected();
    for (int i = n_down + 1; i <= n; ++i) rad(i, n_levels) = bd + b1;
    sweep_up(src);

    int converged = 0;
    for (int i = 1; i <= n; ++i) {
      for (int lv = 1; lv <= n_levels; ++lv) {
        if (std::fabs(rad(i, lv) - previous(i, lv)) < converged_change) ++converged;
        previous(i, lv) = rad(i, lv);
      }
    }
    if (converged == n * n_levels || pass == max_passes) break;
    scattered(sd);
  }

  float rho_m = 0.0f;
  for (int i = n_down + 1; i <= n; ++i) rho_m += w(i) * rad(i, 1) * x(i) / mu0;
  ro.rho_m = rho_m;
}

}  // namespace dov
