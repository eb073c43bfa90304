// The semi-empirical canopy model of Pinty and Verstraete (brdf_model 2):
// single scattering by leaves with a leaf-orientation function, a hot-spot
// term from the size of the sun flecks, a choice of leaf phase function and
// an optional approximate multiple-scattering term (Dickinson et al.). The
// model does not depend on the wavelength.
//
// mvbp1 evaluates one geometry and validates its inputs; versbrdf fills a
// table on the grid contract of surface/brdf.h and versalbe integrates the
// spherical albedo. Unacceptable inputs are reported by numbered messages,
// each written to the report as one blank and the 80-column text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "surface/brdf.h"
#include "surface/brdf_params.h"
#include "util/offset_array.h"
#include "util/report_format.h"

namespace dov {

// options(1) hot spot on (1), options(2) BRDF scaling om/4 (1) or
// radiance-type om/(4 pi) mu_s (0), options(3) leaf orientation: 0 kappa1
// and kappa2 given, 1 Goudriaan's parametrization by chil, 2 the modified
// one; options(4) leaf phase function: 0 isotropic, 1 Henyey-Greenstein,
// 2 two-term Legendre; options(5) approximate multiple scattering on (1).
using VersOptions = OffsetArray<int, 1, 5>;
// Illumination zenith, observation zenith, relative azimuth; radians.
using VersAngles = OffsetArray<float, 1, 3>;
// om (leaf single-scattering albedo), assym or beta1, beta2.
using VersOptics = OffsetArray<float, 1, 3>;
// lad (leaf area density lambda), rad (radius of the sun flecks r),
// kpa1 or ksil (chil), kpa2.
using VersStruct = OffsetArray<float, 1, 4>;

struct Mvbp1Result {
  float reflectance = 0;  // -1 for any code from 201 upward
  int error_code = 0;     // 0, or the last finding of the call
};

// The reflectance of one geometry, all in 32 bits. An option outside its
// accepted values is reset to 1 in `options` (codes 101..105) and the
// evaluation goes on; an angle, optics or structure parameter out of range
// (codes 201..421) gives -1.
Mvbp1Result mvbp1(VersOptions& options, const VersAngles& angles, const VersOptics& optics,
                  const VersStruct& struct_);

// The message of `error_code` (one of the fifteen codes), blank-padded to 80
// columns; empty for any other code.
std::string vers_message(int error_code);

// Fills rows 1..dir.hi() of columns 1..az.hi() of `table` by mvbp1 with
// angles arccos dir(0), arccos dir(j) and the relative azimuth brought into
// [0, 2 pi]; the message of every point that has a code goes to `messages`
// (none when null).
void versbrdf(VersOptions& options, const VersOptics& optics, const VersStruct& struct_,
              const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table, Report* messages);

// The spherical albedo by albedo_quadrature, with the messages of every node
// that has a code.
float versalbe(VersOptions& options, const VersOptics& optics, const VersStruct& struct_,
               Report* messages);

// The options as the model uses them from its first evaluation on: every
// element outside its accepted values replaced by 1.
VersOptions vers_reset_options(VersOptions options);

// The refusal of deck parameters that would give -1 results (the model's
// codes 301..421, with the options reset as the model resets them) or
// undefined ones (a leaf-orientation coefficient kappa1 or kappa2 at or
// below 0, a Henyey-Greenstein asymmetry of exactly -1 or 1): each offending
// parameter with its value and the model's message or the reason. Nothing
// for acceptable parameters.
std::optional<std::string> verstraete_parameter_error(const BrdfParams& p);

// The model with the deck parameters vers_options, vers_struct and
// vers_optics. Its messages go to `messages` (none when null). A reset option
// stays reset for the model's later calls, so a bad option is reported once.
std::unique_ptr<BrdfModel> make_verstraete_model(const BrdfParams& p, Report* messages);

}  // namespace dov
