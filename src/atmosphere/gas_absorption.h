// The gaseous absorption of one run, for the spectral loop: everything that
// does not depend on the wavelength (layer temperatures, mixing ratios,
// pressure weights, the absorber columns W, the amounts of the intervals
// without band absorption) is computed once from the profiles; each call then
// gives the 7 x 3 transmittances at one wavelength, bit for bit those of
// abstra with the same arguments.
#pragma once

#include <array>

#include "atmosphere/abstra.h"
#include "atmosphere/atm_records.h"
#include "atmosphere/gas_model.h"
#include "util/offset_array.h"
#include "util/print_error.h"
#include "util/report_format.h"

namespace dov {

// The values of a run that the gaseous absorption reads (abstra's inputs but
// the wavelength).
struct GasAbsorptionInputs {
  int atm_model = 0;
  float mu_s = 1.0f;
  float mu_v = 1.0f;
  float uh2o = 0.0f;  // g/cm2 above the target (atm_model 8)
  float uo3 = 0.0f;   // cm-atm above the target (atm_model 8)
  int sensor_code = 4;
  float plane_uh2o = 0.0f;  // g/cm2 below the plane (sensor_code 8)
  float plane_uo3 = 0.0f;   // cm-atm below the plane (sensor_code 8)
  float plane_ref_uh2o = 0.0f;
  float plane_ref_uo3 = 0.0f;
};

// Which water content a call uses: half of `uh2o` and `plane_uh2o` (for the
// coupling of the water vapour with the scattering) or all of it.
enum class WaterContent { half, full };

class GasAbsorption {
 public:
  // `atm` and `planesim` as the altitude cuts left them; read here only.
  GasAbsorption(const GasAbsorptionInputs& in, const DoviAtm& atm, const DoviPlanesim& planesim);

  // The transmittances at `wavelength` (um). WaterContent::half equals abstra
  // called with uh2o / 2 and plane_uh2o / 2, WaterContent::full with the whole
  // contents. A solar or view cosine of 0 writes zenith_angle_error through
  // print_error at every call (all transmittances 1); atm_model 0 gives 1.
  GasTransmittances transmittances(float wavelength, WaterContent content, DoviIer& ier,
                                   Report& report) const;

 private:
  static constexpr int top = n_levels - 1;  // absorber integrations use levels 1..33

  // What the column integrals need from one profile.
  struct ProfileTerms {
    OffsetArray<float, 1, top> te;   // layer mean temperature - 250 K
    OffsetArray<float, 1, top> te2;  // its square
    OffsetArray<float, 1, top> m_h2o;
    OffsetArray<float, 1, top> m_o3;
    OffsetArray<float, 2, top> dp;   // p(k-1) - p(k), mb
    OffsetArray<float, 2, top> dp2;  // p(k-1)^2 - p(k)^2, mb2
    float p1 = 0.0f;                 // level-1 pressure, mb
    float up_den = 0.0f;             // 2 p(1) x 1013.25
  };

  // What depends on the water content.
  struct ContentTerms {
    gas_model::ScaleFactors s;
    // Amounts with all band coefficients 0 (phi = psi = 1); their W is that
    // of every interval.
    OffsetArray<gas_model::Amounts, 1, n_band_gases> whole0;
    OffsetArray<gas_model::Amounts, 1, n_band_gases> below0;
    gas_model::Transmittances zero_row;  // the band model of such an interval
  };

  static ProfileTerms profile_terms(const DoviAtm& atm);
  static gas_model::Amounts amounts(const ProfileTerms& pr, int g, const BandCoefficients& c,
                                    float s);
  ContentTerms content_terms(float uh2o, float plane_uh2o) const;
  gas_model::PathAmounts path_amounts(const gas_model::Amounts& whole,
                                      const gas_model::Amounts& below) const;

  GasAbsorptionInputs in_;
  bool plane_ = false;
  ProfileTerms whole_;
  ProfileTerms below_;
  std::array<ContentTerms, 2> content_;  // half, full
};

}  // namespace dov
