#include "aerosol/aeroso.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "aerosol/components.h"
#include "aerosol/mie.h"
#include "aerosol/mie_file.h"
#include "aerosol/phase_grid.h"
#include "util/input_error.h"

namespace dov {

namespace {

// A component's phase matrix as loaded, with its values at the scattering
// angle: the next component routine overwrites dovi_aerbas.
struct ComponentCopy {
  DynOffsetArray2<float> i, q, u;  // (l, j)
  WlArray at_i, at_q, at_u;
};

ComponentCopy keep(const DoviAerbas& aerbas, int n_quad, ScatterPoint p) {
  ComponentCopy c;
  c.i = DynOffsetArray2<float>(1, n_wl_disc, 1, n_quad);
  c.q = DynOffsetArray2<float>(1, n_wl_disc, 1, n_quad);
  c.u = DynOffsetArray2<float>(1, n_wl_disc, 1, n_quad);
  for (int l = 1; l <= n_wl_disc; ++l) {
    for (int j = 1; j <= n_quad; ++j) {
      c.i(l, j) = aerbas.base_phase_i(l, j);
      c.q(l, j) = aerbas.base_phase_q(l, j);
      c.u(l, j) = aerbas.base_phase_u(l, j);
    }
    c.at_i(l) = interpolate_at(c.i(l, p.j), c.i(l, p.j + 1), p);
    c.at_q(l) = interpolate_at(c.q(l, p.j), c.q(l, p.j + 1), p);
    c.at_u(l) = interpolate_at(c.u(l, p.j), c.u(l, p.j + 1), p);
  }
  return c;
}

// acc + v w in 64 bits, stored back in 32 bits.
inline void add_weighted(float& acc, float v, double w) {
  acc = static_cast<float>(static_cast<double>(acc) + static_cast<double>(v) * w);
}

// The Mie series of a refractive index far from any particle's (a real part
// of 0.01, say) can break down at some radii: a negative extinction, a
// scattering above it. Such results have no meaning, and the run would carry
// them into transmittances of 1e15; they are refused where they arise. The
// margin of 1e-4 keeps the rounding of a particle that does not absorb.
void check_mie_results(const WlArray& wl_disc, const DoviAer& aer) {
  for (int l = 1; l <= n_wl_disc; ++l) {
    const float ext = aer.aer_ext(l), ssa = aer.aer_ssa(l), g = aer.aer_asym(l);
    const bool sound = std::isfinite(ext) && ext > 0.0f && ssa >= 0.0f && ssa <= 1.0001f &&
                       g >= -1.0001f && g <= 1.0001f;
    if (sound) continue;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "input error in record 4 (refractive indices): the Mie computation at %.4f um "
                  "gives a relative extinction of %g, a single-scattering albedo of %g and an "
                  "asymmetry factor of %g: its series cannot be computed for the refractive "
                  "indices given there",
                  static_cast<double>(wl_disc(l)), static_cast<double>(ext),
                  static_cast<double>(ssa), static_cast<double>(g));
    throw InputError(buf);
  }
}

}  // namespace

AerosolMix aeroso(int aer_model, const MixFractions& mix_fractions, float cos_scatter,
                  const WlArray& wl_disc, const std::string& mie_file, int pol_mode, DoviAer& aer,
                  DoviPhase& phase, DoviCoef& coef, DoviAerbas& aerbas, MieIn& mie_in,
                  NumQuad& num_quad, Report& report, int threads) {
  if (aer_model < 0 || aer_model > 12) {
    throw InputError("input error in record 4 (aerosol model): there is no aerosol model " +
                     std::to_string(aer_model) + " (the models are 0 to 12)");
  }
  AerosolMix mix;

  // 1. A results file of an earlier Mie run.
  if (aer_model == 12) {
    read_mie_file(mie_file_path(mie_file), pol_mode, wl_disc, aer, phase, num_quad);
  }
  const int n_quad = num_quad.n_quad;
  if (aer_model >= 1 && aer_model <= 7 && n_quad != component_n_quad) {
    throw std::invalid_argument("aeroso: the component tables need n_quad = 83, found " +
                                std::to_string(n_quad));
  }

  // 2-3. Angle grid and the interval of the scattering angle.
  const PhaseGrid grid = phase_grid(n_quad);
  const ScatterPoint p = scatter_point(grid, cos_scatter);

  // 4. The file's phase matrix at the scattering angle.
  if (aer_model == 12) {
    for (int l = 1; l <= n_wl_disc; ++l) {
      aer.aer_phase_i(l) = interpolate_at(phase.phase_i(l, p.j), phase.phase_i(l, p.j + 1), p);
      if (pol_mode != 0) {
        aer.aer_phase_q(l) = interpolate_at(phase.phase_q(l, p.j), phase.phase_q(l, p.j + 1), p);
        aer.aer_phase_u(l) = interpolate_at(phase.phase_u(l, p.j), phase.phase_u(l, p.j + 1), p);
      }
    }
    return mix;
  }

  // 5. Cleared properties; no aerosol keeps a unit extinction at 0.443 um.
  WlArray sca_sum;
  for (int l = 1; l <= n_wl_disc; ++l) {
    aer.aer_ext(l) = 0.0f;
    aer.aer_ssa(l) = 0.0f;
    aer.aer_asym(l) = 0.0f;
    aer.aer_phase_i(l) = 0.0f;
    aer.aer_phase_q(l) = 0.0f;
    aer.aer_phase_u(l) = 0.0f;
    for (int j = 1; j <= n_quad; ++j) {
      phase.phase_i(l, j) = 0.0f;
      phase.phase_q(l, j) = 0.0f;
      phase.phase_u(l, j) = 0.0f;
    }
  }
  if (aer_model == 0) {
    aer.aer_ext(4) = 1.0f;
    return mix;
  }

  // 6. The components and their number fractions.
  OffsetArray<ComponentCopy, 1, n_components> comp;
  if (aer_model <= 4) {
    coef.comp_ext.fill(0.0f);
    coef.comp_sca.fill(0.0f);
    coef.comp_asym.fill(0.0f);
    void (*const basic[n_components])(DoviCoef&, DoviAerbas&) = {dust, wate, ocea, soot};
    for (int k = 1; k <= n_components; ++k) {
      basic[k - 1](coef, aerbas);
      comp(k) = keep(aerbas, n_quad, p);
    }
    float s = 0.0f;
    for (int k = 1; k <= n_components; ++k) s += mix_fractions(k) / coef.comp_volume(k);
    for (int k = 1; k <= n_components; ++k) {
      mix.fraction(k) = static_cast<double>((mix_fractions(k) / coef.comp_volume(k)) / s);
      mix.ext_550 += mix.fraction(k) * static_cast<double>(coef.comp_ext(k, l_550));
    }
    mix.n_comp = n_components;
  } else {
    if (aer_model == 5) bdm(coef, aerbas);
    if (aer_model == 6) bbm(coef, aerbas);
    if (aer_model == 7) stm(coef, aerbas);
    if (aer_model >= 8)
      mie(aer_model, wl_disc, coef, aerbas, pol_mode, mie_in, num_quad, report, threads);
    comp(1) = keep(aerbas, n_quad, p);
    mix.fraction(1) = 1.0;
    mix.ext_550 = static_cast<double>(coef.comp_ext(1, l_550));
    mix.n_comp = 1;
  }

  // 7. Mixing weighted by the scattering of each component, then the
  // normalisations by the mixture's scattering and by its extinction at 0.55 um.
  const double norm_550 = 1.0 / mix.ext_550;
  for (int l = 1; l <= n_wl_disc; ++l) {
    sca_sum(l) = 0.0f;
    for (int k = 1; k <= mix.n_comp; ++k) {
      const double c = mix.fraction(k);
      const double w = static_cast<double>(coef.comp_sca(k, l)) * c;
      add_weighted(aer.aer_ext(l), coef.comp_ext(k, l), c);
      sca_sum(l) = static_cast<float>(static_cast<double>(sca_sum(l)) + w);
      add_weighted(aer.aer_asym(l), coef.comp_asym(k, l), w);
      add_weighted(aer.aer_phase_i(l), comp(k).at_i(l), w);
      for (int j = 1; j <= n_quad; ++j) add_weighted(phase.phase_i(l, j), comp(k).i(l, j), w);
      if (pol_mode != 0) {
        add_weighted(aer.aer_phase_q(l), comp(k).at_q(l), w);
        add_weighted(aer.aer_phase_u(l), comp(k).at_u(l), w);
        for (int j = 1; j <= n_quad; ++j) {
          add_weighted(phase.phase_q(l, j), comp(k).q(l, j), w);
          add_weighted(phase.phase_u(l, j), comp(k).u(l, j), w);
        }
      }
    }
    const float sca = sca_sum(l);
    aer.aer_ssa(l) = sca / aer.aer_ext(l);
    aer.aer_asym(l) = aer.aer_asym(l) / sca;
    aer.aer_phase_i(l) = aer.aer_phase_i(l) / sca;
    for (int j = 1; j <= n_quad; ++j) phase.phase_i(l, j) = phase.phase_i(l, j) / sca;
    if (pol_mode != 0) {
      aer.aer_phase_q(l) = aer.aer_phase_q(l) / sca;
      aer.aer_phase_u(l) = aer.aer_phase_u(l) / sca;
      for (int j = 1; j <= n_quad; ++j) {
        phase.phase_q(l, j) = phase.phase_q(l, j) / sca;
        phase.phase_u(l, j) = phase.phase_u(l, j) / sca;
      }
    }
    aer.aer_ext(l) = static_cast<float>(static_cast<double>(aer.aer_ext(l)) * norm_550);
    mix.rel_sca(l) = static_cast<float>(static_cast<double>(sca) * norm_550);
  }
  if (aer_model >= 8) check_mie_results(wl_disc, aer);
  return mix;
}

void save_mie_results(const std::string& mie_file, const WlArray& wl_disc, const DoviAer& aer,
                      const DoviPhase& phase, const AerosolMix& mix, const NumQuad& num_quad,
                      int pol_mode) {
  MieFileTables tables;
  tables.rel_sca = mix.rel_sca;
  tables.ext_550 = mix.ext_550;
  write_mie_file(mie_file_path(mie_file), phase_grid(num_quad.n_quad), wl_disc, aer, tables, phase,
                 pol_mode);
}

}  // namespace dov
