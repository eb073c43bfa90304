/*
 * Compares aero_prof, which divides an atmosphere into n layers of about equal optical depth, with
 * a plain walk through the same calculation. aero_prof_direct descends from altitude 300 to 0,
 * adds up the two parts of the depth and sets a boundary whenever their sum reaches the target.
 * Both functions fill a LayerProfile and also extend the AeroProf they are given, so the test runs
 * them on separate copies and compares both outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "transfer/layering.h"

namespace dov {
namespace {

// The walk of aero_prof step by step, both exponentials evaluated at every
// one of the 3 million steps: the reference for the fast walk.
void aero_prof_direct(double tau_aer, double ssa, double tau_ray, double h, int n, double mu_s,
                      LayerProfile& b, AeroProf& ap) {
  // Puts an empty layer between 300 and the old top: altitudes 3, 1 become 300, 3, 1 and depths
  // 0.1, 0.2 become 0, 0.1, 0.2. A profile that already starts at 300 is left alone.
  if (ap.aer_alt(0) < 300.0f) {
    const int np = ap.n_aer_layers;
    ap.aer_od(0) = 0.0f;
    // Runs from the bottom up so that no entry is overwritten before it has been moved.
    for (int k = np; k >= 0; --k) {
      ap.aer_alt(k + 1) = ap.aer_alt(k);
      ap.aer_od(k + 1) = ap.aer_od(k);
      ap.aer_od55(k + 1) = ap.aer_od55(k);
    }
    ap.aer_od55(1) = 0.0f;
    ap.n_aer_layers = np + 1;
    ap.aer_alt(0) = 300.0f;
  }
  const int np = ap.n_aer_layers;
  b.depth(0) = 0.0;
  b.z_bnd(0) = 300.0;
  b.beam(0) = 0.5;
  b.ray_share(0) = 1.0;
  b.aer_scat(0) = 0.0;
  const double ssa32 = static_cast<float>(ssa);
  const double tau_tot = tau_aer + tau_ray;
  const double target = tau_tot / n;
  double z_b = 300.0, s = 0.0, r = 0.0, d = 0.0;
  double r_last = 0.0, s_last = 0.0, d_last = 0.0;
  int i = 1, j = 0;
  double z = 300.0;
  for (long g = 1; z > 0.0; ++g) {
    // Computed from the step number, not by repeated subtraction, so rounding does not build up;
    // the cast to float is part of the result that has to match.
    z = static_cast<float>(300.0 - static_cast<double>(g) * 1.0e-4);
    r = tau_ray * (std::exp(-z / h) - std::exp(-z_b / h));
    const double thickness =
        static_cast<double>(ap.aer_alt(i - 1)) - static_cast<double>(ap.aer_alt(i));
    // A layer without positive thickness adds nothing, which also avoids a division by zero.
    s = s + (thickness > 0.0 ? static_cast<double>(ap.aer_od(i)) * 1.0e-4 / thickness : 0.0);
    d = r + s;
    r_last = r;
    s_last = s;
    d_last = d;
    // At most n - 1 boundaries are set here; boundary n is reserved for the ground. The depth
    // reached, including any overshoot of the target, is what gets stored.
    if (d >= target && j < n - 1) {
      ++j;
      b.z_bnd(j) = z;
      b.depth(j) = b.depth(j - 1) + d;
      b.beam(j) = std::exp(-b.depth(j) / mu_s) / 2.0;
      b.ray_share(j) = r / d;
      b.aer_scat(j) = ssa32 * s / d;
      s = 0.0;
      z_b = z;
    }
    // Moves down one layer a step at most, so a layer thinner than a step still contributes once.
    if (z < ap.aer_alt(i) && i < np) ++i;
  }
  b.z_bnd(n) = 0.0;
  b.depth(n) = tau_tot;
  b.beam(n) = std::exp(-tau_tot / mu_s) / 2.0;
  b.ray_share(n) = r_last / d_last;
  b.aer_scat(n) = ssa32 * s_last / d_last;
  // When the walk meets the target fewer than n - 1 times, the remaining boundaries collapse onto
  // the ground values.
  for (int m = j + 1; m <= n - 1; ++m) {
    b.depth(m) = b.depth(n);
    b.beam(m) = b.beam(n);
    b.ray_share(m) = b.ray_share(n);
    b.aer_scat(m) = b.aer_scat(n);
    b.z_bnd(m) = b.z_bnd(n);
  }
}

// Stricter than ==, which treats 0.0 and -0.0 as equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Profile {
  std::vector<float> alt;  // aer_alt(0..n-1), top first
  std::vector<float> od;   // aer_od(1..n)
  double tau_aer;
};

TEST(AeroProf, FastWalkReproducesTheStepByStepWalkBitForBit) {
  const Profile profiles[] = {
      {{3.0f, 1.0f}, {0.1f, 0.2f}, 0.3},     // the deck example
      {{12.0f, 6.0f, 2.00005f, 2.0f, 0.5f},  // a layer thinner than a step,
       {0.02f, 0.05f, 0.001f, 0.4f, 0.25f},
       0.9},                                 // more depth than the profile holds
      {{4.0f, 1.5f}, {0.3f, -0.02f}, 0.28},  // a negative depth
  };
  for (const Profile& p : profiles) {
    for (int n : {30, 29}) {
      AeroProf fast_ap, direct_ap;
      const int np = static_cast<int>(p.od.size());
      fast_ap.n_aer_layers = np;
      for (int k = 0; k < np; ++k) {
        fast_ap.aer_alt(k) = p.alt[static_cast<std::size_t>(k)];
        fast_ap.aer_od(k + 1) = p.od[static_cast<std::size_t>(k)];
        fast_ap.aer_od55(k + 1) = p.od[static_cast<std::size_t>(k)];
      }
      // Has to be copied before the first walk, which changes fast_ap.
      direct_ap = fast_ap;
      LayerProfile fast(n), direct(n);
      aero_prof(p.tau_aer, 0.93, 0.12f, 8.0, n, 0.55f, fast, fast_ap);
      aero_prof_direct(p.tau_aer, 0.93, 0.12f, 8.0, n, 0.55f, direct, direct_ap);
      for (int m = 0; m <= n; ++m) {
        EXPECT_TRUE(same_bits(fast.depth(m), direct.depth(m))) << n << " " << m;
        EXPECT_TRUE(same_bits(fast.beam(m), direct.beam(m))) << n << " " << m;
        EXPECT_TRUE(same_bits(fast.ray_share(m), direct.ray_share(m))) << n << " " << m;
        EXPECT_TRUE(same_bits(fast.aer_scat(m), direct.aer_scat(m))) << n << " " << m;
        EXPECT_TRUE(same_bits(fast.z_bnd(m), direct.z_bnd(m))) << n << " " << m;
      }
      EXPECT_EQ(fast_ap.n_aer_layers, direct_ap.n_aer_layers);
      for (int k = 0; k <= np + 1; ++k) {
        EXPECT_EQ(fast_ap.aer_alt(k), direct_ap.aer_alt(k));
        EXPECT_EQ(fast_ap.aer_od(k), direct_ap.aer_od(k));
        EXPECT_EQ(fast_ap.aer_od55(k), direct_ap.aer_od55(k));
      }
    }
  }
}

}  // namespace
}  // namespace dov
