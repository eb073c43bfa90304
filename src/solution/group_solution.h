// The scattering solution of a group of scenes that differ only in their view
// direction and relative azimuth (besides what the solution does not read:
// gases, ground, correction): one solve with every view of the group as an
// output direction, from which each scene takes exactly the solution its own
// solve would give.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "solution/scattering_solution.h"
#include "solution/solution_inputs.h"
#include "transfer/discom.h"
#include "transfer/solver_grid.h"

namespace dov {

// The inputs of a scene with what depends on its view and band left out:
// the view cosine and relative azimuth, the aerosol's phase matrix at its
// scattering angle (the solvers do not read it), the geometry slots of the
// grids (every solver call writes them first) and the discrete wavelengths
// its band needs (the functions at one wavelength do not depend on the
// others computed). Scenes with equal keys form one group, solved at the
// union of their wavelengths.
void take_group_key(const SolutionInputs& in, SolutionInputs& key);

struct GroupSolution {
  // The solution of the group with the view-dependent functions as the runs
  // start them; the aerosol's optics are each scene's own.
  ScatteringSolution base;
  ViewSet views;
  WavelengthSet wavelengths;  // the union of the scenes' wavelengths
  // By wavelength l solved: the phase matrix and the user profile as a run
  // whose last wavelength is l leaves them.
  std::vector<DoviPolar> polar_after;
  std::vector<AeroProf> profile_after;
  std::vector<ViewFunctions> by_azimuth;    // by azimuth entry of views
  std::vector<std::exception_ptr> failure;  // by view
  // False when a scene cannot be finished from it and solves alone: the
  // solve wrote a message or set the error flag (a layering error, which its
  // own runs meet at the same point but whose carried-over fields are not
  // kept here), threw, was capped to the equivalent wavelength, or started
  // on a set error flag.
  bool usable = false;
};

// Solves the group of `key` (take_group_key) for `views` at `wavelengths`,
// on up to `threads` threads (the results do not depend on it).
std::unique_ptr<GroupSolution> solve_group(const SolutionInputs& key, const ViewSet& views,
                                           const WavelengthSet& wavelengths, int threads = 1);

// Whether a scene may be served by a group: its band is solved at the
// wavelengths it needs (not reduced to its equivalent wavelength under a
// work cap) and its solve starts without an error.
bool groupable(const SolutionInputs& in);

// The atmospheric functions of the scene of inputs `in` (a member of the
// group) from the group's solution, exactly those atmospheric_functions_of_band
// gives for `in`, with an empty trace; false when the group cannot give
// them (not usable, the scene's view or azimuth not among its views, or its
// own solve would have diverged).
bool functions_from_group(const GroupSolution& group, const SolutionInputs& in,
                          ScatteringSolution& solution);

}  // namespace dov
