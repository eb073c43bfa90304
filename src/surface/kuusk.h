// Kuusk's multispectral canopy reflectance model: a homogeneous canopy of
// leaves with an elliptical inclination distribution over a soil; single
// scattering by the leaves with a hot spot, specular reflection from the leaf
// surfaces, the soil seen through the gaps, and a two-stream diffuse field.
// Leaf and soil optics come from the tabulated spectra of surface/leaf_soil.h,
// so the model depends on the wavelength (404 to 2500 nm).
//
// The routines share the work records of KuuskState, as the model defines
// them: akbrdf sets up the optics of a wavelength and evaluates a table of
// directions; akalbe integrates the albedo from the state the last akbrdf
// call left (its leaf and soil optics and its two clumping factors). All
// arithmetic is 64-bit; the direction grid and the table are 32-bit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "surface/brdf.h"
#include "surface/brdf_params.h"
#include "surface/leaf_soil.h"
#include "util/offset_array.h"
#include "util/report_format.h"

namespace dov {

// Leaf angle distribution: eccentricity, modal inclination thm (radians) with
// its sine and cosine.
struct Ladak {
  double eps = 0;
  double thm = 0;
  double sin_thm = 0;
  double cos_thm = 0;
};

// Integer flags (1 wavelength index, 2 swap flag of biz, 7 and 8 the node
// counts of the albedo integration; 3 to 6 unused) and the two Gauss rules of
// the albedo: x1, w1 the 6 positive nodes of the 12-point rule, x2, w2 the 8
// of the 16-point rule, largest first.
struct Count {
  OffsetArray<int, 1, 8> flags;
  OffsetArray<double, 1, 10> x1, x2, w1, w2;
};

// The work records of one Kuusk model, zero at the start.
struct KuuskState {
  Ladak ladak;
  // 1 leaf diffuse reflectance (the full leaf reflectance while difr92 runs),
  // 2 leaf transmittance, 3 LAI, 4 sl, 5 view clumping factor, 6 sun
  // clumping factor, 7 single-scattering result, 8 diffuse result,
  // 9 directional-hemispherical result.
  OffsetArray<double, 1, 9> aaa;
  // 1 Gamma_r, 2 Gamma_t, 3 G of direction A, 4 G of direction B;
  // 5..7 thetaA, sin, cos; 8..10 thetaB, sin, cos; 11..13 phi, sin, cos;
  // 14 pi/2 - thm; 15..20 sin thmin, cos thmin, sin thmax, cos thmax, thmin,
  // thmax; 21 cos thmax sin thmin; 22 cos thmin sin thmax; 23 cos phi (21) +
  // (22); 24 (21) sin phi; 25 cot thmin; 26 cot thmax; 27 cos thmin cos thmax;
  // 28 sin thmin sin thmax; 29 cos g; 30 g/2; 31 sin(g/2); 32 cos(g/2); 33 g;
  // 34 sin g; 35 pi - g; 36 u1; 37 u2. g is the angle between directions A
  // and B.
  OffsetArray<double, 1, 37> ggg;
  // 1 relative index of the leaf surface (cn n), 2 leaf-hair index (0).
  OffsetArray<double, 1, 2> cfresn;
  // 1 sun zenith (radians), 2 cn, 3 cAB, 4 cW, 5 result.
  OffsetArray<double, 1, 5> msrmdata;
  Count count;
  LeafIn leafin;
  LeafOut leafout;
  SoilData soildata;
};

// Standard Gauss-Legendre rule of nq points on [-1, 1], nodes ascending,
// from the built-in tables for nq = 2, 4, 6, 8, 10, 12, 14, 16, 20 and 48
// (indices 1..nq).
struct GaussRule {
  DynOffsetArray<double> nodes, weights;
};
// Any other nq writes " ***   dakg - inacceptable nq" and stops the run
// (ModelStop).
GaussRule dakg(int nq, Report* report);

// Elliptical leaf angle density at leaf-normal zenith thetan (radians),
// normalized so that its integral with sin thetan over (0, pi/2) is 1.
double glak(KuuskState& s, double thetan);

// Fresnel reflectance of the leaf surface at incidence g/2 (from ggg(32)).
double gmf(const KuuskState& s);

// For leaves at the single inclination thm, spread uniformly in azimuth: the
// mean projection G of a direction of zenith theta (radians), |cos theta cos
// thm| while no leaf is seen edge-on, beyond that the closed form of the
// integral over leaf azimuth.
double leaf_projection(const KuuskState& s, double theta);

// For the same leaves and the ordered geometry of ggg 12..35: the integrals
// over leaf azimuth (0, 2 pi) of the positive part (sp) and of the magnitude
// of the negative part (sm) of (n . Omega_min)(n . Omega_max), n the leaf
// normal and Omega_min, Omega_max the directions of zenith thmin and thmax.
struct LeafAzimuthIntegrals {
  double sp = 0;
  double sm = 0;
};
LeafAzimuthIntegrals leaf_azimuth_integrals(const KuuskState& s);

// Leaf scattering phase terms Gamma_r, Gamma_t and the G functions of the two
// ordered directions (ggg 1..4) for the geometry of ggg 12..35.
void gmd92(KuuskState& s);

// Single scattering, specular reflection and the soil seen through the canopy
// for directions A (ggg 5..7), B (ggg 8..10) and azimuth phi (ggg 11..13):
// aaa(7).
void biz(KuuskState& s);

// The diffuse field (two-stream, with the soil below) for the same geometry:
// aaa(8). Reads aaa(1) as the full leaf reflectance.
void difr92(KuuskState& s);

// The geometry-free coefficients of difr92 with aaa(1) the full leaf
// reflectance: t the mean of leaf reflectance and transmittance, gg the
// asymmetry term, uu and vv the attenuation and back-scattering coefficients
// of the two streams times LAI, and w = sqrt(uu^2 - vv^2), the optical
// thickness of the canopy for the homogeneous solution exp(+-w).
struct DiffuseCoefficients {
  double t = 0, gg = 0, uu = 0, vv = 0, w = 0;
};
DiffuseCoefficients diffuse_coefficients(const KuuskState& s);

// One geometry: direction A at ggg(5) (view), direction B at msrmdata(1)
// (sun), azimuth at ggg(11); result msrmdata(5) = aaa(7) + aaa(8).
void msrm(KuuskState& s);

// Directional-hemispherical reflectance for illumination at thetaA (ggg 5..7):
// aaa(9). Reads the node tables of count.
void akd(KuuskState& s);

// The set-up of akbrdf at `wavelength` um: leaf angle constants, leaf optics
// (aaa 1..2, cfresn, leafin, leafout), the soil spectrum, the wavelength index
// and the weights u1, u2 (ggg 36, 37). A wavelength outside 404 to 2500 nm
// writes " AKBRDF: wavelength out of range" to `report` and stops the run
// (ModelStop).
void akbrdf_setup(KuuskState& s, float eps, float thm, float lai, float sl, float rsl1,
                  float wavelength, float cn, float cab, float cw, float n, Report* report);

// The brdf routine: sets up leaf and soil optics at `wavelength` um and the
// leaf angle constants, then fills rows 1..rows of every column of `table`
// following the grid contract of surface/brdf.h. A wavelength outside 404 to
// 2500 nm writes " AKBRDF: wavelength out of range" to `report` and stops the
// run (ModelStop).
void akbrdf(KuuskState& s, float eps, float thm, float lai, float sl, float rsl1, float wavelength,
            float cn, float cab, float cw, float n, const BrdfDirGrid& dir, const BrdfAzGrid& az,
            BrdfTable& table, Report* report);

// The spherical albedo from the state the last akbrdf call left.
float akalbe(KuuskState& s);

// Grid index l of a wavelength w in nm within 404..2500 nm: the nearest
// integer to (w - 400) / 4 up to 800 nm, 100 + the nearest to (w - 800) / 17
// beyond.
int kuusk_wavelength_index(double w);

// The Kuusk model with the deck parameters kuusk_lai, eps, thm (degrees), sl,
// cab, cw, leaf_n, cn and rsl1: spectral, so its observation call is made at
// every step of the band; its grids and albedo come at the equivalent
// wavelength. `messages` receives the wavelength-range stop (may be null).
std::unique_ptr<BrdfModel> make_kuusk_model(const BrdfParams& p, Report* messages);

// The refusal of parameters for which the model's results are undefined or
// plainly wrong, naming the parameter and its value; nothing for usable
// parameters. The wavelength-dependent conditions (leaf optics, soil
// reflectance, leaf-surface index) are checked at the grid rows that
// wavelengths from wl_min to wl_max um reach; by default the whole grid.
std::optional<std::string> kuusk_parameter_error(const BrdfParams& p, float wl_min = 0.404f,
                                                 float wl_max = 2.5f);

}  // namespace dov
