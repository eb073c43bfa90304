// The deck parameters of the Kuusk model for which its formulas break down:
// a logarithm of 0, divisions by zero, leaf optics the plate model cannot
// give in 64-bit arithmetic, negative extinction or reflectances.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "surface/kuusk.h"

namespace dov {

namespace {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string found(const char* name, float v) {
  return std::string(", found ") + name + " = " + num(v);
}

std::string at_nm(int l) { return " at " + num(leaf_soil_wavelength(l)) + " nm"; }

// The smallest value over the upper hemisphere of the G function after the
// weighting of the elliptical distribution, (G - 0.5) q + 0.50072, G that of
// leaves at the modal inclination. ladak, ggg(14) and u1, u2 must be set.
double smallest_weighted_g(const KuuskState& s) {
  const double q = 2.653 * s.ggg(36) + 1.432 * s.ggg(37);
  // The limit at the horizon, where every leaf but the vertical ones is
  // seen edge-on from one side: (2/pi) sin thm.
  double g_min = 0.636619773 * s.ladak.sin_thm;
  for (int i = 0; i < 900; ++i)
    g_min = std::min(g_min, leaf_projection(s, i * 0.1 * 0.0174532925199433));
  return (g_min - 0.5) * q + 0.50072;
}

// The diffuse field holds exp(w) with factors up to a few hundred: beyond
// this w it overflows.
constexpr double largest_diffuse_thickness = 600.0;

}  // namespace

std::optional<std::string> kuusk_parameter_error(const BrdfParams& p, float wl_min, float wl_max) {
  const struct {
    const char* name;
    float value;
  } all[] = {{"LAI", p.kuusk_lai}, {"eps", p.eps},  {"thm", p.thm}, {"sl", p.sl},    {"cAB", p.cab},
             {"cW", p.cw},         {"N", p.leaf_n}, {"cn", p.cn},   {"rsl1", p.rsl1}};
  for (const auto& a : all) {
    if (!std::isfinite(a.value)) {
      return std::string("the Kuusk ") + a.name + " must be a finite number" +
             found(a.name, a.value);
    }
  }
  // ln(1 - eps) enters the weights of the leaf angle distribution.
  if (!(p.eps < 1.0f)) {
    return "the Kuusk eps must be below 1 (ln(1 - eps) is undefined)" + found("eps", p.eps);
  }
  // Up to 1e-5 the model leaves the leaves out of the single scattering and
  // with them the G functions, which stay 0: the diffuse field is then 0/0.
  if (!(p.kuusk_lai > 1e-5f)) {
    return "the Kuusk LAI must be above 1e-05 (without leaves the diffuse field is 0/0)" +
           found("LAI", p.kuusk_lai);
  }
  // sl divides the hot-spot terms and the clumping exponents.
  if (!(p.sl > 0.0f)) {
    return "the Kuusk hot-spot size sl must be above 0" + found("sl", p.sl);
  }
  // Beyond 90 degrees the leaf projections are imaginary; below 0 the
  // formulas do not give the mirror of a positive inclination.
  if (!(p.thm >= 0.0f && p.thm <= 90.0f)) {
    return "the Kuusk modal leaf inclination thm must be between 0 and 90 degrees" +
           found("thm", p.thm);
  }
  if (p.cab < 0.0f) {
    return "the Kuusk chlorophyll content cAB must not be negative" + found("cAB", p.cab);
  }
  if (p.cw < 0.0f) {
    return "the Kuusk water content cW must not be negative" + found("cW", p.cw);
  }
  if (!(p.leaf_n > 0.0f)) {
    return "the Kuusk leaf structure parameter N must be above 0" + found("N", p.leaf_n);
  }

  const auto row = [](float wl) {
    const double w = std::clamp(1000.0 * static_cast<double>(wl), 404.0, 2500.0);
    return kuusk_wavelength_index(w);
  };
  const int first = row(std::min(wl_min, wl_max));
  const int last = row(std::max(wl_min, wl_max));
  KuuskState s;
  for (int l = first; l <= last; ++l) {
    const float wl = static_cast<float>(leaf_soil_wavelength(l) / 1000.0);
    akbrdf_setup(s, p.eps, p.thm, p.kuusk_lai, p.sl, p.rsl1, wl, p.cn, p.cab, p.cw, p.leaf_n,
                 nullptr);
    const double absorption = p.cab * dat().kab(l) + dat().k0(l) + p.cw * dat().kw(l);
    const LeafOut& leaf = s.leafout;
    // At 2500 nm k0 and kab are 0: there only water absorbs.
    if (!(s.leafin.k < 1.0)) {
      return "the Kuusk leaf absorbs nothing" + at_nm(l) +
             " (cAB x kab + k0 + cW x kw = " + num(absorption) +
             "), where the plate model and the diffuse field are undefined: cW must be above 0" +
             found("cW", p.cw);
    }
    // In 64-bit arithmetic Stokes' solution for the pile of plates cancels
    // out beyond an absorption of about 12.8 (N other than 1); N well below 1
    // gives negative reflectances.
    if (!(std::isfinite(leaf.reflectance) && std::isfinite(leaf.transmittance) &&
          leaf.reflectance >= 0.0 && leaf.transmittance >= 0.0 &&
          leaf.reflectance + leaf.transmittance <= 1.0)) {
      return "the Kuusk leaf of N = " + num(p.leaf_n) + ", cAB = " + num(p.cab) +
             " and cW = " + num(p.cw) + " has no valid optics" + at_nm(l) +
             " (absorption cAB x kab + k0 + cW x kw = " + num(absorption) + ", reflectance " +
             num(leaf.reflectance) + ", transmittance " + num(leaf.transmittance) + ")";
    }
    // The Fresnel reflectance of the leaf surface is real only for a
    // relative index of at least 1.
    if (!(s.cfresn(1) >= 1.0)) {
      return "the Kuusk leaf-surface index cn x n must be at least 1" + at_nm(l) +
             " (n = " + num(dat().n(l)) + ")" + found("cn", p.cn);
    }
    // The diffuse leaf reflectance is what the leaf reflects beyond its
    // surface's normal-incidence Fresnel reflectance.
    if (!(s.aaa(1) >= 0.0)) {
      const double specular = leaf.reflectance - s.aaa(1);
      return "the Kuusk leaf reflectance " + num(leaf.reflectance) + at_nm(l) +
             " (N = " + num(p.leaf_n) + ", cAB = " + num(p.cab) + ", cW = " + num(p.cw) +
             ") must not be below the reflectance of the leaf surface ((1 - cn n) / (1 + cn n))^2 "
             "= " +
             num(specular) + found("cn", p.cn);
    }
    if (!(s.soildata.rsoil >= 0.0 && s.soildata.rsoil <= 1.0)) {
      return "the Kuusk soil reflectance rsl1 x phis1 + (0.0862 - 0.48 rsl1) x phis2 must lie "
             "between 0 and 1" +
             at_nm(l) + " (it is " + num(s.soildata.rsoil) + ")" + found("rsl1", p.rsl1);
    }
    s.aaa(1) = leaf.reflectance;
    const double w = diffuse_coefficients(s).w;
    if (!(w < largest_diffuse_thickness)) {
      return "the Kuusk LAI is too large: the diffuse field exp(w) overflows" + at_nm(l) +
             " (w = " + num(w) + ")" + found("LAI", p.kuusk_lai);
    }
  }

  // A negative G would be a negative extinction: near eps = 1 the weighting
  // of the elliptical distribution overshoots.
  if (p.eps >= 0.4f) {
    const double g = smallest_weighted_g(s);
    if (!(g > 0.0)) {
      return "the Kuusk eps is too close to 1 for thm = " + num(p.thm) +
             ": the leaf projection G becomes negative (" + num(g) + ")" + found("eps", p.eps);
    }
  }
  return std::nullopt;
}

}  // namespace dov
