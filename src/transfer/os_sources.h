// The source of one order of os at one boundary, for every direction j at
// once: J(j) = sum over l = 1..half_count of
//   w(l) ((y B(l, j) + x R(j, l)) i(l) + (y B(l, -j) + x R(-j, l)) i(-l)),
// the molecular kernel R taken as 0 above s = 2, exactly as the sum written
// for one direction: the directions run side by side on the vector unit.
#pragma once

#include <vector>

#include "util/aligned_allocator.h"

namespace dov {

// The kernels of one Fourier term by lane: for each l = 1..half_count the
// values of j = -top..top side by side, padded with 0 to width(); top is
// half_count, or beyond it with view directions of their own
// (ViewSynthesis).
class OsLaneKernels {
 public:
  explicit OsLaneKernels(int half_count, int top = -1)
      : hc_(half_count),
        top_(top < half_count ? half_count : top),
        width_((2 * top_ + 1 + 3) / 4 * 4),
        v_(static_cast<std::size_t>(4 * half_count * width_)) {}
  int width() const { return width_; }
  int half_count() const { return hc_; }
  int top() const { return top_; }
  // View 0: B(l, j), 1: B(l, -j), 2: R(j, l), 3: R(-j, l).
  double& at(int view, int l, int j) {
    return v_[index(view, l) + static_cast<std::size_t>(j + top_)];
  }
  const double* row(int view, int l) const { return &v_[index(view, l)]; }

 private:
  std::size_t index(int view, int l) const {
    return static_cast<std::size_t>((view * hc_ + (l - 1)) * width_);
  }
  int hc_, top_, width_;
  std::vector<double, CacheAlignedAllocator<double>> v_;
};

// sums[j + top] for j = -top..top (width() values);
// w, i_p, i_m: the weight and the field at +-l (index l - 1).
void os_boundary_sums(const OsLaneKernels& K, bool molecular, double y, double x, const double* w,
                      const double* i_p, const double* i_m, double* sums);

}  // namespace dov
