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
//
// The largest file (1001 angles, with polarization) has 3029 lines of at most
// 228 characters, about 0.7 MB; the reader refuses anything far beyond.
#pragma once

#include <cstddef>
#include <string>

#include "aerosol/aer_records.h"
#include "aerosol/phase_grid.h"
#include "util/disc_records.h"

namespace dov {

// The file name held in a blank-padded name field: up to its first blank.
std::string mie_file_path(const std::string& mie_file);

// What a Mie run files besides dovi_aer and dovi_phase.
struct MieFileTables {
  WlArray rel_sca;       // scattering relative to the extinction at 0.55 um
  double ext_550 = 0.0;  // the mixture's extinction at 0.55 um, um^2
};

// What the reader takes in: the size of a whole file and the length of one line.
inline constexpr std::size_t max_mie_file_bytes = std::size_t{4} << 20;
inline constexpr std::size_t max_mie_line_length = 4096;

// Writes the file atomically: the tables go to a new temporary file beside
// `path` (path + ".tmp" + 16 hex digits, created exclusively, so that it never
// overwrites another file, e.g. one left by a killed run), which is renamed
// over `path` once complete. Throws InputError if it cannot be written.
void write_mie_file(const std::string& path, const PhaseGrid& grid, const WlArray& wl_disc,
                    const DoviAer& aer, const MieFileTables& tables, const DoviPhase& phase,
                    int pol_mode);

// Reads n_quad, aer_ext, aer_ssa, aer_asym and phase_i (with pol_mode non-zero
// also phase_q and phase_u) for j = 1..n_quad. Only a regular file is read (a
// FIFO or a device is refused before it is opened, and opening never waits),
// at most max_mie_file_bytes of it in lines of at most max_mie_line_length
// characters. Every field is checked: the wavelength column holds `wl_disc`
// and the angle column the n_quad angles of the phase grid (so that the count
// on line 1 matches the blocks), every number is finite, the extinction is
// above 0, the albedo within 0..1, the asymmetry within -1..1, the phase
// function not negative and the polarized elements not beyond it. Anything
// else throws InputError naming the file, the line and the field (also as
// InputError::field, e.g. "aer_ssa(8)").
void read_mie_file(const std::string& path, int pol_mode, const WlArray& wl_disc, DoviAer& aer,
                   DoviPhase& phase, NumQuad& num_quad);

}  // namespace dov
