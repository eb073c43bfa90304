#include "surface/leaf_soil.h"

#include <cmath>

#include "dov_data/leaf/leaf.h"
#include "dov_data/soil/soil.h"

namespace dov {

namespace {

// Both tables: rows l = 1..200 of (l, wavelength nm, four spectra).
constexpr int table_columns = 6;
static_assert(data::leaf_leaf_rows == leaf_soil_rows &&
              data::leaf_leaf_count == table_columns * leaf_soil_rows);
static_assert(data::soil_soil_rows == leaf_soil_rows &&
              data::soil_soil_count == table_columns * leaf_soil_rows);

// Euler's constant.
constexpr double euler_gamma = 0.57721566490153286061;

}  // namespace

double leaf_soil_wavelength(int l) { return l <= 100 ? 400.0 + 4.0 * l : 800.0 + 17.0 * (l - 100); }

const LeafTable& dat() {
  static const LeafTable table = [] {
    LeafTable t;
    for (int l = 1; l <= leaf_soil_rows; ++l) {
      const double* r = &data::leaf_leaf_f64[table_columns * (l - 1)];
      t.n(l) = r[2];
      t.k0(l) = r[3];
      t.kab(l) = r[4];
      t.kw(l) = r[5];
    }
    return t;
  }();
  return table;
}

const SoilBasis& soil_basis() {
  static const SoilBasis basis = [] {
    SoilBasis b;
    for (int l = 1; l <= leaf_soil_rows; ++l) {
      const double* r = &data::soil_soil_f64[table_columns * (l - 1)];
      b.phis1(l) = r[2];
      b.phis2(l) = r[3];
      b.phis3(l) = r[4];
      b.phis4(l) = r[5];
    }
    return b;
  }();
  return basis;
}

double s13aaf(double x) {
  if (x >= 85.0) return 0.0;
  if (x <= 1.0) {
    // E1(x) = -gamma - ln x - sum_{k >= 1} (-x)^k / (k k!), an alternating
    // series whose terms fall below 1e-17 within 20 terms for x <= 1.
    double power = 1.0;  // (-x)^k / k!
    double sum = 0.0;
    for (int k = 1; k <= 40; ++k) {
      power *= -x / k;
      const double term = power / k;
      sum += term;
      if (std::fabs(term) < 1e-18) break;
    }
    return -euler_gamma - std::log(x) - sum;
  }
  // E1(x) = exp(-x) / (x + 1 - 1/(x + 3 - 4/(x + 5 - 9/(x + 7 - ...)))), the
  // continued fraction evaluated forward by the modified Lentz method; for
  // x >= 1 it converges to double precision in fewer than 40 terms.
  constexpr double tiny = 1e-300;
  double b = x + 1.0;
  double c = 1.0 / tiny;
  double d = 1.0 / b;
  double f = d;
  for (int i = 1; i <= 200; ++i) {
    const double a = -static_cast<double>(i) * i;
    b += 2.0;
    d = 1.0 / (a * d + b);
    c = b + a / c;
    const double delta = c * d;
    f *= delta;
    if (std::fabs(delta - 1.0) < 1e-16) break;
  }
  return f * std::exp(-x);
}

double tav(double alpha, double n) {
  alpha *= 0.0174532925199433;
  if (std::fabs(alpha) <= 1e-7) return 4.0 * n / ((n + 1.0) * (n + 1.0));
  const double s = std::sin(alpha);
  const double a2 = n * n;
  const double np = a2 + 1.0;
  const double ak = s * s - np / 2.0;
  const double nm = (a2 - 1.0) * (a2 - 1.0);
  const double hk = nm / 4.0;
  const double b1 = (n + 1.0) * (n + 1.0) / 2.0;
  // At grazing incidence ak^2 = hk exactly; rounding must not make the root
  // imaginary.
  const double root = std::fabs(alpha - 1.570796326794895) <= 1e-7 ? 0.0 : std::sqrt(ak * ak - hk);
  const double b2 = root - ak;
  const double m = 2.0 * np * b2 - nm;
  const double o = 2.0 * np * b1 - nm;
  const double np2 = np * np;
  const double np3 = np2 * np;
  // Stern's closed form: the p-polarized terms, then the s-polarized ones at
  // the two limits b2 (alpha) and b1 (normal incidence).
  const double sum = -2.0 * a2 * (b2 - b1) / np2 - 2.0 * a2 * np * std::log(b2 / b1) / nm +
                     a2 * (1.0 / b2 - 1.0 / b1) / 2.0 +
                     16.0 * (a2 * a2) * (a2 * a2 + 1.0) * std::log(m / o) / (nm * np3) +
                     16.0 * (a2 * a2 * a2) * (1.0 / m - 1.0 / o) / np3 +
                     (hk * hk / (6.0 * (b2 * b2 * b2)) - hk / b2 - b2 / 2.0) -
                     (hk * hk / (6.0 * (b1 * b1 * b1)) - hk / b1 - b1 / 2.0);
  return sum / (2.0 * s * s);
}

void leaf(LeafIn& leafin, LeafOut& leafout) {
  const double n = leafin.n;
  const double k = leafin.k;
  const double tau = k <= 0.0 ? 1.0 : (1.0 - k) * std::exp(-k) + k * k * s13aaf(k);
  leafin.k = tau;

  const double t90 = tav(90.0, n);
  const double t59 = tav(59.0, n);

  // One plate for isotropic light on both faces: reflectance x, transmittance y.
  const double a2 = n * n;
  const double den = a2 * a2 - (a2 - t90) * (a2 - t90) * (tau * tau);
  const double x = tau * tau * (t90 * t90) * (a2 - t90) / den + (1.0 - t90);
  const double y = t90 * t90 * tau * a2 / den;

  // Stokes' solution for a pile of N - 1 such plates under the first one.
  const double p = 1.0 + x * x - y * y;
  const double q = std::sqrt((y * y - x * x - 1.0) * (y * y - x * x - 1.0) - 4.0 * (x * x));
  const double a = (p + q) / (2.0 * x);
  const double b = (p - q) / (2.0 * x);
  const double s = std::sqrt((a - x) * b / ((b - x) * a));
  const double sn = std::pow(s, leafin.N - 1.0);
  const double sm = std::pow(s, -(leafin.N - 1.0));

  // The first plate lit up to 59 degrees: reflectance bf, transmittance r y.
  const double r = t59 / t90;
  const double bf = (t90 - 1.0) * r + 1.0 - t59 + x * r;
  const double u = sn * a - sm / a;
  const double v = u - x * (sn - sm);
  leafout.reflectance = ((r * y * y - x * bf) * (sn - sm) + u * bf) / v;
  leafout.transmittance = r * y * (a - 1.0 / a) / v;
}

void soilspec(int l, SoilData& s) {
  const SoilBasis& basis = soil_basis();
  s.rsoil = s.rsl1 * basis.phis1(l) + s.rsl2 * basis.phis2(l) + s.rsl3 * basis.phis3(l) +
            s.rsl4 * basis.phis4(l);
}

void soil(SoilData& s, double theta_a, double theta_b, double cos_phi) {
  // The shape is normalized by its value at theta_a = 0, theta_b = th2.
  const double cts = 16.41 - 4.3 * (s.th2 * s.th2);
  const double ka = 7.702 * (theta_b * theta_b) - 4.3;
  const double kb = 7.363 * theta_b;
  const double kc = 16.41 - 4.3 * (theta_b * theta_b);
  const double f = s.rsoil / cts;
  s.bidirectional = ((kb * cos_phi + ka * theta_a) * theta_a + kc) * f;
  s.bihemispherical = 14.25 * f;
}

}  // namespace dov
