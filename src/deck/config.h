// The run configuration: every value the deck gives, with the values the deck
// stage derives from them.
#pragma once

#include <cmath>
#include <string>

#include "surface/brdf_params.h"
#include "util/offset_array.h"

namespace dov {

// File-name records are 80 columns, blank padded.
inline constexpr int file_name_columns = 80;

// Length of a blank-padded name: the position of its first blank minus one.
inline int name_length(const std::string& padded) {
  auto p = padded.find(' ');
  return static_cast<int>(p == std::string::npos ? padded.size() : p);
}

// Quantities the run sequence derives from the geometry and the band.
struct RunDerived {
  float sun_distance_factor = 1.0f;
  float rel_azimuth_deg = 0;  // |view azimuth - solar azimuth|, degrees
  float rel_azimuth = 0;      // radians in [0, 2 pi]
  float mu_s = 0, mu_v = 0;
  float cos_scatter = 0;
  float scatter_angle = 0;  // degrees
  int pol_mode = 1;
  float wl_eq = 0;
  // The top of the atmosphere of record 3 before any target cut (km): its
  // highest level with a pressure above 0 (100 km for the built-in profiles).
  float profile_top_km = 0;
};

struct RunConfig {
  // Records 1-2: geometry
  int geom_code = 0;
  float solar_zenith = 0, solar_azimuth = 0, view_zenith = 0, view_azimuth = 0;
  int month = 0, day = 0;
  float universal_time = 0;
  int column = 0, line = 0;
  float node_longitude = 0, node_time = 0, am_pm = 0;
  float longitude = 0, latitude = 0;

  // Record 3: atmosphere
  int atm_model = 0;
  float uh2o = 0, uo3 = 0;  // g/cm2, cm-atm

  // Records 4-5: aerosol model and amount
  int aer_model = 0;
  int aer_profile_flag = 0;
  int deck_aer_layers = 0;                         // layers of the deck's profile
  OffsetArray<float, 1, 50> deck_layer_thickness;  // km, deck order (1 = lowest)
  OffsetArray<float, 1, 50> deck_layer_od55;       // 550 nm depth, deck order
  OffsetArray<float, 1, 4> mix_fractions;          // dust-like, water-soluble, oceanic, soot
  OffsetArray<float, 1, 4> deck_dist_weight;       // percentage densities as the deck gives them
  int save_flag = 0;
  std::string mie_file = std::string(file_name_columns, ' ');
  std::string mie_file_base = std::string(file_name_columns, ' ');
  float visibility = 0;           // km
  bool visibility_given = false;  // the depth comes from the visibility of record 5
  float aod550 = 0;

  // Record 6: target altitude
  float target_altitude = 0;  // km above sea level
  float ref_uh2o = 0, ref_uo3 = 0;

  // Record 7: sensor
  float plane_altitude = 0;  // the negated deck value
  float sensor_height = 0;   // km above the target
  float sensor_pressure = 0;
  int sensor_code = 0;  // 0 ground, 2/8 plane, 4 satellite
  float aod550_plane = 0;
  float plane_uh2o = 0, plane_uo3 = 0;
  float plane_ref_uh2o = 0, plane_ref_uo3 = 0;
  float ray_fraction = 0;

  // Record 8: band
  int band_code = 0;
  // A band selected by name ("s2a_msi:b04") or a Gaussian band (code 1): the
  // name the report and the JSON give it; empty for a band code.
  std::string band_name;
  float wl_mono = 0;
  int first_step = 1, last_step = 1501;

  // Records 9-12: ground
  int ground_inhomogeneous = 0;
  int brdf_flag = 0;
  int ground_code = 0;
  float wl_refl_inf = 0, wl_refl_sup = 0;
  int brdf_model = 0;
  BrdfParams brdf;
  int target_code = 0, env_code = 0;
  float target_radius = 0;  // km
  float env_fraction = 0;

  // Record 13: atmospheric correction
  int corr_flag = -1;
  float corr_input = 0;

  // Record 14: surface polarization
  int surf_pol_code = 0;
  float surf_q = 0, surf_u = 0;
  float veg_fraction = 0;
  float wind_speed = 0, wind_azimuth = 0, wind_rel_azimuth = 0;
};

// The ground's polarized reflectance sqrt(surf_q^2 + surf_u^2) (record 14).
inline float surface_rop(const RunConfig& c) {
  return std::sqrt(c.surf_q * c.surf_q + c.surf_u * c.surf_u);
}

}  // namespace dov
