// Everything the atmospheric functions of a run at the discrete wavelengths
// are computed from, as one value: the solvers of solution/ take nothing else
// (but the band's equivalent wavelength, for the depths there and a
// bidirectional ground's sky), so two runs whose inputs are equal (bit for
// bit) have the same functions, and a batch of scenes may solve them once for
// all of them.
#pragma once

#include <cstdint>
#include <memory>

#include "aerosol/aer_records.h"
#include "atmosphere/atm_records.h"
#include "transfer/aeroprof.h"
#include "transfer/dovi_polar.h"
#include "transfer/numerics.h"
#include "util/disc_records.h"
#include "util/grids.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

struct Run;

// The scalar inputs of the solvers; every member 4 bytes wide, so that the
// struct has no padding and compares as its bytes.
struct SolutionScalars {
  int sensor_code = 0;  // 0 ground level, 4 satellite, other values a plane
  int aer_model = 0;
  int aer_profile_flag = 0;
  int pol_mode = 0;
  float mu_s = 0, mu_v = 0, rel_azimuth = 0;
  float aod550 = 0, aod550_plane = 0;
  float sensor_height = 0, ray_fraction = 0;
  // The error flag when the solve starts: once set, every later layering
  // stops (and discom goes the serial way).
  int entry_error_flag = 0;
};

// By discrete wavelength (the set continued into the ultraviolet): 1 or 0.
using WavelengthSet = OffsetArray<int, first_wl_uv, 20>;

struct SolutionInputs {
  SolutionScalars scalars;
  Numerics numerics = standard_numerics;
  // With a finer grid for the atmospheric functions, that grid (empty
  // otherwise). (Beside the other 8-byte aligned members: no padding.)
  DynOffsetArray<float> disc_dir_grid;
  DynOffsetArray<float> disc_cos_weights;
  // The band enters the functions only as the discrete wavelengths it needs
  // (discrete_wavelengths_needed) and those the solvers compute: the same,
  // but under a work cap that reduces the band to its equivalent wavelength
  // (the others are then copied from the nearest computed one).
  WavelengthSet needed;
  WavelengthSet solved;
  // The records the solvers read, as the run holds them before its solve.
  // The atmosphere's gas densities do not enter the scattering: they are
  // left 0, so that scenes that differ in their gas contents share one
  // solution.
  DoviAtm atm;
  DoviAer aer;
  DoviPhase phase;
  DoviDel del;
  MultOrder multorder;
  NumQuad num_quad;
  // The records the solvers write, in their state before the solve: the
  // functions with the discrete wavelengths, the phase expansion's starting
  // state, the user aerosol profile as the deck gave it.
  DoviDisc disc;
  DoviPolar polar;
  AeroProf profile;
  // The run's direction and azimuth grids.
  DirGrid dir_grid;
  DirGrid cos_weights;
  AzGrid az_grid;
};

// Every member compared as its bits (0 and -0 differ, a NaN equals itself).
bool operator==(const SolutionInputs& a, const SolutionInputs& b);

// A hash of every member's bits, equal for equal inputs.
std::uint64_t hash_of(const SolutionInputs& in);

// The inputs of the run's solve as its records and configuration stand now
// (its band and equivalent wavelength read), into `in`. The thread count is
// not among them: the results do not depend on it.
void take_solution_inputs(const Run& run, SolutionInputs& in);

// The same, on the heap: the phase tables make the inputs large (about 280
// kB), too large for the stack of every thread.
std::unique_ptr<SolutionInputs> solution_inputs(const Run& run);

// What a solve wrote: its report lines (held) and its error flag after it
// (which started at the inputs' entry_error_flag).
struct SolveTrace {
  Report report;
  DoviIer ier;
};

// Writes the trace's lines into the run's report and takes its error flag,
// as if the solve had written on the run's own records.
void apply_trace(const SolveTrace& trace, Run& run);

}  // namespace dov
