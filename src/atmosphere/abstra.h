// Gaseous absorption at one wavelength: transmittances of seven gases along the
// sun path, the view path and both together, from a random band model on
// 10 cm-1 intervals (Goody form for water vapour, Malkmus form for the other
// gases), a water-vapour continuum near 4 um and tabulated ozone absorption in
// the visible and ultraviolet. All arithmetic in 32-bit floats.
#pragma once

#include <array>
#include <optional>

#include "atmosphere/altitude_cuts.h"
#include "atmosphere/atm_records.h"
#include "atmosphere/gas_tables.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// Gases in the order of the outputs (and of the report).
enum class Gas : int {
  water_vapour,
  ozone,
  carbon_dioxide,
  oxygen,
  nitrous_oxide,
  methane,
  carbon_monoxide,
};
inline constexpr int n_gases = 7;

// Transmittances of one gas: downward (sun path), upward (view path) and total
// (sun-ground-sensor path).
struct PathTransmittances {
  float down = 1.0f;
  float up = 1.0f;
  float total = 1.0f;
};

struct GasTransmittances {
  std::array<PathTransmittances, n_gases> gas;  // water vapour, ozone, CO2, O2, N2O, CH4, CO

  PathTransmittances& operator[](Gas g) { return gas[static_cast<int>(g)]; }
  const PathTransmittances& operator[](Gas g) const { return gas[static_cast<int>(g)]; }
};

// Water-vapour (g/cm2) and ozone (cm-atm) columns of the US 1962 profile from
// sea level, the references of the user contents of atmospheric model 8.
inline constexpr float ref_uh2o_us62 = 1.424f;
inline constexpr float ref_uo3_us62 = 0.344f;

inline constexpr char zenith_angle_error[] = "Error on zenithal angle ( near 90 deg )";

// The inputs of abstra.
struct AbstraIn {
  int atm_model = 0;        // atmospheric model code; 0: no absorption
  float wavelength = 0.0f;  // um
  float mu_s = 1.0f;        // cosine of the solar zenith angle
  float mu_v = 1.0f;        // cosine of the view zenith angle
  float uh2o = 0.0f;        // g/cm2 above the target, used with atm_model 8
  float uo3 = 0.0f;         // cm-atm above the target, used with atm_model 8
  int sensor_code = 4;      // 0 ground level, 4 satellite, other a plane (8: scaled contents)
  float plane_uh2o = 0.0f;  // g/cm2 below the plane, used with sensor_code 8
  float plane_uo3 = 0.0f;   // cm-atm below the plane, used with sensor_code 8
  // The plane profile's own columns, used with sensor_code 8 as the divisors of
  // plane_uh2o and plane_uo3; a reference of 0 (no such absorber below the
  // plane) keeps the factor 1 instead of dividing by 0.
  float plane_ref_uh2o = 0.0f;
  float plane_ref_uo3 = 0.0f;
};

struct AbstraOut {
  // The reference contents 1.424 g/cm2 and 0.344 cm-atm, given once the
  // absorption is computed (not for atm_model 0 nor after a zenith-angle error).
  std::optional<AbsorberColumns> reference;
  GasTransmittances t;
};

// The transmittances at `in.wavelength` over `atm` (from the target up) and,
// for a plane sensor, over `planesim` for the view path. A solar or view
// cosine of 0 or below (a zenith angle of 90 degrees or more, whose float
// cosine may be a tiny negative number) writes zenith_angle_error through print_error and leaves
// every transmittance at 1. Water-vapour transmittances of 1e-10 or less are
// 0; at ground level (sensor_code 0) the upward ones are 1 and the totals
// equal the downward ones.
AbstraOut abstra(const AbstraIn& in, const DoviAtm& atm, const DoviPlanesim& planesim, DoviIer& ier,
                 Report& report);

// ---- pieces of the model, shared with the per-run form (gas_absorption.h)

// The 10 cm-1 band-model interval of a wavenumber: iv = int(wn / 5) x 5 cm-1,
// family (iv - 2500) / 2560 + 1 and row (iv - F(family)) / 10 + 1 (integer
// divisions); families 1..6 have tables, 7 and above (below about 0.56 um)
// none.
struct WavenumberInterval {
  float wn = 0.0f;  // cm-1
  int iv = 0;       // cm-1, a multiple of 5
  int family = 0;
  int row = 0;
};
WavenumberInterval wavenumber_interval(float wavelength);

// Band transmittance of one path with absorber amounts `a` (strength-scaled,
// g/cm2) and `ap` (width- and pressure-scaled, g/cm2 atm); 1 when both are 0.
// Goody form, for water vapour: exp(-c1 A / sqrt(1 + q A^2 / AP)), q = c1 / c2.
float goody(const BandCoefficients& c, float a, float ap);
// Malkmus form, for the other gases: exp(-(c2 AP / (2 A)) (sqrt(1 + 4 q A^2 / AP) - 1)).
float malkmus(const BandCoefficients& c, float a, float ap);

// Continuum coefficient (g/cm2)^-1 at wavenumber wn, 2350 <= iv <= 3000.
float h2o_continuum_coefficient(float wn);

// Ozone absorption per cm-atm interpolated at wn: the visible table for
// 13000 <= iv <= 23400, the ultraviolet table for iv >= 27500. Above 50000
// cm-1 (wavelengths below 0.2 um) the last two entries are extrapolated.
float ozone_coefficient(float wn, int iv);

}  // namespace dov
