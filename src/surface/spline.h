// Cubic splines in 32 bits: second derivatives by the tridiagonal sweep,
// evaluation by bisection, and their two-dimensional use on a table (rows
// along the first coordinate, columns along the second). Arrays are indexed
// from 1 (any type with operator()).
#pragma once

#include <stdexcept>

#include "util/offset_array.h"

namespace dov {

// An end slope above this means a natural end (second derivative 0).
inline constexpr float natural_end_slope = 0.99e30f;
// Work arrays hold up to this many nodes.
inline constexpr int max_spline_nodes = 100;

// spline: the second derivatives y2(1..n) of the cubic spline through
// (x(i), y(i)), x ascending, with end slopes yp1 and ypn.
template <typename XArray, typename YArray, typename Y2Array>
void spline(const XArray& x, const YArray& y, int n, float yp1, float ypn, Y2Array& y2) {
  OffsetArray<float, 1, max_spline_nodes> u;
  if (yp1 > natural_end_slope) {
    y2(1) = 0.0f;
    u(1) = 0.0f;
  } else {
    y2(1) = -0.5f;
    u(1) = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
  }
  for (int i = 2; i <= n - 1; ++i) {
    const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
    const float p = sig * y2(i - 1) + 2.0f;
    y2(i) = (sig - 1.0f) / p;
    u(i) = (6.0f * ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) /
                (x(i + 1) - x(i - 1)) -
            sig * u(i - 1)) /
           p;
  }
  float qn, un;
  if (ypn > natural_end_slope) {
    qn = 0.0f;
    un = 0.0f;
  } else {
    qn = 0.5f;
    un = (3.0f / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / (x(n) - x(n - 1)));
  }
  y2(n) = (un - qn * u(n - 1)) / (qn * y2(n - 1) + 1.0f);
  for (int k = n - 1; k >= 1; --k) y2(k) = y2(k) * y2(k + 1) + u(k);
}

// splint: the spline of (xa, ya) with second derivatives y2a at x; outside the
// table the end interval's cubic is extended. Two equal neighbouring abscissae
// are a programming error (the fixed grids never have them).
template <typename XArray, typename YArray, typename Y2Array>
float splint(const XArray& xa, const YArray& ya, const Y2Array& y2a, int n, float x) {
  int klo = 1;
  int khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa(k) > x) {
      khi = k;
    } else {
      klo = k;
    }
  }
  const float h = xa(khi) - xa(klo);
  if (h == 0.0f) throw std::logic_error("bad xa input.");
  const float a = (xa(khi) - x) / h;
  const float b = (x - xa(klo)) / h;
  return a * ya(klo) + b * ya(khi) +
         ((a * a * a - a) * y2a(klo) + (b * b * b - b) * y2a(khi)) * (h * h) / 6.0f;
}

// splie2: for each row j = 1..m of ya(m, n), the natural-spline second
// derivatives along the n columns against x2a, into y2a(j, 1..n).
template <typename XArray, typename Table>
void splie2(const XArray& x2a, const Table& ya, int m, int n, Table& y2a) {
  OffsetArray<float, 1, max_spline_nodes> ytmp, y2tmp;
  for (int j = 1; j <= m; ++j) {
    for (int k = 1; k <= n; ++k) ytmp(k) = ya(j, k);
    spline(x2a, ytmp, n, 1.0e30f, 1.0e30f, y2tmp);
    for (int k = 1; k <= n; ++k) y2a(j, k) = y2tmp(k);
  }
}

// splin2: the bicubic spline of ya (second derivatives y2a from splie2) at
// (x1, x2): a spline along each row at x2, then a natural spline through the m
// row values against x1a, evaluated at x1.
template <typename X1Array, typename X2Array, typename Table>
float splin2(const X1Array& x1a, const X2Array& x2a, const Table& ya, const Table& y2a, int m,
             int n, float x1, float x2) {
  OffsetArray<float, 1, max_spline_nodes> ytmp, y2tmp, yytmp;
  for (int j = 1; j <= m; ++j) {
    for (int k = 1; k <= n; ++k) {
      ytmp(k) = ya(j, k);
      y2tmp(k) = y2a(j, k);
    }
    yytmp(j) = splint(x2a, ytmp, y2tmp, n, x2);
  }
  spline(x1a, yytmp, m, 1.0e30f, 1.0e30f, y2tmp);
  return splint(x1a, yytmp, y2tmp, m, x1);
}

}  // namespace dov
