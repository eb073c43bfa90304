// The scene configuration of a deck taken into a run, group by group: each
// function writes the values of its record group into the run, with what
// the group's values give together with what the run has computed before
// (a pressure of the profile cut at the target, the depth below a plane, an
// azimuth relative to a satellite mode's sun).
#pragma once

#include "deck/scene_config.h"
#include "run/run.h"

namespace dov {

void take_geometry(Run& run, const SceneConfig& s);
void take_atmosphere(Run& run, const SceneConfig& s);
void take_aerosol_model(Run& run, const SceneConfig& s);
void take_aerosol_amount(Run& run, const SceneConfig& s);
void take_target_altitude(Run& run, const SceneConfig& s);
// The pressure of the ground sensor is that of the profile cut at the target,
// and a satellite sees the whole column's aerosol depth.
void take_sensor_altitude(Run& run, const SceneConfig& s);
// The aerosol depth below the plane, from the deck's request, the whole
// column and the plane's height above the target.
void take_plane_aerosol(Run& run, const SceneConfig& s);
void take_band(Run& run, const SceneConfig& s);
void take_ground_type(Run& run, const SceneConfig& s);  // with the ground reflectances
void take_brdf_flag(Run& run, const SceneConfig& s);
void take_lambertian_ground(Run& run, const SceneConfig& s);
// With the zenith-angle check of the Pinty-Verstraete model.
void take_brdf_model(Run& run, const SceneConfig& s);
void take_inhomogeneous_ground(Run& run, const SceneConfig& s);
void take_correction(Run& run, const SceneConfig& s);
// The wind's azimuth relative to the sun, and for the ocean's own glint the
// view's azimuth relative to the sun.
void take_surface_polarization(Run& run, const SceneConfig& s);

}  // namespace dov
