// The Mie series of one homogeneous sphere: efficiencies and phase matrix.
#pragma once

#include <complex>
#include <vector>

#include "aerosol/phase_grid.h"
#include "util/offset_array.h"
#include "util/report_format.h"

namespace dov {

// Largest term count the series accepts, and the cap of the second estimate.
inline constexpr long long max_mie_terms = 9999999;
inline constexpr long long mie_terms_cap = 1000000;

// The term-count estimates for the size parameter x and the index nr - i ni
// (y = |m| x): N, Np, and the term count mu the recurrences start from. Kept
// in 64-bit integers: for large y the first estimate grows like y^2.
struct MieTermCount {
  long long n = 0;
  long long np = 0;
  long long mu = 0;
};

MieTermCount mie_term_count(double x, float nr, float ni);

// Work storage of the series, sized for the largest term count met so far
// (it grows on demand and is reused from call to call).
struct MieSeries {
  int capacity = -1;                 // highest term index the arrays hold
  DynOffsetArray<double> bessel_j;   // j_n(x), 0..mu+1 (unnormalised during Miller's method)
  DynOffsetArray<double> neumann_y;  // y_n(x), -1..mu
  DynOffsetArray<double> ratio;      // j_(n+1) / j_n, 0..mu
  DynOffsetArray<double> d_real;     // logarithmic derivative of x j_n(x), 0..mu
  DynOffsetArray<std::complex<double>> d_cplx;    // the same at m x, 0..mu
  DynOffsetArray<std::complex<double>> d_hankel;  // of x (j_n - i y_n), 0..mu
  DynOffsetArray<std::complex<double>> a;         // Mie coefficients, 1..mu
  DynOffsetArray<std::complex<double>> b;
  DynOffsetArray<double> angular_factor;           // (2n + 1) / n / (n + 1), 1..mu
  std::vector<double> cosines;                     // the angle grid's cosines, from index 0
  std::vector<double> s1_re, s1_im, s2_re, s2_im;  // amplitudes S1, S2 by cosine
  int terms = 0;                                   // terms of the angular sums in the last call

  void reserve(int mu);
};

// The amplitudes S1 and S2 at the n_mu cosines mu from the first `terms` Mie
// coefficients a, b and angular factors fac (all from index 0 for n = 1).
void mie_amplitudes(int n_mu, const double* mu, int terms, const std::complex<double>* a,
                    const std::complex<double>* b, const double* fac, double* s1_re, double* s1_im,
                    double* s2_re, double* s2_im);

using PhaseValues = OffsetArray<double, 1, max_quad>;

struct MieEfficiencies {
  double q_ext = 0.0;
  double q_sca = 0.0;
};

// exscphase: the Mie series for size parameter x and refractive index
// m = nr - i ni (ni >= 0 absorbs), in 64-bit arithmetic. Returns the
// extinction and scattering efficiencies and writes the phase-matrix elements
// p_i = (|S1|^2 + |S2|^2) / (2 x^2), and with pol_mode non-zero
// p_q = (|S2|^2 - |S1|^2) / (2 x^2), p_u = Re(S2 conj S1) / x^2, at the
// cosines grid.mu(1..n_quad); p_i integrates to q_sca / 2 over the cosine.
// The grid weights are not used. A term count above 9,999,999 or below 1
// writes the fatal message on `report` and ends the run.
MieEfficiencies exscphase(double x, float nr, float ni, PhaseValues& p_i, PhaseValues& p_q,
                          PhaseValues& p_u, int pol_mode, const PhaseGrid& grid, MieSeries& series,
                          Report& report);

}  // namespace dov
