// The solver grid as the callers of the solvers hold it: dir_grid is written
// by them, in its three geometry slots dir_grid(0), dir_grid(-half_count) and
// dir_grid(half_count), before each solver call.
#pragma once

#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// Writable view of a grid array indexed lo..hi; its read-only GridRef shares
// the storage, so a slot written here is what the solver reads.
class DirGridRef {
 public:
  template <int Lo, int Hi>
  DirGridRef(OffsetArray<float, Lo, Hi>& a)  // NOLINT: implicit on purpose
      : p_(&a(Lo)), lo_(Lo), hi_(Hi), view_(a) {}
  DirGridRef(DynOffsetArray<float>& a)  // NOLINT
      : p_(a.hi() >= a.lo() ? &a(a.lo()) : nullptr), lo_(a.lo()), hi_(a.hi()), view_(a) {}

  float& operator()(int i) const {
    detail::check_index(i, lo_, hi_);
    return p_[i - lo_];
  }
  GridRef view() const { return view_; }

 private:
  float* p_;
  int lo_, hi_;
  GridRef view_;
};

// The grid as atmref, scatra and discom receive it: the geometry slots of
// dir_grid are theirs to write.
struct SolverGridSlots {
  int half_count;
  int az_count;
  DirGridRef dir_grid;
  GridRef cos_weights;
  GridRef az_grid;

  SolverGrid solver() const {
    return {half_count, az_count, dir_grid.view(), cos_weights, az_grid};
  }
  // dir_grid(0) = sun, dir_grid(+-half_count) = +-view.
  void set_slots(float sun, float view) const {
    dir_grid(0) = sun;
    dir_grid(-half_count) = -view;
    dir_grid(half_count) = view;
  }
  // dir_grid(0) = sun, dir_grid(+-(half_count + v)) = +-views.mu_v[v]: the
  // slots of a solve for several views (dir_grid covering them).
  void set_view_slots(float sun, const ViewSet& views) const {
    dir_grid(0) = sun;
    for (int v = 0; v < views.count(); ++v) {
      const float mu = views.mu_v[static_cast<std::size_t>(v)];
      dir_grid(-(half_count + v)) = -mu;
      dir_grid(half_count + v) = mu;
    }
  }
};

}  // namespace dov
