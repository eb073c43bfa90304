// Arrays indexed the way the physics is written: from 1, from 0, or from -25.
//
// OffsetArray<T, Lo, Hi>            a(i),    Lo <= i <= Hi
// OffsetArray2<T, Lo1, Hi1, Lo2, Hi2> a(i, j), first index fastest in memory
// DynOffsetArray<T>                 bounds chosen at run time (solver grids)
// DynOffsetArray2<T>                the same in two dimensions
//
// Index checks are compiled in when DOV_BOUNDS_CHECK is defined (debug and
// sanitizer builds); a bad index then aborts with the index and the bounds.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace dov {

namespace detail {
[[noreturn]] inline void index_out_of_bounds(long i, long lo, long hi) {
  std::fprintf(stderr, "dov: array index %ld outside %ld..%ld\n", i, lo, hi);
  std::abort();
}
inline void check_index([[maybe_unused]] long i, [[maybe_unused]] long lo,
                        [[maybe_unused]] long hi) {
#ifdef DOV_BOUNDS_CHECK
  if (i < lo || i > hi) index_out_of_bounds(i, lo, hi);
#endif
}
}  // namespace detail

template <typename T, int Lo, int Hi>
class OffsetArray {
  static_assert(Hi >= Lo, "empty offset array");

 public:
  static constexpr int lo = Lo;
  static constexpr int hi = Hi;
  static constexpr int size = Hi - Lo + 1;

  constexpr OffsetArray() : v_{} {}

  constexpr T& operator()(int i) {
    detail::check_index(i, Lo, Hi);
    return v_[i - Lo];
  }
  constexpr const T& operator()(int i) const {
    detail::check_index(i, Lo, Hi);
    return v_[i - Lo];
  }
  constexpr void fill(const T& x) {
    for (auto& e : v_) e = x;
  }
  T* data() { return v_; }
  const T* data() const { return v_; }

 private:
  T v_[size];
};

template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class OffsetArray2 {
  static_assert(Hi1 >= Lo1 && Hi2 >= Lo2, "empty offset array");

 public:
  static constexpr int n1 = Hi1 - Lo1 + 1;
  static constexpr int n2 = Hi2 - Lo2 + 1;

  constexpr OffsetArray2() : v_{} {}

  constexpr T& operator()(int i, int j) {
    detail::check_index(i, Lo1, Hi1);
    detail::check_index(j, Lo2, Hi2);
    return v_[(i - Lo1) + n1 * (j - Lo2)];
  }
  constexpr const T& operator()(int i, int j) const {
    detail::check_index(i, Lo1, Hi1);
    detail::check_index(j, Lo2, Hi2);
    return v_[(i - Lo1) + n1 * (j - Lo2)];
  }
  constexpr void fill(const T& x) {
    for (auto& e : v_) e = x;
  }

 private:
  T v_[n1 * n2];
};

// Run-time bounds, heap storage; for the solver grids whose sizes are arguments.
template <typename T>
class DynOffsetArray {
 public:
  DynOffsetArray() = default;
  DynOffsetArray(int lo, int hi, const T& init = T{})
      : lo_(lo), hi_(hi), v_(static_cast<std::size_t>(hi >= lo ? hi - lo + 1 : 0), init) {}

  T& operator()(int i) {
    detail::check_index(i, lo_, hi_);
    return v_[static_cast<std::size_t>(i - lo_)];
  }
  const T& operator()(int i) const {
    detail::check_index(i, lo_, hi_);
    return v_[static_cast<std::size_t>(i - lo_)];
  }
  int lo() const { return lo_; }
  int hi() const { return hi_; }
  void fill(const T& x) {
    for (auto& e : v_) e = x;
  }

 private:
  int lo_ = 0;
  int hi_ = -1;
  std::vector<T> v_;
};

template <typename T>
class DynOffsetArray2 {
 public:
  DynOffsetArray2() = default;
  DynOffsetArray2(int lo1, int hi1, int lo2, int hi2, const T& init = T{})
      : lo1_(lo1),
        hi1_(hi1),
        lo2_(lo2),
        hi2_(hi2),
        n1_(hi1 >= lo1 ? hi1 - lo1 + 1 : 0),
        v_(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(hi2 >= lo2 ? hi2 - lo2 + 1 : 0),
           init) {}

  T& operator()(int i, int j) {
    detail::check_index(i, lo1_, hi1_);
    detail::check_index(j, lo2_, hi2_);
    return v_[static_cast<std::size_t>(i - lo1_) +
              static_cast<std::size_t>(n1_) * static_cast<std::size_t>(j - lo2_)];
  }
  const T& operator()(int i, int j) const {
    detail::check_index(i, lo1_, hi1_);
    detail::check_index(j, lo2_, hi2_);
    return v_[static_cast<std::size_t>(i - lo1_) +
              static_cast<std::size_t>(n1_) * static_cast<std::size_t>(j - lo2_)];
  }
  void fill(const T& x) {
    for (auto& e : v_) e = x;
  }

 private:
  int lo1_ = 0, hi1_ = -1, lo2_ = 0, hi2_ = -1, n1_ = 0;
  std::vector<T> v_;
};

}  // namespace dov
