#include "transfer/ospol_sources.h"

#include <cstring>

#include "util/simd.h"

namespace dov {

namespace {

// Four doubles, an AVX2 register (two SSE2 registers in the baseline build);
// loaded and stored without an alignment requirement.
typedef double Lanes4 __attribute__((vector_size(32)));

// A value in all four lanes (written out: a helper returning a vector would
// cross the AVX2 and the baseline calling conventions).
#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }

}  // namespace

// Built for AVX2 and for the baseline x86-64 (util/simd.h).
DOV_VECTOR_CLONES void ospol_boundary_sums(const LaneKernels& K, const LaneKernels& M,
                                           bool molecular, double y, double x, const double* w,
                                           const double* i_p, const double* i_m, const double* q_p,
                                           const double* q_m, const double* u_p, const double* u_m,
                                           double* sums) {
  // A value in all four lanes (written out: a helper returning a vector
  // would cross the AVX2 and the baseline calling conventions).
#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }
  const int nv = K.width() / 4;
  const int hc = K.half_count();
  Lanes4 acc[6][LaneKernels::max_half_count / 4];  // the six sums by lane group
  for (int q = 0; q < 6; ++q) {
    for (int v = 0; v < nv; ++v) acc[q][v] = Lanes4{0.0, 0.0, 0.0, 0.0};
  }
  const Lanes4 vy = DOV_BROADCAST(y), vx = DOV_BROADCAST(x);
  for (int l = 1; l <= hc; ++l) {
    const Lanes4 vw = DOV_BROADCAST(w[l - 1]);
    const Lanes4 Ip = DOV_BROADCAST(i_p[l - 1]), Im = DOV_BROADCAST(i_m[l - 1]);
    const Lanes4 Qp = DOV_BROADCAST(q_p[l - 1]), Qm = DOV_BROADCAST(q_m[l - 1]);
    const Lanes4 Up = DOV_BROADCAST(u_p[l - 1]), Um = DOV_BROADCAST(u_m[l - 1]);
    const double* k[n_lane_kernels];
    const double* m[n_lane_kernels];
    for (int n = 0; n < n_lane_kernels; ++n) {
      k[n] = K.row(n, l);
      m[n] = M.row(n, l);
    }
    for (int v = 0; v < nv; ++v) {
      Lanes4 a[n_lane_kernels];
      for (int n = 0; n < n_lane_kernels; ++n) {
        Lanes4 kv;
        std::memcpy(&kv, k[n] + 4 * v, sizeof kv);
        if (molecular) {
          Lanes4 mv;
          std::memcpy(&mv, m[n] + 4 * v, sizeof mv);
          a[n] = vy * kv + vx * mv;
        } else {
          a[n] = vy * kv;
        }
      }
      acc[0][v] += vw * (a[II_rp] * Ip + a[II_rm] * Im + a[QI_cp] * Qp + a[QI_cm] * Qm -
                         a[UI_cp] * Up - a[UI_cm] * Um);
      acc[1][v] += vw * (a[II_rm] * Ip + a[II_rp] * Im + a[QI_cm] * Qp + a[QI_cp] * Qm +
                         a[UI_cm] * Up + a[UI_cp] * Um);
      acc[2][v] += vw * (a[QI_rp] * Ip + a[QI_rm] * Im + a[QQ_rp] * Qp + a[QQ_rm] * Qm -
                         a[QU_rp] * Up + a[QU_rm] * Um);
      acc[3][v] += vw * (a[QI_rm] * Ip + a[QI_rp] * Im + a[QQ_rm] * Qp + a[QQ_rp] * Qm -
                         a[QU_rm] * Up + a[QU_rp] * Um);
      acc[4][v] += vw * (a[UI_rp] * Ip - a[UI_rm] * Im + a[QU_cp] * Qp + a[QU_cm] * Qm -
                         a[UU_rp] * Up - a[UU_rm] * Um);
      acc[5][v] += vw * (a[UI_rm] * Ip - a[UI_rp] * Im - a[QU_cm] * Qp - a[QU_cp] * Qm -
                         a[UU_rm] * Up - a[UU_rp] * Um);
    }
  }
  for (int q = 0; q < 6; ++q) std::memcpy(sums + q * 4 * nv, acc[q], sizeof(Lanes4) * nv);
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
