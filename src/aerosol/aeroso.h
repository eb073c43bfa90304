// The aerosol of a run at the 20 discrete wavelengths: a standard or user
// mixture of the four basic components, a single-component model, a Mie
// computation for size distributions, or a ".mie" file of an earlier Mie run.
#pragma once

#include <string>

#include "aerosol/aer_records.h"
#include "aerosol/mie_in.h"
#include "util/disc_records.h"
#include "util/offset_array.h"
#include "util/report_format.h"

namespace dov {

using MixFractions = OffsetArray<float, 1, n_components>;

// How the aerosol was put together, for the checks of a run.
struct AerosolMix {
  int n_comp = 0;                                 // components mixed (4, 1, or 0)
  OffsetArray<double, 1, n_components> fraction;  // number fractions c(k)
  double ext_550 = 0.0;                           // mixture extinction at 0.55 um, um^2
  WlArray rel_sca;                                // scattering relative to ext_550
};

// aeroso: fills dovi_aer and dovi_phase for the aerosol model code
//   0 none; 1-4 mixtures by volume fractions `mix_fractions` (dust-like,
//   water-soluble, oceanic, soot); 5 desert, 6 biomass burning, 7 stratospheric;
//   8-11 Mie computation from mie_in; 12 the ".mie" file named in `mie_file`.
// `cos_scatter` is the cosine of the observation's scattering angle (-1..1),
// `mie_file` an 80-column blank-padded name (the name ends at its first blank).
// With pol_mode non-zero the second and third phase-matrix elements are mixed
// and filed too. dovi_coef and dovi_aerbas are left with the last component
// loaded; for code 12 n_quad is taken from the file, otherwise it must already
// be set (83 for codes 1-7). The results of a Mie computation (8-11) are not
// filed here: see save_mie_results. Throws InputError for a code outside
// 0..12 and for a results file that cannot be read; a Mie term count beyond
// the series limit ends the run with the fatal message on `report`.
// `threads` bounds the threads of the Mie computation (0: every available
// core).
AerosolMix aeroso(int aer_model, const MixFractions& mix_fractions, float cos_scatter,
                  const WlArray& wl_disc, const std::string& mie_file, int pol_mode, DoviAer& aer,
                  DoviPhase& phase, DoviCoef& coef, DoviAerbas& aerbas, MieIn& mie_in,
                  NumQuad& num_quad, Report& report, int threads = 0);

// Files the results of a Mie computation (codes 8-11) in the ".mie" file
// named in `mie_file`: the tables aeroso left in `aer` and `phase`, with its
// mixture `mix`, on the grid of `num_quad` angles. A run calls it only once
// its whole deck has been read and accepted, so that a deck refused further on
// leaves the file of an earlier run as it was. Throws InputError if the file
// cannot be written.
void save_mie_results(const std::string& mie_file, const WlArray& wl_disc, const DoviAer& aer,
                      const DoviPhase& phase, const AerosolMix& mix, const NumQuad& num_quad,
                      int pol_mode);

}  // namespace dov
