// The source of one order of ospol at one boundary: the phase-matrix kernels
// applied to the three Stokes fields of the previous order and summed over
// the Gauss directions. The kernels are stored "by lane": for each Gauss
// direction l, the values for all upward directions j = 1..half_count side by
// side, so that the sums of all j run together on the vector unit, each j
// doing exactly the operations, in the order, of the sum written for one j.
#pragma once

#include <stdexcept>
#include <vector>

#include "util/aligned_allocator.h"

namespace dov {

// The 18 views of the six kernels one source needs, by direction pair (l, j):
// _r views are X(l, +-j) (row l), _c views X(j, +-l) (column l).
enum LaneKernel {
  II_rp,
  II_rm,
  QI_cp,
  QI_cm,
  UI_cp,
  UI_cm,  // I
  QI_rp,
  QI_rm,
  QQ_rp,
  QQ_rm,
  QU_rp,
  QU_rm,  // Q
  UI_rp,
  UI_rm,
  QU_cp,
  QU_cm,
  UU_rp,
  UU_rm,  // U
  n_lane_kernels
};

// The kernels of one Fourier term by lane: for each (view, l), l =
// 1..half_count, the values of j = 1..half_count side by side, padded with 0
// to width() (a multiple of 4).
class LaneKernels {
 public:
  // The lanes run j = 1..top: half_count, or beyond it with view
  // directions of their own (ViewSynthesis).
  explicit LaneKernels(int half_count, int top = -1)
      : hc_(half_count),
        width_(((top < half_count ? half_count : top) + 3) / 4 * 4),
        v_(static_cast<std::size_t>(n_lane_kernels * half_count * width_)) {
    if (half_count > max_half_count) throw std::invalid_argument("ospol: too many directions");
  }
  static constexpr int max_half_count = 64;
  int width() const { return width_; }
  int half_count() const { return hc_; }
  // Lane j (1..half_count) of view `which` at direction l (1..half_count).
  double& at(int which, int l, int j) {
    return v_[index(which, l) + static_cast<std::size_t>(j - 1)];
  }
  const double* row(int which, int l) const { return &v_[index(which, l)]; }

 private:
  std::size_t index(int which, int l) const {
    return static_cast<std::size_t>((which * hc_ + (l - 1)) * width_);
  }
  int hc_, width_;
  std::vector<double, CacheAlignedAllocator<double>> v_;
};

// The six sums of one boundary for j = 1..half_count, with the combined kernel
// y K + x M (molecular term, s <= 2) or y K (higher terms, where M is 0):
// sums[0..5] = si_p, si_m, sq_p, sq_m, su_p, su_m, each width() values.
// w, i_p, i_m, q_p, q_m, u_p, u_m: the weight and the fields at +-l, l = 1..half_count
// (index l - 1).
void ospol_boundary_sums(const LaneKernels& K, const LaneKernels& M, bool molecular, double y,
                         double x, const double* w, const double* i_p, const double* i_m,
                         const double* q_p, const double* q_m, const double* u_p, const double* u_m,
                         double* sums);

// The six kernel sums of kernelpol at row k for every direction j of a
// column of n_dir values (j from the first direction up): for m = m_first..m_last
//   bp += beta P(k) P(j),  gr += gamma P(k) R(j),  gt += gamma P(k) T(j),
//   arr += alpha R(k) R(j) + zeta T(k) T(j),  art += alpha T(k) R(j) + zeta R(k) T(j),
//   att += alpha T(k) T(j) + zeta R(k) R(j),
// the products formed left to right as written. P, R, T point at degree 0 of
// direction j = first; `stride` separates degrees; pk, rk, tk at degree 0 of
// row k. Coefficients by degree from 0; sums[0..5] each n_dir values.
void kernel_sums(int n_dir, int stride, const double* P, const double* R, const double* T,
                 const double* pk, const double* rk, const double* tk, const float* beta,
                 const float* gamma, const float* alpha, const float* zeta, int m_first, int m_last,
                 double* sums);

}  // namespace dov
