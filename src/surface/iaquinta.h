// The Iaquinta-Pinty canopy as a BRDF source: a turbid medium of leaves
// (leaf area index, one of five leaf angle distributions, leaf reflectance Rl
// and transmittance Tl, an optional hot spot) over a Lambertian soil of
// albedo Rs. Its reflectance is the single scattering by the leaves, the soil
// seen through the canopy and the multiple scattering of the canopy; it does
// not depend on the wavelength.
//
// Both entry routines first check their parameters: a value outside the
// model's range writes its message line to `messages` and stops the run
// (ModelStop); a leaf area index below 1 or above 15 writes a warning line
// at every call and the computation goes on. With `messages` null nothing is
// written.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "surface/brdf.h"
#include "surface/brdf_params.h"
#include "util/report_format.h"

namespace dov {

// The brdf routine on the grid contract of surface/brdf.h. The sun light
// travels along pi - arccos(dir(0)). The relative azimuth of each entry (sun
// azimuth - view azimuth, as for every BRDF source) puts the sun at that
// azimuth from the view direction, so that its rays travel at the relative
// azimuth + pi: the backscatter direction (the hot spot) lies at a relative
// azimuth of 0, the forward side at pi. The multiple scattering of the
// canopy, computed once for the sun, is the same in every view direction.
// Without a hot spot (hot_spot_flag 0) hot_spot_size is not used.
void iapibrdf(int leaf_distribution, float leaf_area_index, float rl, float tl, float rs,
              int hot_spot_flag, float hot_spot_size, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table, Report* messages);

// The spherical albedo: the BRDF weighted by cos theta sin theta of both
// directions over 24 Gauss zenith angles each and 48 Gauss relative azimuths
// (in the convention of iapibrdf).
float iapialbe(int leaf_distribution, float leaf_area_index, float rl, float tl, float rs,
               int hot_spot_flag, float hot_spot_size, Report* messages);

// The model of p.leaf_distribution, p.hot_spot_flag, p.lai, p.hot_spot,
// p.rl, p.tl and p.rs; its warnings and stop messages go to `messages`.
std::unique_ptr<BrdfModel> make_iaquinta_model(const BrdfParams& p, Report* messages);

// The refusal of parameters the model's own checks let through although its
// result would not be a number: a leaf area index so close to 0 that the
// discrete-ordinates sweep over its 20 layers overflows.
std::optional<std::string> iaquinta_parameter_error(const BrdfParams& p);

}  // namespace dov
