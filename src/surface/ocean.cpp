#include "surface/ocean.h"

#include <cmath>

#include "surface/albedo_quadrature.h"
#include "surface/ocean_glint.h"
#include "surface/ocean_water.h"
#include "util/constants.h"
#include "util/offset_array.h"

namespace dov {

namespace {

// Transmittance of the rough surface of index n + i k for light arriving at
// zenith `incident` degrees: 1 - S1 / S0, S1 the glint it reflects into the
// hemisphere and S0 the cosine-weighted solid angle, summed over the
// azimuths (outer) and zenith angles (inner).
float surface_transmittance(const HemisphereRule& rule, float wind_speed, float n, float k,
                            float wind_azimuth, float incident) {
  // Both sums use the same weights, so their common scale cancels: a glint of 1 everywhere gives
  // s1 = s0 and a transmittance of 0.
  float s0 = 0.0f, s1 = 0.0f;
  for (int a = 1; a <= 48; ++a) {
    for (int z = 1; z <= 24; ++z) {
      const float w =
          std::cos(rule.theta(z)) * std::sin(rule.theta(z)) * rule.phi_w(a) * rule.theta_w(z);
      s0 += w;
      s1 += w * sunglint(wind_speed, n, k, wind_azimuth, incident, rule.theta(z) / deg_to_rad,
                         rule.phi(a) / deg_to_rad);
    }
  }
  return 1.0f - s1 / s0;
}

class OceanModel final : public BrdfModel {
 public:
  OceanModel(float wind_speed, float wind_rel_azimuth, float salinity, float pigment,
             bool turned = false)
      : wind_speed_(wind_speed),
        wind_rel_azimuth_(wind_rel_azimuth),
        salinity_(salinity),
        pigment_(pigment),
        turned_(turned) {}

  void brdf(float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents* components) const override {
    const OceanComponents parts = oceabrdf(wind_speed_, wind_rel_azimuth_, salinity_, pigment_,
                                           wavelength, dir, az, table, turned_ ? &memo_ : nullptr);
    if (components != nullptr) *components = parts;
  }

  float albedo(float wavelength) const override {
    return oceaalbe(wind_speed_, wind_rel_azimuth_, salinity_, pigment_, wavelength);
  }

  bool spectral() const override { return true; }

  // The wind azimuth from the turned incident direction: its azimuth minus
  // the wind's, degrees.
  std::unique_ptr<BrdfModel> incidence_turned(float turn) const override {
    return std::make_unique<OceanModel>(wind_speed_, wind_rel_azimuth_ + turn / deg_to_rad,
                                        salinity_, pigment_, true);
  }

 private:
  float wind_speed_, wind_rel_azimuth_, salinity_, pigment_;
  // A turned model serves one column of the sky table, every call toward
  // the view direction: it keeps that direction's transmittance. It is made
  // for one caller and never shared between threads.
  bool turned_;
  mutable OceanTransmittanceMemo memo_;
};

}  // namespace

OceanComponents oceabrdf(float wind_speed, float wind_rel_azimuth, float salinity, float pigment,
                         float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az,
                         BrdfTable& table, OceanTransmittanceMemo* memo) {
  const int rows = dir.hi();
  const int columns = az.hi();
  const float ts = std::acos(dir(0)) / deg_to_rad;
  const WaterIndex index = indwat(wavelength, salinity);
  const float nabs = std::sqrt(index.n * index.n + index.k * index.k);
  const float w = foam_fraction(wind_speed);
  const float rwc = w * foam_reflectance(wavelength);
  const float rw = morcasiwat(wavelength, pigment);

  // Without light from the water body its transmittances through the surface
  // are not needed.
  const bool water_body = rw > 0.0001f;
  const HemisphereRule& rule = hemisphere_rule();
  const float tds =
      water_body ? surface_transmittance(rule, wind_speed, index.n, index.k, wind_rel_azimuth, ts)
                 : 1.0f;

  OceanComponents parts;
  for (int j = 1; j <= rows; ++j) {
    const float tv = std::acos(dir(j)) / deg_to_rad;
    float tdv = 1.0f;
    if (water_body) {
      // Light leaving the water at tv travels at tw below the surface, whose
      // relative index seen from there is 1 / n.
      const float tw = std::asin(std::sin(tv * deg_to_rad) / index.n) / deg_to_rad;
      if (memo != nullptr && memo->held && memo->wavelength == wavelength && memo->tw == tw) {
        tdv = memo->value;
      } else {
        tdv = surface_transmittance(rule, wind_speed, 1.0f / index.n, 0.0f, wind_rel_azimuth, tw);
        if (memo != nullptr) *memo = {true, wavelength, tw, tdv};
      }
    }
    const float rwb = (1.0f / (nabs * nabs)) * tds * tdv * rw / (1.0f - 0.485f * rw) * (1.0f - rwc);
    for (int k = 1; k <= columns; ++k) {
      float phi = j < rows ? dir(-rows) + az(k) : dir(-rows);
      if (phi < 0.0f) phi += two_pi;
      if (phi > two_pi) phi -= two_pi;
      const float rog =
          sunglint(wind_speed, index.n, index.k, wind_rel_azimuth, ts, tv, phi / deg_to_rad);
      const float rgl = (1.0f - w) * rog;
      table(j, k) = rwc + rgl + rwb;
      parts = OceanComponents{rwc, rwb, rgl};
    }
  }
  return parts;
}

float oceaalbe(float wind_speed, float wind_rel_azimuth, float salinity, float pigment,
               float wavelength) {
  const float w = foam_fraction(wind_speed);
  const float rwc = w * foam_reflectance(wavelength);
  const WaterIndex index = indwat(wavelength, salinity);
  const float rw = morcasiwat(wavelength, pigment);
  const float rge = glitalbe(wind_speed, index.n, index.k, wind_rel_azimuth);
  // 0.515 is 1 - 0.485, the share of upwelling light that escapes. With rw = 0 only foam and glint
  // remain.
  return rwc + (1.0f - w) * rge + (1.0f - rwc) * 0.515f * (1.0f - rge) * rw / (1.0f - 0.485f * rw);
}

std::unique_ptr<BrdfModel> make_ocean_model(float wind_speed, float wind_rel_azimuth,
                                            float salinity, float pigment) {
  return std::make_unique<OceanModel>(wind_speed, wind_rel_azimuth, salinity, pigment);
}

}  // namespace dov
