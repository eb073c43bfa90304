/*
 * Does the two inner sums of ospol four directions at a time, in plain double arithmetic on Lanes4
 * groups. kernel_sums turns function tables and coefficients into one row of the six kernels;
 * ospol_boundary_sums folds such kernels, rearranged by lane into LaneKernels, with the weighted
 * fields of the previous order. Both keep no state between calls and overwrite their output array.
 * The boundary sums rely on the zero padding of LaneKernels to fill the last group, while
 * kernel_sums finishes a count that is not a multiple of 4 in a scalar loop.
 */
#include "transfer/ospol_sources.h"

#include <cstring>
#include <vector>

#include "util/simd.h"

namespace dov {

namespace {

// Four doubles, an AVX2 register (two SSE2 registers in the baseline build);
// loaded and stored without an alignment requirement.
typedef double Lanes4 __attribute__((vector_size(32)));

// The vector helpers stay inside one function: no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// A value in all four lanes (written out: a helper returning a vector would
// cross the AVX2 and the baseline calling conventions).
#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }

}  // namespace

namespace {

// The sums of ospol_boundary_sums for lane group v (directions 4v+1..4v+4),
// direction l = 1..half_count in order; the three pairs of sums that share
// their kernels one after the other.
template <bool Molecular>
inline __attribute__((always_inline)) void boundary_sums_of_group(
    const LaneKernels& K, const LaneKernels& M, int v, double y, double x, const double* w,
    const double* i_p, const double* i_m, const double* q_p, const double* q_m, const double* u_p,
    const double* u_m, Lanes4 (&out)[6]) {
  const int hc = K.half_count();
  // Adding n * view to a pointer into view 0 reaches the same l and lane in view n. With
  // half_count 6 the width is 8 and view is 48, so QI_cp (view 2) lies 96 doubles further on. M is
  // stepped with this same distance and must therefore have the half_count of K.
  const std::ptrdiff_t view = static_cast<std::ptrdiff_t>(hc) * K.width();  // between views
  const Lanes4 vy = DOV_BROADCAST(y), vx = DOV_BROADCAST(x);
  Lanes4 s[6];
  for (int q = 0; q < 6; ++q) s[q] = DOV_BROADCAST(0.0);
  for (int l = 1; l <= hc; ++l) {
    const double* k = K.row(0, l) + 4 * v;
    const double* m = M.row(0, l) + 4 * v;
    // Combined kernel of view n for the four lanes. When Molecular is false the load from M is
    // compiled out, but M.row is still called above, so M must be a full-sized table even then.
    auto a = [&](int n) {
      Lanes4 kv;
      std::memcpy(&kv, k + n * view, sizeof kv);
      if constexpr (Molecular) {
        Lanes4 mv;
        std::memcpy(&mv, m + n * view, sizeof mv);
        return vy * kv + vx * mv;
      } else {
        return vy * kv;
      }
    };
    const Lanes4 vw = DOV_BROADCAST(w[l - 1]);
    const Lanes4 Ip = DOV_BROADCAST(i_p[l - 1]), Im = DOV_BROADCAST(i_m[l - 1]);
    const Lanes4 Qp = DOV_BROADCAST(q_p[l - 1]), Qm = DOV_BROADCAST(q_m[l - 1]);
    const Lanes4 Up = DOV_BROADCAST(u_p[l - 1]), Um = DOV_BROADCAST(u_m[l - 1]);
    {
      const Lanes4 rp = a(II_rp), rm = a(II_rm), cp = a(QI_cp), cm = a(QI_cm), dp = a(UI_cp),
                   dm = a(UI_cm);
      // Each block loads its views once and serves both hemispheres: the sum for -j takes the same
      // kernels with the p and m views exchanged. The signs of the U terms, and of the whole third
      // block, do not follow one common pattern, so a change to one line has to be worked out
      // separately for its partner.
      s[0] += vw * (rp * Ip + rm * Im + cp * Qp + cm * Qm - dp * Up - dm * Um);
      s[1] += vw * (rm * Ip + rp * Im + cm * Qp + cp * Qm + dm * Up + dp * Um);
    }
    {
      const Lanes4 rp = a(QI_rp), rm = a(QI_rm), qp = a(QQ_rp), qm = a(QQ_rm), up = a(QU_rp),
                   um = a(QU_rm);
      s[2] += vw * (rp * Ip + rm * Im + qp * Qp + qm * Qm - up * Up + um * Um);
      s[3] += vw * (rm * Ip + rp * Im + qm * Qp + qp * Qm - um * Up + up * Um);
    }
    {
      const Lanes4 rp = a(UI_rp), rm = a(UI_rm), cp = a(QU_cp), cm = a(QU_cm), up = a(UU_rp),
                   um = a(UU_rm);
      s[4] += vw * (rp * Ip - rm * Im + cp * Qp + cm * Qm - up * Up - um * Um);
      s[5] += vw * (rm * Ip - rp * Im - cm * Qp - cp * Qm - um * Up - up * Um);
    }
  }
  for (int q = 0; q < 6; ++q) out[q] = s[q];
}

}  // namespace

// Built for AVX2 and for the baseline x86-64 (util/simd.h).
DOV_VECTOR_CLONES void ospol_boundary_sums(const LaneKernels& K, const LaneKernels& M,
                                           bool molecular, double y, double x, const double* w,
                                           const double* i_p, const double* i_m, const double* q_p,
                                           const double* q_m, const double* u_p, const double* u_m,
                                           double* sums) {
  const int nv = K.width() / 4;
  for (int v = 0; v < nv; ++v) {
    Lanes4 out[6];
    if (molecular) {
      boundary_sums_of_group<true>(K, M, v, y, x, w, i_p, i_m, q_p, q_m, u_p, u_m, out);
    } else {
      boundary_sums_of_group<false>(K, M, v, y, x, w, i_p, i_m, q_p, q_m, u_p, u_m, out);
    }
    // Sum q starts at q * width(), so sums needs 6 * width() doubles. For half_count 6, q = 2 and
    // v = 1 the group lands at 2 * 8 + 4 = 20 and covers directions 5 to 8; lanes 7 and 8 are
    // padding and come out 0 for finite fields.
    for (int q = 0; q < 6; ++q) std::memcpy(sums + q * 4 * nv + 4 * v, &out[q], sizeof out[q]);
  }
}

// The factors that do not depend on j are formed first, once per degree; each direction then needs
// only table lookups and additions over m. An empty degree range leaves f empty and writes zeros
// to all six rows.
DOV_VECTOR_CLONES void kernel_sums(int n_dir, int stride, const double* P, const double* R,
                                   const double* T, const double* pk, const double* rk,
                                   const double* tk, const float* beta, const float* gamma,
                                   const float* alpha, const float* zeta, int m_first, int m_last,
                                   double* sums) {
  double* const bp = sums;
  double* const gr = sums + n_dir;
  double* const gt = sums + 2 * n_dir;
  double* const arr = sums + 3 * n_dir;
  double* const art = sums + 4 * n_dir;
  double* const att = sums + 5 * n_dir;
  // The row-k factors of each degree: beta P(k), gamma P(k), alpha R(k),
  // zeta T(k), alpha T(k), zeta R(k).
  const int n_m = m_last >= m_first ? m_last - m_first + 1 : 0;
  std::vector<double> f(static_cast<std::size_t>(6 * n_m));
  for (int m = m_first; m <= m_last; ++m) {
    // Widened before the product, so a large table cannot overflow int.
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(m) * stride;
    const double Pk = pk[at], Rk = rk[at], Tk = tk[at];
    // The float coefficients become double here, so that every product below is formed in 64 bits.
    const double b = beta[m], g = gamma[m], a = alpha[m], z = zeta[m];
    double* fm = &f[static_cast<std::size_t>(6 * (m - m_first))];
    fm[0] = b * Pk;
    fm[1] = g * Pk;
    fm[2] = a * Rk;
    fm[3] = z * Tk;
    fm[4] = a * Tk;
    fm[5] = z * Rk;
  }
  // With n_dir = 11, directions 0 to 7 go through the lanes and 8 to 10 through the scalar loop.
  const int n_vec = n_dir / 4 * 4;
  for (int j = 0; j < n_vec; j += 4) {
    Lanes4 s0 = DOV_BROADCAST(0.0), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0;
    for (int m = m_first; m <= m_last; ++m) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(m) * stride + j;
      Lanes4 p, r, t;
      // Copied rather than read through a Lanes4 pointer, since P + at need not lie on a 32-byte
      // boundary.
      std::memcpy(&p, P + at, sizeof p);
      std::memcpy(&r, R + at, sizeof r);
      std::memcpy(&t, T + at, sizeof t);
      const double* fm = &f[static_cast<std::size_t>(6 * (m - m_first))];
      const Lanes4 bP = DOV_BROADCAST(fm[0]), gP = DOV_BROADCAST(fm[1]), aR = DOV_BROADCAST(fm[2]),
                   zT = DOV_BROADCAST(fm[3]), aT = DOV_BROADCAST(fm[4]), zR = DOV_BROADCAST(fm[5]);
      s0 += bP * p;
      s1 += gP * r;
      s2 += gP * t;
      // The two products are added together before they join the running sum. The scalar loop
      // groups them alike; regrouping one loop alone would make rounding depend on a direction's
      // position in the column.
      s3 += aR * r + zT * t;
      s4 += aT * r + zR * t;
      s5 += aT * t + zR * r;
    }
    std::memcpy(bp + j, &s0, sizeof s0);
    std::memcpy(gr + j, &s1, sizeof s1);
    std::memcpy(gt + j, &s2, sizeof s2);
    std::memcpy(arr + j, &s3, sizeof s3);
    std::memcpy(art + j, &s4, sizeof s4);
    std::memcpy(att + j, &s5, sizeof s5);
  }
  for (int j = n_vec; j < n_dir; ++j) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
    for (int m = m_first; m <= m_last; ++m) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(m) * stride + j;
      const double* fm = &f[static_cast<std::size_t>(6 * (m - m_first))];
      s0 += fm[0] * P[at];
      s1 += fm[1] * R[at];
      s2 += fm[1] * T[at];
      s3 += fm[2] * R[at] + fm[3] * T[at];
      s4 += fm[4] * R[at] + fm[5] * T[at];
      s5 += fm[4] * T[at] + fm[5] * R[at];
    }
    bp[j] = s0;
    gr[j] = s1;
    gt[j] = s2;
    arr[j] = s3;
    art[j] = s4;
    att[j] = s5;
  }
}

}  // namespace dov
