#include "scene/ground_coupling.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "deck/deck_reader.h"
#include "surface/brdf_source.h"
#include "util/input_error.h"

namespace dov {

namespace {

constexpr const char* brdf_record = "12 (BRDF model)";

// A surface reflects at most the light it receives: a BRDF whose albedo (the
// spherical albedo of the model, or the measured one of model 0) exceeds 1
// or is negative is no surface. Some models give it for parameters within
// their own ranges (Pinty-Verstraete leaves of single-scattering albedo 0.9
// and more with its multiple-scattering term, Iaquinta-Pinty leaves that
// reflect 0.9 or more above a soil of 0.9 or more, Hapke's surfaces of om
// near 1 with a backscattering af or a hot spot): there their sums break the
// conservation of energy. Hapke's model runs up to the error of its own H
// function (max_hapke_albedo), which a conservative isotropic surface shows.
void check_surface_albedo(int brdf_model, float albedo) {
  const float limit = brdf_model == 1 ? max_hapke_albedo : max_surface_albedo;
  if (albedo >= 0.0f && albedo <= limit) return;
  if (std::isnan(albedo)) {
    // A glint of a wind of 1e-20 m/s: slopes so narrow that the model's
    // probabilities are 0 times infinity.
    refuse_at(
        brdf_record,
        "the parameters of BRDF model %d give a surface albedo that is not a number: they lie "
        "where the model cannot be computed",
        brdf_model);
  }
  if (brdf_model == 1 && albedo > 1.0f) {
    refuse_at(brdf_record,
              "the parameters of BRDF model 1 give a surface albedo of %g, beyond the %g that "
              "the error of Hapke's approximate H function allows: the surface would reflect "
              "more light than it receives",
              static_cast<double>(albedo), static_cast<double>(max_hapke_albedo));
  }
  refuse_at(
      brdf_record,
      "the parameters of BRDF model %d give a surface albedo of %g, outside 0..1: the surface "
      "would reflect %s",
      brdf_model, static_cast<double>(albedo),
      albedo > 1.0f ? "more light than it receives" : "less than nothing");
}

// Nor can it reflect less than nothing: a BRDF model whose parameters make
// it negative in the observation direction, or on average over the sky light
// it couples (Walthall's polynomial can), gives a negative signal. Nor can it
// look brighter than the sun in the observation direction.
void check_brdf_bounds(const Run& run) {
  const RunConfig& c = run.cfg;
  const char* const text =
      "the parameters of BRDF model %d give a %s of %g%s: the surface would reflect less than "
      "nothing";
  for (int l = c.first_step; l <= c.last_step; ++l) {
    const float r = run.target_refl(l);
    if (r >= 0.0f && r <= max_brdf) continue;
    char at[40];
    std::snprintf(at, sizeof at, " at %.4f um", static_cast<double>(wavelength_of_step(l)));
    if (r < 0.0f) {
      refuse_at(brdf_record, text, c.brdf_model, "BRDF in the observation direction",
                static_cast<double>(r), at);
    }
    // Above the sun's own brightness, or not a number: a glint of a nearly
    // calm sea (a wind of 1e-9 m/s gave 346,000 in the specular direction)
    // is a mirror image of the sun that the model, with a sun of no size,
    // makes ever brighter as the slopes narrow.
    refuse_at(brdf_record,
              "the parameters of BRDF model %d give a BRDF in the observation direction of %g%s, "
              "brighter than the sun's disk (at most %g)",
              c.brdf_model, static_cast<double>(r), at, static_cast<double>(max_brdf));
  }
  // A directional effect flag above 1 couples the ground as a Lambertian one
  // of the BRDF's reflectance in the observation direction. A Lambertian
  // ground reflects at most all it receives: above 1 (the ocean's glint gave
  // 8.4), its multiple reflections with the sky diverge and the signal came
  // out negative.
  if (c.brdf_flag > 1) {
    for (int l = c.first_step; l <= c.last_step; ++l) {
      const float r = run.target_refl(l);
      if (r <= 1.0f) continue;
      refuse_at("10 (directional effect flag)",
                "flag %d couples the ground as a Lambertian one of its BRDF in the observation "
                "direction, %g at %.4f um, and a Lambertian reflectance must be at most 1 (flag "
                "1 couples the BRDF itself)",
                c.brdf_flag, static_cast<double>(r), static_cast<double>(wavelength_of_step(l)));
    }
  }
  const BidirectionalGround& g = run.bidirectional;
  if (g.robar < 0.0f) {
    refuse_at(brdf_record, text, c.brdf_model, "mean BRDF from the sky toward the view direction",
              static_cast<double>(g.robar), "");
  }
  if (g.ropbar < 0.0f) {
    refuse_at(brdf_record, text, c.brdf_model, "mean BRDF from the sun toward the sky",
              static_cast<double>(g.ropbar), "");
  }
}

// The measured tables of model 0 come without a model that conserves energy:
// the light a table reflects over the hemisphere (its BRDF averaged with the
// cosine over the downward half of the direction grid) is at most the light
// it receives, with the margin of the spherical albedo for the quadrature.
void check_measured_brdf_tables(const Run& run) {
  const BrdfProducts& b = run.bidirectional.products;
  auto check = [&](const BrdfTable& t, const char* which, const char* light) {
    float reflected = 0.0f, received = 0.0f;
    for (int k = 1; k <= az_count; ++k) {
      float a = 0.0f, n = 0.0f;
      for (int j = 1; j <= half_count - 1; ++j) {
        a += t(j, k) * run.dir_grid(j) * run.cos_weights(j);
        n += run.dir_grid(j) * run.cos_weights(j);
      }
      reflected += a * run.az_weights(k);
      received += n * run.az_weights(k);
    }
    const float fraction = reflected / received;
    if (fraction <= 1.0001f) return;
    refuse_at(brdf_record,
              "the measured BRDF %s reflects %g of the light %s: the surface would reflect more "
              "light than it receives",
              which, static_cast<double>(fraction), light);
  };
  check(b.brdf_sun_grid, "for sun incidence", "it receives over the hemisphere");
  // The view table gathers the light of every sky direction into the view
  // direction: under a uniform sky a surface reflects at most what it
  // receives (by reciprocity, as much as it reflects over the hemisphere of
  // light arriving from the view direction).
  check(b.brdf_view_grid, "toward the view direction", "of a uniform sky");
}

}  // namespace

void check_bidirectional_polarization(const Run& run) {
  const RunConfig& c = run.cfg;
  const float rop = surface_rop(c);
  for (int l = c.first_step; l <= c.last_step; ++l) {
    if (!(rop > run.target_refl(l))) continue;
    refuse_at("14 (surface Q and U)",
              "the polarized reflectance sqrt(surf_q^2 + surf_u^2) = %g exceeds the BRDF in the "
              "observation direction, %g, at step %d (degree of polarization above 100 %%)",
              static_cast<double>(rop), static_cast<double>(run.target_refl(l)), l);
  }
}

void couple_bidirectional_ground(Run& run, const ScatteringSolution& solution) {
  if (!solution.ground_sky) {
    throw std::logic_error("the sky of a bidirectional ground was not solved");
  }
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  BidirectionalGround& g = run.bidirectional;

  BrdfInputs in;
  in.brdf_model = c.brdf_model;
  in.wind_rel_azimuth = c.solar_azimuth - c.brdf.wind_azimuth;
  in.mu_s = d.mu_s;
  in.mu_v = d.mu_v;
  in.rel_azimuth = d.rel_azimuth;
  in.first_step = c.first_step;
  in.last_step = c.last_step;
  in.wl_eq = d.wl_eq;
  g.products = brdf_products(in, c.brdf, run.dir_grid, run.az_grid, run.user_grid_cos,
                             run.user_grid_az, &run.report);
  const BrdfProducts& b = g.products;
  check_surface_albedo(c.brdf_model, b.brdf_albedo);
  if (c.brdf_model == 0) check_measured_brdf_tables(run);

  // Sky radiance arriving at the ground weighted by the BRDF, over the
  // downward half of the grid, each in the light's direction of travel: the
  // sun's sky reflected into the view direction (robar), and the sun's light
  // reflected into the directions whose light the atmosphere scatters on to
  // the sensor, weighted by the sky of a beam from the view direction, which
  // by reciprocity gives that scattering (ropbar). The norms are the same
  // integrals with a BRDF of 1.
  const SkyCoupling sun = sky_coupling(solution.sky_sun, b.brdf_view_grid, run.dir_grid,
                                       run.cos_weights, run.az_weights);
  const SkyCoupling view = sky_coupling(solution.sky_view, b.brdf_sun_grid, run.dir_grid,
                                        run.cos_weights, run.az_weights);
  g.sun_coupling_sum = sun.coupling_sum;
  g.sun_norm_sum = sun.norm_sum;
  g.view_coupling_sum = view.coupling_sum;
  g.view_norm_sum = view.norm_sum;
  if (c.sensor_code == 0) {
    g.view_coupling_sum = 0.0f;
    g.view_norm_sum = 1.0f;
  }
  // Without any diffuse sky light the coupling terms multiply a diffuse
  // transmittance of 0: take them as 0 rather than 0 / 0.
  g.robar = g.sun_norm_sum > 0.0f ? g.sun_coupling_sum / g.sun_norm_sum : 0.0f;
  g.ropbar = g.view_norm_sum > 0.0f ? g.view_coupling_sum / g.view_norm_sum : 0.0f;
  for (int l = c.first_step; l <= c.last_step; ++l) {
    run.target_refl(l) = b.brdf_obs_spectrum(l);
    run.env_refl(l) = b.brdf_obs_spectrum(l);
    run.robar(l) = g.robar;
    run.brdf_alb(l) = b.brdf_albedo;
    run.ropbar(l) = g.ropbar;
  }
  check_brdf_bounds(run);
}

}  // namespace dov
