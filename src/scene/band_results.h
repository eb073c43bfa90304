// The band-integrated results of the spectral loop, as the report prints them.
#pragma once

#include <vector>

#include "util/report_format.h"

namespace dov {

// One line of the step table of band code -2.
struct StepRow {
  float wl = 0, tg_total = 0, t_down = 0, t_up = 0, s_alb = 0, r_atm = 0, swl = 0, r_target = 0,
        sbor = 0, sun_factor = 0, toa_refl = 0;
};

// The step table of band code -2 as the spectral loop builds it, for the
// report to write afterwards: its rows, and the lines the models wrote while
// the loop ran (a gas or solar table warning), each held before the row of
// its step so that the report keeps the order they came in.
struct StepTable {
  std::vector<StepRow> rows;
  std::vector<Report> before_row;  // the lines of the step of rows[k]
  Report pending;                  // the lines of a step the run stopped in
};

// Downward, upward and total (sun-ground-sensor) transmittances of one gas.
struct GasTrans {
  float down = 0, up = 0, total = 0;
};

// One value per component: molecules (Rayleigh), aerosol, and the two together.
struct RayAerTot {
  float ray = 0, aer = 0, tot = 0;
};

struct BandResults {
  // Apparent signal.
  float toa_refl = 0;  // apparent reflectance (aerosol mixed with the water vapour)
  float toa_rad = 0;   // apparent radiance, W/m2/sr/um
  float toa_refl_wv_above = 0, toa_refl_wv_mixed = 0, toa_refl_wv_under = 0;

  // Apparent polarization.
  float pol_refl = 0, pol_rad = 0, pol_direction = 0, pol_ratio = 0;

  // Irradiance at the ground (fractions and W/m2/um) and the parts of the signal.
  float frac_dir = 0, frac_dif = 0, frac_env = 0;
  float refl_atm = 0, refl_bg = 0, refl_pix = 0;
  float irr_dir = 0, irr_dif = 0, irr_env = 0;
  float rad_atm = 0, rad_bg = 0, rad_pix = 0;

  float filter_integral = 0;  // um
  float solar_integral = 0;   // W/m2

  // Gaseous transmittances: all gases together, then water vapour, ozone,
  // CO2, O2, N2O, CH4, CO.
  GasTrans tg_global;
  GasTrans gas[7];

  // Scattering transmittances.
  float t_down_ray = 0, t_up_ray = 0, t_down_aer = 0, t_up_aer = 0, t_down = 0, t_up = 0;

  RayAerTot s_alb, tau, tau_plane, rho, q, u, pol, pol_degree, pol_dir, ph, qph, uph, primary_pol,
      ssa;
};

}  // namespace dov
