#include "surface/iaquinta.h"

#include <cmath>
#include <sstream>
#include <string_view>

#include "util/gauss.h"
#include "surface/albedo_quadrature.h"
#include "surface/brdf_table.h"
#include "surface/iaquinta_canopy.h"
#include "util/constants.h"
#include "util/print_error.h"

namespace dov {
namespace {

[[noreturn]] void stop(Report* messages, std::string_view text) {
  if (messages == nullptr) throw ModelStop{};
  fatal_model_message(*messages, text);
}

void warn(Report* messages, std::string_view text) {
  if (messages != nullptr) messages->write_line(text);
}

// The checks both entry routines make, in this order; the messages are free
// format lines (one leading blank).
void check_inputs(int leaf_distribution, float leaf_area_index, float rl, float tl, float rs,
                  float hot_spot_size, Report* messages) {
  if (leaf_distribution < 1 || leaf_distribution > 5) stop(messages, " Leaf angle distribution !");
  if (leaf_area_index <= 0.0f) stop(messages, " Leaf area index < 0. !");
  if (leaf_area_index < 1.0f) warn(messages, " Leaf area index < 1. !");
  if (leaf_area_index > 15.0f) warn(messages, " Leaf area index > 15. !");
  if (rl < 0.0f) stop(messages, " Leaf reflectance < 0. !");
  if (rl > 0.99f) stop(messages, " Leaf reflectance > .99 !");
  if (tl < 0.0f) stop(messages, " Leaf transmittance < 0. !");
  if (tl > 0.99f) stop(messages, " Leaf transmittance > .99 !");
  if (rl + tl > 0.99f) stop(messages, " Single scattering albedo > .99 !");
  if (rs < 0.0f) stop(messages, " Soil albedo < 0. !");
  if (rs > 0.99f) stop(messages, " Soil albedo > .99 !");
  if (hot_spot_size < 0.0f) stop(messages, " Hot-spot parameter < 0. !");
  if (hot_spot_size > 2.0f) stop(messages, " Hot-spot parameter > 2. !");
}

// Brings an azimuth from (-2 pi, 4 pi) into [0, 2 pi].
float wrapped(float phi) {
  if (phi < 0.0f) phi += two_pi;
  if (phi > two_pi) phi -= two_pi;
  return phi;
}

// The azimuth, in [0, 2 pi], of the sun's rays for a relative azimuth phi
// (sun azimuth - view azimuth) with the view direction at azimuth 0: the sun
// lies at phi and its light travels away from it, at phi + pi. At phi = 0 the
// view looks back along the sun's rays: the backscatter direction, where the
// hot spot lies.
float sun_ray_azimuth(float phi) { return wrapped(wrapped(phi) + pi); }

class IaquintaModel final : public BrdfModel {
 public:
  IaquintaModel(const BrdfParams& p, Report* messages) : p_(p), messages_(messages) {}

  void brdf(float, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents*) const override {
    iapibrdf(p_.leaf_distribution, p_.lai, p_.rl, p_.tl, p_.rs, p_.hot_spot_flag, p_.hot_spot, dir,
             az, table, messages_);
  }

  float albedo(float) const override {
    return iapialbe(p_.leaf_distribution, p_.lai, p_.rl, p_.tl, p_.rs, p_.hot_spot_flag,
                    p_.hot_spot, messages_);
  }

 private:
  BrdfParams p_;
  Report* messages_;
};

}  // namespace

void iapibrdf(int leaf_distribution, float leaf_area_index, float rl, float tl, float rs,
              int hot_spot_flag, float hot_spot_size, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table, Report* messages) {
  check_inputs(leaf_distribution, leaf_area_index, rl, tl, rs, hot_spot_size, messages);
  // Without a hot spot q = 0 and the hot-spot factor is 1 at every depth.
  const float hot_spot = hot_spot_flag == 0 ? 0.0f : hot_spot_size;
  IapiCanopy canopy({leaf_area_index, rl, tl, rs, hot_spot, leaf_distribution});

  const float theta_i = pi - std::acos(dir(0));
  canopy.solve(theta_i);
  fill_brdf_table(dir, az, table, [&](float, float mu_v, float phi) {
    const float theta_v = std::acos(mu_v);
    return canopy.ro_1(theta_i, sun_ray_azimuth(phi), theta_v, 0.0f) + canopy.ro.rho_m;
  });
}

float iapialbe(int leaf_distribution, float leaf_area_index, float rl, float tl, float rs,
               int hot_spot_flag, float hot_spot_size, Report* messages) {
  check_inputs(leaf_distribution, leaf_area_index, rl, tl, rs, hot_spot_size, messages);
  // Without a hot spot the albedo takes a vanishing hot-spot parameter rather
  // than 0: the hot-spot factor is then 1 to 32-bit precision unless the two
  // rays nearly coincide.
  const float hot_spot = hot_spot_flag == 0 ? 1e-20f : hot_spot_size;
  IapiCanopy canopy({leaf_area_index, rl, tl, rs, hot_spot, leaf_distribution});

  constexpr int n_zenith = 24;
  constexpr int n_azimuth = 48;
  // The nodes of the shared albedo quadrature; the incident zenith is the
  // outer loop here so that the canopy is solved once per incident angle.
  const HemisphereRule& q = hemisphere_rule();
  const auto& theta = q.theta;
  const auto& theta_w = q.theta_w;
  const auto& phi = q.phi;
  const auto& phi_w = q.phi_w;

  float sum_value = 0.0f;
  float sum_weight = 0.0f;
  for (int a = 1; a <= n_zenith; ++a) {
    const float theta_a = theta(a);
    canopy.solve(pi - theta_a);
    for (int k = 1; k <= n_azimuth; ++k) {
      const float phi_k = sun_ray_azimuth(phi(k));
      for (int b = 1; b <= n_zenith; ++b) {
        const float theta_b = theta(b);
        const float value = canopy.ro_1(pi - theta_a, phi_k, theta_b, 0.0f) + canopy.ro.rho_m;
        const float w = std::cos(theta_b) * std::cos(theta_a) * std::sin(theta_a) *
                        std::sin(theta_b) * phi_w(k) * theta_w(b) * theta_w(a);
        sum_value += value * w;
        sum_weight += w;
      }
    }
  }
  return sum_value / sum_weight;
}

std::unique_ptr<BrdfModel> make_iaquinta_model(const BrdfParams& p, Report* messages) {
  return std::make_unique<IaquintaModel>(p, messages);
}

std::optional<std::string> iaquinta_parameter_error(const BrdfParams& p) {
  // The sweep divides the direction cosines (the largest is the outermost
  // node of the 10-point rule) by the layer thickness lai / 20; a quotient
  // that overflows makes every radiance of the canopy NaN.
  if (p.lai > 0.0f) {
    OffsetArray<float, 1, 10> x, w;
    gauss(-1.0f, 1.0f, x, w, 10);
    if (!std::isfinite(x(10) / (p.lai / 20.0f))) {
      std::ostringstream text;
      text << "Iaquinta-Pinty canopy: leaf area index (LAl) " << p.lai
           << " is too small: its 20 layers are so thin that the discrete-ordinates sweep "
              "overflows";
      return text.str();
    }
  }
  return std::nullopt;
}

}  // namespace dov
