/*
 * Computes the scattering source of one boundary for four directions at a time, combining the
 * prepacked kernel rows with the weighted upward and downward field.
 */
#include "transfer/os_sources.h"

#include <cstring>

#include "util/simd.h"

// The vector helpers stay inside one function: no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dov {

namespace {

typedef double Lanes4 __attribute__((vector_size(32)));

#define DOV_BROADCAST(v) \
  Lanes4 { (v), (v), (v), (v) }

}  // namespace

// Built for AVX2 and for the baseline x86-64 (util/simd.h).
DOV_VECTOR_CLONES void os_boundary_sums(const OsLaneKernels& K, bool molecular, double y, double x,
                                        const double* w, const double* i_p, const double* i_m,
                                        double* sums) {
  const int hc = K.half_count();
  // width() is a multiple of 4, so no scalar remainder loop is needed; half_count = 5 gives width
  // 12 and three groups.
  const int nv = K.width() / 4;
  const Lanes4 vy = DOV_BROADCAST(y), vx = DOV_BROADCAST(x), zero = DOV_BROADCAST(0.0);
  for (int v = 0; v < nv; ++v) {
    Lanes4 s = zero;
    for (int l = 1; l <= hc; ++l) {
      // rp and rm stay 0 when molecular is false, so the x terms drop out and views 2 and 3 are
      // not touched.
      Lanes4 bp, bm, rp = zero, rm = zero;
      // Copying by memcpy puts no alignment demand on the row address.
      std::memcpy(&bp, K.row(0, l) + 4 * v, sizeof bp);
      std::memcpy(&bm, K.row(1, l) + 4 * v, sizeof bm);
      if (molecular) {
        std::memcpy(&rp, K.row(2, l) + 4 * v, sizeof rp);
        std::memcpy(&rm, K.row(3, l) + 4 * v, sizeof rm);
      }
      const Lanes4 vw = DOV_BROADCAST(w[l - 1]);
      const Lanes4 Ip = DOV_BROADCAST(i_p[l - 1]), Im = DOV_BROADCAST(i_m[l - 1]);
      s += vw * ((vy * bp + vx * rp) * Ip + (vy * bm + vx * rm) * Im);
    }
    std::memcpy(sums + 4 * v, &s, sizeof s);
  }
}

}  // namespace dov
