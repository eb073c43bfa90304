/*
 * Evaluates each atmosphere's nadir fit at the target radius, from fixed constants or from a table
 * row blended in altitude, then bends both for the view angle and averages them by diffuse
 * transmittance. The only data outside the arguments is the constant table, so calls are
 * independent.
 */
#include "transfer/enviro.h"

#include <cmath>

#include "dov_data/transfer/enviro.h"

namespace dov {

namespace {

constexpr int n_alt = data::transfer_enviro_rows;
constexpr int n_cols = 6;  // alt, cr1, cr2, ca1, ca2, ca3
static_assert(data::transfer_enviro_count == n_alt * n_cols);

// Column c (0 = altitude) of altitude node i (1-based).
constexpr float coef(int i, int c) { return data::transfer_enviro[(i - 1) * n_cols + c]; }

}  // namespace

EnviroResult enviro(float dif_ray, float dif_aer, float target_radius, float sensor_height,
                    float mu_v) {
  const float r = target_radius;
  float f_ray = 0.0f, f_aer = 0.0f;
  if (sensor_height >= 60.0f) {
    f_aer = 1.0f - 0.448f * std::exp(-0.27f * r) - 0.552f * std::exp(-2.83f * r);
    f_ray = 1.0f - 0.93f * std::exp(-0.08f * r) - 0.07f * std::exp(-1.1f * r);
  } else {
    // Coefficients at the sensor height: the 0.5 km row below it, else linear
    // between the first node above and the one before.
    float cr1 = coef(1, 1), cr2 = coef(1, 2), ca1 = coef(1, 3), ca2 = coef(1, 4), ca3 = coef(1, 5);
    if (sensor_height >= coef(1, 0)) {
      // Stops at the last node, so a greater height below 60 km extrapolates from the last two
      // rows.
      int hi = 2;
      while (hi < n_alt && !(coef(hi, 0) > sensor_height)) ++hi;
      const int lo = hi - 1;
      const float t = (sensor_height - coef(lo, 0)) / (coef(hi, 0) - coef(lo, 0));
      auto at = [&](int c) { return coef(lo, c) + (coef(hi, c) - coef(lo, c)) * t; };
      cr1 = at(1);
      cr2 = at(2);
      ca1 = at(3);
      ca2 = at(4);
      ca3 = at(5);
    }
    // The two weights sum to 1, so a zero radius gives exactly 0.
    f_ray = 1.0f - cr1 * std::exp(-cr2 * r) - (1.0f - cr1) * std::exp(-0.08f * r);
    f_aer = 1.0f - ca1 * std::exp(-ca2 * r) - (1.0f - ca1) * std::exp(-ca3 * r);
  }

  // mu_v must be positive. At nadir e is 0 and both corrections vanish, leaving f_ray and f_aer
  // unchanged.
  const float e = std::log(mu_v);
  const float e2 = e * e;
  EnviroResult out{};
  out.env_frac_ray = f_ray * (1.0f + (1.0f - f_ray) * e);
  out.env_frac_aer =
      f_aer * (1.0f + 1.3347f * e + 0.57757f * e2 + (-1.479f * e - 1.5275f * e2) * f_aer +
               (0.14429998f * e + 0.94993f * e2) * f_aer * f_aer);
  const float dif = dif_aer + dif_ray;
  out.env_fraction =
      dif > 0.001f ? (out.env_frac_aer * dif_aer + out.env_frac_ray * dif_ray) / dif : 1.0f;
  return out;
}

}  // namespace dov
