// The report: the conditions of the run, written once the whole deck has been
// read and processed, before the spectral integration.
#pragma once

#include <string>

namespace dov {

struct Run;

void write_conditions(Run& run);

// Fixed text tables of the report.
std::string observation_title(int geom_code);           // "" for codes without a title
std::string aerosol_name(int aer_model, bool profile);  // 50 characters, blank padded

}  // namespace dov

namespace dov {

struct BandResults;

// The band-integrated results, after the spectral loop.
void write_results(Run& run, const BandResults& r);

// The header of the step-by-step table (band code -2) and one of its lines.
void write_step_header(Run& run);
void write_step_line(Run& run, float wl, float tg_total, float t_down, float t_up, float s_alb,
                     float r_atm, float swl, float r_target, float sbor, float sun_factor,
                     float toa_refl);

}  // namespace dov
