#include "aerosol/exscphase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "util/print_error.h"
#include "util/simd.h"

// The vector helpers stay inside one function: no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dov {

namespace {

// F(k) = int(((2 - U^2) (0.35 U) 0.5 / (1 - U) + 0.1) 30 + k), U = 2y / (2k + 1);
// 0.35 and 0.1 are 32-bit constants.
double term_estimate(double y, double k) {
  const double u = 2.0 * y / (2.0 * k + 1.0);
  return std::trunc(((2.0 - u * u) * (u * static_cast<double>(0.35f)) * 0.5 / (1.0 - u) +
                     static_cast<double>(0.1f)) *
                        30.0 +
                    k);
}

long long to_count(double v) {
  if (!(v == v)) return 0;
  if (v > 9.0e18) return 9000000000000000000LL;
  if (v < -9.0e18) return -9000000000000000000LL;
  return static_cast<long long>(v);
}

}  // namespace

MieTermCount mie_term_count(double x, float nr, float ni) {
  const float a = nr * nr + ni * ni;
  const double y = static_cast<double>(std::sqrt(a)) * x;
  double n = std::trunc(0.5 * (std::sqrt(4.0 * y * y + 1.0) - 1.0));
  n = (n == 0.0) ? 2.0 : n + 1.0;
  const double mu1 = term_estimate(y, n);
  const double np = std::trunc(y - 0.5 + std::sqrt(10.5 * y));
  double mu;
  if (np > n) {
    mu = std::min(mu1, term_estimate(y, np));
  } else {
    mu = std::min(mu1, static_cast<double>(mie_terms_cap));
  }
  if (!(mu == mu)) mu = 0.0;  // an undefined estimate counts as too small
  return {to_count(n), to_count(np), to_count(mu)};
}

void MieSeries::reserve(int mu) {
  if (mu <= capacity) return;
  // Some headroom: the term count grows step by step along the radius loop.
  const long long grown = std::max<long long>(mu, capacity + capacity / 4);
  const int cap = static_cast<int>(std::min<long long>(grown, max_mie_terms));
  bessel_j = DynOffsetArray<double>(0, cap + 1);
  neumann_y = DynOffsetArray<double>(-1, cap);
  ratio = DynOffsetArray<double>(0, cap);
  d_real = DynOffsetArray<double>(0, cap);
  d_cplx = DynOffsetArray<std::complex<double>>(0, cap);
  d_hankel = DynOffsetArray<std::complex<double>>(0, cap);
  a = DynOffsetArray<std::complex<double>>(1, cap);
  b = DynOffsetArray<std::complex<double>>(1, cap);
  angular_factor = DynOffsetArray<double>(1, cap);
  capacity = cap;
}

namespace {

typedef double Lanes4 __attribute__((vector_size(32)));

#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }

}  // namespace

// S1 = sum fac(n) (a(n) pi_n + b(n) tau_n), S2 = sum fac(n) (a(n) tau_n + b(n) pi_n)
// at each cosine, the recurrences of pi_n and tau_n, four cosines at a time:
// a complex times a real is formed by parts, as std::complex forms it.
DOV_VECTOR_CLONES void mie_amplitudes(int n_mu, const double* mu, int terms,
                                      const std::complex<double>* a, const std::complex<double>* b,
                                      const double* fac, double* s1_re, double* s1_im,
                                      double* s2_re, double* s2_im) {
  using cplx = std::complex<double>;
  int j = 0;
  for (; j + 4 <= n_mu; j += 4) {
    const Lanes4 muj{mu[j], mu[j + 1], mu[j + 2], mu[j + 3]};
    Lanes4 pi_prev = DOV_BROADCAST(0.0);
    Lanes4 pi_n = DOV_BROADCAST(1.0);
    Lanes4 tau_n = muj;
    Lanes4 r1 = DOV_BROADCAST(0.0), i1 = r1, r2 = r1, i2 = r1;
    for (int n = 1; n <= terms; ++n) {
      const cplx an = a[n - 1], bn = b[n - 1];
      const Lanes4 ar = DOV_BROADCAST(an.real()), ai = DOV_BROADCAST(an.imag());
      const Lanes4 br = DOV_BROADCAST(bn.real()), bi = DOV_BROADCAST(bn.imag());
      const Lanes4 f = DOV_BROADCAST(fac[n - 1]);
      r1 += f * (ar * pi_n + br * tau_n);
      i1 += f * (ai * pi_n + bi * tau_n);
      r2 += f * (ar * tau_n + br * pi_n);
      i2 += f * (ai * tau_n + bi * pi_n);
      const Lanes4 c_pi = DOV_BROADCAST(2.0 * n + 1.0);
      const Lanes4 c_prev = DOV_BROADCAST(n + 1.0);
      const Lanes4 c_tau = DOV_BROADCAST(n + 2.0);
      const Lanes4 nd = DOV_BROADCAST(static_cast<double>(n));
      const Lanes4 pi_next = (c_pi * muj * pi_n - c_prev * pi_prev) / nd;
      const Lanes4 tau_next = c_prev * muj * pi_next - c_tau * pi_n;
      pi_prev = pi_n;
      pi_n = pi_next;
      tau_n = tau_next;
    }
    for (int q = 0; q < 4; ++q) {
      s1_re[j + q] = r1[q];
      s1_im[j + q] = i1[q];
      s2_re[j + q] = r2[q];
      s2_im[j + q] = i2[q];
    }
  }
  for (; j < n_mu; ++j) {
    const double muj = mu[j];
    double pi_prev = 0.0;
    double pi_n = 1.0;
    double tau_n = muj;
    cplx s1(0.0, 0.0);
    cplx s2(0.0, 0.0);
    for (int n = 1; n <= terms; ++n) {
      s1 += fac[n - 1] * (a[n - 1] * pi_n + b[n - 1] * tau_n);
      s2 += fac[n - 1] * (a[n - 1] * tau_n + b[n - 1] * pi_n);
      const double pi_next = ((2.0 * n + 1.0) * muj * pi_n - (n + 1.0) * pi_prev) / n;
      const double tau_next = (n + 1.0) * muj * pi_next - (n + 2.0) * pi_n;
      pi_prev = pi_n;
      pi_n = pi_next;
      tau_n = tau_next;
    }
    s1_re[j] = s1.real();
    s1_im[j] = s1.imag();
    s2_re[j] = s2.real();
    s2_im[j] = s2.imag();
  }
}

MieEfficiencies exscphase(double x, float nr, float ni, PhaseValues& p_i, PhaseValues& p_q,
                          PhaseValues& p_u, int pol_mode, const PhaseGrid& grid, MieSeries& series,
                          Report& report) {
  using cplx = std::complex<double>;

  // 1-2. Term count.
  const long long count = mie_term_count(x, nr, ni).mu;
  if (count > max_mie_terms) {
    fatal_model_message(report,
                        " Error, nser is too small, mu is equal to : " + format_i(12, count));
  }
  if (count < 1) {
    fatal_model_message(report, " Error, mu is too small, mu is equal to : " + format_i(12, count));
  }
  const int mu = static_cast<int>(count);
  series.reserve(mu);
  auto& jn = series.bessel_j;
  auto& yn = series.neumann_y;
  auto& ratio = series.ratio;
  auto& d = series.d_real;
  auto& dm = series.d_cplx;
  auto& g = series.d_hankel;
  auto& a = series.a;
  auto& b = series.b;

  // 3. Spherical Bessel functions by Miller's downward recurrence. The ratios
  // R(k-1) = j_k / j_(k-1) run down from R(mu) = 0 until one exceeds 1; the
  // unnormalised functions then run down from there.
  ratio(mu) = 0.0;
  int s = mu;
  bool turned = false;
  for (int k = mu; k >= 2; --k) {
    ratio(k - 1) = x / ((2.0 * k + 1.0) - x * ratio(k));
    if (k > 2 && ratio(k - 1) > 1.0) {
      s = k - 1;
      turned = true;
      break;
    }
  }
  if (turned) {
    jn(s) = 1.0;
    jn(s + 1) = ratio(s);
  } else {
    jn(mu) = 1.0;
    jn(mu + 1) = 0.0;
  }
  for (int n = s; n >= 1; --n) jn(n - 1) = (2.0 * n + 1.0) * jn(n) / x - jn(n + 1);
  // (j_0 - x j_1) cos x + x j_0 sin x = 1 for the true functions.
  const double norm = (jn(0) - x * jn(1)) * std::cos(x) + x * jn(0) * std::sin(x);
  for (int n = 0; n <= s; ++n) jn(n) = jn(n) / norm;
  for (int n = s + 1; n <= mu; ++n) jn(n) = ratio(n - 1) * jn(n - 1);

  // 4. Neumann functions, upward.
  yn(-1) = std::sin(x) / x;
  yn(0) = -std::cos(x) / x;
  for (int n = 1; n <= mu; ++n) yn(n) = (2.0 * n - 1.0) * yn(n - 1) / x - yn(n - 2);

  // 5. Logarithmic derivatives: at x and at m x downward from 0 at n = mu,
  // of the Hankel function x (j_n - i y_n) upward from -i.
  const float a_mod = nr * nr + ni * ni;
  const float nr_a = nr / a_mod;  // 1/m = (nr + i ni) / A, 32-bit quotients
  const float ni_a = ni / a_mod;
  d(mu) = 0.0;
  dm(mu) = cplx(0.0, 0.0);
  for (int n = mu; n >= 1; --n) {
    const double nx = n / x;
    d(n - 1) = nx - 1.0 / (nx + d(n));
    const cplx z(n * static_cast<double>(nr_a) / x, n * static_cast<double>(ni_a) / x);
    dm(n - 1) = z - 1.0 / (z + dm(n));
  }
  g(0) = cplx(0.0, -1.0);
  for (int n = 1; n <= mu; ++n) {
    const double nx = n / x;
    g(n) = 1.0 / (nx - g(n - 1)) - nx;
  }

  // 6. Mie coefficients and efficiencies. A term below the tolerance ends the
  // series; it still enters the angular sums, not the efficiencies.
  const cplx m(static_cast<double>(nr), -static_cast<double>(ni));
  const double c0 = (2.0 / x) / x;
  MieEfficiencies q;
  int terms = mu;
  for (int n = 1; n <= mu; ++n) {
    const cplx f = jn(n) / cplx(jn(n), -yn(n));
    a(n) = f * (dm(n) - m * d(n)) / (dm(n) - m * g(n));
    b(n) = f * (m * dm(n) - d(n)) / (m * dm(n) - g(n));
    const double t = std::norm(a(n)) + std::norm(b(n));
    if (t / n < 1.0e-14) {
      terms = n;
      break;
    }
    const double cn = c0 * (2.0 * n + 1.0);
    q.q_sca += t * cn;
    q.q_ext += (a(n) + b(n)).real() * cn;
  }
  series.terms = terms;

  // 7. Amplitudes S1, S2 at each cosine from the angular functions pi_n, tau_n.
  auto& fac = series.angular_factor;
  for (int n = 1; n <= terms; ++n) fac(n) = (2.0 * n + 1.0) / n / (n + 1.0);
  const int n_quad = grid.n_quad;
  series.s1_re.resize(static_cast<std::size_t>(n_quad));
  series.s1_im.resize(static_cast<std::size_t>(n_quad));
  series.s2_re.resize(static_cast<std::size_t>(n_quad));
  series.s2_im.resize(static_cast<std::size_t>(n_quad));
  series.cosines.resize(static_cast<std::size_t>(n_quad));
  for (int j = 1; j <= n_quad; ++j) series.cosines[static_cast<std::size_t>(j - 1)] = grid.mu(j);
  mie_amplitudes(n_quad, series.cosines.data(), terms, &a(1), &b(1), &fac(1), series.s1_re.data(),
                 series.s1_im.data(), series.s2_re.data(), series.s2_im.data());
  for (int j = 1; j <= n_quad; ++j) {
    const std::size_t i = static_cast<std::size_t>(j - 1);
    const cplx s1(series.s1_re[i], series.s1_im[i]);
    const cplx s2(series.s2_re[i], series.s2_im[i]);
    const double n1 = std::norm(s1);
    const double n2 = std::norm(s2);
    p_i(j) = ((n1 + n2) / x / x) * 0.5;
    if (pol_mode != 0) {
      p_q(j) = ((n2 - n1) / x / x) * 0.5;
      p_u(j) = ((2.0 * s2.real() * s1.real() + 2.0 * s2.imag() * s1.imag()) / x / x) * 0.5;
    }
  }
  return q;
}

}  // namespace dov
