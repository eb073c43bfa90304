// The ".mie" results file of a user aerosol model: written after a Mie
// computation, read back (aerosol code 12) in the fixed-column layout below.
//
//   record 1        n_quad, right-justified in 12 columns
//   record 2        column titles
//   records 3-22    per wavelength: 2X F8.4 wavelength; 4 x (3X F8.4 3X) relative
//                   extinction, relative scattering, single-scattering albedo,
//                   asymmetry; 2 x (2X E10.4) extinction and scattering (um^2)
//   records 23-26   two empty lines, the title " Phase Function ", the wavelengths
//   then n_quad lines per element (phase_i; phase_q and phase_u with
//                   polarization): 2X F6.2 scattering angle (deg), 20 x (1X E10.4)
#pragma once

#include <string>

#include "aerosol/aer_records.h"
#include "aerosol/phase_grid.h"
#include "transfer/disc_records.h"

namespace dov {

// The file name held in a blank-padded name field: up to its first blank.
std::string mie_file_path(const std::string& mie_file);

// What a Mie run files besides dovi_aer and dovi_phase.
struct MieFileTables {
  WlArray rel_sca;       // scattering relative to the extinction at 0.55 um
  double ext_550 = 0.0;  // the mixture's extinction at 0.55 um, um^2
};

// Writes the file atomically: a temporary file in the same folder, renamed
// over `path` once complete. Throws InputError if it cannot be written.
void write_mie_file(const std::string& path, const PhaseGrid& grid, const WlArray& wl_disc,
                    const DoviAer& aer, const MieFileTables& tables, const DoviPhase& phase,
                    int pol_mode);

// Reads n_quad, aer_ext, aer_ssa, aer_asym and phase_i (with pol_mode non-zero
// also phase_q and phase_u) for j = 1..n_quad. A file that cannot be opened,
// ends early, or holds a field that is not a number throws InputError naming
// the file and the line.
void read_mie_file(const std::string& path, int pol_mode, DoviAer& aer, DoviPhase& phase,
                   NumQuad& num_quad);

}  // namespace dov
