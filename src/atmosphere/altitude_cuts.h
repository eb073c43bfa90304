// The profile cut at the target altitude and the profile below a plane sensor.
#pragma once

#include "atmosphere/atm_records.h"

namespace dov {

// Water-vapour (g/cm2) and ozone (cm-atm) columns.
struct AbsorberColumns {
  float uh2o = 0.0f;
  float uo3 = 0.0f;
};

// The columns of a profile over levels 1..33: mixing ratios (density over the
// air density 353.20566 p / (1013.25 T) kg/m3) averaged over each layer and
// weighted by its pressure difference. 32-bit arithmetic.
AbsorberColumns absorber_columns(const DoviAtm& atm);

struct TargetCut {
  float target_altitude = 0.0f;  // km above sea level, as used
  AbsorberColumns above;         // columns above the target
};

// Moves the bottom of `atm` up to the target. `deck_value` is the (negative)
// target value of the deck: its absolute value is the altitude in km; -100 or
// less puts the target at 99.99 km. Level 1 becomes the target level
// (pressure log-linear, the other fields linear in altitude), the levels above
// it move down, and the levels freed below the sentinel are interpolated
// linearly in the level index between the old level 33 and level 34.
// The altitude must lie inside the profile (validate_target_altitude).
TargetCut pressure(DoviAtm& atm, float deck_value);

struct PlaneCut {
  float plane_altitude = 0.0f;  // km above sea level, as used
  AbsorberColumns below;        // columns between the target and the plane
  float ray_fraction = 0.0f;    // Rayleigh optical depth below the plane / whole
};

// The atmosphere between the target (level 1 of `atm`) and a plane
// `plane_height` km above it, written to `planesim`: the levels of `atm` below
// the plane, then the plane level at every remaining level up to 34. An
// absolute altitude of 100 km or more is placed at 1000 km. A plane inside a
// top layer whose upper level has zero pressure (the sentinel) gets pressure
// 0, where the log-linear pressure is undefined. `atm` is not changed; the
// altitude must lie inside it (validate_plane_altitude).
PlaneCut presplane(const DoviAtm& atm, DoviPlanesim& planesim, float plane_height);

}  // namespace dov
