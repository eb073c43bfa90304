#include "main/run_sequence.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ios>
#include <memory>
#include <stdexcept>
#include <string>

#include "aerosol/aeroso.h"
#include "aerosol/oda550.h"
#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profile_checks.h"
#include "atmosphere/profiles.h"
#include "geometry/derived_geometry.h"
#include "geometry/satellite_geometry.h"
#include "geometry/sun_distance.h"
#include "main/correction.h"
#include "main/deck_reader.h"
#include "main/report.h"
#include "main/result_builder.h"
#include "main/run.h"
#include "main/spectral_loop.h"
#include "spectra/equivwl.h"
#include "surface/brdf_source.h"
#include "surface/polarization.h"
#include "transfer/atmref.h"
#include "transfer/discom.h"
#include "transfer/interp.h"
#include "transfer/odrayl.h"
#include "transfer/os.h"
#include "transfer/solver_divergence.h"

namespace dov {

namespace {

// Angles of a satellite mode (geometry codes 1 to 7).
void satellite_geometry(Run& run) {
  RunConfig& c = run.cfg;
  ObservationGeometry g{c.solar_zenith, c.solar_azimuth, c.view_zenith,
                        c.view_azimuth, c.longitude,     c.latitude};
  DoviIer& ier = run.dovi_ier;
  Report& out = run.report;
  switch (c.geom_code) {
    case 1:
      posmto(ier, out, c.month, c.day, c.universal_time, c.column, c.line, g);
      break;
    case 2:
      posge(ier, out, c.month, c.day, c.universal_time, c.column, c.line, g);
      break;
    case 3:
      posgw(ier, out, c.month, c.day, c.universal_time, c.column, c.line, g);
      break;
    case 4:
    case 5:
      posnoa(ier, out, c.month, c.day, c.universal_time, c.column, c.node_longitude, c.node_time,
             c.am_pm, g);
      break;
    case 6:
      posspo(ier, out, c.month, c.day, c.universal_time, c.longitude, c.latitude, g);
      break;
    case 7:
      poslan(ier, out, c.month, c.day, c.universal_time, c.longitude, c.latitude, g);
      break;
    default:
      return;
  }
  c.solar_zenith = g.solar_zenith;
  c.solar_azimuth = g.solar_azimuth;
  c.view_zenith = g.view_zenith;
  c.view_azimuth = g.view_azimuth;
  c.longitude = g.longitude;
  c.latitude = g.latitude;
}

void load_profile(Run& run) {
  DoviAtm& atm = run.dovi_atm;
  switch (run.cfg.atm_model) {
    case 1:
      tropic(atm);
      break;
    case 2:
      midsum(atm);
      break;
    case 3:
      midwin(atm);
      break;
    case 4:
      subsum(atm);
      break;
    case 5:
      subwin(atm);
      break;
    case 0:
    case 6:
    case 8:
      us62(atm);
      break;
    default:
      break;  // 7: the deck's own profile
  }
}

// Target above sea level: the profile is cut there; the columns above it are
// the profile's, or the references of the user contents.
void cut_at_target(Run& run) {
  RunConfig& c = run.cfg;
  if (c.target_altitude <= 0.0f) return;
  const float deck_value = -c.target_altitude;
  validate_target_altitude(run.dovi_atm, deck_value);
  const TargetCut t = pressure(run.dovi_atm, deck_value);
  c.target_altitude = t.target_altitude;
  if (c.atm_model == 8) {
    c.ref_uh2o = t.above.uh2o;
    c.ref_uo3 = t.above.uo3;
  } else {
    c.uh2o = t.above.uh2o;
    c.uo3 = t.above.uo3;
  }
}

// The columns a deck gives below a plane are part of the whole column above
// the target (the user contents, or the profile's): more gas below the plane
// than in the whole atmosphere would make the upward path transmit more than
// nothing at all absorbed.
void check_plane_columns(const Run& run) {
  const RunConfig& c = run.cfg;
  if (c.atm_model == 0) return;  // no gaseous absorption
  const AbsorberColumns whole =
      c.atm_model == 8 ? AbsorberColumns{c.uh2o, c.uo3} : absorber_columns(run.dovi_atm);
  // A tolerance of 0.1 % for a column copied from a report.
  auto check = [](float below, float all, const char* what, const char* unit) {
    if (below <= all * 1.001f) return;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "input error in record 7a (water vapour and ozone below the plane): %s %g %s "
                  "exceeds the whole column above the target, %g %s",
                  what, static_cast<double>(below), unit, static_cast<double>(all), unit);
    throw InputError(buf, what);
  };
  check(c.plane_uh2o, whole.uh2o, "plane_uh2o", "g/cm2");
  check(c.plane_uo3, whole.uo3, "plane_uo3", "cm-atm");
}

// The profile below a plane and the columns under it (records 7 and 7a).
void plane_profile(Run& run) {
  RunConfig& c = run.cfg;
  validate_plane_altitude(run.dovi_atm, c.plane_altitude, run.derived.profile_top_km);
  const PlaneCut p = presplane(run.dovi_atm, run.dovi_planesim, c.plane_altitude);
  c.plane_altitude = p.plane_altitude;
  c.ray_fraction = p.ray_fraction;
  if (c.plane_uh2o >= 0.0f) {
    // The deck gives the columns below the plane; the profile's are the references.
    check_plane_columns(run);
    c.plane_ref_uh2o = p.below.uh2o;
    c.plane_ref_uo3 = p.below.uo3;
    c.sensor_code = 8;
  } else {
    c.plane_uh2o = p.below.uh2o;
    c.plane_uo3 = p.below.uo3;
    c.sensor_code = 2;
    if (c.atm_model == 8) {
      c.plane_ref_uh2o = c.plane_uh2o;
      c.plane_ref_uo3 = c.plane_uo3;
      c.plane_uh2o = c.plane_uh2o * c.uh2o / c.ref_uh2o;
      c.plane_uo3 = c.plane_uo3 * c.uo3 / c.ref_uo3;
      c.sensor_code = 8;
    }
  }
}

// The optical depth of molecules and aerosol at the wavelengths a band
// reaches: the discrete wavelengths the solvers compute for it, and its first
// and last 2.5 nm steps of non-zero filter, where the spectral loop takes the
// depths by the interpolation law from the bracketing discrete wavelengths
// (those continued below 0.35 um; above 3.75 um it extrapolates them; the
// molecular depth grows as wl^-4, to 2.69 at 0.25 um at sea level). Between
// the steps and the discrete wavelengths each depth is a power law, largest
// at an end.
struct BandDepths {
  float worst = 0.0f, worst_wl = 0.0f;  // the largest depth and its wavelength
  float worst_ray = 0.0f;               // the molecular part of it
  float max_aod = -1.0f;  // the largest aod550 within max_total_depth (-1: no aerosol)
  int first_step = 0;     // the band's first step of non-zero filter
  int first_l = 1;        // the first wavelength of the band's bracket (WlBracket)
};

// The depths of molecules and aerosol (relative extinction) at a wavelength
// of the spectral loop, by the interpolation law of the loop.
struct DepthAt {
  float tau_ray, ext;
};
DepthAt depth_at(const Run& run, int first_l, float wl) {
  const DoviDisc& disc = run.dovi_disc;
  const WlBracket br(disc, first_l, wl);
  DepthAt d;
  d.tau_ray = br.power(odrayl(run.dovi_atm, run.dovi_del, wl_of(disc, br.kb)),
                       odrayl(run.dovi_atm, run.dovi_del, wl_of(disc, br.kb + 1)));
  d.ext = 0.0f;
  if (run.cfg.aer_model != 0) {
    d.ext = br.power(aerosol_optics(disc, run.dovi_aer, br.kb).ext,
                     aerosol_optics(disc, run.dovi_aer, br.kb + 1).ext) /
            run.dovi_aer.aer_ext(l_550);
  }
  return d;
}

BandDepths band_depths(const Run& run) {
  const RunConfig& c = run.cfg;
  const auto& wl_disc = run.dovi_disc.wl_disc;
  BandDepths b;
  // ext: the aerosol extinction relative to 550 nm at wl (0 without aerosol).
  auto probe = [&](float wl, float tau_ray, float ext) {
    const float tau = tau_ray + ext * c.aod550;
    if (tau > b.worst) {
      b.worst = tau;
      b.worst_wl = wl;
      b.worst_ray = tau_ray;
    }
    if (ext > 0.0f) {
      const float a = (max_total_depth - tau_ray) / ext;
      if (b.max_aod < 0.0f || a < b.max_aod) b.max_aod = a;
    }
  };
  const WlFlags needed =
      discrete_wavelengths_needed(wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup);
  b.first_l = first_needed(needed);
  // The ultraviolet wavelengths are not probed: the lowest lies below the
  // band (it brackets the band's first step) and the depths of those within
  // it, a power law of molecules and one of aerosol, are largest at an end.
  for (int l = 1; l <= n_wl_disc; ++l) {
    if (!needed(l)) continue;
    const float wl = wl_disc(l);
    probe(wl, odrayl(run.dovi_atm, run.dovi_del, wl),
          c.aer_model != 0 ? run.dovi_aer.aer_ext(l) : 0.0f);
  }
  // The band's first and last steps of non-zero filter (the loop weighs the
  // others by 0); a single wavelength is its step.
  int first = c.first_step, last = c.last_step;
  if (c.band_code != -1) {
    while (first <= last && !(run.dovi_ffu.filter(first) != 0.0f)) ++first;
    while (last >= first && !(run.dovi_ffu.filter(last) != 0.0f)) --last;
  }
  b.first_step = first;
  for (const int l : {first, last}) {
    if (l < 1 || l > 1501 || first > last) continue;
    const float wl = wavelength_of_step(l);
    const DepthAt d = depth_at(run, b.first_l, wl);
    probe(wl, d.tau_ray, d.ext);
  }
  return b;
}

// The successive orders of the solvers conserve energy within 1 % up to a
// total optical depth (molecules and aerosol) of 2 at a discrete wavelength;
// beyond, their reflectances and transmittances drift fast (12 % at 5, 40 %
// at 10) and the series stops unsummed. Below 0.35 um the molecular depth
// keeps growing, to 2.69 at 0.25 um at sea level. A scene that needs a
// larger depth at one of the wavelengths its band reaches is refused.
void check_total_depth(const Run& run, const BandDepths& b) {
  const RunConfig& c = run.cfg;
  if (b.worst <= max_total_depth) return;
  std::string record, field;
  const bool molecules_alone = b.worst_ray > max_total_depth;
  // Molecules alone beyond the limit below the discrete wavelengths: the
  // band reaches too far into the ultraviolet.
  const bool band_too_short = molecules_alone && b.worst_wl < run.dovi_disc.wl_disc(1);
  if (band_too_short) {
    if (c.band_code == -1) {
      record = "record 8 (wavelength)";
      field = "wl_mono";
    } else if (c.band_code >= -2 && c.band_code <= 1) {
      record = "record 8 (band limits)";
      field = "wl_inf";
    } else {
      record = "record 8 (band code)";
      field = "band_code";
    }
  } else if (molecules_alone || c.aer_model == 0 || c.aod550 <= 0.0f) {
    record = "record 3 (atmospheric model)";
    field = "atm_model";
  } else if (c.aer_profile_flag != 0) {
    record = "record 4b (aerosol profile layers)";
    field = "layer_aod550";
  } else if (c.visibility_given) {
    record = "record 5 (visibility)";
    field = "visibility";
  } else {
    record = "record 5a (aerosol optical depth at 550 nm)";
    field = "aod550";
  }
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "input error in %s: the optical depth of molecules and aerosol at %g um would be "
                "%.3g (aod550 %.3g), above %g, the largest for which the solvers conserve "
                "energy within 1 %%",
                record.c_str(), static_cast<double>(b.worst_wl), static_cast<double>(b.worst),
                static_cast<double>(c.aod550), static_cast<double>(max_total_depth));
  std::string message = buf;
  if (band_too_short) {
    // The shortest step whose depth is within the limit (the depths fall with
    // the wavelength there: below 0.35 um they are the power laws of 0.35 and
    // 0.4 um).
    int l = b.first_step;
    for (const int last = step_of(run.dovi_disc.wl_disc(1)); l < last; ++l) {
      const DepthAt d = depth_at(run, b.first_l, wavelength_of_step(l));
      if (d.tau_ray + d.ext * c.aod550 <= max_total_depth) break;
    }
    std::snprintf(buf, sizeof buf,
                  c.band_code == -1 ? "; the wavelength must be at least %.4f um"
                                    : "; the band must begin at %.4f um or above",
                  static_cast<double>(wavelength_of_step(l)));
    message += buf;
  } else if (b.max_aod > 0.0f) {
    std::snprintf(buf, sizeof buf, "; with this aerosol model and band aod550 must be at most %.3g",
                  static_cast<double>(b.max_aod));
    message += buf;
  }
  throw InputError(message, field);
}

// The solvers take the sun's beam through their layers of equal optical
// depth (30 in a standard run): when the beam's slant depth through the
// atmosphere, its depth over the cosine of the sun's zenith, is large, the
// beam is lost within the top layer or two and the light they scatter from
// it comes out too large. Over a black ground a conservative atmosphere then
// reflects and transmits more than it receives: within 1 % up to a slant
// depth of 11 for every atmosphere measured (molecules at 0.35 and 0.55 um,
// aerosol depths 0.1 to 1.9; the last angle within 1 % of each lies at a
// slant depth of 11.2 to 16.4), 2 % at 18, 22 % at 28 (an aerosol depth of 1
// and a sun at 89 degrees), 640 % at 89.9 degrees. The layers of a precise run, thinnest at the
// top, hold to a slant depth of 55 (tools/energy_balance.cpp measures both). The view direction
// keeps the balance within 0.3 % up to 89.99 degrees and has no such limit. A sensor on the ground
// under a Lambertian ground uses no solved beam (its transmittances are those of a ground that
// shines up, exact at any angle by reciprocity) and has none either; the sky of a bidirectional
// ground seen from there was not measured.
constexpr float max_sun_slant_depth_standard = 11.0f;
constexpr float max_sun_slant_depth_precise = 55.0f;

float max_sun_slant_depth(const Run& run) {
  return run.precision == Precision::precise ? max_sun_slant_depth_precise
                                             : max_sun_slant_depth_standard;
}

void check_sun_slant_depth(const Run& run, const BandDepths& b) {
  const float limit = max_sun_slant_depth(run);
  const float mu_s = run.derived.mu_s;
  if (!(b.worst > 0.0f) || b.worst <= limit * mu_s) return;
  const RunConfig& c = run.cfg;
  const double max_zenith = std::acos(static_cast<double>(b.worst) / static_cast<double>(limit)) *
                            180.0 / 3.14159265358979;
  char buf[500];
  std::snprintf(
      buf, sizeof buf,
      "input error in %s: a sun at %.6g degrees sends its beam through a slant optical "
      "depth of %.3g (molecules and aerosol at %g um, %.3g, over cos %.3g), above %g, the "
      "largest for which the solvers conserve energy within 1 %%; with this atmosphere "
      "and band the solar zenith angle must be at most %.1f degrees",
      ("record 2 (" + std::string(geometry_record_name(c.geom_code)) + ")").c_str(),
      static_cast<double>(c.solar_zenith), static_cast<double>(b.worst / mu_s),
      static_cast<double>(b.worst_wl), static_cast<double>(b.worst), static_cast<double>(mu_s),
      static_cast<double>(limit), std::floor(max_zenith * 10.0) / 10.0);
  throw InputError(buf);
}

// Under the work cap of a fuzzing harness: the atmospheric functions of the
// discrete wavelengths that discom left out, copied from the nearest one it
// computed.
void copy_from_nearest_computed(const WlFlags& needed, const WlFlags& computed, DoviDisc& disc) {
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (!needed(l) || computed(l)) continue;
    int from = 0;
    for (int k = first_wl_uv; k <= n_wl_disc; ++k) {
      if (computed(k) && (from == 0 || std::abs(k - l) < std::abs(from - l))) from = k;
    }
    if (from == 0) return;
    for (int c = 1; c <= 3; ++c) {
      for (auto* f : {&disc.rho_atm, &disc.tdir_down, &disc.tdif_down, &disc.tdir_up, &disc.tdif_up,
                      &disc.sph_alb, &disc.rho_atm_q, &disc.rho_atm_u}) {
        (*f)(c, l) = (*f)(c, from);
      }
    }
    disc.ray_od(l) = disc.ray_od(from);
    disc.ray_od_plane(l) = disc.ray_od_plane(from);
  }
  disc.first_l = first_needed(needed);
}

// Atmospheric functions at the discrete wavelengths of the band, and the
// aerosol and molecular depths at its equivalent wavelength.
void atmospheric_functions_of_band(Run& run) {
  RunConfig& c = run.cfg;
  RunDerived& d = run.derived;
  const DiscomInputs din{
      c.sensor_code, c.aer_model,    c.aer_profile_flag, d.mu_s,        d.mu_v,
      c.aod550,      c.aod550_plane, c.sensor_height,    d.rel_azimuth, c.ray_fraction,
      d.pol_mode,    run.threads,    run.numerics.solver};
  const int h = run.numerics.disc_half_count;
  const SolverGridSlots grid =
      h == half_count
          ? SolverGridSlots{half_count, az_count, run.dir_grid, run.cos_weights, run.az_grid}
          : SolverGridSlots{h, az_count, run.disc_dir_grid, run.disc_cos_weights, run.az_grid};
  // Under the cap, discom sees the band as its equivalent wavelength alone.
  const bool bracket_only = run.bounds.equivalent_wavelength_only;
  DoviFfu band = run.dovi_ffu;
  if (bracket_only) band.wl_inf = band.wl_sup = d.wl_eq;
  const DiscomRecords rec{band,         run.dovi_atm,  run.dovi_aer, run.dovi_phase,
                          run.dovi_del, run.multorder, run.num_quad, run.dovi_polar,
                          run.aeroprof, run.dovi_ier,  run.report};
  const WlFlags computed = discom(din, run.numerics.n_layers, grid, rec, run.dovi_disc);
  if (bracket_only) {
    copy_from_nearest_computed(discrete_wavelengths_needed(
                                   run.dovi_disc.wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup),
                               computed, run.dovi_disc);
  }
  d.tau_aer_eq = 0.0f;
  d.tau_aer_eq_plane = 0.0f;
  if (c.aer_model != 0) {
    const SpecInterpResult s =
        specinterp(d.wl_eq, c.aod550, c.aod550_plane, d.pol_mode, run.dovi_disc.wl_disc,
                   run.dovi_aer, run.dovi_phase, run.num_quad, run.dovi_polar);
    d.tau_aer_eq = s.tau_aer_eq;
    d.tau_aer_eq_plane = s.tau_aer_eq_plane;
    d.ssa_aer_eq = s.ssa_aer_eq;
    d.ssa_aer_eq_plane = s.ssa_aer_eq_plane;
  }
  d.tau_ray_eq = odrayl(run.dovi_atm, run.dovi_del, d.wl_eq);
  d.tau_ray_eq_plane = d.tau_ray_eq * c.ray_fraction;
  if (c.sensor_code == 4) {
    d.tau_ray_eq_plane = d.tau_ray_eq;
    d.tau_aer_eq_plane = d.tau_aer_eq;
  } else if (c.sensor_code == 0) {
    d.tau_ray_eq_plane = 0.0f;
    d.tau_aer_eq_plane = 0.0f;
  }
}

// A sensor above the ground reads the U reflectances of the discrete
// wavelengths: none may be the solvers' marker of a U not computed (that of
// a sensor on the ground).
void check_u_computed(const Run& run) {
  if (run.cfg.sensor_code == 0) return;
  const WlFlags needed =
      discrete_wavelengths_needed(run.dovi_disc.wl_disc, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup);
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    if (!needed(l)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (run.dovi_disc.rho_atm_u(k, l) == u_absent) {
        throw std::logic_error("the U reflectance at " + std::to_string(wl_of(run.dovi_disc, l)) +
                               " um was not computed for a sensor above the ground");
      }
    }
  }
}

// The refusal of a ground that no surface is, at `record` ("12 (BRDF
// model)"), with its numbers formatted into the text.
[[noreturn]] void refuse_at(const char* record, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void refuse_at(const char* record, const char* format, ...) {
  char buf[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  throw InputError(std::string("input error in record ") + record + ": " + buf);
}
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

// A ground cannot reflect more polarized light than light: the user Q and U
// of record 14 against the BRDF in the observation direction (the deck
// reader checks a Lambertian ground against its reflectance).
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

// The sky radiance at the ground at the equivalent wavelength, for the sun
// (sky_sun) and, unless the sensor is at ground level, for the reciprocal
// beam from the view direction (sky_view); the BRDF products of the ground;
// the integrals coupling the two; the per-step ground terms of the loop.
// With a finer grid for the atmospheric functions (precise numerics) the sky
// is computed on it, whose directions integrate the forward peak of the
// aerosol that the run grid's 24 half-range directions cannot (up to 3 % in
// the coupling ratios), and read at the run grid's cosines.
void couple_bidirectional_ground(Run& run) {
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  BidirectionalGround& g = run.bidirectional;

  DynOffsetArray2<float> sky_sun(-half_count, half_count, 1, az_count);
  DynOffsetArray2<float> sky_view(-half_count, half_count, 1, az_count);
  const SolverGridSlots grid{half_count, az_count, run.dir_grid, run.cos_weights, run.az_grid};
  const ScatteringRecords rec{run.dovi_polar, run.dovi_del, run.multorder, run.num_quad,
                              run.aeroprof,   run.dovi_ier, run.report,    run.numerics.solver};
  const int n_layers = run.numerics.n_layers;
  const int h = run.numerics.disc_half_count;
  if (h == half_count) {
    // The sun's beam, seen in the view direction; then the reciprocal beam from
    // the view direction, seen toward the sun.
    grid.set_slots(-d.mu_s, d.mu_v);
    os(c.aer_profile_flag, d.tau_aer_eq, d.tau_ray_eq, d.ssa_aer_eq, d.tau_aer_eq_plane,
       d.tau_ray_eq_plane, 1000.0f, d.rel_azimuth, n_layers, grid.solver(),
       FieldRef(sky_sun, -half_count, half_count, 1, az_count), rec);
    if (c.sensor_code != 0) {
      grid.set_slots(-d.mu_v, d.mu_s);
      os(c.aer_profile_flag, d.tau_aer_eq_plane, d.tau_ray_eq_plane, d.ssa_aer_eq,
         d.tau_aer_eq_plane, d.tau_ray_eq_plane, 1000.0f, d.rel_azimuth, n_layers, grid.solver(),
         FieldRef(sky_view, -half_count, half_count, 1, az_count), rec);
    }
  } else {
    const SolverGridSlots fine_grid{h, az_count, run.disc_dir_grid, run.disc_cos_weights,
                                    run.az_grid};
    DynOffsetArray2<float> fine(-h, h, 1, az_count);
    grid.set_slots(-d.mu_s, d.mu_v);
    fine_grid.set_slots(-d.mu_s, d.mu_v);
    os(c.aer_profile_flag, d.tau_aer_eq, d.tau_ray_eq, d.ssa_aer_eq, d.tau_aer_eq_plane,
       d.tau_ray_eq_plane, 1000.0f, d.rel_azimuth, n_layers, fine_grid.solver(),
       FieldRef(fine, -h, h, 1, az_count), rec);
    resample_downward(h, run.disc_dir_grid, fine, half_count, run.dir_grid, az_count, sky_sun);
    if (c.sensor_code != 0) {
      fine.fill(0.0f);
      grid.set_slots(-d.mu_v, d.mu_s);
      fine_grid.set_slots(-d.mu_v, d.mu_s);
      os(c.aer_profile_flag, d.tau_aer_eq_plane, d.tau_ray_eq_plane, d.ssa_aer_eq,
         d.tau_aer_eq_plane, d.tau_ray_eq_plane, 1000.0f, d.rel_azimuth, n_layers,
         fine_grid.solver(), FieldRef(fine, -h, h, 1, az_count), rec);
      resample_downward(h, run.disc_dir_grid, fine, half_count, run.dir_grid, az_count, sky_view);
    }
  }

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
  const SkyCoupling sun =
      sky_coupling(sky_sun, b.brdf_view_grid, run.dir_grid, run.cos_weights, run.az_weights);
  const SkyCoupling view =
      sky_coupling(sky_view, b.brdf_sun_grid, run.dir_grid, run.cos_weights, run.az_weights);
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

}  // namespace

bool read_and_prepare(Run& run, DeckReader& deck, bool atmospheric_functions) {
  RunConfig& c = run.cfg;
  RunDerived& d = run.derived;

  // Geometry: the angles, from the deck or from a satellite mode.
  deck.read_geometry(run);
  const WorkBounds& cap = run.bounds;
  if (cap.max_scattering_order > 0 && run.multorder.max_order > cap.max_scattering_order) {
    run.multorder.max_order = cap.max_scattering_order;
  }
  satellite_geometry(run);
  if (run.dovi_ier.error_flag == 1) return false;
  d.sun_distance_factor = 1.0f;
  d.sun_distance_factor = varsol(c.day, c.month);
  const DerivedGeometry g =
      derived_geometry(c.solar_zenith, c.solar_azimuth, c.view_zenith, c.view_azimuth);
  d.rel_azimuth_deg = g.rel_azimuth_deg;
  d.rel_azimuth = g.rel_azimuth;
  d.mu_s = g.mu_s;
  d.mu_v = g.mu_v;
  d.cos_scatter = g.cos_scatter;
  d.scatter_angle = g.scatter_angle;
  c.uh2o = 0.0f;
  c.uo3 = 0.0f;

  // Atmosphere.
  deck.read_atmosphere(run);
  load_profile(run);
  d.profile_top_km = profile_top(run.dovi_atm);

  // Aerosols.
  d.pol_mode = 1;
  deck.read_aerosol_model(run);
  run.mie_in.max_radius_steps = cap.max_mie_radius_steps;
  const AerosolMix mix = aeroso(c.aer_model, c.mix_fractions, d.cos_scatter, run.dovi_disc.wl_disc,
                                c.mie_file, d.pol_mode, run.dovi_aer, run.dovi_phase, run.dovi_coef,
                                run.dovi_aerbas, run.mie_in, run.num_quad, run.report, run.threads);
  if (deck.read_aerosol_amount(run)) {
    c.aod550 = oda550(c.aer_model, c.visibility, run.dovi_atm, run.dovi_del);
  }

  // Target and sensor altitudes.
  deck.read_target_altitude(run);
  cut_at_target(run);
  deck.read_sensor_altitude(run);
  if (c.sensor_code == 2 || c.sensor_code == 8) {
    plane_profile(run);
    if (run.dovi_ier.error_flag == 1) return false;
    c.sensor_height = run.dovi_planesim.altitude_km(34) - run.dovi_atm.altitude_km(1);
    c.sensor_pressure = run.dovi_planesim.pressure_mb(34);
    deck.read_plane_aerosol(run);
  }

  // Band.
  run.dovi_ffu.filter.fill(1.0f);
  deck.read_band(run);
  d.wl_eq = c.band_code == -1 ? c.wl_mono
                              : equivwl(c.first_step, c.last_step, step, run.dovi_ffu, run.report);

  const BandDepths depths = band_depths(run);
  check_total_depth(run, depths);
  // The solved beam gives the path reflectance of a sensor above the ground.
  if (c.sensor_code != 0) check_sun_slant_depth(run, depths);
  if (atmospheric_functions) {
    atmospheric_functions_of_band(run);
    check_u_computed(run);
  }

  // Ground.
  deck.read_ground_type(run);
  if (c.ground_inhomogeneous <= 0) {
    deck.read_brdf_flag(run);
    if (c.brdf_flag <= 0) {
      deck.read_lambertian_ground(run);
    } else {
      deck.read_brdf_model(run);
      if (atmospheric_functions) couple_bidirectional_ground(run);
    }
  } else {
    deck.read_inhomogeneous_ground(run);
  }

  deck.read_correction(run);
  deck.read_surface_polarization(run);
  deck.finish();
  if (atmospheric_functions && c.brdf_flag >= 1 && c.surf_pol_code == 1) {
    check_bidirectional_polarization(run);
  }
  if (c.surf_pol_code == 2) {
    const SurfacePolarization p =
        polnad(c.solar_zenith, c.view_zenith, d.rel_azimuth_deg, c.veg_fraction);
    c.surf_q = p.surf_q;
    c.surf_u = p.surf_u;
  } else if (c.surf_pol_code == 3) {
    const SurfacePolarization p =
        polglit(c.solar_zenith, c.view_zenith, d.rel_azimuth_deg, c.wind_speed, c.wind_rel_azimuth);
    c.surf_q = p.surf_q;
    c.surf_u = p.surf_u;
    // A near-calm wind narrows the facet slopes: the glint of a sun of no
    // size grows brighter than the sun's disk (1e-12 m/s gave a polarized
    // reflectance of 1.2e6 in the specular direction), then its probability
    // is 0 times infinity (1e-20 m/s); the ocean's own glint is refused alike.
    if (!std::isfinite(c.surf_q) || !std::isfinite(c.surf_u)) {
      refuse_at("14 (wind for the sun glint)",
                "the glint polarization of a wind of %g m/s is not a number: its facet slopes are "
                "too narrow for the model",
                static_cast<double>(c.wind_speed));
    }
    if (surface_rop(c) > max_brdf) {
      refuse_at("14 (wind for the sun glint)",
                "the glint polarization of a wind of %g m/s is a polarized reflectance of %g, "
                "brighter than the sun's disk (at most %g)",
                static_cast<double>(c.wind_speed), static_cast<double>(surface_rop(c)),
                static_cast<double>(max_brdf));
    }
  }

  // The deck is read whole and accepted: only now may a Mie run's results
  // replace the ".mie" file an earlier run left.
  if (c.aer_model >= 8 && c.aer_model <= 11) {
    save_mie_results(c.mie_file, run.dovi_disc.wl_disc, run.dovi_aer, run.dovi_phase, mix,
                     run.num_quad, d.pol_mode);
  }
  return true;
}

namespace {

// The band values of a bidirectional ground that its correction reads.
BrdfCoupling brdf_coupling(const Run& run) {
  const BidirectionalGround& g = run.bidirectional;
  BrdfCoupling b;
  b.rd = g.products.brdf_sun_grid(half_count, 1);
  b.brdf_albedo = g.products.brdf_albedo;
  b.sun_ratio = g.robar;
  b.view_ratio = g.ropbar;
  return b;
}

// The report stream failed (disk full, closed output): the run cannot be
// trusted to have delivered anything.
class ReportWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void check_written(std::ostream& report) {
  if (!report) throw ReportWriteError("the report could not be written");
}

// An input error about a record that the deck reader has read but did not
// check itself (the plane columns, the band limits, the Mie results, a
// ground's albedo) names the deck line of that record, as the reader's own
// errors do: the line of the last record of that id ("4" for a group of
// aerosol records), else the line reached.
std::string with_deck_line(const std::string& message, const DeckReader& reader) {
  const std::string head = "input error in record ";
  if (message.rfind(head, 0) != 0) return message;
  const std::size_t colon = message.find(':', head.size());
  if (colon == std::string::npos) return message;
  if (message.find(" at deck line ", head.size()) < colon) return message;
  const std::size_t id_end = message.find_first_of(" :", head.size());
  long line = reader.line_of(message.substr(head.size(), id_end - head.size()));
  if (line <= 0) line = reader.line_no();
  if (line <= 0) return message;
  return message.substr(0, colon) + " at deck line " + std::to_string(line) + message.substr(colon);
}

void fail_with(RunOutcome& out, Status status, int exit_status, std::string message) {
  out.result.status = status;
  out.result.exit_status = exit_status;
  out.result.message = std::move(message);
}

// The run proper; every way it can end is turned into the outcome.
void run_stages(Run& run, DeckReader& reader, std::ostream& report, RunOutcome& out) {
  Result& res = out.result;
  try {
    if (!read_and_prepare(run, reader)) {
      reader.stop();
      res.status = Status::stopped;
      return;
    }
    write_conditions(run);
    res.conditions = conditions_of(run);
    check_written(report);
    const BandResults results = spectral_loop(run);
    write_results(run, results);
    res.results = results_of(run, results);
    res.steps = steps_of(results);
    check_written(report);
    if (run.cfg.corr_flag == 1) {
      if (correction_possible(results)) {
        const BrdfCoupling coupling = brdf_coupling(run);
        const Correction corr =
            correct(run.cfg.corr_input, results, run.derived.mu_s, run.derived.mu_v,
                    run.cfg.brdf_flag == 1 ? &coupling : nullptr);
        if (!correction_reported(corr)) {
          // The measurement exceeds the signal of a white ground under this
          // atmosphere, and no BRDF coupling gives it either.
          print_error(run.dovi_ier, run.report,
                      "no atmospheric correction is possible: the measured signal exceeds that "
                      "of a white Lambertian ground under this atmosphere");
        } else {
          if (!corr.brdf_solved && corr.lambertian_solved) {
            print_error(run.dovi_ier, run.report,
                        "the BRDF-coupled atmospheric correction has no solution for this scene: "
                        "the BRDF case gives the Lambertian value");
          }
          write_correction(run.report, corr);
          res.correction = correction_of(corr);
        }
      } else {
        print_error(run.dovi_ier, run.report,
                    "no atmospheric correction is possible: the atmosphere transmits nothing "
                    "in this band");
      }
    }
  } catch (const InputError& e) {
    const std::string message = with_deck_line(e.what(), reader);
    fail_with(out, Status::input_error, exit_input_error, message);
    res.input_error = input_error_detail(message, e.field());
  } catch (const std::ios_base::failure& e) {
    // The deck's stream failed under the reader (a closed descriptor, a
    // folder): an input that cannot be read, not a fault of the program.
    const std::string message = "input error: the deck could not be read: " + e.code().message();
    fail_with(out, Status::input_error, exit_input_error, message);
    res.input_error = input_error_detail(message, "");
  } catch (const ModelStop&) {
    res.status = Status::stopped;
  } catch (const SolverDivergence& e) {
    // A result the solvers cannot give: no report of numbers that break the
    // conservation of energy.
    fail_with(out, Status::solver_divergence, exit_solver_divergence, e.what());
  } catch (const ReportWriteError&) {
    out.write_failed = true;
  } catch (const std::exception& e) {
    // A state the input checks should have made impossible: say so plainly
    // rather than abort.
    fail_with(out, Status::internal_error, exit_internal_error,
              std::string("internal error: ") + e.what());
  }
  if (res.status != Status::completed) {
    // Only finished sections are results.
    res.results.reset();
    res.steps.clear();
    res.correction.reset();
  }
}

}  // namespace

RunOutcome execute_run(std::istream& deck, std::ostream& report, int threads, Precision precision,
                       const WorkBounds& bounds) {
  RunOutcome out;
  try {
    // The run's records are large (phase tables): keep them off the stack.
    auto run = std::make_unique<Run>(report);
    run->threads = threads;
    run->precision = precision;
    run->bounds = bounds;
    startup(*run);
    DeckReader reader(deck);
    run_stages(*run, reader, report, out);
    out.warnings = reader.warnings();
  } catch (const std::exception& e) {
    fail_with(out, Status::internal_error, exit_internal_error,
              std::string("internal error: ") + e.what());
  }
  errno = 0;
  report.flush();
  if (!report) {
    out.write_failed = true;
    out.write_errno = errno;
  }
  return out;
}

int run_scene(std::istream& deck, std::ostream& report, std::ostream& errors, int threads,
              Precision precision) {
  const RunOutcome out = execute_run(deck, report, threads, precision);
  if (out.write_failed) {
    errors << "dov: the report could not be written to standard output";
    if (out.write_errno != 0) errors << ": " << std::strerror(out.write_errno);
    errors << '\n';
  }
  for (const std::string& w : out.warnings) errors << "dov: " << w << '\n';
  if (!out.result.message.empty()) errors << "dov: " << out.result.message << '\n';
  if (out.result.exit_status != 0) return out.result.exit_status;
  return out.write_failed ? exit_write_error : 0;
}

}  // namespace dov
