/*
 * Writes the framed, fixed-width text report of a run: first the conditions it was set up with,
 * then the per-step table, then the integrated results. write_conditions calls one section writer
 * after another, and each appends to the shared run.report, so the order of calls is the order on
 * the page. write_step_table and write_results work the same way on result structures passed in by
 * the caller. band_average does real arithmetic for the ground section, so the filter, the step
 * range, the sun distance factor and the ground spectra must be filled in before write_conditions
 * runs.
 */
#include "output/report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "atmosphere/profiles.h"
#include "output/scene_names.h"
#include "run/run.h"
#include "scene/band_results.h"
#include "scene/ground_coupling.h"
#include "spectra/band_catalogue.h"
#include "spectra/solar.h"
#include "surface/verstraete.h"

// Each report line is written as one statement, so that it reads like its layout.
// clang-format off
namespace dov {

namespace {

// The cast matters if name_length gives a negative number: it turns into a huge count, and substr
// then returns the whole string. A count past the end is clipped to the end in the same way.
std::string until_blank(const std::string& s) {
  return s.substr(0, static_cast<std::size_t>(name_length(s)));
}

// Reduces a whole spectrum to one printed number with band_average, so the filter and the step
// range must be set before any ground line is written.
void reflectance_line(Run& run, const SceneName& label, const SpectralArray& refl) {
  run.report.line().text("*").x(12).text(label.report).f_fit(6, 3, band_average(run, refl)).tab(79).text("*");
}

// Writes a title and its underline from the same column. The two strings are padded by hand to
// equal length, so a change to one title needs the same change to its dashes.
void title_pair(Report& out, int column, const char* a, const char* b) {
  out.line().text("*").x(column).text(a).tab(79).text("*");
  out.line().text("*").x(column).text(b).tab(79).text("*");
}

// Reads angles both from the configuration and from run.derived, so the scattering angle and the
// relative azimuth must have been computed before this section is written.
void write_geometry(Run& run, const SceneNames& names) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  for (int i = 0; i < 5; ++i) out.empty();
  // The star runs are sized round the title: 1 + 30 + 17 + 31 = 79 characters, which ends at the
  // column of the closing star. A longer title needs fewer stars.
  out.line().text("*").rep(30, "*").text(" DOV version 1.1 ").rep(31, "*").tab(79).text("*");
  if (run.precision == Precision::precise) {
    out.line().text("*").x(2).text(" numerics: precise (half-range Gauss directions, ").text(std::to_string(run.numerics.n_layers)).text(" layers)").tab(79).text("*");
  }
  out.framed_empty();
  title_pair(out, 22, " geometrical conditions identity  ", " -------------------------------  ");
  const std::string& title = names.observation.report;
  // An empty title leaves out the line altogether, rather than printing a blank framed one.
  if (!title.empty()) out.line().text("*").x(22).text(title).tab(79).text("*");
  // Geometry code 0 gives the date alone; every other code also prints the time, latitude and
  // longitude.
  if (c.geom_code == 0) {
    out.framed_empty();
    out.line().text("*").x(2).text(" month:").i(3, c.month).text(" day : ").i(3, c.day).tab(79).text("*");
  } else {
    out.line().text("*").x(15).text(" month:").i(3, c.month).text(" day : ").i(3, c.day).text(" universal time:").f_fit(6, 2, c.universal_time).text(" (hh.dd)  ").tab(79).text("*");
    out.line().text("*").x(15).text("latitude: ").f_fit(7, 2, c.latitude).text(" deg ").x(6).text(" longitude: ").f_fit(7, 2, c.longitude).text(" deg ").tab(79).text("*");
  }
  // The azimuths go through printable_azimuth first because the six-column field with two decimals
  // cannot hold a value such as -100.00, which needs seven characters.
  out.line().text("*").x(2).text(" solar zenith angle:  ").f_fit(6, 2, c.solar_zenith).text(" deg ").text(" solar azimuthal angle:      ").f_fit(6, 2, printable_azimuth(c.solar_azimuth)).text(" deg ").tab(79).text("*");
  out.line().text("*").x(2).text(" view zenith angle:   ").f_fit(6, 2, c.view_zenith).text(" deg ").text(" view azimuthal angle:       ").f_fit(6, 2, printable_azimuth(c.view_azimuth)).text(" deg ").tab(79).text("*");
  out.line().text("*").x(2).text(" scattering angle:    ").f(6, 2, d.scatter_angle).text(" deg ").text(" azimuthal angle difference: ").f(6, 2, printable_azimuth(d.rel_azimuth_deg)).text(" deg ").tab(79).text("*");
}

void write_atmosphere(Run& run, const SceneNames& names) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  out.framed_empty();
  title_pair(out, 22, " atmospheric model description ", " ----------------------------- ");
  // Models 0 to 6 need only their name, 7 lists the whole profile and 8 gives the two gas totals.
  // Any other number leaves the section with just its title.
  if (c.atm_model >= 0 && c.atm_model <= 6) {
    out.line().text("*").x(10).text(" atmospheric model identity : ").tab(79).text("*");
    out.line().text("*").x(15).a(51, names.atmosphere.report).tab(79).text("*");
  } else if (c.atm_model == 7) {
    out.line().text("*").text(" atmospheric model identity : ").tab(79).text("*");
    out.line().text("*").x(12).text(names.atmosphere.report).tab(79).text("*");
    // Each heading is padded to 11 characters, so that it stands over an 11-column value in the
    // rows below.
    out.line().text("*").x(12).text("*altitude  ").text("*pressure  ").text("*temp.     ").text("*h2o dens. ").text("*o3 dens.  ").tab(79).text("*");
    const DoviAtm& a = run.dovi_atm;
    // Levels count from 1 and n_levels is included. The rows come from run.dovi_atm, so the
    // profile must be loaded by now.
    for (int k = 1; k <= n_levels; ++k) {
      out.line().text("*").x(12).e(11, 4, a.altitude_km(k)).e(11, 4, a.pressure_mb(k)).e(11, 4, a.temperature_k(k)).e(11, 4, a.h2o_density(k)).e(11, 4, a.o3_density(k)).tab(79).text("*");
    }
  } else if (c.atm_model == 8) {
    out.line().text("*").x(10).text(" atmospheric model identity :  ").tab(79).text("*");
    out.line().text("*").x(12).text(" user defined water content : uh2o=").f_fit(6, 3, c.uh2o).text(" g/cm2 ").tab(79).text("*");
    out.line().text("*").x(12).text(" user defined ozone content : uo3 =").f_fit(6, 3, c.uo3).text(" cm-atm").tab(79).text("*");
  }
}

void write_aerosol(Run& run, const SceneNames& names) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  const MieIn& m = run.mie_in;
  out.line().text("*").x(10).text(" aerosols type identity :").tab(79).text("*");
  // Without an aerosol model the section ends here, so neither the saved-file lines nor the
  // optical condition lines appear, whatever save_flag and the visibility hold.
  if (c.aer_model == 0) {
    out.line().text("*").x(15).text(names.aerosol.report).tab(79).text("*");
    return;
  }
  const bool profile = c.aer_profile_flag != 0;
  if (profile) {
    out.line().text("*").x(11).text("  user-defined aerosol profile:").i(2, c.deck_aer_layers).text(" layers").tab(79).text("*");
    out.line().text("*").x(13).text(" Layer   Height(km)   Opt. thick.(at 0.55 mkm)").x(3).text("  Model").tab(79).text("*");
    // The thickness and optical depth change from row to row, but the model name is the same in
    // each, because one name serves the whole profile.
    for (int i = 1; i <= c.deck_aer_layers; ++i) {
      out.line().text("*").x(15).i(2, i).x(1).f_fit(10, 1, c.deck_layer_thickness(i)).x(13).f_fit(5, 3, c.deck_layer_od55(i)).x(15).a(15, names.aerosol_layer.report).tab(79).text("*");
    }
  } else {
    // Names the ready-made models. The user-defined ones (4, 8, 9, 10) fall through to the default
    // here because the next switch describes them with their parameters, and model 12 is named
    // with its file further down.
    switch (c.aer_model) {
      case 1:
      case 2:
      case 3:
      case 5:
      case 6:
      case 7:
      case 11:
        out.line().text("*").x(15).a(30, names.aerosol.report).tab(79).text("*");
        break;
      default:
        break;
    }
  }
  // Runs with or without a layer profile, so a profile built on a user-defined model shows both
  // its layers and the parameters of the model.
  switch (c.aer_model) {
    case 4: {
      out.line().text("*").x(13).text("user-defined aerosol model: ").tab(79).text("*");
      const char* const what[4] = {" % of dust-like", " % of water-soluble", " % of oceanic",
                                   " % of soot"};
      // mix_fractions counts from 1 and the label array from 0, hence k - 1: fraction 1 goes with
      // dust-like and fraction 4 with soot. The order of the labels must follow the order of the
      // fractions.
      for (int k = 1; k <= 4; ++k) {
        out.line().text("*").x(26).f_fit(6, 3, c.mix_fractions(k)).text(what[k - 1]).tab(79).text("*");
      }
      break;
    }
    case 8:
      out.line().text("*").x(13).text("user-defined aerosol model: ").i(2, m.n_dist).text(" Log-Normal size distribution(s)").tab(79).text("*");
      out.line().text("*").x(15).text("Mean radius   Stand. Dev.  Percent. density").tab(79).text("*");
      for (int i = 1; i <= m.n_dist; ++i) {
        // The radius and deviation are read from mie_in but the weight from the configuration, so
        // both must hold entries 1 to n_dist.
        out.line().text("*").tab(19).f_fit(6, 4, m.dist_p1(i)).tab(33).f_fit(5, 3, m.dist_p2(i)).tab(47).e(8, 3, c.deck_dist_weight(i)).tab(79).text("*");
      }
      break;
    case 9:
      out.line().text("*").x(13).text("user-defined aerosol model:").text(" modified Gamma size distribution").tab(79).text("*");
      // The dist_p slots change meaning with the model: slot 1 of dist_p1 is a mean radius for
      // model 8 but Alpha for models 9 and 10. The labels here must follow that use.
      out.line().text("*").x(19).text("Alpha: ").f_fit(6, 3, m.dist_p1(1)).text("   b: ").f_fit(6, 3, m.dist_p2(1)).text("   Gamma: ").f_fit(6, 3, m.dist_p3(1)).tab(79).text("*");
      break;
    case 10:
      out.line().text("*").x(13).text("user-defined aerosol model:").text(" Junge Power-Law size distribution").tab(79).text("*");
      out.line().text("*").x(19).text("Alpha: ").f_fit(6, 3, m.dist_p1(1)).tab(79).text("*");
      break;
    default:
      break;
  }
  if (c.save_flag == 1) {
    out.line().text("*").x(15).text(" results saved into the file:").tab(79).text("*");
    out.line().text("*").x(20).a(30, until_blank(c.mie_file)).tab(79).text("*");
  }
  // Model 12 reads its data from the same mie_file field that save_flag 1 names as output, so the
  // field's role depends on which of the two conditions holds.
  if (c.aer_model == 12) {
    out.line().text("*").x(13).text("user-defined aerosol model using data from").text(" the file:").tab(79).text("*");
    out.line().text("*").x(20).a(30, until_blank(c.mie_file)).tab(79).text("*");
  }
  // A layer profile already lists its optical thickness row by row, so the single visibility or
  // 550 nm value is printed only without one.
  if (!profile) {
    out.line().text("*").x(10).text(" optical condition identity :").tab(79).text("*");
    // A visibility of zero, within conv_eps, means that the optical thickness was given directly,
    // so it is printed alone. Otherwise both the visibility and the thickness are shown.
    if (std::fabs(c.visibility) <= run.dovi_test.conv_eps) {
      out.line().text("*").x(15).text(" user def. opt. thick. at 550 nm :").f_fit(7, 4, c.aod550).tab(79).text("*");
      out.framed_empty();
    } else {
      out.line().text("*").x(14).text(" visibility :").f_fit(6, 2, c.visibility).text(" km ").text(" opt. thick. 550 nm : ").f_fit(7, 4, c.aod550).tab(79).text("*");
    }
  }
}

void write_spectrum(Run& run, const SceneNames& names) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  out.framed_empty();
  title_pair(out, 22, " spectral condition  ", " ------------------  ");
  // Code -2 and codes from 0 up describe a band with two limits, while -1 is a single wavelength.
  // Anything below -2 prints only the section title.
  if (c.band_code == -2 || c.band_code >= 0) {
    // A band by name may be longer than the 17 columns of the band-name table.
    const int width = std::max(17, static_cast<int>(names.band.report.size()));
    // A 6-character name keeps the width of 17, and a 25-character name gets 25. The size is cast
    // to int because std::max needs both arguments to be of one type.
    out.line().text("*").x(10).a(width, names.band.report).tab(79).text("*");
    out.line().text("*").x(15).text("value of filter function :").tab(79).text("*");
    out.line().text("*").x(15).text(" wl inf=").f(6, 3, run.dovi_ffu.wl_inf).text(" mic").x(2).text(" wl sup=").f(6, 3, run.dovi_ffu.wl_sup).text(" mic").tab(79).text("*");
  } else if (c.band_code == -1) {
    out.line().text("*").x(11).text(" monochromatic calculation at wl").f_fit(6, 3, c.wl_mono).text(" micron ").tab(79).text("*");
  }
}

// The switch shows the input of the chosen option, but the line with Q, U, Rop and Chi is written
// for every option. surf_q and surf_u must therefore hold their final values before this call.
void write_surface_polarization(Run& run) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  out.framed_empty();
  title_pair(out, 22, " Surface polarization parameters    ",
             " ---------------------------------- ");
  out.framed_empty();
  switch (c.surf_pol_code) {
    case 1:
      out.framed_empty();
      out.line().text("*").text("  User's input roQ and roU          ").f_fit(8, 3, c.surf_q).x(1).f_fit(8, 3, c.surf_u).x(1).tab(79).text("*");
      out.line().text("*");
      break;
    case 2:
      out.framed_empty();
      // The fraction is kept as 0 to 1 and printed in percent: 0.25 appears as 25.00.
      out.line().text("*").text(" Nadal and Breon with %  vegetation ").f_fit(8, 2, c.veg_fraction * 100.0f).x(1).tab(79).text("*");
      out.line().text("*");
      break;
    case 3:
      out.framed_empty();
      out.line().text("*").text("  Sunglint Model  windspeed,azimuth ").f_fit(8, 3, c.wind_speed).x(1).f_fit(8, 3, c.wind_azimuth).x(1).tab(79).text("*");
      // Only BRDF model 6, with a BRDF flag of 1 or more, counts as a ground with glint. Other
      // grounds keep the requested polarization and get this warning beside it.
      if (!(c.brdf_flag >= 1 && c.brdf_model == 6)) {
        out.line().text("*").text("  warning: the sun glint polarization is applied to a ground without glint").tab(79).text("*");
      }
      out.line().text("*");
      break;
    default:
      break;
  }
  out.framed_empty();
  const float rop = surface_rop(c);
  // Half the angle of the (Q, U) vector, in degrees. With Q = 0 and U = 0.02 atan2 gives 90
  // degrees and chi is 45. atan2 takes care of Q = 0 and of the signs, so chi stays within -90 to
  // 90 and fits a fixed two-decimal field.
  const float chi = std::atan2(c.surf_u, c.surf_q) * 180.0f / pi * 0.5f;
  out.line().text("*").text(" Surface Polarization Q,U,Rop,Chi   ").f_fit(8, 5, c.surf_q).x(1).f_fit(8, 5, c.surf_u).x(1).f_fit(8, 5, rop).x(1).f(8, 2, chi).x(1).tab(79).text("*");
  out.framed_empty();
}

// The bidirectional source with its parameters, then (but for Rahman's
// model) the band values of its coupling.
void write_brdf(Run& run, const BrdfNames& names) {
  Report& out = run.report;
  const std::string& model = names.model.report;
  const BrdfParams& b = run.cfg.brdf;
  const BidirectionalGround& g = run.bidirectional;
  switch (run.cfg.brdf_model) {
    case 1:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("om:").f_fit(5, 3, b.hapke_om).x(1).text("af:").f_fit(5, 3, b.hapke_af).x(1).text("s0:").f_fit(5, 3, b.hapke_s0).x(1).text("h:").f_fit(5, 3, b.hapke_h).tab(79).text("*");
      break;
    case 2: {
      // The options as the model uses them: an unknown option is taken as 1.
      const VersOptions opt = vers_reset_options(b.vers_options);
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("om:").f_fit(5, 3, b.vers_optics(1)).x(1).text("rad :").f_fit(5, 3, b.vers_struct(2)).x(1).text("lad  :").f_fit(5, 3, b.vers_struct(1)).x(1).tab(79).text("*");
      if (!names.scattering.report.empty()) out.line().text("*").x(15).text(names.scattering.report).tab(79).text("*");
      // Option 3 decides what vers_struct(3) means: the first of two kappa values for 0, and ksil
      // for 1 and 2. The labels have to change with it.
      switch (opt(3)) {
        case 0:
          out.line().text("*").x(15).text(names.kappa.report).tab(79).text("*");
          out.line().text("*").x(20).text("kpa1:").f_fit(5, 3, b.vers_struct(3)).x(1).text("kpa2:").f_fit(5, 3, b.vers_struct(4)).tab(79).text("*");
          break;
        case 1:
          out.line().text("*").x(15).text(names.kappa.report).tab(79).text("*");
          out.line().text("*").x(20).text(" ksil:").f_fit(5, 3, b.vers_struct(3)).x(1).tab(79).text("*");
          break;
        case 2:
          out.line().text("*").x(15).text(names.kappa.report).tab(79).text("*");
          out.line().text("*").x(20).text(" ksil:").f_fit(5, 3, b.vers_struct(3)).x(1).tab(79).text("*");
          break;
        default:
          break;
      }
      // Option 4 sets how many phase parameters count: none for 0, vers_optics(2) for 1, and
      // vers_optics(2) and (3) for 2. Unused slots are not printed.
      switch (opt(4)) {
        case 0:
          out.line().text("*").x(15).text(names.phase.report).tab(79).text("*");
          break;
        case 1:
          out.line().text("*").x(15).text(names.phase.report).tab(79).text("*");
          out.line().text("*").x(20).text("assym:").f_fit(5, 3, b.vers_optics(2)).x(1).tab(79).text("*");
          break;
        case 2:
          out.line().text("*").x(15).text(names.phase.report).tab(79).text("*");
          out.line().text("*").x(20).text("beta1:").f_fit(5, 3, b.vers_optics(2)).x(1).text("beta2:").f_fit(5, 3, b.vers_optics(3)).tab(79).text("*");
          break;
        default:
          break;
      }
      break;
    }
    case 3:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("k0:").f_fit(5, 3, b.k0).x(1).text("k1:").f_fit(5, 3, b.k1).x(1).text("k2:").f_fit(5, 3, b.k2).tab(79).text("*");
      break;
    case 4:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("a:").f_fit(5, 3, b.walt_a).x(1).text("ap:").f_fit(5, 3, b.walt_ap).x(1).text("b:").f_fit(5, 3, b.walt_b).x(1).text("om:").f_fit(5, 3, b.walt_om).tab(79).text("*");
      break;
    case 5:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("par1:").f_fit(5, 3, b.par1).x(1).text("par2:").f_fit(5, 3, b.par2).tab(79).text("*");
      break;
    case 6:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("wind speed [m/s] :").f_fit(5, 1, b.wind_speed).x(2).text("azimuth of the wind [deg] :").f_fit(8, 2, b.wind_azimuth).tab(79).text("*");
      out.line().text("*").x(16).text("salinity [ppt] :").f_fit(5, 1, b.salinity).x(4).text("pigment conc. [mg/m3] :").f_fit(6, 2, b.pigment).tab(79).text("*");
      out.line().text("*").x(6).text(" water reflectance components:          ").tab(79).text("*");
      // The three components are stored as spectra, so each is averaged over the band here, with
      // the same weights as the reflectance lines.
      out.line().text("*").x(6).text(" Foam:    ").x(1).f_fit(10, 5, band_average(run, g.products.foam)).x(1).text(" Water:   ").x(1).f_fit(10, 5, band_average(run, g.products.water)).x(1).text(" Glint:   ").x(1).f_fit(10, 5, band_average(run, g.products.glint)).x(1).tab(79).text("*");
      break;
    case 7: {
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("Rl:").f_fit(5, 3, b.rl).x(1).text("Tl:").f_fit(5, 3, b.tl).x(1).text("Rs:").f_fit(5, 3, b.rs).x(1).x(1).text("LAl:").f_fit(5, 3, b.lai).tab(79).text("*");
      // With the flag at 0 there is no hot spot size to show, so the name stands alone.
      if (b.hot_spot_flag == 0) {
        out.line().text("*").x(15).a(19, names.hot_spot.report).tab(79).text("*");
      } else {
        out.line().text("*").x(15).a(19, names.hot_spot.report).x(1).f_fit(5, 2, b.hot_spot).tab(79).text("*");
      }
      if (!names.leaf_distribution.report.empty()) {
        out.line().text("*").x(15).a(31, names.leaf_distribution.report).tab(79).text("*");
      }
      break;
    }
    case 9:
      out.line().text("*").x(2).text(model).tab(79).text("*");
      out.line().text("*").x(12).text("LAI:").f_fit(5, 3, b.kuusk_lai).x(2).text("eps:").f_fit(6, 4, b.eps).x(2).text("thm:").f_fit(4, 1, b.thm).x(1).text("sl:").f_fit(4, 2, b.sl).tab(79).text("*");
      out.line().text("*").x(12).text("cAB:").f_fit(6, 2, b.cab).x(1).text("cW:").f_fit(5, 3, b.cw).x(1).text("N:").f_fit(5, 3, b.leaf_n).x(1).text("cn:").f_fit(4, 2, b.cn).x(1).text("rsl1:").f_fit(5, 3, b.rsl1).tab(79).text("*");
      break;
    case 8:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("Rho0").f_fit(6, 3, b.rho0).x(1).text("af").f_fit(6, 3, b.rahman_af).x(1).text("xk:").f_fit(6, 3, b.xk).x(1).tab(79).text("*");
      // This return, unlike the break of the other cases, is what keeps the coupling lines below
      // from being printed for this model.
      return;
    case 10:
      out.line().text("*").x(15).text(model).tab(79).text("*");
      out.line().text("*").x(16).text("  p1").f_fit(6, 3, b.p1).x(1).text("p2:").f_fit(6, 3, b.p2).x(1).text("p3:").f_fit(6, 3, b.p3).x(1).tab(79).text("*");
      break;
    default:  // 0: the measured tables
      out.line().text("*").x(15).text(model).tab(79).text("*");
      break;
  }
  out.framed_empty();
  out.line().text("*").x(15).text(" brdf selected                    ").tab(79).text("*");
  out.line().text("*").x(15).text("     rodir    robar    ropbar    albedo ").tab(79).text("*");
  // rodir is still a spectrum and is averaged here. The other three are single numbers already
  // worked out with the coupling, so they are printed as they stand.
  out.line().text("*").x(15).f_fit(9, 4, band_average(run, g.products.brdf_obs_spectrum)).x(1).f_fit(9, 4, g.robar).x(1).f_fit(9, 4, g.ropbar).x(1).f(9, 4, g.products.brdf_albedo).x(1).tab(79).text("*");
  // Hapke's albedo runs above 1 within the error of its H function.
  if (run.cfg.brdf_model == 1 && g.products.brdf_albedo > max_surface_albedo) {
    // The albedo printed above is not cut back to the limit; this line only explains it. Other
    // models get no such warning.
    out.line().text("*").text("  warning: albedo above 1 within the error of Hapke's approximate H function").tab(79).text("*");
  }
}

void write_ground(Run& run, const SceneNames& names) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  out.framed_empty();
  title_pair(out, 22, " target type  ", " -----------  ");
  if (c.ground_inhomogeneous >= 1) {
    // From 100 km on, one decimal in the same six columns.
    const int decimals = c.target_radius < 99.9995f ? 3 : 1;
    // The switch is at 99.9995 and not at 100 because of rounding: 99.9996 with three decimals
    // becomes 100.000, seven characters in a field of six. With one decimal it prints as 100.0.
    out.line().text("*").x(10).text(" inhomogeneous ground , radius of target ").f(6, decimals, c.target_radius).text(" km  ").tab(79).text("*");
    out.line().text("*").x(15).text(" target reflectance : ").tab(79).text("*");
    reflectance_line(run, names.target, run.target_refl);
    out.line().text("*").x(15).text(" environmental reflectance : ").tab(79).text("*");
    reflectance_line(run, names.environment, run.env_refl);
    // An inhomogeneous ground shows only its two reflectances. The return skips the BRDF section
    // even when brdf_flag is 1.
    return;
  }
  out.line().text("*").x(10).text(" homogeneous ground ").tab(79).text("*");
  reflectance_line(run, names.target, run.target_refl);
  if (c.brdf_flag == 1) write_brdf(run, names.brdf);  // a flag above 1 is coupled as Lambertian
}

void write_altitudes(Run& run) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  out.framed_empty();
  title_pair(out, 22, " target elevation description ", " ---------------------------- ");
  // Level 1 is the ground, so this is the pressure at the bottom of the profile as it stands when
  // the report is written.
  out.line().text("*").x(10).text(" ground pressure  [mb]").x(1).f(7, 2, run.dovi_atm.pressure_mb(1)).x(1).tab(79).text("*");
  out.line().text("*").x(10).text(" ground altitude  [km]").f_fit(6, 3, c.target_altitude).x(1).tab(79).text("*");
  // The gas contents are repeated only for a target above altitude zero, and not for atmosphere
  // model 0.
  if (c.target_altitude > 0.0f && c.atm_model != 0) {
    out.line().text("*").x(15).text(" gaseous content at target level: ").tab(79).text("*");
    out.line().text("*").x(15).text(" uh2o=").f_fit(6, 3, c.uh2o).text(" g/cm2 ").x(5).text("  uo3=").f_fit(6, 3, c.uo3).text(" cm-atm").tab(79).text("*");
  }
  // A sensor height of 1000 or more skips the whole plane section, so the plane fields are read
  // only below that height.
  if (c.sensor_height < 1000.0f) {
    out.framed_empty();
    title_pair(out, 22, " plane simulation description ", " ---------------------------- ");
    out.line().text("*").x(10).text(" plane  pressure          [mb] ").f_fit(7, 2, c.sensor_pressure).x(1).tab(79).text("*");
    const float plane_top = plane_top_altitude(run);
    out.line().text("*").x(10).text(" plane  altitude absolute [km] ").f_fit(6, 3, plane_top).x(1).tab(79).text("*");
    out.line().text("*").x(15).text(" atmosphere under plane description: ").tab(79).text("*");
    out.line().text("*").x(15).text(" ozone content            ").f_fit(6, 3, c.plane_uo3).x(1).tab(79).text("*");
    out.line().text("*").x(15).text(" h2o   content            ").f_fit(6, 3, c.plane_uh2o).x(1).tab(79).text("*");
    out.line().text("*").x(15).text("aerosol opt. thick. 550nm ").f_fit(6, 3, c.aod550_plane).x(1).tab(79).text("*");
  }
}

void write_correction_request(Run& run) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  // Only the value 1 prints this section; any other flag leaves no trace of it in the report.
  if (c.corr_flag != 1) return;
  out.framed_empty();
  title_pair(out, 23, " atmospheric correction activated ", " -------------------------------- ");
  out.line().text("*").x(23).text(" BRDF coupling correction         ").tab(79).text("*");
  // A value too large for its fixed field in exponent form (no ground gives
  // it: the correction then says so).
  if (c.corr_input < 0.0f) {
    // The sign of corr_input selects its meaning: negative is a reflectance with the sign as a
    // marker, zero or positive is a radiance. So -0.1 is shown as a reflectance of 0.100, and 85.5
    // as a radiance of 85.500.
    const float v = -c.corr_input;
    const std::string shown = v < 99.9995f ? format_f(6, 3, v) : format_e(10, 3, v);
    out.line().text("*").x(10).text(" input apparent reflectance : ").text(shown).tab(79).text("*");
  } else {
    const float v = c.corr_input;
    // The limits follow the field widths. Seven columns with three decimals hold up to 999.999,
    // and the six columns of the reflectance up to 99.999; the half unit below the next power of
    // ten allows for rounding.
    const std::string shown = v < 999.9995f ? format_f(7, 3, v) : format_e(10, 3, v);
    out.line().text("*").x(10).text(" input measured radiance [w/m2/sr/mic] ").text(shown).tab(79).text("*");
  }
}

}  // namespace

// Band average of a per-step quantity, weighted by the filter (halved at the
// two end steps) and the solar irradiance, without the monochromatic rule.
float band_average(Run& run, const SpectralArray& value) {
  const RunConfig& c = run.cfg;
  float sum_w = 0.0f, sum = 0.0f;
  // Both end steps are included. The range needs at least one step of non-zero weight, because the
  // result is divided by the sum of the weights.
  for (int l = c.first_step; l <= c.last_step; ++l) {
    float sbor = run.dovi_ffu.filter(l);
    // Halving the ends makes this a trapezoid sum. For three steps with filter 1, equal irradiance
    // and values 0.1, 0.2 and 0.3 the weights go as 0.5, 1 and 0.5, giving 0.4 / 2 = 0.2. With a
    // single step the halving happens once and cancels in the division.
    if (l == c.first_step || l == c.last_step) sbor = sbor * 0.5f;
    const float wl = wavelength_of_step(l);
    const float swl = solirr(wl, run.report) * run.derived.sun_distance_factor;
    // The step width and the sun distance factor are the same for all steps, so apart from
    // rounding they cancel in the ratio. The filter and the irradiance shape the average.
    const float w = sbor * swl * step;
    sum_w += w;
    sum += w * value(l);
  }
  return sum / sum_w;
}

float printable_azimuth(float deg) {
  // The signed difference of the ocean's default lies within two turns
  // (-720 .. 720): it may take two.
  for (int turn = 0; turn < 2; ++turn) {
    // A value within 720 either way ends above -99.995 and at most at 360. For example 700 becomes
    // 340, -500 goes through -140 to 220, and -50 stays as it is. The lower limit is -99.995
    // because anything at or below it would round to -100.00 and overflow six columns.
    if (deg > 360.0f) {
      deg -= 360.0f;
    } else if (deg <= -99.995f) {
      deg += 360.0f;
    }
  }
  return deg;
}

// Only sensor codes 2 and 8 take the altitude from the plane profile. For the others the result is
// 0, which write_altitudes prints as the absolute altitude.
float plane_top_altitude(const Run& run) {
  const int code = run.cfg.sensor_code;
  return code == 2 || code == 8 ? run.dovi_planesim.altitude_km(34) : 0.0f;
}

// Writes the sections in page order and then closes the frame with a rule. The section writers
// open no frame of their own, so a new section belongs before the final framed_empty and rule.
void write_conditions(Run& run, const SceneNames& names) {
  write_geometry(run, names);
  write_atmosphere(run, names);
  write_aerosol(run, names);
  write_spectrum(run, names);
  write_surface_polarization(run);
  write_ground(run, names);
  write_altitudes(run);
  write_correction_request(run);
  run.report.framed_empty();
  run.report.rule();
  for (int i = 0; i < 3; ++i) run.report.empty();
}

namespace {

// Five decimals in eight columns leave room for two digits before the point. Rows that can reach
// three digits, such as an angle of 135.00, pass d = 2. The tab stops follow the three headings
// written by write_results.
void table_row(Report& out, const char* label, float a, float b, float c, int d = 5) {
  const int w = 8;
  // Grazing sun and view (89.5 degrees) give path reflectances of 20 and a
  // forward-peaked aerosol phase function of thousands: fewer decimals then.
  out.line().text("*").x(6).a(20, label).tab(32).f_fit(w, d, a).tab(47).f_fit(w, d, b).tab(62).f_fit(w, d, c).tab(79).text("*");
}

// Spreads one quantity over the columns in the order Rayleigh, aerosols, total, which must match
// the heading line above these rows.
void table_row(Report& out, const char* label, const RayAerTot& v, int d = 5) {
  table_row(out, label, v.ray, v.aer, v.tot, d);
}

}  // namespace

namespace {

// Each heading cell is seven characters wide, for the six-column value and one blank that
// write_step_line puts under it. Both have eleven cells, so a column added to one must be added to
// the other.
void write_step_header(Run& run) {
  Report& out = run.report;
  out.line().text("*").x(1).text("wave   total  total  total  total  atm.   ").text("swl    step   sbor   dsol   toar ").tab(79).text("*");
  out.line().text("*").x(1).text("       gas    scat   scat   spheri intr   ").tab(79).text("*");
  out.line().text("*").x(1).text("       trans  down   up     albedo refl   ").tab(79).text("*");
}

void write_step_line(Run& run, const StepRow& s) {
  // The line is kept in a variable because its fields are added by loops, so it cannot be one
  // chained statement like the others.
  auto line = run.report.line();
  line.text("*");
  // A path reflectance at grazing angles, a ground reflectance (a BRDF in the
  // view direction) and the signal may outgrow F6.4: fewer decimals then.
  for (float v : {s.wl, s.tg_total, s.t_down, s.t_up, s.s_alb, s.r_atm}) line.f_fit(6, 4, v).x(1);
  // The solar irradiance can run to four digits before the point, as in 1850.3, so it gets one
  // decimal where the other columns get four.
  line.f_fit(6, 1, s.swl).x(1);
  for (float v : {s.r_target, s.sbor, s.sun_factor, s.toa_refl}) line.f_fit(6, 4, v).x(1);
  line.tab(79).text("*");
}

}  // namespace

void write_step_table(Run& run, const StepTable& steps) {
  // Band code -2 alone asks for the table. For other codes nothing is written here, and the text
  // held in before_row and pending is left out too.
  if (run.cfg.band_code != -2) return;
  write_step_header(run);
  for (std::size_t k = 0; k < steps.rows.size(); ++k) {
    // Text kept with a step goes out just ahead of its row, so it appears in step order.
    // before_row must have at least as many entries as rows, since it is indexed without a check.
    run.report.append(steps.before_row[k]);
    write_step_line(run, steps.rows[k]);
  }
  // Text that belongs to no row comes after the last one, and it is written even when there are no
  // rows at all.
  run.report.append(steps.pending);
}

// The signal grows with the BRDF in the observation direction, which has no
// upper bound (a glint, or a measured value): its lines print a large value
// with fewer decimals rather than as asterisks, like the echoes of the deck.
void write_results(Run& run, const BandResults& r) {
  Report& out = run.report;
  const RunConfig& c = run.cfg;
  // Shared by the intensity block and the polarization block, which have the same title. The
  // aerosol and water vapour block between them writes its own heading.
  auto integrated_header = [&out]() {
    out.rule();
    out.framed_empty();
    out.line().text("*").x(24).text(" integrated values of  :   ").tab(79).text("*");
    out.line().text("*").x(24).text(" --------------------      ").tab(79).text("*");
    out.framed_empty();
  };

  integrated_header();
  out.line().text("*").x(6).text(" apparent reflectance ").f_fit(10, 7, r.toa_refl).x(1).text(" appar. rad.(w/m2/sr/mic) ").f_fit(8, 3, r.toa_rad).x(1).tab(79).text("*");
  out.line().text("*").x(18).text(" total gaseous transmittance  ").f(5, 3, r.tg_global.total).tab(79).text("*");
  out.framed_empty();
  out.rule();

  out.framed_empty();
  out.line().text("*").x(24).text(" coupling aerosol -wv  :   ").tab(79).text("*");
  out.line().text("*").x(24).text(" --------------------      ").tab(79).text("*");
  out.line().text("*").x(10).text(" wv above aerosol : ").f_fit(7, 3, r.toa_refl_wv_above).x(4).text(" wv mixed with aerosol : ").f_fit(7, 3, r.toa_refl_wv_mixed).x(1).tab(79).text("*");
  out.line().text("*").x(22).text(" wv under aerosol : ").f_fit(7, 3, r.toa_refl_wv_under).tab(79).text("*");

  integrated_header();
  out.line().text("*").x(6).text(" app. polarized refl. ").f_fit(7, 4, r.pol_refl).x(3).text(" app. pol. rad. (w/m2/sr/mic) ").f_fit(8, 3, r.pol_rad).x(1).tab(79).text("*");
  out.line().text("*").x(12).text(" direction of the plane of polarization").f(6, 2, r.pol_direction).tab(79).text("*");
  out.line().text("*").x(18).text(" total polarization ratio     ").f(5, 3, r.pol_ratio).tab(79).text("*");
  out.framed_empty();
  out.rule();

  const bool inhomogeneous = c.ground_inhomogeneous >= 1;
  // The words are padded to equal length, 11 characters for the first pair and 6 for the second,
  // so the headings keep their columns for both kinds of ground.
  const char* bg = inhomogeneous ? "environment" : "background ";
  const char* pix = inhomogeneous ? "target" : "pixel ";
  // Writes three values under a three-part heading. The order of the arguments must follow the
  // heading printed just before each call.
  auto three = [&out](float a, float b, float cc) {
    out.line().text("*").x(10).f_fit(10, 3, a).x(10).f_fit(10, 3, b).x(10).f_fit(10, 3, cc).tab(79).text("*");
  };
  out.framed_empty();
  out.line().text("*").x(24).text(" int. normalized  values  of  : ").tab(79).text("*");
  out.line().text("*").x(24).text(" ---------------------------    ").tab(79).text("*");
  out.line().text("*").x(22).text("% of irradiance at ground level").tab(79).text("*");
  out.line().text("*").x(5).text("% of direct  irr.").x(4).text("% of diffuse irr.").x(4).text("% of enviro. irr ").tab(79).text("*");
  three(r.frac_dir, r.frac_dif, r.frac_env);
  out.line().text("*").x(22).text(" reflectance at satellite level").tab(79).text("*");
  out.line().text("*").x(5).text("atm. intrin. ref.").x(3).a(11, bg).text(" ref.").x(2).a(6, pix).text(" reflectance").tab(79).text("*");
  three(r.refl_atm, r.refl_bg, r.refl_pix);
  out.framed_empty();
  out.line().text("*").x(24).text(" int. absolute values of").tab(79).text("*");
  out.line().text("*").x(24).text(" -----------------------").tab(79).text("*");
  out.line().text("*").x(22).text("irr. at ground level (w/m2/mic)  ").tab(79).text("*");
  out.line().text("*").x(5).text("direct solar irr.").x(4).text("atm. diffuse irr.").x(4).text("environment  irr ").tab(79).text("*");
  three(r.irr_dir, r.irr_dif, r.irr_env);
  out.line().text("*").x(22).text("rad at satel. level (w/m2/sr/mic)").tab(79).text("*");
  out.line().text("*").x(5).text("atm. intrin. rad.").x(4).a(11, bg).text(" rad.").x(4).a(6, pix).text(" radiance").tab(79).text("*");
  three(r.rad_atm, r.rad_bg, r.rad_pix);
  out.framed_empty();

  out.framed_empty();
  // A single wavelength has no filter integral worth showing, so only the solar value is printed;
  // a band shows both integrals.
  if (c.band_code == -1) {
    out.line().text("*").x(22).text("sol. spect (in w/m2/mic)").tab(79).text("*");
    out.line().text("*").x(30).f(10, 3, r.solar_integral).tab(79).text("*");
  } else {
    out.line().text("*").x(10).text("int. funct filter (in mic)   ").x(10).text(" int. sol. spect (in w/m2)").tab(79).text("*");
    // A user filter's response may be in any unit: its integrals are printed
    // with fewer decimals (or in exponent form) where they outgrow the fields.
    out.line().text("*").x(10).f_fit(12, 7, r.filter_integral).x(30).f_fit(10, 3, r.solar_integral).tab(79).text("*");
  }
  out.framed_empty();
  out.rule();

  // The rule above closes the first frame. These five lines stand between it and the second one,
  // which the next rule opens.
  out.write_line(" ");
  for (int i = 0; i < 4; ++i) out.empty();

  out.rule();
  out.framed_empty();
  out.line().text("*").tab(27).text(" integrated values of  :   ").tab(79).text("*");
  out.line().text("*").tab(27).text(" --------------------      ").tab(79).text("*");
  out.framed_empty();
  out.line().text("*").tab(30).text(" downward ").tab(45).text("  upward  ").tab(60).text("   total  ").tab(79).text("*");
  // The gas totals are read from the results as values of their own and are not formed here as
  // down times up, unlike the scattering rows further down.
  table_row(out, "global gas. trans. :", r.tg_global.down, r.tg_global.up, r.tg_global.total);
  // The labels are matched to r.gas by position alone: index 0 is water, 1 ozone and 6 co. A
  // change in the order of the gases must be made here as well.
  static const char* const gas_labels[7] = {
      "water   \"     \"    :", "ozone   \"     \"    :", "co2     \"     \"    :",
      "oxyg    \"     \"    :", "no2     \"     \"    :", "ch4     \"     \"    :",
      "co      \"     \"    :"};
  for (int g = 0; g < 7; ++g)
    table_row(out, gas_labels[g], r.gas[g].down, r.gas[g].up, r.gas[g].total);
  out.framed_empty();
  out.framed_empty();
  // For the three scattering rows the total is the product of the two paths, formed at print time:
  // 0.95 down and 0.93 up print a total of 0.88350.
  table_row(out, "rayl.  sca. trans. :", r.t_down_ray, r.t_up_ray, r.t_down_ray * r.t_up_ray);
  table_row(out, "aeros. sca.   \"    :", r.t_down_aer, r.t_up_aer, r.t_down_aer * r.t_up_aer);
  table_row(out, "total  sca.   \"    :", r.t_down, r.t_up, r.t_down * r.t_up);

  out.framed_empty();
  out.framed_empty();
  out.framed_empty();
  out.line().text("*").tab(30).text(" rayleigh ").tab(45).text(" aerosols ").tab(60).text("   total  ").tab(79).text("*");
  out.framed_empty();
  table_row(out, "spherical albedo   :", r.s_alb);
  table_row(out, "optical depth total:", r.tau);
  table_row(out, "optical depth plane:", r.tau_plane);
  table_row(out, "reflectance I      :", r.rho);
  table_row(out, "reflectance Q      :", r.q);
  table_row(out, "reflectance U      :", r.u);
  table_row(out, "polarized reflect. :", r.pol);
  // The degree of polarization and the plane direction pass 2 decimals, so that values of three
  // digits fit the eight columns.
  table_row(out, "degree of polar.   :", r.pol_degree, 2);
  table_row(out, "dir. plane polar.  :", r.pol_dir, 2);
  table_row(out, "phase function I   :", r.ph);
  table_row(out, "phase function Q   :", r.qph);
  table_row(out, "phase function U   :", r.uph);
  table_row(out, "primary deg. of pol:", r.primary_pol);
  table_row(out, "sing. scat. albedo :", r.ssa);
  out.framed_empty();
  out.framed_empty();
  out.rule();
}

}  // namespace dov
// clang-format on
