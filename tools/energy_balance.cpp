// The energy balance of the successive-orders solvers against the solar and
// the view zenith angle: for a conservative atmosphere over a black ground,
// the light it reflects (its plane albedo) and the light it transmits add up
// to the light it receives.
//
//   sun  at zenith t: the plane albedo r(t) from the polarized solver's
//        upward field at the top of the atmosphere (every Gauss direction and
//        azimuth of the run's grid), plus the downward total transmittance
//        T(t) from iso, as a run computes them for the sun's direction;
//   view at zenith t: the upward total transmittance from iso in the view
//        direction, plus the plane albedo for light arriving from the view
//        direction, which by reciprocity is the path reflectance a run
//        reports in that direction integrated over the sun's directions (16
//        half-range Gauss cosines, 16 Gauss azimuths over 0..pi): this
//        measures the solver's evaluation in a view direction.
//
// Atmospheres: the US 1962 molecules alone at 0.35 um (depth 0.63) and at
// 0.55 um (0.097), and at 0.55 um under the continental aerosol (its phase
// matrix at 0.55 um, its single-scattering albedo set to 1) of depths 0.1,
// 0.5, 1 and 1.9 (a total of 2, the run's limit), exponential profiles, a
// sensor above the atmosphere, the run's grid and layers (standard: 48 Gauss
// cosines, 49 azimuths, 30 layers of equal depth; --precise: those of a
// precise run).
//
// Prints one table: per atmosphere and angle, (sun balance - 1) and (view
// balance - 1) in percent (--sun-only leaves the view out, its 256 solver
// runs per cell), then per atmosphere the largest angle within 1 % and the
// slant depth of the sun's path there. Deterministic; nothing is timed.
//
//   build/dov_energy_balance [--precise] [--sun-only] [threads]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aerosol/aer_records.h"
#include "aerosol/aeroso.h"
#include "util/gauss.h"
#include "atmosphere/profiles.h"
#include "transfer/dovi_polar.h"
#include "transfer/grid_slots.h"
#include "transfer/layering.h"
#include "transfer/numerics.h"
#include "transfer/odrayl.h"
#include "transfer/ospol.h"
#include "transfer/scatra.h"
#include "transfer/trunca.h"
#include "util/disc_records.h"
#include "util/parallel.h"

namespace {

using namespace dov;

constexpr int n_az = 49;
constexpr double pi = 3.14159265358979323846;

struct Atmosphere {
  const char* name;
  float tau_ray, tau_aer;  // aerosol 0: molecules alone
};

// The run's grid, its records and the aerosol's expanded phase matrix.
struct Solver {
  Solver(const DoviPolar& aerosol_polar, const Numerics& numerics)
      : hc(numerics.disc_half_count),
        n_layers(numerics.n_layers),
        solver_numerics(numerics.solver),
        dir_grid(-hc, hc),
        cos_weights(-hc, hc),
        az_grid(1, n_az),
        az_weights(1, n_az),
        I(-hc, hc, 1, n_az),
        Q(-hc, hc, 1, n_az),
        U(-hc, hc, 1, n_az),
        polar(std::make_unique<DoviPolar>(aerosol_polar)),
        report(out) {
    fill_direction_grid(numerics.directions, hc, dir_grid, cos_weights);
    gauss(0.0f, 6.2831855f, az_grid, az_weights, n_az);
    num_quad.n_quad = 83;
  }
  SolverGridSlots slots() { return {hc, n_az, dir_grid, cos_weights, az_grid}; }
  ScatteringRecords records() {
    return {*polar, dovi_del, multorder, num_quad, aeroprof, dovi_ier, report, solver_numerics};
  }

  // The path reflectance in the view direction and the upward field at the
  // top, for the sun at cosine mu_s.
  float reflectance(const Atmosphere& a, float mu_s, float mu_v, float rel_azimuth) {
    slots().set_slots(-mu_s, mu_v);
    ospol(0, a.tau_aer, a.tau_ray, 1.0f, a.tau_aer, a.tau_ray, 1000.0f, rel_azimuth, n_layers,
          slots().solver(), FieldRef(I, -hc, hc, 1, n_az), FieldRef(Q, -hc, hc, 1, n_az),
          FieldRef(U, -hc, hc, 1, n_az), records());
    return I(-hc, 1) / mu_s;
  }
  // Plane albedo for the sun at cosine mu_s, from the upward field at the top.
  double plane_albedo(const Atmosphere& a, float mu_s) {
    reflectance(a, mu_s, mu_s, 0.0f);
    double r = 0.0;
    for (int k = 1; k <= n_az; ++k) {
      double s = 0.0;
      for (int j = 1; j <= hc - 1; ++j) {
        s += static_cast<double>(dir_grid(j)) * cos_weights(j) * I(j, k);
      }
      r += s * az_weights(k);
    }
    return r / (pi * mu_s);
  }
  // Total transmittance (direct and diffuse) from iso for cosine mu: the
  // solar path (down) or the view path to a sensor above the atmosphere (up).
  double transmittance(const Atmosphere& a, float mu, bool down) {
    ScatteringRecords r = records();
    r.numerics.molecular_transmittances_by_iso = true;
    const ScatraResult t = scatra(0, a.tau_aer, a.tau_aer, a.tau_ray, a.tau_ray, 1.0f, 1000.0f,
                                  n_layers, slots(), mu, mu, r);
    const Transmittances& m = a.tau_aer > 0.0f ? t.mix : t.ray;
    return down ? static_cast<double>(m.t_dd) + m.t_df : static_cast<double>(m.t_ud) + m.t_uf;
  }

  int hc, n_layers;
  SolverNumerics solver_numerics;
  DynOffsetArray<float> dir_grid, cos_weights, az_grid, az_weights;
  DynOffsetArray2<float> I, Q, U;
  std::unique_ptr<DoviPolar> polar;
  DoviDel dovi_del;
  MultOrder multorder;
  NumQuad num_quad;
  AeroProf aeroprof;
  DoviIer dovi_ier;
  std::ostringstream out;
  Report report;
};

// The plane albedo for light from the view direction mu_v: the path
// reflectance toward mu_v integrated over the sun's directions.
double view_plane_albedo(Solver& s, const Atmosphere& a, float mu_v) {
  constexpr int n_mu = 16, n_phi = 16;
  DynOffsetArray<float> mu(1, n_mu), wmu(1, n_mu), phi(1, n_phi), wphi(1, n_phi);
  gauss(0.0f, 1.0f, mu, wmu, n_mu);
  gauss(0.0f, 3.1415927f, phi, wphi, n_phi);
  double r = 0.0;
  for (int i = 1; i <= n_mu; ++i) {
    double over_phi = 0.0;
    for (int k = 1; k <= n_phi; ++k) {
      over_phi += static_cast<double>(wphi(k)) * s.reflectance(a, mu(i), mu_v, phi(k));
    }
    r += static_cast<double>(wmu(i)) * mu(i) * over_phi;
  }
  return 2.0 * r / pi;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 0;
  bool precise = false, sun_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--precise") {
      precise = true;
    } else if (a == "--sun-only") {
      sun_only = true;
    } else {
      threads = std::atoi(argv[i]);
    }
  }
  const Numerics& numerics = precise ? precise_numerics : standard_numerics;

  // The continental aerosol's phase matrix at 0.55 um, expanded.
  auto polar = std::make_unique<DoviPolar>();
  {
    auto aer = std::make_unique<DoviAer>();
    auto phase = std::make_unique<DoviPhase>();
    auto coef = std::make_unique<DoviCoef>();
    auto aerbas = std::make_unique<DoviAerbas>();
    MieIn mie_in;
    NumQuad num_quad;
    num_quad.n_quad = 83;
    std::ostringstream out;
    Report report(out);
    const float wl[20] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f,  0.488f, 0.515f,
                          0.55f, 0.59f,  0.633f, 0.67f,  0.694f, 0.76f,  0.86f,
                          1.24f, 1.536f, 1.65f,  1.95f,  2.25f,  3.75f};
    WlArray wl_disc;
    for (int l = 1; l <= 20; ++l) wl_disc(l) = wl[l - 1];
    MixFractions mix;
    mix(1) = 0.70f;
    mix(2) = 0.29f;
    mix(3) = 0.0f;
    mix(4) = 0.01f;
    aeroso(1, mix, -1.0f, wl_disc, std::string(80, ' '), 1, *aer, *phase, *coef, *aerbas, mie_in,
           num_quad, report, 1);
    for (int k = 1; k <= 83; ++k) {
      polar->quad_phase_i(k) = phase->phase_i(l_550, k);
      polar->quad_phase_q(k) = phase->phase_q(l_550, k);
      polar->quad_phase_u(k) = phase->phase_u(l_550, k);
    }
    trunca(*polar, num_quad, 1);
  }

  DoviAtm atm;
  us62(atm);
  const DoviDel del;
  const float ray_035 = odrayl(atm, del, 0.35f);
  const float ray_055 = odrayl(atm, del, 0.55f);
  const std::vector<Atmosphere> atmospheres = {
      {"molecules 0.35 um", ray_035, 0.0f},    {"molecules 0.55 um", ray_055, 0.0f},
      {"aerosol 0.1, 0.55 um", ray_055, 0.1f}, {"aerosol 0.5, 0.55 um", ray_055, 0.5f},
      {"aerosol 1, 0.55 um", ray_055, 1.0f},   {"aerosol 1.9, 0.55 um", ray_055, 2.0f - ray_055},
  };
  const std::vector<float> angles = {0,  30, 60, 70, 75, 80,    81,    82,    83,    84,
                                     85, 86, 87, 88, 89, 89.5f, 89.7f, 89.9f, 89.99f};

  struct Cell {
    double sun, view;
  };
  const int n_a = static_cast<int>(angles.size());
  const int n_t = static_cast<int>(atmospheres.size()) * n_a;
  std::vector<Cell> cells(static_cast<std::size_t>(n_t));
  parallel_for(n_t, threads, [&](int t) {
    const Atmosphere& a = atmospheres[static_cast<std::size_t>(t / n_a)];
    const float theta = angles[static_cast<std::size_t>(t % n_a)];
    const float mu = static_cast<float>(std::cos(theta * pi / 180.0));
    Solver s(*polar, numerics);
    Cell& c = cells[static_cast<std::size_t>(t)];
    c.sun = s.plane_albedo(a, mu) + s.transmittance(a, mu, true);
    c.view = sun_only ? 1.0 : view_plane_albedo(s, a, mu) + s.transmittance(a, mu, false);
  });

  std::printf(
      "reflected + transmitted - 1, percent (conservative atmosphere, black ground, %s "
      "numerics)\n",
      precise ? "precise" : "standard");
  std::printf("%-8s", "zenith");
  for (const Atmosphere& a : atmospheres) std::printf(" | %-21s", a.name);
  std::printf("\n%-8s", "");
  for (std::size_t i = 0; i < atmospheres.size(); ++i) std::printf(" | %10s %10s", "sun", "view");
  std::printf("\n");
  for (int i = 0; i < n_a; ++i) {
    std::printf("%-8g", static_cast<double>(angles[static_cast<std::size_t>(i)]));
    for (std::size_t k = 0; k < atmospheres.size(); ++k) {
      const Cell& c = cells[k * static_cast<std::size_t>(n_a) + static_cast<std::size_t>(i)];
      std::printf(" | %10.3f %10.3f", (c.sun - 1.0) * 100.0, (c.view - 1.0) * 100.0);
    }
    std::printf("\n");
  }

  // Per atmosphere: the largest angle of the table up to which the sun's
  // balance holds within 1 %, and the slant depth of the sun's path there.
  std::printf("\nwithin 1 %% up to (sun): ");
  for (std::size_t k = 0; k < atmospheres.size(); ++k) {
    const Atmosphere& a = atmospheres[k];
    float last = -1.0f;
    for (int i = 0; i < n_a; ++i) {
      const Cell& c = cells[k * static_cast<std::size_t>(n_a) + static_cast<std::size_t>(i)];
      if (std::abs(c.sun - 1.0) > 0.01) break;
      last = angles[static_cast<std::size_t>(i)];
    }
    const double slant = (a.tau_ray + a.tau_aer) / std::cos(last * pi / 180.0);
    std::printf("%s%s: %g deg (depth %.3g, slant depth %.3g)", k == 0 ? "" : "; ", a.name,
                static_cast<double>(last), static_cast<double>(a.tau_ray + a.tau_aer), slant);
  }
  std::printf("\n");
  return 0;
}
