#include "surface/brdf_source.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "surface/analytic_brdf.h"
#include "surface/brdfgrid.h"
#include "surface/iaquinta.h"
#include "surface/kuusk.h"
#include "surface/model_products.h"
#include "surface/ocean.h"
#include "surface/verstraete.h"
#include "util/constants.h"

namespace dov {
namespace {

// A wavelength-independent model from its brdf and albe routines bound to
// the deck parameters.
template <typename Brdf, typename Albe>
class AnalyticModel final : public BrdfModel {
 public:
  AnalyticModel(Brdf brdf, Albe albe) : brdf_(std::move(brdf)), albe_(std::move(albe)) {}

  // The wavelength and the ocean parts are ignored, so `components` stays as the caller set it.
  void brdf(float, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents*) const override {
    brdf_(dir, az, table);
  }
  float albedo(float) const override { return albe_(); }

 private:
  Brdf brdf_;
  Albe albe_;
};

// Deduces the two closure types, which have no name that a caller could write as template
// arguments.
template <typename Brdf, typename Albe>
std::unique_ptr<BrdfModel> analytic(Brdf brdf, Albe albe) {
  return std::make_unique<AnalyticModel<Brdf, Albe>>(std::move(brdf), std::move(albe));
}

// The run's direction grid with its geometry slots: incident cosine at 0,
// outgoing cosine at 25, relative azimuth at -25.
BrdfDirGrid with_slots(const DirGrid& dir_grid, float incident, float outgoing, float azimuth) {
  BrdfDirGrid dir(-half_count, half_count);
  for (int j = -half_count; j <= half_count; ++j) dir(j) = dir_grid(j);
  // The slots must be set after the copy, because the loop above also writes these three indices.
  dir(-half_count) = azimuth;
  dir(0) = incident;
  dir(half_count) = outgoing;
  return dir;
}

// Copies the run's azimuths into the runtime-sized array type that the brdf routines take.
BrdfAzGrid copy_az(const AzGrid& az_grid) {
  BrdfAzGrid az(1, az_count);
  for (int k = 1; k <= az_count; ++k) az(k) = az_grid(k);
  return az;
}

// The relative azimuth (source azimuth - view azimuth) of the sky light of a
// column: the sky radiance of column k is that of the directions az_grid(k)
// from the sun's azimuth on either side (the sky of the sun's beam is
// symmetric about the sun's vertical plane); taken on the side of the sun's
// azimuth - az, it is rel_azimuth - az, brought into [0, 2 pi].
float sky_relative_azimuth(float rel_azimuth, float az) {
  float phi = rel_azimuth - az;
  if (phi < 0.0f) phi += two_pi;
  return phi;
}

// Rows 1..24 of the sky table of a model: row j, column k is the BRDF of the
// light arriving at cosine dir_grid(j) from the sky of column k, reflected
// into the view direction, in the light's direction of travel. One call per
// row with the incident cosine dir_grid(j): the view direction in row 1 at
// the 49 relative azimuths, row 2 the last row the grid contract asks for
// (not kept). A model with an azimuth of its own (the ocean's wind) is
// called for each entry with that azimuth referred to the entry's incident
// direction.
void sky_toward_view(const BrdfModel& model, const BrdfInputs& in, const DirGrid& dir_grid,
                     const AzGrid& az_grid, BrdfTable& table) {
  BrdfAzGrid phi(1, az_count);
  for (int k = 1; k <= az_count; ++k) phi(k) = sky_relative_azimuth(in.rel_azimuth, az_grid(k));
  if (model.incidence_turned(0.0f) != nullptr) {
    BrdfDirGrid obs(-1, 1);
    obs(1) = in.mu_v;
    BrdfAzGrid obs_az(1, 1);  // not read: the only row is the last one
    BrdfTable value(-1, 1, 1, 1);
    for (int k = 1; k <= az_count; ++k) {
      const auto turned = model.incidence_turned(-az_grid(k));
      obs(-1) = phi(k);
      for (int j = 1; j <= half_count - 1; ++j) {
        obs(0) = dir_grid(j);
        turned->brdf(in.wl_eq, obs, obs_az, value);
        table(j, k) = value(1, 1);
      }
    }
    return;
  }
  BrdfDirGrid dir(-2, 2);
  dir(-2) = 0.0f;
  dir(-1) = 0.0f;
  dir(1) = in.mu_v;
  dir(2) = in.mu_v;
  BrdfTable row(-2, 2, 1, az_count);
  for (int j = 1; j <= half_count - 1; ++j) {
    dir(0) = dir_grid(j);
    model.brdf(in.wl_eq, dir, phi, row);
    for (int k = 1; k <= az_count; ++k) table(j, k) = row(1, k);
  }
}

}  // namespace

// The caller owns the returned model. `messages` is passed on for codes 2, 7 and 9 only, and
// `wind_rel_azimuth` is used by the ocean alone.
std::unique_ptr<BrdfModel> make_brdf_model(int brdf_model, const BrdfParams& p,
                                           float wind_rel_azimuth, Report* messages) {
  // Each model's brdf routine takes (dir, az, table) after its parameters.
  switch (brdf_model) {
    case 1: {
      // Copying the fields to locals lets [=] capture four floats instead of the whole parameter
      // struct, and the model does not depend on the lifetime of `p`.
      const float om = p.hapke_om, af = p.hapke_af, s0 = p.hapke_s0, h = p.hapke_h;
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { hapkbrdf(om, af, s0, h, dir, az, t); },
          [=] { return hapkalbe(om, af, s0, h); });
    }
    case 3: {
      const float k0 = p.k0, k1 = p.k1, k2 = p.k2;
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { roujbrdf(k0, k1, k2, dir, az, t); },
          [=] { return roujalbe(k0, k1, k2); });
    }
    case 4: {
      const float a = p.walt_a, ap = p.walt_ap, b = p.walt_b, om = p.walt_om;
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { waltbrdf(a, ap, b, om, dir, az, t); },
          [=] { return waltalbe(a, ap, b, om); });
    }
    case 5: {
      const float par1 = p.par1, par2 = p.par2;
      // The azimuth grid starts at 1, so its upper index is the column count: 1 for an observation
      // call, az_count for a full table.
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { minnbrdf(par1, par2, az.hi(), dir, t); },
          [=] { return minnalbe(par1, par2); });
    }
    case 6:
      return make_ocean_model(p.wind_speed, wind_rel_azimuth, p.salinity, p.pigment);
    case 8: {
      const float rho0 = p.rho0, af = p.rahman_af, xk = p.xk;
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { rahmbrdf(rho0, af, xk, dir, az, t); },
          [=] { return rahmalbe(rho0, af, xk); });
    }
    case 10: {
      const float p1 = p.p1, p2 = p.p2, p3 = p.p3;
      return analytic(
          [=](const auto& dir, const auto& az, auto& t) { modisbrdf(p1, p2, p3, dir, az, t); },
          [=] { return modisalbe(p1, p2, p3); });
    }
    case 2:
      return make_verstraete_model(p, messages);
    case 7:
      return make_iaquinta_model(p, messages);
    case 9:
      return make_kuusk_model(p, messages);
    // Code 0 also ends here, which is why brdf_products handles the measured tables before asking
    // for a model.
    default:
      throw std::invalid_argument("brdf_model " + std::to_string(brdf_model) +
                                  " has no model of its own");
  }
}

BrdfProducts model_brdf_products(const BrdfModel& model, const BrdfInputs& in,
                                 const DirGrid& dir_grid, const AzGrid& az_grid,
                                 const BrdfModel* sky_model) {
  BrdfProducts out;

  BrdfDirGrid obs(-1, 1);
  obs(-1) = in.rel_azimuth;
  obs(0) = in.mu_s;
  obs(1) = in.mu_v;
  BrdfAzGrid obs_az(1, 1);  // not read: the only row is the last one
  BrdfTable obs_brdf(-1, 1, 1, 1);
  if (model.spectral()) {
    for (int l = in.first_step; l <= in.last_step; ++l) {
      OceanComponents parts;
      model.brdf(wavelength_of_step(l), obs, obs_az, obs_brdf, &parts);
      out.brdf_obs_spectrum(l) = obs_brdf(1, 1);
      out.foam(l) = parts.foam;
      out.water(l) = parts.water;
      out.glint(l) = parts.glint;
    }
  } else {
    model.brdf(in.wl_eq, obs, obs_az, obs_brdf);
    for (int l = in.first_step; l <= in.last_step; ++l) out.brdf_obs_spectrum(l) = obs_brdf(1, 1);
  }

  const BrdfAzGrid az = copy_az(az_grid);
  model.brdf(in.wl_eq, with_slots(dir_grid, in.mu_s, in.mu_v, in.rel_azimuth), az,
             out.brdf_sun_grid);
  sky_toward_view(sky_model != nullptr ? *sky_model : model, in, dir_grid, az_grid,
                  out.brdf_view_grid);
  // Row 25: the observation geometry with the directions exchanged, the
  // model's last call before its albedo (the Kuusk albedo reads the state
  // that call leaves).
  BrdfDirGrid exchanged(-1, 1);
  exchanged(-1) = two_pi - in.rel_azimuth;
  exchanged(0) = in.mu_v;
  exchanged(1) = in.mu_s;
  model.brdf(in.wl_eq, exchanged, obs_az, obs_brdf);
  for (int k = 1; k <= az_count; ++k) out.brdf_view_grid(half_count, k) = obs_brdf(1, 1);
  out.brdf_albedo = model.albedo(in.wl_eq);
  return out;
}

BrdfProducts brdf_products(const BrdfInputs& in, const BrdfParams& p, const DirGrid& dir_grid,
                           const AzGrid& az_grid, const OffsetArray<float, 1, 10>& user_grid_cos,
                           const OffsetArray<float, 1, 13>& user_grid_az, Report* messages) {
  if (in.brdf_model != 0) {
    const auto model = make_brdf_model(in.brdf_model, p, in.wind_rel_azimuth, messages);
    // The sky table's 24 calls by a twin that writes no messages: the
    // report keeps one warning per product (the first calls have found
    // whatever the parameters give).
    const auto sky_model = make_brdf_model(in.brdf_model, p, in.wind_rel_azimuth);
    return model_brdf_products(*model, in, dir_grid, az_grid, sky_model.get());
  }

  // The measured tables, interpolated on both grids at the models' relative
  // azimuths: the sun's table toward the grid directions, the view table
  // from the sky of each column (rel_azimuth - az_grid(k)), row 25 at the
  // sun's cosine and rel_azimuth. The observation value and the albedo come
  // from the deck.
  BrdfProducts out;
  const BrdfAzGrid az = copy_az(az_grid);
  brdfgrid(with_slots(dir_grid, in.mu_s, in.mu_v, in.rel_azimuth), az, p.user_brdf_sun,
           user_grid_cos, user_grid_az, out.brdf_sun_grid);
  BrdfAzGrid back(1, az_count);
  for (int k = 1; k <= az_count; ++k) back(k) = -az_grid(k);
  // Slot 0 is not read: the table is the one of the run's view direction.
  brdfgrid(with_slots(dir_grid, in.mu_v, in.mu_s, in.rel_azimuth), back, p.user_brdf_view,
           user_grid_cos, user_grid_az, out.brdf_view_grid);
  out.brdf_sun_grid(half_count, 1) = p.brdf_obs;
  for (int l = in.first_step; l <= in.last_step; ++l) out.brdf_obs_spectrum(l) = p.brdf_obs;
  out.brdf_albedo = p.brdf_albedo;
  return out;
}

SkyCoupling sky_coupling(const DynOffsetArray2<float>& sky, const BrdfTable& table,
                         const DirGrid& dir_grid, const DirGrid& cos_weights,
                         const AzGrid& az_weights) {
  SkyCoupling c;
  for (int k = 1; k <= az_count; ++k) {
    float a = 0.0f, n = 0.0f;
    for (int j = 1; j <= half_count - 1; ++j) {
      a += sky(-j, k) * table(j, k) * dir_grid(j) * cos_weights(j);
      n += dir_grid(j) * sky(-j, k) * cos_weights(j);
    }
    c.coupling_sum += a * az_weights(k);
    c.norm_sum += n * az_weights(k);
  }
  return c;
}

}  // namespace dov
