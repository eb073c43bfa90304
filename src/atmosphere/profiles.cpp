/*
 * Fills a DoviAtm with one of six fixed atmospheres, each copied from its own flat table by one
 * shared template, with no state kept between calls.
 */
#include "atmosphere/profiles.h"

#include "dov_data/atmosphere/midlatitude_summer.h"
#include "dov_data/atmosphere/midlatitude_winter.h"
#include "dov_data/atmosphere/subarctic_summer.h"
#include "dov_data/atmosphere/subarctic_winter.h"
#include "dov_data/atmosphere/tropical.h"
#include "dov_data/atmosphere/us62.h"

namespace dov {

namespace {

// A table holds one row per level: altitude, pressure, temperature, water-vapour
// density, ozone density.
constexpr int fields = 5;

// Taking the array by reference keeps its length in the type, so a table of the wrong size fails
// to compile.
template <int N>
void load(const float (&table)[N], DoviAtm& atm) {
  static_assert(N == fields * n_levels, "a model atmosphere has 34 levels of 5 values");
  for (int k = 1; k <= n_levels; ++k) {
    // Levels count from 1 but rows from 0: level 34 reads table[165] to table[169], the last five
    // values.
    const float* row = &table[(k - 1) * fields];
    atm.altitude_km(k) = row[0];
    atm.pressure_mb(k) = row[1];
    atm.temperature_k(k) = row[2];
    atm.h2o_density(k) = row[3];
    atm.o3_density(k) = row[4];
  }
}

}  // namespace

void tropic(DoviAtm& atm) { load(data::atmosphere_tropical, atm); }
void midsum(DoviAtm& atm) { load(data::atmosphere_midlatitude_summer, atm); }
void midwin(DoviAtm& atm) { load(data::atmosphere_midlatitude_winter, atm); }
void subsum(DoviAtm& atm) { load(data::atmosphere_subarctic_summer, atm); }
void subwin(DoviAtm& atm) { load(data::atmosphere_subarctic_winter, atm); }
void us62(DoviAtm& atm) { load(data::atmosphere_us62, atm); }

}  // namespace dov
