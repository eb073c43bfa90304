/*
 * Prints a table of the run's settings to its report, between ruled lines. Most values come
 * straight from the config; the order limit, the aerosol layer count, the band limits and the
 * equivalent wavelength come from other parts of the run. Nothing is computed here, so whatever
 * fills those parts has to run before this call for the table to show its values.
 */
#include "main/summary.h"

#include "main/run.h"

namespace dov {

void write_summary(Run& run) {
  const RunConfig& c = run.cfg;
  Report& out = run.report;
  out.rule();
  out.line().text("* DOV version 1.1: deck read").tab(79).text("*");
  out.rule();
  // startup sets the order limit to 20, so another number here means that it was changed
  // afterwards.
  out.line()
      .text("* geometry code")
      .tab(30)
      .i(6, c.geom_code)
      .text("   max order")
      .i(6, run.multorder.max_order);
  out.line().text("* month, day").tab(30).i(6, c.month).i(6, c.day);
  out.line().text("* sun zenith, azimuth").tab(30).f(8, 2, c.solar_zenith).f(8, 2, c.solar_azimuth);
  out.line().text("* view zenith, azimuth").tab(30).f(8, 2, c.view_zenith).f(8, 2, c.view_azimuth);
  out.line()
      .text("* atmospheric model")
      .tab(30)
      .i(6, c.atm_model)
      .text("   uh2o, uo3")
      .f(8, 3, c.uh2o)
      .f(8, 3, c.uo3);
  out.line()
      .text("* aerosol model")
      .tab(30)
      .i(6, c.aer_model)
      .text("   profile")
      .i(3, c.aer_profile_flag)
      .text("   layers")
      .i(3, run.aeroprof.n_aer_layers);
  out.line().text("* visibility, aod550").tab(30).f(10, 3, c.visibility).f(10, 4, c.aod550);
  out.line().text("* target altitude (km)").tab(30).f(10, 3, c.target_altitude);
  out.line()
      .text("* sensor code, height")
      .tab(30)
      .i(6, c.sensor_code)
      .f(10, 3, c.sensor_height)
      .text("   aod550 plane")
      .f(8, 4, c.aod550_plane);
  // The two step numbers are the first and last steps of the spectral loop, both included.
  out.line()
      .text("* band code, steps")
      .tab(30)
      .i(6, c.band_code)
      .i(6, c.first_step)
      .i(6, c.last_step);
  out.line().text("* equivalent wavelength (um)").tab(30).f(8, 4, run.derived.wl_eq);
  out.line()
      .text("* band limits (um)")
      .tab(30)
      .f(8, 4, run.dovi_ffu.wl_inf)
      .f(8, 4, run.dovi_ffu.wl_sup);
  out.line()
      .text("* ground: inhomogeneous, brdf")
      .tab(30)
      .i(6, c.ground_inhomogeneous)
      .i(6, c.brdf_flag)
      .text("   model")
      .i(4, c.brdf_model);
  out.line().text("* correction flag, input").tab(30).i(6, c.corr_flag).f(10, 4, c.corr_input);
  out.line().text("* surface polarization code").tab(30).i(6, c.surf_pol_code);
  out.rule();
}

}  // namespace dov
