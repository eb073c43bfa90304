// The contract every bidirectional reflectance (BRDF) source obeys.
//
// A brdf routine fills a BRDF table on a direction grid of `rows` rows
// (indices -rows..rows) and an azimuth grid of `columns` nodes (1..columns):
//   dir(0)      cosine of the incident zenith angle,
//   dir(j)      cosine of the outgoing zenith angle of row j = 1..rows,
//   dir(-rows)  relative azimuth in radians;
// row j < rows of column k is the BRDF at relative azimuth dir(-rows) +
// az(k), row `rows` the one at dir(-rows) alone, so that the last row holds
// the observation-direction value in every column. Only rows 1..rows are
// written. With one row and one column this is the observation call.
#pragma once

#include <memory>

#include "util/offset_array.h"

namespace dov {

using BrdfDirGrid = DynOffsetArray<float>;  // -rows..rows
using BrdfAzGrid = DynOffsetArray<float>;   // 1..columns, radians
using BrdfTable = DynOffsetArray2<float>;   // -rows..rows x 1..columns

// The three parts of the ocean's reflectance at the geometry of a call's last
// row (the observation geometry of an observation call).
struct OceanComponents {
  float foam = 0;
  float water = 0;
  float glint = 0;
};

class BrdfModel {
 public:
  virtual ~BrdfModel() = default;

  // The brdf routine at `wavelength` (um; read by the wavelength-dependent
  // models only). `components`, when given, receives the ocean's parts.
  virtual void brdf(float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az,
                    BrdfTable& table, OceanComponents* components = nullptr) const = 0;

  // The albe routine: the spherical albedo at `wavelength`.
  virtual float albedo(float wavelength) const = 0;

  // True for a BRDF that depends on the wavelength: its observation call is
  // made at every 2.5 nm step of the band.
  virtual bool spectral() const { return false; }

  // The ocean's BRDF depends also on the wind's azimuth, given from the
  // incident direction (solar azimuth - wind azimuth). For light arriving
  // from an azimuth `turn` radians more than the sun's this returns the model
  // with that azimuth referred to the light's own direction. Null for a BRDF
  // that depends on the azimuths only through the relative azimuth of its two
  // directions (every other model).
  virtual std::unique_ptr<BrdfModel> incidence_turned(float /*turn*/) const { return nullptr; }
};

}  // namespace dov
