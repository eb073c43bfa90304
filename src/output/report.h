// The report: the conditions of the run, written once the whole deck has been
// read and processed, before the spectral integration.
#pragma once

#include <string>

#include "spectra/ffu.h"

namespace dov {

struct Run;
struct SceneNames;

// The conditions, with the names of scene_names(run).
void write_conditions(Run& run, const SceneNames& names);

// Band average of a per-step quantity, weighted by the filter (halved at the
// two end steps) and the solar irradiance, without the monochromatic rule.
float band_average(Run& run, const SpectralArray& value);
// The absolute altitude of a plane's top level (km), 0 for other sensors.
float plane_top_altitude(const Run& run);

// An azimuth (degrees) as the report's F6.2 fields print it: one of -100 or
// below (a deck value down to -360, or the signed difference of the ocean's
// default, down to -720) is the same direction one or two turns up, which
// the field can hold; a
// difference above 360 (a view azimuth of -180 .. 180 from the AVHRR orbit
// against a solar one of 0 .. 360, or user azimuths of opposite signs) is
// the same direction one turn down, as the run brings the relative azimuth
// in radians within one turn.
float printable_azimuth(float deg);

}  // namespace dov

namespace dov {

struct BandResults;
struct StepTable;

// The step-by-step table of band code -2 (nothing for other codes), right
// after the conditions: its header, then each row after the lines the models
// wrote in its step; last the lines of a step the run stopped in.
void write_step_table(Run& run, const StepTable& steps);

// The band-integrated results, after the spectral loop.
void write_results(Run& run, const BandResults& r);

}  // namespace dov
