// Leaf and soil optics of the Kuusk canopy model at one wavelength of its
// spectral grid: the reflectance and transmittance of a leaf by the
// generalized plate model (a stack of N absorbing plates with the leaf's
// refractive index), and the soil reflectance as a weighted sum of four basis
// spectra with a polynomial bidirectional shape. All arithmetic is 64-bit.
#pragma once

#include "util/offset_array.h"

namespace dov {

// The spectral grid of the leaf and soil tables: index l = 1..100 stands for
// 400 + 4 l nm (404 to 800 nm), l = 101..200 for 800 + 17 (l - 100) nm (817 to
// 2500 nm).
inline constexpr int leaf_soil_rows = 200;
using LeafSoilSpectrum = OffsetArray<double, 1, leaf_soil_rows>;

// Wavelength of grid index l, nm.
double leaf_soil_wavelength(int l);

// Table `dat`: the leaf refractive index n, the base absorption k0, the
// specific absorption of chlorophyll kab (cm2/ug) and of water kw (1/cm).
struct LeafTable {
  LeafSoilSpectrum n, k0, kab, kw;
};
const LeafTable& dat();

// The four basis soil spectra of table `soildata` (dimensionless).
struct SoilBasis {
  LeafSoilSpectrum phis1, phis2, phis3, phis4;
};
const SoilBasis& soil_basis();

// Input of `leaf`: refractive index n, structure parameter N (number of
// plates) and absorption k, which `leaf` replaces by the transmissivity of
// one plate.
struct LeafIn {
  double n = 0;
  double N = 0;
  double k = 0;
};

struct LeafOut {
  double reflectance = 0;
  double transmittance = 0;
};

// The exponential integral E1(x) for x > 0, to double precision; 0 for
// x >= 85 (where E1 is below 1e-38).
double s13aaf(double x);

// Average transmissivity of a plane dielectric surface of relative index n for
// light arriving isotropically (cosine-weighted) at incidence angles from 0
// to alpha degrees.
double tav(double alpha, double n);

// The generalized plate model: reflectance and transmittance of a leaf of N
// plates lit at incidence angles up to 59 degrees; each plate has the
// transmissivity tau = (1 - k) exp(-k) + k^2 E1(k) of its absorbing interior
// (1 without absorption), written back into leafin.k.
void leaf(LeafIn& leafin, LeafOut& leafout);

// The soil fields of table `soildata`: the weights of the four basis spectra,
// the normalization angle th2 (radians), the soil reflectance at the current
// wavelength and the bidirectional and bi-hemispherical soil terms.
struct SoilData {
  double rsl1 = 0, rsl2 = 0, rsl3 = 0, rsl4 = 0;
  double th2 = 0;
  double rsoil = 0;
  double bidirectional = 0;
  double bihemispherical = 0;
};

// rsoil = rsl1 phis1(l) + rsl2 phis2(l) + rsl3 phis3(l) + rsl4 phis4(l).
void soilspec(int l, SoilData& s);

// The bidirectional soil term for zenith angles theta_a, theta_b (radians) and
// relative azimuth of cosine cos_phi, a polynomial in the angles normalized at
// th2, and the bi-hemispherical soil term.
void soil(SoilData& s, double theta_a, double theta_b, double cos_phi);

}  // namespace dov
