#include "transfer/ospol_sources.h"

#include <cstring>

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
  const std::ptrdiff_t view = static_cast<std::ptrdiff_t>(hc) * K.width();  // between views
  const Lanes4 vy = DOV_BROADCAST(y), vx = DOV_BROADCAST(x);
  Lanes4 s[6];
  for (int q = 0; q < 6; ++q) s[q] = DOV_BROADCAST(0.0);
  for (int l = 1; l <= hc; ++l) {
    const double* k = K.row(0, l) + 4 * v;
    const double* m = M.row(0, l) + 4 * v;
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
    for (int q = 0; q < 6; ++q) std::memcpy(sums + q * 4 * nv + 4 * v, &out[q], sizeof out[q]);
  }
}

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
  for (int j = 0; j < 6 * n_dir; ++j) sums[j] = 0.0;
  const int n_vec = n_dir / 4 * 4;
  for (int m = m_first; m <= m_last; ++m) {
    const double* Pm = P + static_cast<std::ptrdiff_t>(m) * stride;
    const double* Rm = R + static_cast<std::ptrdiff_t>(m) * stride;
    const double* Tm = T + static_cast<std::ptrdiff_t>(m) * stride;
    const double Pk = pk[static_cast<std::ptrdiff_t>(m) * stride];
    const double Rk = rk[static_cast<std::ptrdiff_t>(m) * stride];
    const double Tk = tk[static_cast<std::ptrdiff_t>(m) * stride];
    const double b = beta[m], g = gamma[m], a = alpha[m], z = zeta[m];
    const double bP = b * Pk, gP = g * Pk, aR = a * Rk, zT = z * Tk, aT = a * Tk, zR = z * Rk;
    const Lanes4 vbP = DOV_BROADCAST(bP), vgP = DOV_BROADCAST(gP), vaR = DOV_BROADCAST(aR),
                 vzT = DOV_BROADCAST(zT), vaT = DOV_BROADCAST(aT), vzR = DOV_BROADCAST(zR);
    int j = 0;
    for (; j < n_vec; j += 4) {
      Lanes4 p, r, t, s0, s1, s2, s3, s4, s5;
      std::memcpy(&p, Pm + j, sizeof p);
      std::memcpy(&r, Rm + j, sizeof r);
      std::memcpy(&t, Tm + j, sizeof t);
      std::memcpy(&s0, bp + j, sizeof s0);
      std::memcpy(&s1, gr + j, sizeof s1);
      std::memcpy(&s2, gt + j, sizeof s2);
      std::memcpy(&s3, arr + j, sizeof s3);
      std::memcpy(&s4, art + j, sizeof s4);
      std::memcpy(&s5, att + j, sizeof s5);
      s0 += vbP * p;
      s1 += vgP * r;
      s2 += vgP * t;
      s3 += vaR * r + vzT * t;
      s4 += vaT * r + vzR * t;
      s5 += vaT * t + vzR * r;
      std::memcpy(bp + j, &s0, sizeof s0);
      std::memcpy(gr + j, &s1, sizeof s1);
      std::memcpy(gt + j, &s2, sizeof s2);
      std::memcpy(arr + j, &s3, sizeof s3);
      std::memcpy(art + j, &s4, sizeof s4);
      std::memcpy(att + j, &s5, sizeof s5);
    }
    for (; j < n_dir; ++j) {
      bp[j] += bP * Pm[j];
      gr[j] += gP * Rm[j];
      gt[j] += gP * Tm[j];
      arr[j] += aR * Rm[j] + zT * Tm[j];
      art[j] += aT * Rm[j] + zR * Tm[j];
      att[j] += aT * Tm[j] + zR * Rm[j];
    }
  }
}

}  // namespace dov
