// The canopy part of the Kuusk model for one pair of directions: leaf angle
// density, specular reflection, leaf phase terms and G functions, single
// scattering with the hot spot, and the diffuse field.
#include <algorithm>
#include <array>
#include <cmath>

#include "surface/kuusk.h"

namespace dov {

namespace {

constexpr double pi64 = 3.141592653589793;
constexpr double two_pi64 = 6.283185307179586;

}  // namespace

double glak(KuuskState& s, double thetan) {
  Ladak& d = s.ladak;
  if (d.eps < 0.1) return 1.0;
  if (d.eps == 1.0) d.eps = 0.999999;
  const double eps = d.eps;
  const double es = eps * d.sin_thm;
  const double ec = eps * d.cos_thm;
  // The normalization of the density: its integral with sin thetan over
  // (0, pi/2) is 1.
  const double bb =
      eps /
      (d.sin_thm * std::log((ec + std::sqrt(1.0 - es * es)) / (std::sqrt(1.0 - ec * ec) - es)) -
       (std::atan2(es, std::sqrt(1.0 - es * es)) - std::atan2(ec, std::sqrt(1.0 - ec * ec))) *
           d.cos_thm);
  const double c = std::cos(d.thm - thetan);
  return bb / std::sqrt(1.0 - eps * eps * (c * c));
}

double gmf(const KuuskState& s) {
  const double ch = s.ggg(32);
  const double n = s.cfresn(1);
  const double a = 2.0 * (ch * ch) - 1.0 + n * n;
  const double b = 2.0 * ch * std::sqrt(a - ch * ch);
  const double d = (a - 2.0) * (ch * ch) + 1.0;
  // Unpolarized Fresnel reflectance, damped by leaf hairs (none: factor 1).
  return (a - b) * d / ((b * (1.0 - ch * ch) + d) * (a + b)) *
         std::exp(-(std::sqrt(1.0 - ch * ch) / 1.570796326794895 / ch) * s.cfresn(2));
}

double leaf_projection(const KuuskState& s, double theta) {
  const double c = std::cos(theta);
  const double st = s.ladak.sin_thm;
  const double ct = s.ladak.cos_thm;
  if (theta <= s.ggg(14)) return std::fabs(c * ct);
  // Some leaves are seen edge-on: E = tan theta tan thm > 1.
  const double e = std::sin(theta) * st / (c * ct);
  const double root = std::sqrt(e * e - 1.0);
  return std::fabs(0.636619773 * c * ct * (std::atan2(1.0, root) + root));
}

LeafAzimuthIntegrals leaf_azimuth_integrals(const KuuskState& s) {
  const auto& g = s.ggg;
  const double smin = g(15), cmin = g(16), smax = g(17), cmax = g(18);
  const double thmin = g(19), thmax = g(20);
  const double sin_phi = g(12), cos_phi = g(13);
  const double phi = g(11);
  const double st = s.ladak.sin_thm;
  const double ct = s.ladak.cos_thm;
  // Over the full circle.
  const double v = pi64 * ((2.0 - 3.0 * (st * st)) * cmin * cmax + st * st * g(29));
  // Over leaf azimuths (lo, hi).
  const auto integral = [&](double lo, double hi) {
    const double d = hi - lo;
    if (d <= 0.001) return 0.0;
    if (two_pi64 - d < 0.001) return v;
    const double sl = std::sin(lo), cl = std::cos(lo), sh = std::sin(hi), ch = std::cos(hi);
    return d * cmin * cmax * (ct * ct) +
           0.5 * smin * smax * (st * st) *
               ((d + sh * ch - sl * cl) * cos_phi + (cl * cl - ch * ch) * sin_phi) +
           st * ct * ((sh - sl) * g(23) + (cl - ch) * g(24));
  };
  LeafAzimuthIntegrals out;
  const auto add = [&out](double value) {
    if (value > 0.0)
      out.sp += value;
    else
      out.sm += std::fabs(value);
  };
  // psi: the leaf azimuth (from the azimuth of direction thmax) at which a leaf
  // is seen edge-on from a direction of zenith theta beyond pi/2 - thm, the
  // sign change of n . Omega.
  const auto edge_on = [&](double cot_theta) {
    const double e = ct / st * cot_theta;
    return std::atan2(std::sqrt(1.0 - e * e), -e);
  };
  if (thmax <= g(14)) {
    add(integral(0.0, two_pi64));
  } else if (thmin <= g(14)) {
    const double psi = edge_on(g(26));
    const double part = integral(psi, two_pi64 - psi);
    add(part);
    add(v - part);
  } else {
    const double psi1 = edge_on(g(26));
    const double psi2 = edge_on(g(25));
    double low2 = phi - psi2;
    if (low2 < 0.0) low2 += two_pi64;
    std::array<double, 4> t = {psi1, two_pi64 - psi1, low2, phi + psi2};
    std::sort(t.begin(), t.end());
    add(integral(t[3] - two_pi64, t[0]));
    add(integral(t[0], t[1]));
    add(integral(t[1], t[2]));
    add(integral(t[2], t[3]));
  }
  return out;
}

void gmd92(KuuskState& s) {
  auto& g = s.ggg;
  const double cos_g = g(29), angle = g(33), sin_g = g(34);
  // Bi-Lambertian spherical leaves: reflection and transmission phase terms.
  const double gr_s = (cos_g * g(35) + sin_g) * 0.1061032953;
  const double gt_s = (sin_g - angle * cos_g) * 0.1061032953;
  if (s.ladak.eps < 0.4) {
    g(1) = gr_s;
    g(2) = gt_s;
    g(3) = 0.5;
    g(4) = 0.5;
    return;
  }
  const LeafAzimuthIntegrals leaves = leaf_azimuth_integrals(s);
  const double g_min = leaf_projection(s, g(19));
  const double g_max = leaf_projection(s, g(20));
  // The elliptical distribution from the single-inclination values through
  // the fitted weights u1, u2.
  const double u1 = g(36), u2 = g(37);
  const double k = 0.159154943;
  g(1) = (1.742 * u1 - 0.4557 * u2) * (k * leaves.sp - gr_s) + gr_s - 0.0102;
  g(2) = (0.2693 * u1 + 5.821 * u2) * (k * leaves.sm - gt_s) + gt_s + 0.00653;
  const double q = 2.653 * u1 + 1.432 * u2;
  g(3) = (g_min - 0.5) * q + 0.50072;
  g(4) = (g_max - 0.5) * q + 0.50072;
}

void biz(KuuskState& s) {
  auto& g = s.ggg;
  auto& a = s.aaa;
  soil(s.soildata, g(5), g(8), g(13));
  const double lai = a(3);
  if (lai <= 1e-5) {
    a(7) = s.soildata.bidirectional;
    return;
  }

  // Directions ordered by zenith angle: thmin first.
  int& swap = s.count.flags(2);
  swap = g(8) < g(5) ? 1 : 0;
  if (swap == 1) {
    g(15) = g(9), g(16) = g(10), g(17) = g(6), g(18) = g(7), g(19) = g(8), g(20) = g(5);
  } else {
    g(15) = g(6), g(16) = g(7), g(17) = g(9), g(18) = g(10), g(19) = g(5), g(20) = g(8);
  }
  g(21) = g(18) * g(15);
  g(22) = g(16) * g(17);
  g(23) = g(13) * g(21) + g(22);
  g(24) = g(21) * g(12);
  g(25) = g(15) == 0.0 ? 1e30 : g(16) / g(15);
  g(26) = g(17) == 0.0 ? 1e30 : g(18) / g(17);
  g(27) = g(16) * g(18);
  g(28) = g(15) * g(17);
  g(29) = g(27) + g(28) * g(13);
  // Rounding can put cos g just beyond 1 at the exact hot spot.
  const double angle = std::acos(std::clamp(g(29), -1.0, 1.0));
  g(30) = angle / 2.0;
  g(31) = std::sin(g(30));
  g(32) = std::cos(g(30));
  g(33) = angle;
  g(34) = std::sin(angle);
  g(35) = pi64 - angle;

  // Specular reflection by the leaves whose normal bisects the two directions.
  const double fresnel = gmf(s);
  double thetan = 0.0;
  if (s.ladak.eps > 0.01) {
    const double tn = std::fabs(g(7) + g(10)) * 0.5 / g(32);
    thetan = tn < 1.0 ? std::acos(tn) : 0.0;
  }
  const double x = glak(s, thetan) * 0.125 * fresnel;

  gmd92(s);
  const double bi = g(1) * a(1) + g(2) * a(2);

  // Back to directions A and B; the G functions then carry the clumping
  // factors (view on A, sun on B).
  g(15) = g(6), g(16) = g(7), g(17) = g(9), g(18) = g(10), g(19) = g(5), g(20) = g(8);
  if (swap == 1) std::swap(g(3), g(4));
  g(3) *= a(5);
  g(4) *= a(6);

  const double sl = a(4);
  const double sum = g(10) * g(3) + g(7) * g(4);
  const double p = g(7) * g(10);
  const double h = std::sqrt(p) * g(30) / sl / lai;
  double hb = 0.0;
  double depth = lai;
  if (p > 1e-5) {
    hb = g(30) / sl / std::sqrt(p);
    depth = lai * sum / p;
  }
  // Gap probabilities: e1 along both paths independently, e2 and e3 with the
  // hot-spot correlation of the two paths.
  double e1 = 0.0, e2 = 0.0, e3 = 0.0, rs = 0.0;
  if (!(hb + depth > 30.0 || p <= 1e-5)) {
    e1 = std::exp(-depth);
    e2 = std::exp(-depth / 2.0 - hb);
    e3 = std::exp(-depth - hb);
    rs = (e1 + e2 - e3) * s.soildata.bidirectional;
  }
  a(7) = (x + bi) * ((1.0 - e2) / (sum / 2.0 + h) - (1.0 - e3) / (sum + h)) +
         (bi + x) * (1.0 - e1) / sum + rs;
}

DiffuseCoefficients diffuse_coefficients(const KuuskState& s) {
  const double rl = s.aaa(1), tl = s.aaa(2), l = s.aaa(3);
  const double ct = s.ladak.cos_thm;
  const double u1 = s.ggg(36), u2 = s.ggg(37);
  DiffuseCoefficients c;
  c.t = (rl + tl) / 2.0;
  c.gg = ((1.289 * u1 - 1.816 * u2) * (ct * ct - 0.33333333333) + 0.31823) * ((rl - tl) / 2.0 * l);
  c.uu = (1.0 - c.t) * l + c.gg;
  c.vv = l * c.t + c.gg;
  c.w = std::sqrt(c.uu * c.uu - c.vv * c.vv);
  return c;
}

void difr92(KuuskState& s) {
  const auto& g = s.ggg;
  auto& a = s.aaa;
  const double l = a(3);
  const double rsd = s.soildata.bihemispherical;

  const double tb = l * g(4) / g(10);
  const double r = std::exp(-tb);
  const DiffuseCoefficients c = diffuse_coefficients(s);
  const double t = c.t, gg = c.gg, uu = c.uu, vv = c.vv, w = c.w;
  const double aw = std::exp(-w);
  const double bw = std::exp(w);
  const double ta = l * g(3) / g(7);

  const double cw = (1.0 - std::exp(-(ta + w))) / (ta + w);
  const double dw = (1.0 - std::exp(-(ta - w))) / (ta - w);
  const double ew = (1.0 - std::exp(-(tb + ta))) / (tb + ta);
  const double fw = std::exp(-ta);

  const double gs = tb * t;
  const double hd = w * w - tb * tb;
  const double i = ((uu + tb) * (gs - gg) + vv * (gg + gs)) / hd;
  const double j = (w + uu) / vv;
  const double k = 1.0 / j;
  const double v2 = (vv * (gs - gg) - (tb - uu) * (gg + gs)) / hd;

  // The two constants of the homogeneous solution from the boundary
  // conditions: no diffuse light from above, the soil below.
  const double l1 = (1.0 - rsd * k) * bw;
  const double m1 = ((1.0 + i) * rsd - v2) * r;
  const double n1 = (1.0 - rsd * j) * aw;
  const double o = j * l1 - k * n1;
  const double l2 = (-i * l1 - k * m1) / o;
  const double m2 = (j * m1 + i * n1) / o;

  a(8) = (l2 * cw + m2 * dw + v2 * ew) * (t * ta - gg) +
         (j * l2 * cw + k * m2 * dw + i * ew) * (t * ta + gg) +
         (j * l2 * aw + k * m2 * bw + i * r) * rsd * fw;
}

}  // namespace dov
