// Vertical layering of the successive-orders solvers: boundaries of comparable
// optical thickness from the top of the atmosphere (300 km, boundary 0) to the
// ground (boundary n_layers), for exponential molecular (8 km) and aerosol
// profiles or a user aerosol profile, with an extra boundary at the level of a
// plane sensor. The three solvers share this code; they differ only in the
// thresholds of LayeringRules.
#pragma once

#include "transfer/aeroprof.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// The thresholds of one solver.
struct LayeringRules {
  float eps;                // a depth at or below eps is negligible
  float profile_threshold;  // user profile used when both depths exceed this
  double aer_cutoff;        // aerosol taken as 0 above aer_cutoff scale heights...
  bool cutoff_inclusive;    // ...reached (>=) or exceeded (>)
  double plane_tolerance;   // an existing boundary this close in depth is the plane level
  bool build_beam;          // fill the attenuated solar beam
};

inline constexpr LayeringRules os_layering{0.001f, 0.0f, 20.0, true, 0.0005, true};
inline constexpr LayeringRules ospol_layering{1.0e-4f, 1.0e-4f, 20.0, true, 0.0005, true};
inline constexpr LayeringRules iso_layering{0.001f, 0.001f, 18.0, false, 0.005, false};

// Where the boundaries fall in optical depth, as the fraction c(m / n) of
// the total depth at boundary m of n.
enum class LayerSpacing {
  // c(t) = t: layers of equal optical depth.
  equal_depth,
  // c(t) = 1 - cos(pi t / 2): layers thinnest at the top (the first is about
  // 1.2 / n^2 of the depth) and growing to pi / 2 times the mean at the
  // ground. The top is where the radiance of near-horizontal directions and
  // the molecular share of the extinction change fastest with depth, and
  // where a source linear in depth within a layer errs most; at the same
  // layer count the errors of molecular and mixed atmospheres are several
  // times smaller than with equal depths.
  top_clustered,
};

// c(m / n) of the spacing.
double depth_fraction(LayerSpacing spacing, int m, int n);

inline constexpr double h_ray = 8.0;     // km, molecular scale height
inline constexpr double z_top = 300.0;   // km, top of the atmosphere
inline constexpr double z_ground = 0.0;  // km

// The layer description, boundaries 0..n (64-bit).
struct LayerProfile {
  explicit LayerProfile(int n)
      : depth(0, n), beam(0, n), ray_share(0, n), aer_scat(0, n), z_bnd(0, n) {}
  DynOffsetArray<double> depth;      // optical depth from the top
  DynOffsetArray<double> beam;       // exp(-depth / mu_s) / 2
  DynOffsetArray<double> ray_share;  // molecular share of the extinction
  DynOffsetArray<double> aer_scat;   // (1 - ray_share) x aerosol single-scattering albedo
  DynOffsetArray<double> z_bnd;      // km
};

// The optical inputs of one solver call (32-bit, as the solvers receive them).
struct LayeringInputs {
  int profile_flag;  // 0 exponential aerosol profile, 1 user profile (aeroprof)
  float tau_aer, tau_ray;
  float tau_aer_p, tau_ray_p;  // below the sensor
  float ssa;                   // aerosol single-scattering albedo
  float sensor_height;         // km; a plane when 0 < sensor_height <= 900
  float mu_s;                  // cosine of the solar zenith angle
  LayerSpacing spacing = LayerSpacing::equal_depth;
};

// The layering of one call. n_layers is the number of layers in use: the
// input count, or one less when the plane reuses an existing boundary.
struct Layering {
  explicit Layering(int n) : bounds(n), n_layers(n) {}
  LayerProfile bounds;  // sized for the input count
  int n_layers;
  int plane_level = 0;  // boundary read as a plane sensor's level; 0 without a plane
  bool ok = true;       // false after the scale-height error
};

// True for a sensor on a plane.
inline bool on_plane(float sensor_height) {
  return sensor_height > 0.0f && sensor_height <= 900.0f;
}

// Builds the layering of a solver call for n_layers layers. On the scale-height
// error (reported through print_error by discre) the result has ok = false and
// the caller stops at once.
Layering build_layers(const LayeringRules& rules, const LayeringInputs& in, int n_layers,
                      AeroProf& aeroprof, DoviIer& ier, Report& report);

// discre: altitude (km) of boundary `it` of n for exponential profiles: the
// level whose optical depth from the top is depth_prev plus the remaining depth
// shared among the remaining layers, the step halved until the molecular share
// changes by at most 75 % from share_prev. Bisection on [z_bottom, z_top], in
// 64 bits, to a depth within 1.0E-05. With h_aer >= 7 km reports "check
// aerosol measurements or plane altitude" and returns false, z_out untouched.
// With the top_clustered spacing the first step reaches the depth c(it / n)
// of the spacing instead (the equal share of the remainder when depth_prev is
// already there), and the bisection stops within 1.0E-05 or 0.1 % of the step,
// whichever is smaller, so that thin layers keep their order.
bool discre(double tau_aer, double h_aer, double tau_ray, double h_ray_km, int it, int n,
            double depth_prev, double share_prev, double z_top_km, double z_bottom_km,
            double& z_out, DoviIer& ier, Report& report,
            LayerSpacing spacing = LayerSpacing::equal_depth);

// First use of a user profile: an aerosol-free layer from its top up to
// 300 km is added on top (nothing is done once the profile reaches 300 km).
inline bool aer_profile_extended(const AeroProf& ap) { return ap.aer_alt(0) >= 300.0f; }
void extend_aer_profile(AeroProf& ap);

// aero_prof: boundaries 0..n on the user profile by a walk from 300 km to the
// ground in steps of 1.0E-04 km, closing a layer whenever its optical depth
// reaches (tau_aer + tau_ray) / n (with the top_clustered spacing: layer j
// closes at (tau_aer + tau_ray) (c(j / n) - c((j - 1) / n))). On first use
// with a profile whose top is below 300 km, adds an aerosol-free top layer to
// `aeroprof` (aer_od and aer_od55 stay aligned).
void aero_prof(double tau_aer, double ssa, double tau_ray, double h_ray_km, int n, double mu_s,
               LayerProfile& bounds, AeroProf& aeroprof,
               LayerSpacing spacing = LayerSpacing::equal_depth);

}  // namespace dov
