/*
 * Copies constant tables of aerosol optical data into one row of dovi_coef and into dovi_aerbas.
 * The basic components pass through load_basic, which takes off the leading volume; the
 * single-component models hand their table straight to load. Both read the flat array through a
 * ComponentTable, which turns 1-based wavelength and angle indices into offsets. Table sizes and
 * wavelengths are checked at compile time, so loading checks nothing. Each load overwrites the
 * same dovi_aerbas, so a caller mixing components must copy the phase matrix before loading the
 * next.
 */
#include "aerosol/components.h"

#include "dov_data/aerosol/bbm.h"
#include "dov_data/aerosol/bdm.h"
#include "dov_data/aerosol/dust.h"
#include "dov_data/aerosol/ocea.h"
#include "dov_data/aerosol/soot.h"
#include "dov_data/aerosol/stm.h"
#include "dov_data/aerosol/wate.h"

namespace dov {

namespace {

// Layout of a component table, in file order: [volume], then 20 rows of
// (wavelength, extinction, scattering, asymmetry), then the blocks phase_i,
// phase_q, phase_u of 83 rows (angles) by 20 columns (wavelengths).
constexpr int coef_values = n_wl_disc * 4;
constexpr int block_values = component_n_quad * n_wl_disc;
constexpr int table_values = coef_values + 3 * block_values;

// With 20 wavelengths and 83 angles a table has 80 + 3 * 1660 = 5060 values, and the leading
// volume makes 5061 here.
static_assert(data::aerosol_dust_count == 1 + table_values);
static_assert(data::aerosol_wate_count == 1 + table_values);
static_assert(data::aerosol_ocea_count == 1 + table_values);
static_assert(data::aerosol_soot_count == 1 + table_values);
static_assert(data::aerosol_bdm_count == table_values);
static_assert(data::aerosol_bbm_count == table_values);
static_assert(data::aerosol_stm_count == table_values);

// The tables are given at the discrete wavelengths, in order.
constexpr bool at_discrete_wavelengths(const float* v) {
  constexpr float wl[n_wl_disc] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f,  0.488f, 0.515f,
                                   0.55f, 0.59f,  0.633f, 0.67f,  0.694f, 0.76f,  0.86f,
                                   1.24f, 1.536f, 1.65f,  1.95f,  2.25f,  3.75f};
  for (int l = 0; l < n_wl_disc; ++l) {
    // The comparison is exact: a table must hold the same 32-bit values, not merely close ones.
    if (v[4 * l] != wl[l]) return false;
  }
  return true;
}
// The + 1 steps over the volume, which would otherwise be read as the first wavelength.
static_assert(at_discrete_wavelengths(data::aerosol_dust + 1));
static_assert(at_discrete_wavelengths(data::aerosol_wate + 1));
static_assert(at_discrete_wavelengths(data::aerosol_ocea + 1));
static_assert(at_discrete_wavelengths(data::aerosol_soot + 1));
static_assert(at_discrete_wavelengths(data::aerosol_bdm));
static_assert(at_discrete_wavelengths(data::aerosol_bbm));
static_assert(at_discrete_wavelengths(data::aerosol_stm));

class ComponentTable {
 public:
  explicit constexpr ComponentTable(const float* values) : v_(values) {}
  float ext(int l) const { return v_[4 * (l - 1) + 1]; }
  float sca(int l) const { return v_[4 * (l - 1) + 2]; }
  float asym(int l) const { return v_[4 * (l - 1) + 3]; }
  // element e = 0 (phase_i), 1 (phase_q), 2 (phase_u) at wavelength l, angle j
  float phase(int e, int l, int j) const {
    // Wavelength runs fastest, then angle, then element: e = 1, l = 2, j = 3 gives 80 + 1660 + 40
    // + 1 = 1781.
    return v_[coef_values + e * block_values + n_wl_disc * (j - 1) + (l - 1)];
  }

 private:
  // Not owned; points at the first wavelength, past any volume.
  const float* v_;
};

void load(const ComponentTable& t, int k, DoviCoef& coef, DoviAerbas& aerbas) {
  for (int l = 1; l <= n_wl_disc; ++l) {
    coef.comp_ext(k, l) = t.ext(l);
    coef.comp_sca(k, l) = t.sca(l);
    coef.comp_asym(k, l) = t.asym(l);
    // Angles above 83 in dovi_aerbas keep their earlier values.
    for (int j = 1; j <= component_n_quad; ++j) {
      aerbas.base_phase_i(l, j) = t.phase(0, l, j);
      aerbas.base_phase_q(l, j) = t.phase(1, l, j);
      aerbas.base_phase_u(l, j) = t.phase(2, l, j);
    }
  }
}

void load_basic(const float* values, int k, DoviCoef& coef, DoviAerbas& aerbas) {
  coef.comp_volume(k) = values[0];
  load(ComponentTable(values + 1), k, coef, aerbas);
}

}  // namespace

void dust(DoviCoef& coef, DoviAerbas& aerbas) { load_basic(data::aerosol_dust, 1, coef, aerbas); }
void wate(DoviCoef& coef, DoviAerbas& aerbas) { load_basic(data::aerosol_wate, 2, coef, aerbas); }
void ocea(DoviCoef& coef, DoviAerbas& aerbas) { load_basic(data::aerosol_ocea, 3, coef, aerbas); }
void soot(DoviCoef& coef, DoviAerbas& aerbas) { load_basic(data::aerosol_soot, 4, coef, aerbas); }

// Row 1 is also the row of dust, so loading either replaces the other's coefficients.
void bdm(DoviCoef& coef, DoviAerbas& aerbas) {
  load(ComponentTable(data::aerosol_bdm), 1, coef, aerbas);
}
void bbm(DoviCoef& coef, DoviAerbas& aerbas) {
  load(ComponentTable(data::aerosol_bbm), 1, coef, aerbas);
}
void stm(DoviCoef& coef, DoviAerbas& aerbas) {
  load(ComponentTable(data::aerosol_stm), 1, coef, aerbas);
}

}  // namespace dov
