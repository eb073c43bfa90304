// The atmospheric functions at the discrete wavelengths that bracket the band:
// optical depths, path reflectances (I, Q, U), transmittances and spherical
// albedos of the molecular, mixed and aerosol atmospheres, into dovi_disc.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "aerosol/aer_records.h"
#include "atmosphere/atm_records.h"
#include "spectra/ffu.h"
#include "transfer/aeroprof.h"
#include "transfer/dovi_polar.h"
#include "transfer/grid_slots.h"
#include "util/disc_records.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// The scalar inputs of discom, as the run sequence holds them.
struct DiscomInputs {
  int sensor_code;       // 0 ground level, 4 satellite, other values a plane
  int aer_model;         // 0 no aerosol
  int aer_profile_flag;  // 0 exponential aerosol profile, 1 the user profile of aeroprof
  float mu_s, mu_v;      // solar and view cosines
  float aod550;          // aerosol optical depth at 550 nm, whole atmosphere
  float aod550_plane;    // the same below the sensor
  float sensor_height;   // km: 0 ground level, 1000 satellite, else the plane height
  float rel_azimuth;     // radians
  float ray_fraction;    // share of the molecular depth below a plane sensor
  int pol_mode;          // 0 scalar, 1 fully polarized, other: scalar I with polarized Q, U
  int threads = 0;       // threads for the wavelengths and their solver runs; 0 all cores
  // The run's numerical choices for the solvers.
  SolverNumerics numerics = {};
};

// The shared records discom reads, and those it writes besides dovi_disc:
// dovi_polar (the phase matrix and its expansion, left at the last computed
// wavelength), aeroprof (aer_od rescaled to each wavelength; a top layer
// added on first use), dovi_ier and report (solver errors).
struct DiscomRecords {
  const DoviFfu& dovi_ffu;  // band bounds wl_inf, wl_sup
  const DoviAtm& dovi_atm;
  const DoviAer& dovi_aer;
  const DoviPhase& dovi_phase;
  const DoviDel& dovi_del;
  const MultOrder& multorder;
  const NumQuad& num_quad;
  DoviPolar& dovi_polar;
  AeroProf& aeroprof;
  DoviIer& dovi_ier;
  Report& report;
};

// By wavelength of the discrete set continued into the ultraviolet (l = -4..20).
using WlFlags = OffsetArray<bool, first_wl_uv, 20>;

// The discrete wavelengths a band [wl_inf, wl_sup] needs: those inside it and
// the nearest neighbour on each side; the two end wavelengths for a band wholly
// below the first or above the last. The band is first widened to the
// wavelengths of its first and last 2.5 nm steps (step_of, wavelength_of_step)
// where these lie outside the bounds, so that every wavelength the spectral
// loop evaluates is bracketed by computed ones. A band whose first step lies
// below that of wl_disc(1) needs the ultraviolet wavelengths (l = -4..0) from
// the one at or below that step up to the first above the band's end (the
// set's first, wl_disc(1), for a band ending above 0.33 um).
WlFlags discrete_wavelengths_needed(const OffsetArray<float, 1, 20>& wl_disc, float wl_inf,
                                    float wl_sup);

// The lowest wavelength of the set that `needed` holds among the ultraviolet
// ones, else 1: the first_l of the bracket (WlBracket) of a band.
int first_needed(const WlFlags& needed);

// discom: for every needed wavelength l, the molecular depth (odrayl) and the
// part below the sensor, the aerosol depths scaled by aer_ext(l) (none with
// aer_model 0, whatever aod550 says), the user profile rescaled, the phase
// matrix copied and expanded (trunca), then atmref and scatra; results into
// dovi_disc at l (component 1 molecules, 2 mixed, 3 aerosol), and
// dovi_disc.first_l. Entries of the other wavelengths are left as they were.
// dovi_disc.wl_disc must hold the 20 wavelengths. Writes the geometry slots
// of grid.dir_grid. Returns the wavelengths computed. A SolverDivergence of a
// solver leaves discom with the wavelength it happened at.
// The wavelengths, and the solver runs inside each, are independent tasks on
// up to in.threads threads; each task has its own copies of the records the
// solvers write (error flag, messages, profile, geometry slots, fields), and
// the results, messages and exceptions are taken in wavelength order, so that
// everything discom leaves is what a serial run leaves, whatever the count.
WlFlags discom(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
               const DiscomRecords& rec, DoviDisc& dovi_disc);

// The same at the wavelengths of `needed` (rec.dovi_ffu is not read): the band
// enters the functions only through the discrete wavelengths it needs.
WlFlags discom(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
               const DiscomRecords& rec, const WlFlags& needed, DoviDisc& dovi_disc);

// The functions of one view and relative azimuth that depend on them: the
// path reflectances and the upward transmittances, by component and
// wavelength as in DoviDisc.
struct ViewFunctions {
  OffsetArray2<float, 1, 3, first_wl_uv, 20> rho_atm, rho_atm_q, rho_atm_u, tdir_up, tdif_up;
};

// discom for the views of a solve at once, on one thread (ViewSet; the
// grid's dir_grid covering their slots; in.mu_v and in.rel_azimuth are not
// read): the functions that do not depend on the view into dovi_disc (its
// view-dependent entries left as they were), those of each azimuth entry of
// the views into out, each exactly what discom with that view and azimuth
// alone gives; a view whose own run would have diverged gets the divergence
// in failure (its functions meaningless). Other exceptions end it.
// `after`, when given, is called after each wavelength with its index, when
// rec.dovi_polar and rec.aeroprof stand as a run whose last wavelength it is
// leaves them.
WlFlags discom_views(const DiscomInputs& in, int n_layers, const SolverGridSlots& grid,
                     const DiscomRecords& rec, const WlFlags& needed, const ViewSet& views,
                     DoviDisc& dovi_disc, std::vector<ViewFunctions>& out,
                     std::vector<std::exception_ptr>& failure,
                     const std::function<void(int)>& after = {});

}  // namespace dov
