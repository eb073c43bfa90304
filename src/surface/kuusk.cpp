// The Kuusk model's driver routines: the set-up of a wavelength, the walk
// over a direction grid, the albedo integration, and the model as a BRDF
// source with the check of its deck parameters.
#include "surface/kuusk.h"

#include <cmath>

#include "util/constants.h"
#include "util/print_error.h"

namespace dov {

namespace {

constexpr double pi64 = 3.141592653589793;
constexpr double half_pi = 1.5707963268;  // the albedo quadrature's pi/2

// Clumping factor of a path of zenith theta: 1 - 0.1 (1 - exp(-D)) / D with
// D = 0.1 tan theta / sl, 0.9 in the limit of a vertical path.
double clumping(double theta, double sl) {
  const double d = 0.1 * std::tan(theta) / sl;
  if (d < 1e-6) return 0.9;
  return 1.0 - (1.0 - std::exp(-d)) / d * 0.09999999999999998;
}

// biz and difr92 for the geometry in ggg 5..13, difr92 with the full leaf
// reflectance: the canopy's reflectance factor.
double canopy_reflectance(KuuskState& s) {
  biz(s);
  const double diffuse_part = s.aaa(1);
  s.aaa(1) = s.leafout.reflectance;
  difr92(s);
  s.aaa(1) = diffuse_part;
  return s.aaa(7) + s.aaa(8);
}

void set_theta_b(KuuskState& s, double theta) {
  s.ggg(8) = theta;
  s.ggg(9) = std::sin(theta);
  s.ggg(10) = std::cos(theta);
}

void set_phi(KuuskState& s, double phi) {
  s.ggg(11) = phi;
  s.ggg(12) = std::sin(phi);
  s.ggg(13) = std::cos(phi);
}

[[noreturn]] void stop_run(Report* report, const char* message) {
  if (report == nullptr) throw ModelStop{};
  fatal_model_message(*report, message);
}

}  // namespace

int kuusk_wavelength_index(double w) {
  if (w <= 800.0) return static_cast<int>(std::lround((w - 400.0) * 0.25));
  return static_cast<int>(std::lround((w - 800.0) / 17.0)) + 100;
}

void msrm(KuuskState& s) {
  set_theta_b(s, s.msrmdata(1));
  set_phi(s, s.ggg(11));
  s.ggg(6) = std::sin(s.ggg(5));
  s.ggg(7) = std::cos(s.ggg(5));
  s.msrmdata(5) = canopy_reflectance(s);
}

void akd(KuuskState& s) {
  const Count& c = s.count;
  const double theta_a = s.ggg(5);
  if (theta_a <= 0.005) {
    // Illumination from the zenith: nothing depends on the azimuth.
    set_phi(s, 0.0);
    double sum = 0.0;
    for (int i = 1; i <= 8; ++i) {
      set_theta_b(s, (1.0 - c.x2(i)) * half_pi);
      sum += canopy_reflectance(s) * c.w2(i) * s.ggg(9) * s.ggg(10);
    }
    s.aaa(9) = pi64 * sum;
    return;
  }
  // Azimuths over (0, pi) by the 6 nodes; zenith angles split at thetaA,
  // 6 nodes below it and 8 above.
  double total = 0.0;
  for (int j = 1; j <= 6; ++j) {
    set_phi(s, (1.0 - c.x1(j)) * pi64);
    double s1 = 0.0;
    for (int u = 1; u <= 6; ++u) {
      set_theta_b(s, theta_a * c.x1(u));
      s1 += canopy_reflectance(s) * c.w1(u) * s.ggg(9) * s.ggg(10);
    }
    double s2 = 0.0;
    for (int i = 1; i <= 8; ++i) {
      set_theta_b(s, (theta_a - half_pi) * c.x2(i) + half_pi);
      s2 += canopy_reflectance(s) * c.w2(i) * s.ggg(9) * s.ggg(10);
    }
    total += ((half_pi - theta_a) * s2 + theta_a * s1) * c.w1(j);
  }
  s.aaa(9) = 2.0 * total;
}

void akbrdf_setup(KuuskState& s, float eps, float thm, float lai, float sl, float rsl1,
                  float wavelength, float cn, float cab, float cw, float n, Report* report) {
  // Leaf angle distribution, canopy and soil weights.
  s.ladak.eps = eps;
  s.ladak.thm = thm * 0.0174532925199433;
  s.aaa(3) = lai;
  s.aaa(4) = sl;
  SoilData& soil = s.soildata;
  soil.rsl1 = rsl1;
  soil.rsl2 = 0.0862 - 0.48 * soil.rsl1;
  soil.rsl3 = 0.0;
  soil.rsl4 = 0.0;
  soil.th2 = 0.7853981633974485;

  const double w = 1000.0 * static_cast<double>(wavelength);
  if (w > 2500.0 || w < 404.0) stop_run(report, " AKBRDF: wavelength out of range");
  const int l = kuusk_wavelength_index(w);
  s.count.flags(1) = l;

  // Leaf optics; the diffuse leaf reflectance leaves out the specular part,
  // the normal-incidence Fresnel reflectance of the leaf surface.
  s.msrmdata(2) = cn;
  s.msrmdata(3) = cab;
  s.msrmdata(4) = cw;
  const LeafTable& t = dat();
  s.leafin.n = t.n(l);
  s.leafin.N = n;
  s.leafin.k = s.msrmdata(3) * t.kab(l) + t.k0(l) + s.msrmdata(4) * t.kw(l);
  leaf(s.leafin, s.leafout);
  s.cfresn(1) = s.msrmdata(2) * t.n(l);
  const double q = (1.0 - s.cfresn(1)) / (1.0 + s.cfresn(1));
  s.aaa(1) = s.leafout.reflectance - q * q;
  s.aaa(2) = s.leafout.transmittance;

  soilspec(l, soil);

  Ladak& d = s.ladak;
  d.sin_thm = std::sin(d.thm);
  d.cos_thm = std::cos(d.thm);
  const double tilt = 1.570796326794895 - d.thm;
  s.ggg(14) = std::fabs(tilt) < 0.0001 ? 0.0 : tilt;
  // Weights of the elliptical distribution in the G function and phase terms.
  const double ll = std::log(1.0 - d.eps);
  s.ggg(36) = std::fabs(0.02 - 0.059 * ll * (d.thm - 1.02));
  s.ggg(37) = std::fabs(0.01771 + 0.0216 * ll * (d.thm - 0.256));
}

void akbrdf(KuuskState& s, float eps, float thm, float lai, float sl, float rsl1, float wavelength,
            float cn, float cab, float cw, float n, const BrdfDirGrid& dir, const BrdfAzGrid& az,
            BrdfTable& table, Report* report) {
  akbrdf_setup(s, eps, thm, lai, sl, rsl1, wavelength, cn, cab, cw, n, report);
  const int rows = dir.hi();
  const int columns = az.hi();
  const double theta_s = static_cast<double>(std::acos(dir(0)));
  const double sun_clumping = clumping(theta_s, s.aaa(4));
  for (int k = 1; k <= columns; ++k) {
    for (int j = 1; j <= rows; ++j) {
      // The relative azimuth folded into (0, pi), in 32 bits.
      float phi = j < rows ? dir(-rows) + az(k) : dir(-rows);
      if (phi < 0.0f) phi += two_pi;
      if (phi > two_pi) phi -= two_pi;
      if (phi > pi) phi = two_pi - phi;
      s.ggg(11) = phi;
      s.aaa(6) = sun_clumping;
      s.msrmdata(1) = theta_s;
      const double theta_v = static_cast<double>(std::acos(dir(j)));
      s.ggg(5) = theta_v;
      s.aaa(5) = clumping(theta_v, s.aaa(4));
      msrm(s);
      table(j, k) = static_cast<float>(s.msrmdata(5));
    }
  }
}

float akalbe(KuuskState& s) {
  Count& c = s.count;
  c.flags(7) = 6;
  c.flags(8) = 8;
  const GaussRule r16 = dakg(16, nullptr);
  const GaussRule r12 = dakg(12, nullptr);
  for (int i = 1; i <= 8; ++i) {
    c.x2(i) = r16.nodes(17 - i);
    c.w2(i) = r16.weights(17 - i);
  }
  for (int i = 1; i <= 6; ++i) {
    c.x1(i) = r12.nodes(13 - i);
    c.w1(i) = r12.weights(13 - i);
  }
  double sum = 0.0;
  for (int i = 1; i <= 8; ++i) {
    const double theta_a = (1.0 - c.x2(i)) * half_pi;
    s.ggg(5) = theta_a;
    s.ggg(6) = std::sin(theta_a);
    s.ggg(7) = std::cos(theta_a);
    akd(s);
    sum += c.w2(i) * s.aaa(9) * s.ggg(6) * s.ggg(7);
  }
  return static_cast<float>(sum * pi64);
}

namespace {

class KuuskModel final : public BrdfModel {
 public:
  KuuskModel(const BrdfParams& p, Report* messages) : p_(p), messages_(messages) {}

  void brdf(float wavelength, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents*) const override {
    akbrdf(state_, p_.eps, p_.thm, p_.kuusk_lai, p_.sl, p_.rsl1, wavelength, p_.cn, p_.cab, p_.cw,
           p_.leaf_n, dir, az, table, messages_);
  }

  // The albedo of the optics and clumping factors of the last brdf call (in a
  // run the observation geometry with the two directions exchanged, at the
  // equivalent wavelength), not of `wavelength`.
  float albedo(float) const override { return akalbe(state_); }

  bool spectral() const override { return true; }

 private:
  BrdfParams p_;
  Report* messages_;
  // The work records that akalbe reads after the last brdf call.
  mutable KuuskState state_;
};

}  // namespace

std::unique_ptr<BrdfModel> make_kuusk_model(const BrdfParams& p, Report* messages) {
  return std::make_unique<KuuskModel>(p, messages);
}

}  // namespace dov
