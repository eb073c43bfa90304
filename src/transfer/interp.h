// The atmospheric functions at any wavelength of the spectral loop, from their
// values at the two bracketing discrete wavelengths: a power law in wavelength
// (linear in log-log), linear for quantities that are small or change sign.
#pragma once

#include "aerosol/aer_records.h"
#include "transfer/dovi_polar.h"
#include "util/disc_records.h"
#include "util/offset_array.h"

namespace dov {

// The bracket of wl in the discrete wavelengths: kb the largest j in 1..19
// with wl_disc(j) <= wl (1 below the first), log_ratio = ln(wl(kb+1)/wl(kb)),
// frac = (wl - wl(kb)) / (wl(kb+1) - wl(kb)). All 32-bit.
struct WlBracket {
  WlBracket(const OffsetArray<float, 1, 20>& wl_disc, float wl);
  // The bracket in the discrete set continued into the ultraviolet as far as
  // first_l (1 or first_wl_uv): kb the largest j in first_l..19 with
  // wl_of(disc, j) <= wl, first_l below the first.
  WlBracket(const DoviDisc& disc, int first_l, float wl);
  // The law through the two wavelengths wl_lo and wl_hi (kb 1).
  WlBracket(float wl_lo, float wl_hi, float wl);
  // Power law through x1 at wl(kb) and x2 at wl(kb+1), extrapolating beyond
  // the interval. Linear where the ratio x2 / x1 is not positive (a zero or a
  // change of sign), where the law is undefined.
  float power(float x1, float x2) const;
  float linear(float x1, float x2) const { return x1 + (x2 - x1) * frac; }
  // Linear when either value is below 0.001 in magnitude or they differ in sign.
  float guarded(float x1, float x2) const;
  // Power law only when both values exceed 0.001.
  float positive_guarded(float x1, float x2) const;

  int kb;
  float wl, wl_kb, log_ratio, frac;

 private:
  void set_interval(float wl_lo, float wl_next);
};

// The aerosol's optics at wavelength l of the continued set: extinction
// (relative, as aer_ext), scattering (extinction times albedo) and the phase
// matrix at the observation's scattering angle. At l = 1..20 the tables of
// dovi_aer; below, where the aerosol tables end, the power laws of 0.35 and
// 0.4 um (the second and third elements guarded, as interp takes them).
struct AerosolOptics {
  float ext, sca, phase_i, phase_q, phase_u;
};
AerosolOptics aerosol_optics(const DoviDisc& disc, const DoviAer& dovi_aer, int l);

// Each quantity at one wavelength; ray: molecules, aer: aerosol, mix: both.
struct InterpResult {
  float rho_mix, rho_ray, rho_aer;  // path reflectances
  float ph_aer, ph_ray;             // phase functions at the scattering angle
  float q_mix, q_ray, q_aer;        // Stokes Q of the path reflectances
  float qph_aer, qph_ray;           // second phase-matrix elements
  float u_mix, u_ray, u_aer;        // Stokes U of the path reflectances
  float uph_aer, uph_ray;           // third phase-matrix elements
  float tau_sca;                    // aerosol scattering optical depth
  float tau_ray, tau_ray_p;         // molecular depths: whole atmosphere, below the sensor
  float tau_aer, tau_aer_p;         // aerosol depths likewise
  float t_down, t_up;               // total (direct + diffuse) transmittances, mixed
  float s_alb, s_alb_ray, s_alb_aer;
  float t_up_ray, t_up_aer, t_down_ray, t_down_aer;
};

// interp at wl (um), bracketed in the discrete set continued into the
// ultraviolet as far as dovi_disc.first_l (the wavelengths discom computed
// below 0.35 um; with first_l 1 the first interval's law extrapolates below
// 0.35 um). aod550, aod550_plane: aerosol depths at 550 nm of the
// whole atmosphere and below the sensor; cos_scatter: cosine of the scattering
// angle. With the sensor on the ground (sensor_code 0) the path terms and
// tau_ray_p are 0; without aerosol (aer_model 0) the aerosol terms are 0 and
// t_down_aer = t_up_aer = 1. The mixed transmittances are the molecular ones
// times the interpolated mixed-to-molecular ratio. No total transmittance is
// below its direct part at wl, exp(-depth / mu) with mu_s (downward, the whole
// column) and mu_v (upward, below the sensor): where the power law of the
// totals would give less, the total is the direct part plus the interpolated
// diffuse parts. pol_mode is not used: the Q and U of dovi_disc are
// interpolated in every mode.
InterpResult interp(int aer_model, int sensor_code, float wl, float aod550, float aod550_plane,
                    float cos_scatter, float mu_s, float mu_v, int pol_mode,
                    const DoviDisc& dovi_disc, const DoviAer& dovi_aer, const DoviDel& dovi_del);

// The phase matrix on the angle grid at the bracket's wavelength, from its
// tables at the discrete wavelengths k1 and k2, into dovi_polar: quad_phase_i
// by its power law at every angle; with pol != 0 quad_phase_q and
// quad_phase_u, linear unless both values exceed 0.001.
void interpolate_phase_matrix(const WlBracket& b, int k1, int k2, const DoviPhase& dovi_phase,
                              const NumQuad& num_quad, int pol, DoviPolar& dovi_polar);

struct SpecInterpResult {
  float tau_aer_eq;        // aerosol optical depth at wl, whole atmosphere
  float tau_aer_eq_plane;  // below the sensor
  float ssa_aer_eq;        // single-scattering albedo (the same for both paths)
  float ssa_aer_eq_plane;
};

// specinterp: the aerosol depths and single-scattering albedo at wl, and the
// phase matrix at wl into dovi_polar (quad_phase_i; with pol != 0 also
// quad_phase_q and quad_phase_u), expanded by trunca in the scalar mode:
// coef_beta is refilled, coef_alpha, coef_gamma and coef_zeta are 0, so only
// the scalar solver may use the expansion afterwards.
SpecInterpResult specinterp(float wl, float aod550, float aod550_plane, int pol,
                            const OffsetArray<float, 1, 20>& wl_disc, const DoviAer& dovi_aer,
                            const DoviPhase& dovi_phase, const NumQuad& num_quad,
                            DoviPolar& dovi_polar);

}  // namespace dov
