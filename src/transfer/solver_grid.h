// What the successive-orders solvers are given besides their optical inputs:
// views of the angular grid and of the radiance fields they fill, and the
// shared records they read (or, for the aerosol profile and the error flag,
// update).
#pragma once

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <vector>

#include "transfer/aeroprof.h"
#include "transfer/dovi_polar.h"
#include "transfer/layering.h"
#include "util/disc_records.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// Read-only view of a grid array indexed lo..hi: the run's fixed-size grids and
// run-time-sized ones alike.
class GridRef {
 public:
  template <int Lo, int Hi>
  GridRef(const OffsetArray<float, Lo, Hi>& a)  // NOLINT: implicit on purpose
      : p_(&a(Lo)), lo_(Lo), hi_(Hi) {}
  GridRef(const DynOffsetArray<float>& a)  // NOLINT
      : p_(a.hi() >= a.lo() ? &a(a.lo()) : nullptr), lo_(a.lo()), hi_(a.hi()) {}

  float operator()(int i) const {
    detail::check_index(i, lo_, hi_);
    return p_[i - lo_];
  }
  bool covers(int lo, int hi) const { return lo_ <= lo && hi <= hi_; }

 private:
  const float* p_;
  int lo_, hi_;
};

// Writable view of a radiance field indexed (lo1..hi1, lo2..hi2), first index
// fastest, as the offset arrays store it.
class FieldRef {
 public:
  template <int Lo1, int Hi1, int Lo2, int Hi2>
  FieldRef(OffsetArray2<float, Lo1, Hi1, Lo2, Hi2>& a)  // NOLINT
      : p_(&a(Lo1, Lo2)), lo1_(Lo1), hi1_(Hi1), lo2_(Lo2), hi2_(Hi2) {}
  // A run-time-sized field does not expose its bounds: the caller states them
  // and they are checked against the array's layout.
  FieldRef(DynOffsetArray2<float>& a, int lo1, int hi1, int lo2, int hi2)
      : p_(&a(lo1, lo2)), lo1_(lo1), hi1_(hi1), lo2_(lo2), hi2_(hi2) {
    const std::ptrdiff_t n1 = hi1 - lo1 + 1;
    if (&a(hi1, lo2) - p_ != n1 - 1 || &a(lo1, hi2) - p_ != n1 * (hi2 - lo2) ||
        &a(hi1, hi2) - p_ != n1 * (hi2 - lo2 + 1) - 1) {
      throw std::invalid_argument("radiance field bounds do not match the array");
    }
  }

  float& operator()(int i, int j) const {
    detail::check_index(i, lo1_, hi1_);
    detail::check_index(j, lo2_, hi2_);
    return p_[(i - lo1_) + static_cast<std::ptrdiff_t>(hi1_ - lo1_ + 1) * (j - lo2_)];
  }
  bool covers(int lo1, int hi1, int lo2, int hi2) const {
    return lo1_ <= lo1 && hi1 <= hi1_ && lo2_ <= lo2 && hi2 <= hi2_;
  }

 private:
  float* p_;
  int lo1_, hi1_, lo2_, hi2_;
};

// The solver grid: half_count zenith nodes per hemisphere, az_count azimuths.
// dir_grid(0) = -mu_s, dir_grid(+-half_count) = +-mu_v, dir_grid(+-j) the
// Gauss cosines (symmetric); cos_weights 0 at 0 and +-half_count; az_grid in
// radians on (0, 2 pi), indices 1..az_count.
struct SolverGrid {
  int half_count;
  int az_count;
  GridRef dir_grid;
  GridRef cos_weights;
  GridRef az_grid;
};

// Several view directions served by one solver call. View v (0..count-1)
// sits in the grid's slots +-(half_count + v): the grid's dir_grid covers
// -(half_count + count - 1)..half_count + count - 1 and its cos_weights
// -half_count..half_count (a view direction carries no weight, so no view
// enters the field of another direction). The orders of scattering and the
// Fourier terms stop, for each view, where a call with that view alone in
// slot half_count stops them, and each view receives the values of its own
// stopping points: the value of (v, a), a relative azimuth of view v, is the
// one such a call with that azimuth leaves in rad_field(-half_count, 1) (and
// the Q and U fields of the polarized solver), bit for bit.
struct ViewSynthesis {
  int count = 0;
  // The relative azimuths (radians) of view v are azimuth[first_azimuth[v]
  // .. first_azimuth[v + 1] - 1]; first_azimuth has count + 1 entries.
  std::vector<int> first_azimuth;
  std::vector<float> azimuth;
  // By azimuth entry: the sensor-level values (I; Q and U from the polarized
  // solver). Set to 0 by a call whose layering succeeds, left as they were by
  // one that fails on it (as a single call leaves its fields).
  std::vector<float> i, q, u;
  // By view: the divergence a call with that view alone would have thrown
  // (its values are then meaningless), else null.
  std::vector<std::exception_ptr> failure;
  // Whether a divergence throws instead, as a call without views does (for a
  // caller of one view).
  bool throws = false;

  void resize_outputs() {
    const std::size_t n = azimuth.size();
    i.assign(n, 0.0f);
    q.assign(n, 0.0f);
    u.assign(n, 0.0f);
    failure.assign(static_cast<std::size_t>(count), nullptr);
  }
};

// The view directions of a solve for several scenes: distinct view cosines,
// each with its relative azimuths (radians): those of view v are
// azimuth[first_azimuth[v] .. first_azimuth[v + 1] - 1].
struct ViewSet {
  std::vector<float> mu_v;
  std::vector<int> first_azimuth;
  std::vector<float> azimuth;
  int count() const { return static_cast<int>(mu_v.size()); }
  // A synthesis of these views and azimuths, its outputs sized.
  ViewSynthesis synthesis() const {
    ViewSynthesis s;
    s.count = count();
    s.first_azimuth = first_azimuth;
    s.azimuth = azimuth;
    s.resize_outputs();
    return s;
  }
  // A synthesis of these views with one entry each (for iso).
  ViewSynthesis one_entry_each() const {
    ViewSynthesis s;
    s.count = count();
    for (int v = 0; v <= count(); ++v) s.first_azimuth.push_back(v);
    s.azimuth.assign(mu_v.size(), 0.0f);
    s.resize_outputs();
    return s;
  }
  // The view of azimuth entry a.
  int view_of(int a) const {
    int v = 0;
    while (first_azimuth[static_cast<std::size_t>(v) + 1] <= a) ++v;
    return v;
  }
};

// Numerical choices of the solvers besides their grid and layer count; the
// defaults are those of a standard run.
struct SolverNumerics {
  // ospol sums the remaining orders as a geometric series once the largest
  // geometric-series measure of I, Q and U falls below this (os and iso use
  // 1.0E-04 always).
  double ospol_tail_measure = 0.01;
  // scatra: the molecular transmittances and spherical albedo from iso for
  // every sensor, as those of the aerosol and mixed atmospheres, instead of
  // the closed two-stream formulas and csalbr (which a standard run keeps
  // for paths and columns of small depth, scatra.h).
  bool molecular_transmittances_by_iso = false;
  // Where the layer boundaries fall in optical depth (transfer/layering.h).
  LayerSpacing layer_spacing = LayerSpacing::equal_depth;
};

// The shared records a solver call reads (polar, del, order, quad) and those
// it may update: the user aerosol profile (its top layer is added on first
// use), the error flag and the report (layering error); the run's numerical
// choices.
struct ScatteringRecords {
  const DoviPolar& dovi_polar;
  const DoviDel& dovi_del;
  const MultOrder& multorder;
  const NumQuad& num_quad;
  AeroProf& aeroprof;
  DoviIer& dovi_ier;
  Report& report;
  SolverNumerics numerics = {};
};

}  // namespace dov
