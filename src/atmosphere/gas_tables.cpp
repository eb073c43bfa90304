/*
 * Serves the gas coefficients from flat constant arrays through 1-based lookups. Each band table
 * has a small routine that copies one row, and a gas-by-family grid of pointers to these routines
 * lets band_coefficients choose one at run time. A missing table or an interval outside the grid
 * yields zero coefficients, which GasAbsorption answers with its stored row. The continuum and
 * ozone values are read directly by entry number.
 */
#include "atmosphere/gas_tables.h"

#include "dov_data/gas/dica1.h"
#include "dov_data/gas/dica2.h"
#include "dov_data/gas/dica3.h"
#include "dov_data/gas/h2o_continuum.h"
#include "dov_data/gas/meth1.h"
#include "dov_data/gas/meth2.h"
#include "dov_data/gas/meth3.h"
#include "dov_data/gas/meth4.h"
#include "dov_data/gas/meth5.h"
#include "dov_data/gas/meth6.h"
#include "dov_data/gas/moca1.h"
#include "dov_data/gas/moca2.h"
#include "dov_data/gas/moca3.h"
#include "dov_data/gas/moca4.h"
#include "dov_data/gas/moca5.h"
#include "dov_data/gas/moca6.h"
#include "dov_data/gas/niox1.h"
#include "dov_data/gas/niox2.h"
#include "dov_data/gas/niox3.h"
#include "dov_data/gas/niox4.h"
#include "dov_data/gas/niox5.h"
#include "dov_data/gas/niox6.h"
#include "dov_data/gas/oxyg3.h"
#include "dov_data/gas/oxyg4.h"
#include "dov_data/gas/oxyg5.h"
#include "dov_data/gas/oxyg6.h"
#include "dov_data/gas/ozon1.h"
#include "dov_data/gas/wava1.h"
#include "dov_data/gas/wava2.h"
#include "dov_data/gas/wava3.h"
#include "dov_data/gas/wava4.h"
#include "dov_data/gas/wava5.h"
#include "dov_data/gas/wava6.h"
#include "dov_data/ozone/ozone_absorption.h"

namespace dov {

namespace {

// Each band table must hold 256 rows of 8 values, 2048 floats in all, because table_row computes
// its offsets from that layout. A regenerated data header with another shape stops the build here
// instead of shifting coefficients between rows.
static_assert(data::gas_wava1_rows == band_table_rows &&
              data::gas_wava1_count == 8 * band_table_rows);
static_assert(data::gas_wava2_rows == band_table_rows &&
              data::gas_wava2_count == 8 * band_table_rows);
static_assert(data::gas_wava3_rows == band_table_rows &&
              data::gas_wava3_count == 8 * band_table_rows);
static_assert(data::gas_wava4_rows == band_table_rows &&
              data::gas_wava4_count == 8 * band_table_rows);
static_assert(data::gas_wava5_rows == band_table_rows &&
              data::gas_wava5_count == 8 * band_table_rows);
static_assert(data::gas_wava6_rows == band_table_rows &&
              data::gas_wava6_count == 8 * band_table_rows);
// Carbon dioxide has tables for families 1 to 3 only; the null entries in the grid below must
// agree with this set.
static_assert(data::gas_dica1_rows == band_table_rows &&
              data::gas_dica1_count == 8 * band_table_rows);
static_assert(data::gas_dica2_rows == band_table_rows &&
              data::gas_dica2_count == 8 * band_table_rows);
static_assert(data::gas_dica3_rows == band_table_rows &&
              data::gas_dica3_count == 8 * band_table_rows);
// Oxygen starts at family 3, so its first table begins at 7620 cm-1.
static_assert(data::gas_oxyg3_rows == band_table_rows &&
              data::gas_oxyg3_count == 8 * band_table_rows);
static_assert(data::gas_oxyg4_rows == band_table_rows &&
              data::gas_oxyg4_count == 8 * band_table_rows);
static_assert(data::gas_oxyg5_rows == band_table_rows &&
              data::gas_oxyg5_count == 8 * band_table_rows);
static_assert(data::gas_oxyg6_rows == band_table_rows &&
              data::gas_oxyg6_count == 8 * band_table_rows);
static_assert(data::gas_ozon1_rows == band_table_rows &&
              data::gas_ozon1_count == 8 * band_table_rows);
static_assert(data::gas_niox1_rows == band_table_rows &&
              data::gas_niox1_count == 8 * band_table_rows);
static_assert(data::gas_niox2_rows == band_table_rows &&
              data::gas_niox2_count == 8 * band_table_rows);
static_assert(data::gas_niox3_rows == band_table_rows &&
              data::gas_niox3_count == 8 * band_table_rows);
static_assert(data::gas_niox4_rows == band_table_rows &&
              data::gas_niox4_count == 8 * band_table_rows);
static_assert(data::gas_niox5_rows == band_table_rows &&
              data::gas_niox5_count == 8 * band_table_rows);
static_assert(data::gas_niox6_rows == band_table_rows &&
              data::gas_niox6_count == 8 * band_table_rows);
static_assert(data::gas_meth1_rows == band_table_rows &&
              data::gas_meth1_count == 8 * band_table_rows);
static_assert(data::gas_meth2_rows == band_table_rows &&
              data::gas_meth2_count == 8 * band_table_rows);
static_assert(data::gas_meth3_rows == band_table_rows &&
              data::gas_meth3_count == 8 * band_table_rows);
static_assert(data::gas_meth4_rows == band_table_rows &&
              data::gas_meth4_count == 8 * band_table_rows);
static_assert(data::gas_meth5_rows == band_table_rows &&
              data::gas_meth5_count == 8 * band_table_rows);
static_assert(data::gas_meth6_rows == band_table_rows &&
              data::gas_meth6_count == 8 * band_table_rows);
static_assert(data::gas_moca1_rows == band_table_rows &&
              data::gas_moca1_count == 8 * band_table_rows);
static_assert(data::gas_moca2_rows == band_table_rows &&
              data::gas_moca2_count == 8 * band_table_rows);
static_assert(data::gas_moca3_rows == band_table_rows &&
              data::gas_moca3_count == 8 * band_table_rows);
static_assert(data::gas_moca4_rows == band_table_rows &&
              data::gas_moca4_count == 8 * band_table_rows);
static_assert(data::gas_moca5_rows == band_table_rows &&
              data::gas_moca5_count == 8 * band_table_rows);
static_assert(data::gas_moca6_rows == band_table_rows &&
              data::gas_moca6_count == 8 * band_table_rows);
// Fifteen entries run from 2350 to 2350 + 50 x 14 = 3050 cm-1, one step past the 3000 cm-1 end of
// the continuum range in special_range.
static_assert(data::gas_h2o_continuum_count == 15);
// The ozone table is stored by rows of three columns, 306 values in all, and only the third column
// is returned.
static_assert(data::ozone_ozone_absorption_rows == 102 &&
              data::ozone_ozone_absorption_count == 3 * 102);

// Row `row` of a table of 256 rows of 8 values.
BandCoefficients table_row(const float (&table)[8 * band_table_rows], int row) {
  // The check comes before the pointer is formed, since a row of 0 would otherwise point 8 values
  // before the table.
  detail::check_index(row, 1, band_table_rows);
  BandCoefficients c;
  // Rows count from 1 and are contiguous: row 3 starts at element 16, and row 256 covers elements
  // 2040 to 2047, the last of the table.
  const float* r = table + 8 * (row - 1);
  // The copy includes the wavenumber bounds in c7 and c8, and it shifts from the 0-based array to
  // the 1-based coefficients.
  for (int i = 1; i <= 8; ++i) c(i) = r[i - 1];
  return c;
}

using CoefficientRoutine = BandCoefficients (*)(int);

}  // namespace

// These wrappers all share one signature so that their addresses can stand in the routines grid.
// Each binds one table, whose length is part of the parameter type of table_row, so an array of
// another size does not compile.
BandCoefficients wava1(int row) { return table_row(data::gas_wava1, row); }
BandCoefficients wava2(int row) { return table_row(data::gas_wava2, row); }
BandCoefficients wava3(int row) { return table_row(data::gas_wava3, row); }
BandCoefficients wava4(int row) { return table_row(data::gas_wava4, row); }
BandCoefficients wava5(int row) { return table_row(data::gas_wava5, row); }
BandCoefficients wava6(int row) { return table_row(data::gas_wava6, row); }
BandCoefficients dica1(int row) { return table_row(data::gas_dica1, row); }
BandCoefficients dica2(int row) { return table_row(data::gas_dica2, row); }
BandCoefficients dica3(int row) { return table_row(data::gas_dica3, row); }
BandCoefficients oxyg3(int row) { return table_row(data::gas_oxyg3, row); }
BandCoefficients oxyg4(int row) { return table_row(data::gas_oxyg4, row); }
BandCoefficients oxyg5(int row) { return table_row(data::gas_oxyg5, row); }
BandCoefficients oxyg6(int row) { return table_row(data::gas_oxyg6, row); }
// The table spans 2500 to 5060 cm-1, but GasAbsorption asks for ozone band coefficients only up to
// iv 3020; above that, special_range sends ozone to its own table or to unity.
BandCoefficients ozon1(int row) { return table_row(data::gas_ozon1, row); }
// Nitrous oxide, methane and carbon monoxide have a table in every family, like water vapour, so
// their grid rows hold no null entry.
BandCoefficients niox1(int row) { return table_row(data::gas_niox1, row); }
BandCoefficients niox2(int row) { return table_row(data::gas_niox2, row); }
BandCoefficients niox3(int row) { return table_row(data::gas_niox3, row); }
BandCoefficients niox4(int row) { return table_row(data::gas_niox4, row); }
BandCoefficients niox5(int row) { return table_row(data::gas_niox5, row); }
BandCoefficients niox6(int row) { return table_row(data::gas_niox6, row); }
BandCoefficients meth1(int row) { return table_row(data::gas_meth1, row); }
BandCoefficients meth2(int row) { return table_row(data::gas_meth2, row); }
BandCoefficients meth3(int row) { return table_row(data::gas_meth3, row); }
BandCoefficients meth4(int row) { return table_row(data::gas_meth4, row); }
BandCoefficients meth5(int row) { return table_row(data::gas_meth5, row); }
BandCoefficients meth6(int row) { return table_row(data::gas_meth6, row); }
BandCoefficients moca1(int row) { return table_row(data::gas_moca1, row); }
BandCoefficients moca2(int row) { return table_row(data::gas_moca2, row); }
BandCoefficients moca3(int row) { return table_row(data::gas_moca3, row); }
BandCoefficients moca4(int row) { return table_row(data::gas_moca4, row); }
BandCoefficients moca5(int row) { return table_row(data::gas_moca5, row); }
BandCoefficients moca6(int row) { return table_row(data::gas_moca6, row); }

namespace {

// Routine per gas (band-model order) and family; none where the gas has no
// absorption in the family.
constexpr CoefficientRoutine routines[7][band_families] = {
    {wava1, wava2, wava3, wava4, wava5, wava6},
    {dica1, dica2, dica3, nullptr, nullptr, nullptr},
    {nullptr, nullptr, oxyg3, oxyg4, oxyg5, oxyg6},
    {ozon1, nullptr, nullptr, nullptr, nullptr, nullptr},
    {niox1, niox2, niox3, niox4, niox5, niox6},
    {meth1, meth2, meth3, meth4, meth5, meth6},
    {moca1, moca2, moca3, moca4, moca5, moca6},
};

}  // namespace

// Arguments are treated in two ways: the gas number goes through the index check, while a family
// or row outside the tables is an ordinary case for a wavelength outside the band model and gives
// zeros.
BandCoefficients band_coefficients(int gas, int family, int row) {
  detail::check_index(gas, 1, 7);
  // This test must precede the grid lookup, which would read outside the array for a bad family,
  // and the row check in table_row. An interval at 2400 cm-1, below the first table, ends here.
  if (family < 1 || family > band_families || row < 1 || row > band_table_rows) return {};
  // Both subscripts drop by one: oxygen (3) in family 3 reads routines[2][2], which is oxyg3,
  // while oxygen in family 1 reads a null pointer.
  const CoefficientRoutine routine = routines[gas - 1][family - 1];
  // A null entry means no absorption, so zeros are returned without a call. They include c7 and
  // c8, so the bounds of such a result say nothing about the interval.
  return routine ? routine(row) : BandCoefficients{};
}

float h2o_continuum(int k) {
  // The limit is the array's own count, fixed at 15 by the assertion above. Entry 14, for example,
  // is the value at 3000 cm-1.
  detail::check_index(k, 1, data::gas_h2o_continuum_count);
  return data::gas_h2o_continuum[k - 1];
}

float ozone_absorption(int k) {
  detail::check_index(k, 1, data::ozone_ozone_absorption_rows);
  // With three values per row, entry 1 reads element 2 and entry 102 reads element 305, the last
  // of the 306.
  return data::ozone_ozone_absorption[3 * (k - 1) + 2];  // columns: index, wavenumber, value
}

}  // namespace dov
