// Azimuth-independent successive orders of scattering for an atmosphere lit
// from below by a uniform unit radiance (a Lambertian emitting black ground):
// by reciprocity the total radiance it sends up in a direction is the total
// transmittance for the sun in that direction, and the flux it returns to the
// ground is half the spherical albedo.
#pragma once

#include "transfer/solver_grid.h"
#include "util/offset_array.h"

namespace dov {

// Three sums that iso adds to (the caller zeroes them).
using IsoSums = OffsetArray<float, -1, 1>;

// iso adds to
//   x(-1) the total upward radiance at the sensor level in direction dir_grid(half_count),
//   x(1)  the total upward radiance at the top in direction dir_grid(half_count),
//   x(0)  the downward flux at the ground, sum over j = 1..half_count-1 of
//         dir_grid(j) cos_weights(j) T(-j).
// The unit radiance enters at the ground; the scattered light meets a black
// ground. Layering with eps = 0.001 and plane tolerance 0.005; only the
// Fourier-0 term, in 64 bits. Upward directions are those with dir_grid(j) > 0
// (direction 0 included when it holds a positive cosine). Returns false after
// the layering error ("check aerosol measurements or plane altitude", error
// flag set), x unchanged. Throws SolverDivergence when the orders of the
// scattered light grow or send out more light than they scattered.
bool iso(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
         float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
         GridRef cos_weights, IsoSums& x, const ScatteringRecords& rec);

// iso for the views of `views` at once (ViewSynthesis, dir_grid covering
// their slots): adds to views.i, at each azimuth entry of a view, what a call
// with that view alone in slot half_count adds to x(-1); divergences into
// views.failure. Returns false after the layering error, views.i unchanged.
bool iso(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
         float tau_ray_p, float sensor_height, int n_layers, int half_count, GridRef dir_grid,
         GridRef cos_weights, ViewSynthesis& views, const ScatteringRecords& rec);

}  // namespace dov
