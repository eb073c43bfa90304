/*
 * Checks the built-in band tables against the filter text files, which a small parser reads on its
 * own so that no expected value comes from the tables under test. The parsed bands, keyed by band
 * code, are read once and shared by the tests that need them. Tests of loading first fill the
 * output with a marker value, so a step left unwritten, or written before a refusal, shows up. The
 * remaining tests pin the code-to-sensor routing, the padded names, the wavelength grid and the
 * refusal of bounds outside it.
 */
#include "spectra/band_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "spectra/sensors.h"
#include "deck/deck_tokenizer.h"

namespace dov {
namespace {

// One band column of a filter text file, read independently of the compiled
// tables: its header comment and its 1501 values.
struct FileBand {
  std::string sensor;
  int index = 0;
  std::string name;
  float wl_inf = 0, wl_sup = 0;
  std::vector<float> values;  // values[l - 1] at step l
};

// Header comments give each column's band, and the data rows that follow are dealt out to those
// bands by column number. A file that can't be opened fails the expectation but does not stop the
// reading: its bands are then absent from the map.
std::map<int, FileBand> read_filter_files() {
  // Each entry is both the file's stem and the text that sensor_name must return for the bands in
  // it.
  static const char* sensors[] = {"meteo", "avhrr",  "hrv",     "tm",    "mss",
                                  "modis", "polder", "seawifs", "aatsr", "meris",
                                  "ali",   "aster",  "etm",     "vgt",   "viirs"};
  // The captures are, in order, column, index, code, name, lower bound and upper bound. The name
  // is taken up to its closing quote, so its inner and trailing blanks are kept for the exact
  // comparison.
  const std::regex column_re(
      R"re(^# column (\d+): index (\d+), code (\d+), "([^"]+)", ([0-9.]+)-([0-9.]+) um)re");
  std::map<int, FileBand> bands;
  for (const char* s : sensors) {
    std::ifstream in(std::string(DOV_SOURCE_DIR) + "/data/filters/" + s + ".txt");
    EXPECT_TRUE(in) << s;
    // Column numbers belong to one file, so this map starts empty for each; the band codes are
    // shared by the whole result.
    std::map<int, int> code_of_column;
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, column_re)) {
        FileBand b;
        b.sensor = s;
        b.index = std::stoi(m[2]);
        b.name = m[4];
        b.wl_inf = std::stof(m[5]);
        b.wl_sup = std::stof(m[6]);
        const int code = std::stoi(m[3]);
        code_of_column[std::stoi(m[1])] = code;
        bands[code] = b;
        continue;
      }
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      std::vector<std::string> tok;
      for (std::string t; ls >> t;) tok.push_back(t);
      // Columns count from 1 and tokens from 0. A row too short for a declared column makes at()
      // throw instead of shifting values. Parsing straight to float avoids a second rounding
      // through double, which matters because the values are later compared exactly.
      for (const auto& [column, code] : code_of_column)
        bands[code].values.push_back(std::strtof(tok.at(column - 1).c_str(), nullptr));
    }
  }
  return bands;
}

const std::map<int, FileBand>& file_bands() {
  static const auto bands = std::make_unique<std::map<int, FileBand>>(read_filter_files());
  return *bands;
}

// Sets every filter step and both bounds to one value, so that a test can tell what a load has
// written.
std::unique_ptr<DoviFfu> filled_ffu(float value) {
  auto ffu = std::make_unique<DoviFfu>();
  ffu->filter.fill(value);
  ffu->wl_inf = ffu->wl_sup = value;
  return ffu;
}

// Returns the refusal message, or an empty string if the band loads. On a refusal it also checks
// that the filter and lower bound still hold the marker, so a load must refuse before it writes
// them. Exceptions of another type pass through to the test.
std::string load_error(int code) {
  auto ffu = filled_ffu(-7.0f);
  try {
    load_band(code, *ffu);
  } catch (const InputError& e) {
    for (int l = 1; l <= n_steps; ++l) EXPECT_EQ(ffu->filter(l), -7.0f) << "code " << code;
    EXPECT_EQ(ffu->wl_inf, -7.0f);
    return e.what();
  }
  return "";
}

// The ranges include both ends: 2 + 7 + 30 + 2 = 41 codes.
bool is_missing(int code) {
  return (code >= 3 && code <= 4) || (code >= 35 && code <= 41) || (code >= 89 && code <= 118) ||
         (code >= 144 && code <= 145);
}

// The bands with a measured response are exactly those of the filter files,
// which hold 123 bands; the other 41 are the goes, mas, gli and hypblue bands.
TEST(SpectraBandCatalogue, MeasuredBandsAreThoseOfTheFilterFiles) {
  const auto& files = file_bands();
  EXPECT_EQ(files.size(), 123u);
  // Comparing the two conditions for equality fails both for a measured band without a file column
  // and for a refused band that has one.
  for (int code = first_builtin_code; code <= last_builtin_code; ++code)
    EXPECT_EQ(files.count(code) == 0, is_missing(code)) << "code " << code;
}

// Name, bounds, routine and index of every measured band agree with the header
// of its file; the filter loaded is the file's column at every step, and it is
// 0 outside the steps of the bounds.
TEST(SpectraBandCatalogue, EveryMeasuredBandLoadsItsFileColumn) {
  for (const auto& [code, fb] : file_bands()) {
    SCOPED_TRACE("code " + std::to_string(code));
    const BuiltinBand& b = builtin_band(code);
    EXPECT_EQ(b.name, fb.name);
    EXPECT_EQ(b.wl_inf, fb.wl_inf);
    EXPECT_EQ(b.wl_sup, fb.wl_sup);
    const BandRoute r = band_route(code);
    EXPECT_EQ(sensor_name(r.sensor), fb.sensor);
    EXPECT_EQ(r.index, fb.index);

    auto ffu = filled_ffu(-7.0f);
    load_band(code, *ffu);
    EXPECT_EQ(ffu->wl_inf, b.wl_inf);
    EXPECT_EQ(ffu->wl_sup, b.wl_sup);
    ASSERT_EQ(fb.values.size(), static_cast<size_t>(n_steps));
    const int first = step_of(b.wl_inf), last = step_of(b.wl_sup);
    float peak = 0.0f;
    for (int l = 1; l <= n_steps; ++l) {
      // Exact equality is meant: the table must hold the very float the text gives. The fatal form
      // ends the test at the first wrong step instead of reporting up to 1501 of them.
      ASSERT_EQ(ffu->filter(l), fb.values[l - 1]) << "step " << l;
      if (l < first || l > last) {
        ASSERT_EQ(ffu->filter(l), 0.0f) << "step " << l;
      }
      peak = std::max(peak, ffu->filter(l));
    }
    EXPECT_GT(peak, 0.85f);  // normalised responses (MODIS 8 ripples down to 0.89)
    EXPECT_LE(peak, 1.0f);
  }
}

TEST(SpectraBandCatalogue, BandsWithoutMeasuredResponseAreRefusedByCodeAndName) {
  int refused = 0;
  for (int code = first_builtin_code; code <= last_builtin_code; ++code) {
    if (!is_missing(code)) continue;
    SCOPED_TRACE("code " + std::to_string(code));
    const std::string msg = load_error(code);
    // The blank after the number keeps code 3 from matching a message about code 35.
    EXPECT_NE(msg.find("band code " + std::to_string(code) + " "), std::string::npos) << msg;
    EXPECT_NE(msg.find("\"" + std::string(builtin_band(code).name) + "\""), std::string::npos)
        << msg;
    EXPECT_NE(msg.find("no measured spectral response is available"), std::string::npos) << msg;
    ++refused;
  }
  EXPECT_EQ(refused, 41);
  EXPECT_NE(load_error(3).find("\"goes east\""), std::string::npos);
  EXPECT_NE(load_error(4).find("\"goes west\""), std::string::npos);
  EXPECT_NE(load_error(118).find("\"gli     30\""), std::string::npos);
}

TEST(SpectraBandCatalogue, RefusedBandsKeepTheirBounds) {
  // gli 30 spans 313 steps up to 4.0 um; goes east and west share 0.49-0.9 um.
  const BuiltinBand& gli30 = builtin_band(118);
  EXPECT_EQ(step_of(gli30.wl_sup), n_steps);
  // At 0.0025 um a step, 313 steps ending at step 1501 begin at step 1189, which is 3.22 um.
  EXPECT_EQ(step_of(gli30.wl_sup) - step_of(gli30.wl_inf) + 1, 313);
  EXPECT_EQ(builtin_band(3).wl_inf, 0.49f);
  EXPECT_EQ(builtin_band(4).wl_sup, 0.9f);
  EXPECT_EQ(builtin_band(Sensor::hypblue, 2).wl_sup, 0.52f);
}

struct RouteCase {
  int code;
  Sensor sensor;
  int index;
};

TEST(SpectraBandCatalogue, CodesMapToRoutineAndIndex) {
  // The cases sit mostly at the ends of code ranges. The avhrr codes are split: 5 to 16 give
  // indices 1 to 12, and 50 to 53 go on with 13 to 16.
  const RouteCase cases[] = {
      {2, Sensor::meteo, 1},    {3, Sensor::goes, 1},      {5, Sensor::avhrr, 1},
      {16, Sensor::avhrr, 12},  {50, Sensor::avhrr, 13},   {53, Sensor::avhrr, 16},
      {17, Sensor::hrv, 1},     {30, Sensor::tm, 6},       {41, Sensor::mas, 7},
      {49, Sensor::modis, 8},   {54, Sensor::polder, 1},   {88, Sensor::meris, 15},
      {118, Sensor::gli, 30},   {127, Sensor::ali, 9},     {137, Sensor::aster, 10},
      {143, Sensor::etm, 6},    {145, Sensor::hypblue, 2}, {149, Sensor::vgt, 4},
      {165, Sensor::viirs, 16},
  };
  for (const RouteCase& c : cases) {
    const BandRoute r = band_route(c.code);
    EXPECT_EQ(r.sensor, c.sensor) << "code " << c.code;
    EXPECT_EQ(r.index, c.index) << "code " << c.code;
    // The lookup by sensor and index must lead back to the same code.
    EXPECT_EQ(builtin_band(c.sensor, c.index).code, c.code);
  }
  for (int code : {-2, -1, 0, 1, 166}) EXPECT_THROW(band_route(code), std::out_of_range);
  EXPECT_THROW(builtin_band(Sensor::avhrr, 17), std::out_of_range);
  EXPECT_THROW(builtin_band(Sensor::meteo, 2), std::out_of_range);
  // The sum relies on the sensors being numbered from 0 without gaps, with viirs last. Codes 2 to
  // 165 make 164 bands.
  int total = 0;
  for (int s = 0; s <= static_cast<int>(Sensor::viirs); ++s)
    total += band_count(static_cast<Sensor>(s));
  EXPECT_EQ(total, 164);
  EXPECT_EQ(band_count(Sensor::avhrr), 16);
}

// Subtracting 4 gives the avhrr index for codes 5 to 16 only. For code 50 it would give 46, the
// code of modis band 5, so that filter is loaded as the one that must not appear.
TEST(SpectraBandCatalogue, Code50IsAvhrrBand13) {
  auto by_code = filled_ffu(0.0f);
  auto by_index = filled_ffu(0.0f);
  auto band_46 = filled_ffu(0.0f);  // what "code - 4" would select
  load_band(50, *by_code);
  avhrr(13, *by_index);
  modis(5, *band_46);
  EXPECT_EQ(by_code->wl_inf, 0.5f);
  EXPECT_EQ(by_code->wl_sup, 1.0f);
  int same = 0, differ = 0;
  for (int l = 1; l <= n_steps; ++l) {
    same += by_code->filter(l) == by_index->filter(l);
    differ += by_code->filter(l) != band_46->filter(l);
  }
  EXPECT_EQ(same, n_steps);
  // Shows that the two filters really are distinct, without which the match above would prove
  // little.
  EXPECT_GT(differ, 100);
}

// Non-zero span of a loaded filter: first and last non-zero step, count, peak.
struct Span {
  int first = 0, last = 0, count = 0;
  float peak = 0;
};
// Steps count from 1, so 0 in first means that no non-zero step has been met; an all-zero filter
// returns zeros throughout. A count equal to last - first + 1 means there is no zero inside the
// span.
Span span_of(const DoviFfu& ffu) {
  Span s;
  for (int l = 1; l <= n_steps; ++l) {
    if (ffu.filter(l) == 0.0f) continue;
    if (s.first == 0) s.first = l;
    s.last = l;
    ++s.count;
    s.peak = std::max(s.peak, ffu.filter(l));
  }
  return s;
}

// The measured responses differ from the reference samples of two bands (see
// data/filters/README.md): Meteosat is non-zero over its whole band, 0.35-1.11
// um (305 steps, not 0.3575-1.1025 and 299), and MERIS 11 has 4 non-zero
// steps, 0.7575-0.765 um, peak 0.963 (not 3 steps up to 0.7625).
TEST(SpectraBandCatalogue, MeasuredSamplesOfMeteosatAndMeris11) {
  auto ffu = filled_ffu(-1.0f);
  meteo(*ffu);
  Span s = span_of(*ffu);
  EXPECT_EQ(s.first, step_of(0.35f));
  EXPECT_EQ(s.last, step_of(1.11f));
  // From step 41 to step 345 is 305 steps, so no step between the ends is zero.
  EXPECT_EQ(s.count, 305);
  EXPECT_FLOAT_EQ(s.peak, 1.0f);
  EXPECT_EQ(ffu->wl_inf, 0.35f);
  EXPECT_EQ(ffu->wl_sup, 1.11f);

  // The same object is loaded again on purpose: a Meteosat value left behind outside the new band
  // would raise the count above 4.
  load_band(84, *ffu);
  s = span_of(*ffu);
  EXPECT_EQ(s.first, step_of(0.7575f));
  EXPECT_EQ(s.last, step_of(0.765f));
  EXPECT_EQ(s.count, 4);
  EXPECT_NEAR(s.peak, 0.963f, 0.0005f);
}

struct NsatCase {
  int code;
  const char* text;
};

TEST(SpectraBandCatalogue, NsatNamesArePaddedTo17) {
  const NsatCase cases[] = {
      {0, " constant        "},   {-2, " constant        "},  {1, " user s          "},
      {2, " meteosat        "},   {16, " avhrr 2 (noaa11)"},  {24, " hrv2 pan        "},
      {25, "  tm  1          "},  {34, "  mss 7          "},  {49, "  modis 8        "},
      {50, " avhrr 1 (noaa12)"},  {84, " meris   11      "},  {121, " ali      2      "},
      {162, " viirs  i1       "}, {165, " viirs  i4       "},
  };
  for (const NsatCase& c : cases) EXPECT_EQ(nsat(c.code), c.text) << "code " << c.code;
  for (int code = 0; code <= 165; ++code) {
    const std::string_view t = nsat(code);
    ASSERT_EQ(t.size(), 17u);
    // Codes 25 to 49 carry two leading blanks and the others one, within the same width of 17.
    const size_t lead = code >= 25 && code <= 49 ? 2 : 1;
    EXPECT_EQ(t.find_first_not_of(' '), lead) << "code " << code;
    // Codes 0 and 1 have a label but no catalogue entry to compare it with.
    if (code >= 2) {
      const std::string_view name = builtin_band(code).name;
      EXPECT_EQ(t.substr(lead, name.size()), name) << "code " << code;
    }
  }
  for (int code : {-3, -1, 166}) EXPECT_THROW(nsat(code), std::out_of_range);
}

TEST(SpectraBandCatalogue, StepsOfTheGridEnds) {
  EXPECT_EQ(step_of(0.25f), 1);
  EXPECT_EQ(step_of(4.0f), n_steps);
  // (0.55 - 0.25) / 0.0025 = 120 steps above the first, hence 121.
  EXPECT_EQ(step_of(0.55f), 121);
}

TEST(SpectraBandCatalogue, BandBoundsOutsideTheGridAreRefused) {
  EXPECT_NO_THROW(check_band_bounds(0.25f, 4.0f));
  // Equal bounds are a valid band of a single step.
  EXPECT_NO_THROW(check_band_bounds(0.55f, 0.55f));
  for (int code = first_builtin_code; code <= last_builtin_code; ++code)
    EXPECT_NO_THROW(check_band_bounds(builtin_band(code).wl_inf, builtin_band(code).wl_sup));

  struct Bad {
    float inf, sup;
    const char* shown;
  };
  // Each case breaks one condition: below the grid, above it, reversed, equal but below the grid,
  // and not a number. The last needs its own case because every ordering comparison with NaN is
  // false, so a test for "too low" or "too high" alone would let it through.
  const Bad bad[] = {{0.2f, 0.5f, "bounds 0.2 um to 0.5 um"},
                     {0.5f, 4.1f, "bounds 0.5 um to 4.1 um"},
                     {0.6f, 0.5f, "bounds 0.6 um to 0.5 um"},
                     {0.24f, 0.24f, "bounds 0.24 um to 0.24 um"},
                     {std::nanf(""), 0.5f, "nan um to 0.5 um"}};
  for (const Bad& b : bad) {
    try {
      check_band_bounds(b.inf, b.sup);
      ADD_FAILURE() << b.shown << " accepted";
    } catch (const InputError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("record 8 (band)"), std::string::npos) << msg;
      EXPECT_NE(msg.find(b.shown), std::string::npos) << msg;
    }
  }
}

}  // namespace
}  // namespace dov
