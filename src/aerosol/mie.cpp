/*
 * Turns user size distributions into mixture extinction, scattering, asymmetry and phase-matrix
 * values at the discrete wavelengths. mie first has check_input reject bad records, then samples
 * size_distribution on a geometric radius grid and feeds every radius and wavelength to exscphase.
 * The results gather in 64-bit accumulators per distribution and are mixed only after all radii
 * are done. The later steps depend on their order: the number fractions weight the mixture, the
 * mixture scattering normalises the phase matrix, and the division by particle number comes last.
 */
#include "aerosol/mie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "aerosol/exscphase.h"
#include "aerosol/phase_grid.h"
#include "util/constants.h"
#include "util/input_error.h"
#include "util/parallel.h"

namespace dov {

namespace {

[[noreturn]] void bad_distribution(const std::string& message) {
  throw InputError("input error in record 4 (size distributions): " + message);
}

double shortest_wavelength(const WlArray& wl_disc) {
  float wl_min = wl_disc(1);
  for (int l = 2; l <= n_wl_disc; ++l) wl_min = std::min(wl_min, wl_disc(l));
  return static_cast<double>(wl_min);
}

// Runs before mie touches any array, because n_dist becomes the bound of loops over arrays sized
// max_dist. The table length n_radii is checked for code 11 alone, the one model that reads the
// table.
void check_input(int aer_model, const WlArray& wl_disc, const MieIn& in) {
  if (aer_model < 8 || aer_model > 11) {
    throw std::invalid_argument("mie: aerosol model " + std::to_string(aer_model) +
                                " is not a size distribution");
  }
  if (in.n_dist < 1 || in.n_dist > max_dist) {
    bad_distribution("n_dist must be between 1 and " + std::to_string(max_dist) + ", found " +
                     std::to_string(in.n_dist));
  }
  if (aer_model == 11 && (in.n_radii < 0 || in.n_radii > max_radii)) {
    bad_distribution("n_radii must be at most " + std::to_string(max_radii) + ", found " +
                     std::to_string(in.n_radii));
  }
  // The radius grid is geometric: from a radius of 0 or below it never advances.
  if (!(in.r_min > 0.0f)) {
    bad_distribution("the smallest radius must be positive, found " + std::to_string(in.r_min) +
                     " um");
  }
  if (const std::string m = mie_radius_limit_error(in.r_max, wl_disc); !m.empty()) {
    bad_distribution(m);
  }
}

}  // namespace

double largest_size_parameter(float r_max, const WlArray& wl_disc) {
  return 2.0 * static_cast<double>(pi) * static_cast<double>(r_max) / shortest_wavelength(wl_disc);
}

std::string mie_radius_limit_error(float r_max, const WlArray& wl_disc) {
  const double x = largest_size_parameter(r_max, wl_disc);
  // A NaN size parameter fails this comparison too, so it ends in the message instead of passing
  // as within the limit.
  if (x <= max_mie_size_parameter) return {};
  const double wl = shortest_wavelength(wl_disc);
  const double r_limit = max_mie_size_parameter * wl / (2.0 * static_cast<double>(pi));
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "r_max must be at most %.4g um (a size parameter 2 pi r / wavelength of at most "
                "%g at %g um bounds the work of the Mie series), found %g um (size parameter "
                "%.3g)",
                r_limit, max_mie_size_parameter, wl, static_cast<double>(r_max), x);
  return buf;
}

double size_distribution(int aer_model, const MieIn& in, int i, double r) {
  switch (aer_model) {
    case 8: {  // log-normal in log10 r, normalised to one particle
      const double a = std::log10(r / static_cast<double>(in.dist_p1(i)));
      const double s = std::log10(static_cast<double>(in.dist_p2(i)));
      return std::exp(-(a * a / (s * s)) * 0.5) / 2.5066282746310002 / 2.302585092994046 / r / s;
    }
    case 9: {  // modified gamma
      const double u = static_cast<double>(in.dist_p2(i)) * std::pow(r, in.dist_p3(i));
      // At u = 300 the exponential is already about 5e-131, so the tail beyond is set to 0 without
      // being evaluated.
      return u < 300.0 ? std::pow(r, in.dist_p1(i)) * std::exp(-u) : 0.0;
    }
    case 10:  // Junge power law, flat below 0.1 um
      // Both branches meet at 0.1 um: with an exponent of 4, every radius up to 0.1 gets 0.1^-4 =
      // 10000, and the value falls from there.
      return r > 0.1 ? std::pow(r, -in.dist_p1(i)) : std::pow(0.1, -in.dist_p1(i));
    case 11: {  // sun-photometer table: linear inside the table, 0 outside
      // One point spans no interval. The zero density makes the volume integral 0, which mie
      // reports as a distribution without particles.
      if (in.n_radii < 2) return 0.0;
      const double close = static_cast<double>(1.0e-06f);
      double n = 0.0;
      for (int k = 2; k <= in.n_radii; ++k) {
        // Takes the first entry not below r, so the table radii must ascend. The tolerance keeps a
        // radius that rounding put just past a node, the last one included, in the interval ending
        // there. With radii 0.1, 0.2, 0.4 and densities 2, 4, 8, r = 0.3 stops at k = 3 and gives
        // 4 + 4 x 0.1 / 0.2 = 6. Beyond the last entry nothing matches and n stays 0.
        if (r - in.sp_radius(k) < close) {
          n = in.sp_density(k - 1) + (in.sp_density(k) - in.sp_density(k - 1)) *
                                         (r - in.sp_radius(k - 1)) /
                                         (in.sp_radius(k) - in.sp_radius(k - 1));
          break;
        }
      }
      // a volume distribution dV/dr turned into a number distribution
      return (n * 3.0) / (r * pi * r * r * r * 4.0);
    }
    default:
      return 0.0;
  }
}

// On entry dist_weight holds volume shares and on return number fractions, so a second call with
// the same MieIn would start from different weights. If an error is thrown, dist_weight is still
// unchanged, but the coefficient rows may already be cleared.
MieIntegrals mie(int aer_model, const WlArray& wl_disc, DoviCoef& coef, DoviAerbas& aerbas,
                 int pol_mode, MieIn& in, const NumQuad& num_quad, Report& report, int threads) {
  check_input(aer_model, wl_disc, in);
  const int n_dist = in.n_dist;
  const int n_quad = num_quad.n_quad;

  // 1. Cleared coefficient rows and accumulators (64-bit).
  for (int i = 1; i <= n_dist; ++i) {
    for (int l = 1; l <= n_wl_disc; ++l) {
      coef.comp_ext(i, l) = 0.0f;
      coef.comp_sca(i, l) = 0.0f;
      coef.comp_asym(i, l) = 0.0f;
    }
  }
  OffsetArray2<double, 1, n_wl_disc, 1, max_dist> ext_acc;
  OffsetArray2<double, 1, n_wl_disc, 1, max_dist> sca_acc;
  OffsetArray<DynOffsetArray2<double>, 1, max_dist> phase_acc_i;
  OffsetArray<DynOffsetArray2<double>, 1, max_dist> phase_acc_q;
  OffsetArray<DynOffsetArray2<double>, 1, max_dist> phase_acc_u;
  for (int i = 1; i <= n_dist; ++i) {
    phase_acc_i(i) = DynOffsetArray2<double>(1, n_wl_disc, 1, n_quad);
    // Without polarization the q and u arrays stay unallocated, so each later use of them must sit
    // behind the same pol_mode test.
    if (pol_mode != 0) {
      phase_acc_q(i) = DynOffsetArray2<double>(1, n_wl_disc, 1, n_quad);
      phase_acc_u(i) = DynOffsetArray2<double>(1, n_wl_disc, 1, n_quad);
    }
  }
  MieIntegrals integ;

  // 2. The angle grid and its weights.
  const PhaseGrid grid = phase_grid(n_quad);

  // 3. Radius integration, rectangle sums on the geometric grid. The radii
  // are walked first; then each wavelength sums over them in radius order on
  // its own thread, with its own series work arrays and report buffer. The
  // fatal message of a term count beyond the limit is the one a walk by
  // radius, wavelengths inside, meets first.
  struct RadiusStep {
    double r, g;
  };
  // The relative radius step; under a cap on the steps (a fuzzing harness's)
  // a coarser one that still reaches r_max within the cap.
  double radius_step = mie_radius_step;
  if (in.max_radius_steps > 0) {
    const double range = static_cast<double>(in.r_max) / static_cast<double>(in.r_min);
    // The quotient is the number of steps from r_min to r_max. For a range of 1000 it is 6.908 /
    // 0.02533, about 273; a cap of 100 then gives a step of expm1(0.06908) = 0.0715, and 100
    // factors of 1.0715 again span 1000.
    if (std::log(range) / std::log1p(mie_radius_step) > in.max_radius_steps) {
      radius_step = std::expm1(std::log(range) / in.max_radius_steps);
    }
  }
  for (int i = 1; i <= n_dist; ++i) {
    std::vector<RadiusStep> radii;
    double r = in.r_min;
    do {
      const double dr = r * radius_step;
      const double n = size_distribution(aer_model, in, i, r);
      // Geometric cross-section of the particles in this step; multiplied by an efficiency it
      // gives an area in um^2.
      const double g = dr * n * pi * (r * r);
      integ.number(i) += dr * n;
      radii.push_back({r, g});
      // Holds only the sum of r^3 n dr here; the factor 4 pi / 3 follows in step 4.
      integ.volume(i) = static_cast<float>(integ.volume(i) + r * r * r * n * dr);
      r = r + dr;
    } while (r < in.r_max);

    struct WavelengthSum {
      Report messages;  // held until the wavelengths are taken in order
      std::exception_ptr failure;
      std::size_t failed_at = 0;  // the radius index of the failure
    };
    std::vector<WavelengthSum> sums(n_wl_disc);
    // Each task writes only its own wavelength's elements of the shared accumulators and its own
    // entry of sums, so no lock is needed. Adding in radius order keeps the rounding independent
    // of the thread count.
    parallel_for(n_wl_disc, resolve_threads(threads), [&](int t) {
      const int l = t + 1;
      WavelengthSum& w = sums[static_cast<std::size_t>(t)];
      Report& task_report = w.messages;
      MieSeries series;
      PhaseValues p_i, p_q, p_u;
      for (std::size_t k = 0; k < radii.size(); ++k) {
        const double x = 2.0f * pi * radii[k].r / wl_disc(l);
        const double g = radii[k].g;
        MieEfficiencies q;
        try {
          q = exscphase(x, in.refr_real(l, i), in.refr_imag(l, i), p_i, p_q, p_u, pol_mode, grid,
                        series, task_report);
        } catch (...) {
          // Stored instead of thrown, so that the other wavelengths finish and the failure to
          // report can be chosen among all of them.
          w.failure = std::current_exception();
          w.failed_at = k;
          return;
        }
        ext_acc(l, i) += g * q.q_ext;
        sca_acc(l, i) += g * q.q_sca;
        for (int j = 1; j <= n_quad; ++j) {
          // exscphase scales p_i to integrate to q_sca / 2. Times 4 it integrates to 2 q_sca, so
          // the division by the scattering in step 6 leaves an integral of 2.
          phase_acc_i(i)(l, j) += p_i(j) * 4.0 * g;
          if (pol_mode != 0) {
            phase_acc_q(i)(l, j) += p_q(j) * 4.0 * g;
            phase_acc_u(i)(l, j) += p_u(j) * 4.0 * g;
          }
        }
      }
    });
    const WavelengthSum* first = nullptr;
    for (const WavelengthSum& w : sums) {
      // The strict comparison keeps the lower wavelength index on a tie. If wavelength 3 fails at
      // radius index 7 and wavelengths 5 and 9 at index 4, wavelength 5 is reported.
      if (w.failure && (!first || w.failed_at < first->failed_at)) first = &w;
    }
    if (first) {
      report.append(first->messages);
      std::rethrow_exception(first->failure);
    }
  }

  // 4. Number fractions from the volume shares.
  for (int i = 1; i <= n_dist; ++i) {
    integ.volume(i) = integ.volume(i) * 12.566371f / 3.0f;
    // Must precede the divisions by volume below; the negated test stops NaN as well as 0.
    if (!(integ.volume(i) > 0.0f)) {
      bad_distribution("distribution " + std::to_string(i) +
                       " holds no particles between r_min and r_max");
    }
  }
  float sum = 0.0f;
  for (int i = 1; i <= n_dist; ++i) sum += in.dist_weight(i) / integ.volume(i);
  if (!(sum > 0.0f)) bad_distribution("the densities of the distributions sum to 0");
  for (int i = 1; i <= n_dist; ++i) {
    // Share over volume is proportional to particle count. Shares 0.5 and 0.5 with volumes 1 and 4
    // give 0.5 and 0.125, hence number fractions 0.8 and 0.2.
    in.dist_weight(i) = (in.dist_weight(i) / integ.volume(i)) / sum;
  }

  // 5. Mixture coefficients.
  for (int l = 1; l <= n_wl_disc; ++l) {
    for (int i = 1; i <= n_dist; ++i) {
      coef.comp_ext(1, l) += static_cast<float>(ext_acc(l, i)) * in.dist_weight(i);
      coef.comp_sca(1, l) += static_cast<float>(sca_acc(l, i)) * in.dist_weight(i);
    }
  }

  // 6. Phase matrix normalised by the scattering, asymmetry by quadrature.
  auto mix = [&](const OffsetArray<DynOffsetArray2<double>, 1, max_dist>& acc, int l, int j) {
    float s = 0.0f;
    for (int i = 1; i <= n_dist; ++i) s += static_cast<float>(in.dist_weight(i) * acc(i)(l, j));
    // Needs row 1 as step 5 left it, before step 7 rescales it; otherwise the phase function would
    // lose its normalisation.
    return s / coef.comp_sca(1, l);
  };
  for (int l = 1; l <= n_wl_disc; ++l) {
    for (int j = 1; j <= n_quad; ++j) {
      aerbas.base_phase_i(l, j) = mix(phase_acc_i, l, j);
      if (pol_mode != 0) {
        aerbas.base_phase_q(l, j) = mix(phase_acc_q, l, j);
        aerbas.base_phase_u(l, j) = mix(phase_acc_u, l, j);
      }
    }
    float moment = 0.0f;
    float total = 0.0f;
    for (int j = 1; j <= n_quad; ++j) {
      moment += aerbas.base_phase_i(l, j) * grid.mu(j) * grid.weight(j);
      total += grid.weight(j) * aerbas.base_phase_i(l, j);
    }
    // Dividing by the quadrature's own total, not by the nominal 2, cancels the grid's error in
    // the normalisation.
    coef.comp_asym(1, l) = moment / total;
  }

  // 7. Per particle of distribution i (row 1 carries the whole mixture).
  for (int i = 1; i <= n_dist; ++i) {
    for (int l = 1; l <= n_wl_disc; ++l) {
      // Rows above 1 are still 0 from step 1 and stay so; row 1 is divided by the particle number
      // of distribution 1 alone, not by that of the mixture.
      coef.comp_ext(i, l) = static_cast<float>(coef.comp_ext(i, l) / integ.number(i));
      coef.comp_sca(i, l) = static_cast<float>(coef.comp_sca(i, l) / integ.number(i));
    }
  }
  return integ;
}

}  // namespace dov
