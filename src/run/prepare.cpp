#include "run/prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profile_checks.h"
#include "atmosphere/profiles.h"
#include "deck/deck_reader.h"
#include "deck/scene_config.h"
#include "geometry/satellite_geometry.h"
#include "spectra/ffu.h"
#include "transfer/discom.h"
#include "transfer/interp.h"
#include "transfer/odrayl.h"
#include "util/input_error.h"

namespace dov {

namespace {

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

}  // namespace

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

void load_profile(Run& run) { load_model_profile(run.cfg.atm_model, run.dovi_atm); }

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

}  // namespace dov
