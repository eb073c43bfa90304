// Optical properties of user size distributions by Mie theory (aerosol codes
// 8 log-normal, 9 modified gamma, 10 Junge power law, 11 sun photometer).
#pragma once

#include <string>

#include "aerosol/aer_records.h"
#include "aerosol/mie_in.h"
#include "util/disc_records.h"
#include "util/offset_array.h"
#include "util/report_format.h"

namespace dov {

// Radii advance by the factor 10^0.011 (0.011 as a 32-bit value): dr = r x this.
inline constexpr double mie_radius_step = 0.025651926110642265;

// The Mie series of a sphere needs about x terms, x = 2 pi r / wavelength its
// size parameter, and each term is summed at every angle of the grid: the
// work of a radius range grows with its largest size parameter, reached at
// r_max and the shortest discrete wavelength (0.35 um), and the series' work
// arrays with the largest radius. Up to 5000 (r_max 278.5 um, five times the
// coarsest dust) is computed: the largest such deck (four distributions,
// indices 10 + 10i) takes 10 s on one core and 17 MB, where one radius of
// 3e5 um took 850 MB.
inline constexpr double max_mie_size_parameter = 5000.0;

// The largest size parameter of radii up to r_max (um) at the discrete
// wavelengths.
double largest_size_parameter(float r_max, const WlArray& wl_disc);

// Empty if radii up to r_max are within max_mie_size_parameter, else why not:
// "r_max must be at most ... um ..., found ...".
std::string mie_radius_limit_error(float r_max, const WlArray& wl_disc);

// n(r) of distribution i (radius in um) for the model code.
double size_distribution(int aer_model, const MieIn& mie_in, int i, double r);

// The radius integrals of each distribution: sum of n(r) dr, and the mean
// particle volume (4 pi / 3) sum r^3 n(r) dr in um^3 (32-bit).
struct MieIntegrals {
  OffsetArray<double, 1, max_dist> number;
  OffsetArray<float, 1, max_dist> volume;
};

// mie: integrates the Mie series over radius (r_min to r_max) for each of the
// n_dist distributions at the 20 wavelengths and mixes them by number. Writes
// row 1 of comp_ext and comp_sca (um^2 per particle of distribution 1) and of
// comp_asym (by quadrature on the angle grid), base_phase_i (and with pol_mode
// non-zero base_phase_q, base_phase_u) at j = 1..n_quad, the phase function
// integrating to 2 over the cosine, and replaces dist_weight by the number
// fractions. A size distribution without particles in the radius range, a
// non-positive r_min, an r_max beyond max_mie_size_parameter, counts beyond
// the table sizes or log-normal shares that sum to zero throw InputError; a term count beyond the
// series limit writes the fatal Mie message on `report` and ends the run. The wavelengths are
// summed on up to `threads` threads (0: every available core); the results
// and the message do not depend on the count.
MieIntegrals mie(int aer_model, const WlArray& wl_disc, DoviCoef& coef, DoviAerbas& aerbas,
                 int pol_mode, MieIn& mie_in, const NumQuad& num_quad, Report& report,
                 int threads = 0);

}  // namespace dov
