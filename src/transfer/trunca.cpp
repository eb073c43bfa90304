#include "transfer/trunca.h"

#include <cmath>

#include "util/gauss.h"

namespace dov {

float trunca(DoviPolar& polar, const NumQuad& num_quad, int pol) {
  const int n_quad = num_quad.n_quad;
  const int n = n_quad - 3;
  if (n < 0) return 0.0f;
  const int h = n / 2;

  // Angle grid: -1, h negative Gauss nodes, 0, n - h positive ones, +1; the
  // three added angles carry no weight.
  OffsetArray<float, 1, max_phase_angles> mu, w, gauss_x, gauss_w;
  gauss(-1.0f, 1.0f, gauss_x, gauss_w, n);
  mu(1) = -1.0f;
  w(1) = 0.0f;
  for (int k = 1; k <= h; ++k) {
    mu(k + 1) = gauss_x(k);
    w(k + 1) = gauss_w(k);
  }
  mu(h + 2) = 0.0f;
  w(h + 2) = 0.0f;
  for (int k = h + 1; k <= n; ++k) {
    mu(k + 2) = gauss_x(k);
    w(k + 2) = gauss_w(k);
  }
  mu(n_quad) = 1.0f;
  w(n_quad) = 0.0f;

  auto& alpha = polar.coef_alpha;
  auto& beta = polar.coef_beta;
  auto& gamma = polar.coef_gamma;
  auto& zeta = polar.coef_zeta;
  OffsetArray<float, 0, max_phase_angles> z;  // Legendre coefficients of the third element
  for (int j = 0; j <= n; ++j) {
    alpha(j) = 0.0f;
    beta(j) = 0.0f;
    gamma(j) = 0.0f;
    zeta(j) = 0.0f;
    z(j) = 0.0f;
  }

  // Legendre projection of one element: acc(j) += w P_j(mu) f, j = 0..n.
  auto project_legendre = [&](const OffsetArray<float, 1, max_phase_angles>& f,
                              OffsetArray<float, 0, max_phase_angles>& acc) {
    for (int k = 1; k <= n_quad; ++k) {
      float p_prev = 0.0f;  // P(j-1)
      float p = 1.0f;       // P(j)
      for (int j = 0; j <= n; ++j) {
        acc(j) += w(k) * p * f(k);
        const float p_next =
            (static_cast<float>(2 * j + 1) * mu(k) * p - static_cast<float>(j) * p_prev) /
            static_cast<float>(j + 1);
        p_prev = p;
        p = p_next;
      }
    }
  };

  project_legendre(polar.quad_phase_i, beta);
  beta(0) = 0.5f * beta(0);
  if (beta(0) < 0.0f) {
    for (int j = 0; j <= n; ++j) beta(j) = 0.0f;
  } else {
    for (int j = 1; j <= n; ++j) {
      beta(j) = static_cast<float>(2 * j + 1) * 0.5f * beta(j);
      if (beta(j) < 0.0f) {
        for (int m = j; m <= n; ++m) beta(m) = 0.0f;
        break;
      }
    }
  }
  if (pol == 0) return 0.0f;

  // Second element on the generalized spherical functions R_j (of type 2,0).
  if (n >= 2) {
    for (int k = 1; k <= n_quad; ++k) {
      const float x = mu(k);
      float r_prev = 0.0f;                                  // R(j-1), j = 2
      float r = 3.0f * (1.0f - x * x) / 2.0f / 2.4494898f;  // R(2); 2.4494898 = sqrt(6)
      for (int j = 2; j <= n; ++j) {
        gamma(j) += w(k) * r * polar.quad_phase_q(k);
        const float fj = static_cast<float>(j);
        const float two_j1 = static_cast<float>(2 * j + 1);
        const float r_next = two_j1 / std::sqrt((fj + 3.0f) * (fj - 1.0f)) *
                             (x * r - std::sqrt((fj + 2.0f) * (fj - 2.0f)) / two_j1 * r_prev);
        r_prev = r;
        r = r_next;
      }
    }
  }
  project_legendre(polar.quad_phase_u, z);

  for (int j = 0; j <= n; ++j) {
    const float two_j1 = static_cast<float>(2 * j + 1);
    z(j) = two_j1 * z(j) * 0.5f;
    gamma(j) = two_j1 * gamma(j) * 0.5f;
  }

  for (int l = 2; l <= n; ++l) {
    const float fl = static_cast<float>(l);
    const float c1 = fl * (fl - 1.0f) / ((fl + 1.0f) * (fl + 2.0f));
    const float c2 = 4.0f * (2.0f * fl + 1.0f) / (fl * (fl - 1.0f) * (fl + 1.0f) * (fl + 2.0f));
    float s1b = 0.0f, s1z = 0.0f;
    for (int m = 0; m <= l / 2 - 1; ++m) {
      const float a = static_cast<float>((l - 1) * (l - 1) - 3 * (2 * m + 1) * (l - 1 - m));
      s1b += a * beta(l - 2 - 2 * m);
      s1z += a * z(l - 2 - 2 * m);
    }
    float s2b = 0.0f, s2z = 0.0f;
    for (int j = 0; j <= (l - 1) / 2; ++j) {
      const float b = static_cast<float>((l - 1) * (l - 1) - 3 * j * (2 * l - 2 * j - 1));
      s2b += b * beta(l - 1 - 2 * j);
      s2z += b * z(l - 1 - 2 * j);
    }
    alpha(l) = c1 * beta(l) - c2 * (s1b - s2z);
    zeta(l) = c1 * z(l) - c2 * (s1z - s2b);
  }

  // Renormalize so that coef_beta(0) = 1. A phase function whose integral is
  // not positive has no normalization; its coefficients are left unscaled
  // rather than turned into NaN or infinities.
  const float b0 = beta(0);
  if (b0 > 0.0f) {
    for (int j = 0; j <= n; ++j) {
      alpha(j) = alpha(j) / b0;
      beta(j) = beta(j) / b0;
      gamma(j) = gamma(j) / b0;
      zeta(j) = zeta(j) / b0;
    }
  }
  return 0.0f;
}

}  // namespace dov
