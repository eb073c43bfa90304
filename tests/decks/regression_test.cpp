// The regression decks of tests/decks, each run by the dov executable as a
// user runs it (deck on standard input, in a folder of its own), with what it
// must give: the exit status, the one line on standard error and the files
// left in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/output/schema_check.h"

namespace dov {
namespace {

namespace fs = std::filesystem;

const fs::path decks_dir = fs::path(DOV_SOURCE_DIR) / "tests/decks";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own for one test, removed afterwards.
class Folder {
 public:
  Folder() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("dov_decks_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_ / "run");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Where dov runs; its standard output and error go beside it.
  fs::path run() const { return path_ / "run"; }
  fs::path operator/(const std::string& name) const { return run() / name; }
  fs::path outside(const std::string& name) const { return path_ / name; }

  // The names in the run folder.
  std::set<std::string> names() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(run())) s.insert(e.path().filename().string());
    return s;
  }

 private:
  fs::path path_;
};

struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<std::string> warnings;  // the lines "dov: warning: ..." taken out of err
};

// Runs dov in the folder with `input` on standard input.
Outcome run_dov(const Folder& f, const fs::path& input, const char* options = "") {
  const std::string cmd = "cd '" + f.run().string() + "' && '" + std::string(DOV_EXECUTABLE) +
                          "' " + options + " < '" + input.string() + "' > '" +
                          f.outside("out").string() + "' 2> '" + f.outside("err").string() + "'";
  const int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(f.outside("out"));
  std::istringstream lines(slurp(f.outside("err")));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("dov: warning: deck line ", 0) == 0) {
      o.warnings.push_back(line);
    } else {
      o.err += line + "\n";
    }
  }
  return o;
}

Outcome run_deck(const Folder& f, const std::string& deck) {
  return run_dov(f, decks_dir / (deck + ".deck"));
}

struct DeckCase {
  const char* deck;
  std::function<void(const Folder&)> before;  // puts what the deck meets in the folder
  int status;
  std::vector<std::string> err;              // parts of the standard error line
  std::function<void(const Folder&)> after;  // checks the folder
  // The deck's warnings on standard error, one line each, by parts of them.
  std::vector<std::vector<std::string>> warnings = {};
};

void nothing(const Folder&) {}

class RegressionDeck : public ::testing::TestWithParam<DeckCase> {};

TEST_P(RegressionDeck, GivesItsStatusMessageAndFiles) {
  const DeckCase& c = GetParam();
  Folder f;
  c.before(f);
  const Outcome o = run_deck(f, c.deck);
  EXPECT_EQ(o.status, c.status) << o.err;
  if (c.status == 0) {
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("integrated values of"), std::string::npos);
  } else {
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.rfind("dov: input error", 0), 0u) << o.err;
    EXPECT_LT(o.err.size(), 400u) << o.err;
    EXPECT_EQ(o.out, "");
  }
  for (const std::string& part : c.err) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  ASSERT_EQ(o.warnings.size(), c.warnings.size()) << o.err;
  for (std::size_t i = 0; i < c.warnings.size(); ++i) {
    for (const std::string& part : c.warnings[i]) {
      EXPECT_NE(o.warnings[i].find(part), std::string::npos) << o.warnings[i];
    }
  }
  c.after(f);

  // Its JSON document, completed or refused, is valid against the schema.
  Folder j;
  c.before(j);
  const Outcome doc = run_dov(j, decks_dir / (std::string(c.deck) + ".deck"), "--json");
  EXPECT_EQ(doc.status, c.status) << doc.err;
  for (const std::string& v : testing::result_schema().violations(nlohmann::json::parse(doc.out))) {
    ADD_FAILURE() << v;
  }
}

const std::string kEarlier = "the results of an earlier run\n";

const DeckCase kDecks[] = {
    // The longest line of a real deck: a user filter of 1501 values, 18 kB.
    // Its last step carries response, which the halved end step cuts.
    {"band_user_filter_one_line",
     nothing,
     0,
     {},
     nothing,
     {{"deck line 10: the user filter's last step (4.0000 um) carries response: the band sums "
       "weigh the first and the last step by one half, which leaves out "}}},
    // A value is quoted short and its length given.
    {"value_of_300_characters",
     nothing,
     2,
     {"record 5 (visibility) at deck line 5", "must be a value of at most 256 characters",
      "found \"" + std::string(40, '0') + "...\" (300 characters)"},
     nothing},
    // A built-in aerosol under a plane runs at the wavelengths where the
    // molecules are negligible beside it (the orders of scattering diverged,
    // status 5); an aerosol that scatters little gives a diffuse irradiance
    // that is not negative (the run properties check it).
    {"airborne_maritime_2250nm", nothing, 0, {}, nothing},
    {"airborne_maritime_1950nm", nothing, 0, {}, nothing},
    {"airborne_maritime_2400nm", nothing, 0, {}, nothing},
    {"airborne_maritime_target_1km", nothing, 0, {}, nothing},
    {"airborne_maritime_target_8km", nothing, 0, {}, nothing},
    {"soot_2500nm_diffuse_irradiance", nothing, 0, {}, nothing},
    {"mie_junge_alpha_10_absorbing_2500nm", nothing, 0, {}, nothing},
    // Mie work: radii far beyond aerosols (minutes and hundreds of MB) are
    // refused where record 4 gives them, before any computation; coarse dust
    // runs.
    {"mie_rmax_1e4",
     nothing,
     2,
     {"record 4 (log-normal radius range and count) at deck line 5",
      "r_max must be at most 278.5 um", "found 10000 um"},
     [](const Folder& f) { EXPECT_TRUE(f.names().empty()); }},
    {"mie_single_radius_3e5",
     nothing,
     2,
     {"record 4 (log-normal radius range and count)", "found 300010 um (size parameter 5.39e+06)"},
     nothing},
    {"mie_sunphoto_radius_1e4",
     nothing,
     2,
     {"record 4 (sun-photometer radius 3) at deck line 8", "r_max must be at most 278.5 um"},
     nothing},
    {"mie_coarse_dust_50um", nothing, 0, {}, nothing},
    // A results file that is not a regular file is refused without waiting
    // for a writer or reading without end.
    {"mie_file_fifo",
     [](const Folder& f) { ASSERT_EQ(::mkfifo((f / "fifo.mie").c_str(), 0600), 0); },
     2,
     {"the aerosol results file \"fifo.mie\" is a FIFO, not a regular file"},
     nothing},
    {"mie_file_dev_zero",
     nothing,
     2,
     {"the aerosol results file \"/dev/zero\" is a character device"},
     nothing},
    // A deck refused at its last record leaves the results file of an
    // earlier run as it was, and no temporary file.
    {"mie_save_refused_at_record_14",
     [](const Folder& f) { std::ofstream(f / "kept.mie") << kEarlier; },
     2,
     {"record 14 (surface polarization)"},
     [](const Folder& f) {
       EXPECT_EQ(slurp(f / "kept.mie"), kEarlier);
       EXPECT_EQ(f.names(), std::set<std::string>{"kept.mie"});
     }},
    // A Mie series broken by a refractive index far from any particle's
    // (fuzzing finding: transmittances of 1e15 under the fuzzing caps).
    {"mie_real_index_0_01",
     nothing,
     2,
     {"record 4 (refractive indices)", "the Mie computation at 0.3500 um",
      "its series cannot be computed for the refractive indices given there"},
     nothing},
    // A file name cut at a NUL byte would name another file (fuzzing finding).
    {"mie_save_name_with_nul",
     nothing,
     2,
     {"record 4 (file name of the Mie results) at deck line 10",
      "file name must not hold a NUL byte, found one at column 6"},
     [](const Folder& f) { EXPECT_TRUE(f.names().empty()); }},
    {"mie_save_into_missing_folder",
     nothing,
     2,
     {"input error in record 4 (file name of the Mie results) at deck line 10: the aerosol "
      "results file \"missing/small.mie\" cannot be written",
      "No such file or directory"},
     [](const Folder& f) { EXPECT_TRUE(f.names().empty()); }},
    // Fuzzing findings: values without meaning, or that made a model give a
    // wrong result, refused where their record gives them.
    {"user_profile_ozone_column_344",
     nothing,
     2,
     {"record 3 (user profile)", "its ozone column is 343.6", "above 2 cm-atm"},
     nothing},
    {"visibility_1000_km",
     nothing,
     2,
     {"record 5 (visibility) at deck line 5", "visibility must be at most 347.1", "found 1000 km"},
     nothing},
    {"user_filter_3e38",
     nothing,
     2,
     {"record 8 (user filter function)", "filter(123) must be at most 1e+30", "found 3.4e+38"},
     nothing},
    {"band_code_minus_113",
     nothing,
     2,
     {"record 8 (band code)", "band_code must be -2, -1, 0 or above, found -113"},
     nothing},
    {"target_radius_10130_km",
     nothing,
     2,
     {"record 9a (target and environment)", "at most 6371 km", "found 10130 km"},
     nothing},
    {"brdf_verstraete_albedo_above_1",
     nothing,
     2,
     {"record 12 (BRDF model)", "BRDF model 2 give a surface albedo of 1.06"},
     nothing},
    {"brdf_iaquinta_albedo_above_1",
     nothing,
     2,
     {"record 12 (BRDF model)", "BRDF model 7 give a surface albedo of 1.18"},
     nothing},
    // Hapke's approximate H function gives a conservative isotropic surface,
    // of albedo 1, an albedo of 1.0136: within its own error the run goes on,
    // with a warning in the report; a backscattering phase function on top
    // of it creates light and is refused.
    {"brdf_hapke_white_isotropic",
     nothing,
     0,
     {},
     [](const Folder& f) {
       const std::string report = slurp(f.outside("out"));
       EXPECT_NE(report.find(" 1.0136                       *\n*  warning: albedo above 1 "
                             "within the error of Hapke's approximate H function *\n"),
                 std::string::npos)
           << report;
     }},
    {"brdf_hapke_white_backscattering",
     nothing,
     2,
     {"record 12 (BRDF model)",
      "BRDF model 1 give a surface albedo of 1.08673, beyond the 1.015 that the error of Hapke's "
      "approximate H function allows"},
     nothing},
    {"brdf_walthall_albedo_74",
     nothing,
     2,
     {"record 12 (BRDF model)", "BRDF model 4 give a surface albedo of 74.0"},
     nothing},
    {"brdf_walthall_negative_in_view",
     nothing,
     2,
     {"record 12 (BRDF model)",
      "BRDF model 4 give a BRDF in the observation direction of -0.311294 at 0.6500 um"},
     nothing},
    {"brdf_measured_table_reflects_623982",
     nothing,
     2,
     {"record 12 (BRDF model) at deck line 54",
      "the measured BRDF toward the view direction reflects 623982 of the light of a uniform sky"},
     nothing,
     // A fuzzed deck: two lines hold more values than their records read.
     {{"deck line 30: \"0.35 0.37 0.40 0.42\" after the values of record 12 (measured BRDF "
       "toward the view direction, azimuth 120 deg) is not read"},
      {"deck line 52: \"0.33 0.35 0.37 0.40 0.42\" after the values of record 12"}}},
    {"brdf_measured_obs_50000",
     nothing,
     2,
     {"record 12 (measured BRDF in the observation direction)", "brdf_obs must be at most 47800",
      "found 50000"},
     nothing},
    {"brdf_flag_2_glint_above_1",
     nothing,
     2,
     {"record 10 (directional effect flag)",
      "flag 2 couples the ground as a Lambertian one of its BRDF in the observation direction, "
      "8.55212 at 0.5550 um"},
     nothing},
    {"ocean_near_calm_brighter_than_sun",
     nothing,
     2,
     {"record 12 (BRDF model)",
      "BRDF model 6 give a BRDF in the observation direction of 346313 at 0.5550 um, brighter "
      "than the sun's disk (at most 47800)"},
     nothing},
    {"ocean_near_calm_albedo_not_a_number",
     nothing,
     2,
     {"record 12 (BRDF model)", "BRDF model 6 give a surface albedo that is not a number"},
     nothing},
    {"ocean_salinity_250000",
     nothing,
     2,
     {"record 12 (ocean parameters)", "salinity must be at most 1000 ppt, found 250000 ppt"},
     nothing},
    {"brdf_surface_polarization_100",
     nothing,
     2,
     {"record 14 (surface Q and U)", "= 100 exceeds the BRDF in the observation direction"},
     nothing},
    // A target altitude beyond the top of the profile (-300 meant as 300 m)
    // was put at 99.99 km, a plane above it at 1000 km (asterisks).
    {"target_altitude_minus_300",
     nothing,
     2,
     {"record 6 (target altitude) at deck line 6",
      "the target at 300 km is not below the top of the profile (100 km)"},
     nothing},
    {"plane_above_top_105_km",
     nothing,
     2,
     {"record 7 (sensor altitude) at deck line 7",
      "is at 105 km above sea level, above the top of the profile (100 km)"},
     nothing},
    // What a record leaves on its line is not read, with a warning when it
    // begins with a number; the report is that of the values read.
    {"reflectance_decimal_comma",
     nothing,
     0,
     {},
     nothing,
     {{"deck line 12: \",25\" after the values of record 11a (constant ground reflectance) is "
       "not read (a comma separates two values"}}},
    {"deck_appended_twice",
     nothing,
     0,
     {},
     nothing,
     {{"deck line 15: the text after the deck's last record, record 14 (surface polarization) on "
       "deck line 14, is not read",
       "(it begins \"40.0 100.0 10.0 250.0 7 23\")"}}},
    {"aerosol_profile_maritime_under_urban",
     nothing,
     0,
     {},
     nothing,
     {{"deck line 6: the aerosol profile layers have the model codes 2, 3 from the ground up; "
       "every layer takes the model of the highest layer, 3"}}},
    // A plane a hair above the target: at a raised target its height was 0 in
    // 32 bits and the marker 999 of a U not computed reached the results;
    // above the ground NaN, a reflectance of -0.418 or a divergence.
    {"plane_a_hair_above_raised_target",
     nothing,
     2,
     {"record 7 (sensor altitude) at deck line 7",
      "the plane at 1e-30 km above the target is below the lowest plane, 0.001 km (1 m)"},
     nothing},
    {"plane_a_hair_above_grazing_desert", nothing, 2, {"record 7 (sensor altitude)"}, nothing},
    {"plane_a_hair_above_target_at_1_km", nothing, 2, {"record 7 (sensor altitude)"}, nothing},
    {"plane_a_hair_above_sea_level", nothing, 2, {"record 7 (sensor altitude)"}, nothing},
    // Values the guide accepted that gave NaN with status 0.
    {"glint_polarization_wind_1e_20",
     nothing,
     2,
     {"record 14 (wind for the sun glint) at deck line 16",
      "the glint polarization of a wind of 1e-20 m/s is not a number"},
     nothing},
    {"user_profile_2500_k",
     nothing,
     2,
     {"record 3 (user profile) level 1 at deck line 4",
      "temperature 2500 K must be between 100 and 400 K"},
     nothing},
    {"mixture_fraction_3e38",
     nothing,
     2,
     {"record 4 (user aerosol mixture) at deck line 5",
      "water_soluble_fraction must be at most 1e+30"},
     nothing},
    {"satellite_universal_time_3e38",
     nothing,
     2,
     {"record 2 (geostationary satellite geometry) at deck line 2",
      "universal_time must be between 0 and 24 h, found 3.4e+38"},
     nothing},
    {"lognormal_sigma_1",
     nothing,
     2,
     {"record 4 (log-normal distribution 1) at deck line 6", "must be above 1, found 1"},
     nothing},
    {"lognormal_percent_density_minus_10",
     nothing,
     2,
     {"record 4 (log-normal distribution 1)", "percent_density must not be negative, found -10"},
     nothing},
    {"user_profile_ground_10130_mb",
     nothing,
     2,
     {"record 3 (user profile) level 1", "pressure 10130 mb is above 1100 mb"},
     nothing},
    {"surface_polarization_code_4",
     nothing,
     2,
     {"record 14 (surface polarization) at deck line 15", "surf_pol_code must be 0", "found 4"},
     nothing},
    // Fields that printed asterisks for legitimate values.
    {"ocean_signed_azimuth_minus_609",
     nothing,
     0,
     {},
     [](const Folder& f) {
       EXPECT_NE(slurp(f.outside("out")).find("azimuthal angle difference: 111.00 deg"),
                 std::string::npos);
     }},
    {"plane_at_the_top_of_the_profile",
     nothing,
     0,
     {},
     [](const Folder& f) {
       EXPECT_NE(slurp(f.outside("out")).find("plane  altitude absolute [km] 1000.0 "),
                 std::string::npos);
     }},
    // The filter took the first value of record 9: the error of a later
    // record names the filter's lines.
    {"user_filter_one_short",
     nothing,
     2,
     {"record 11 (ground reflectance code) at deck line 14",
      "(record 8 (user filter function) read its values from deck lines 10 to 11: given fewer "
      "values than it needs, it takes those of the records after it)"},
     nothing,
     {{"deck line 11: the user filter's first step (0.5000 um) carries response"}}},
    // Below 0.35 um the molecular depth grows as wl^-4: at 0.25 um (2.69) a
    // white ground under molecules gave an apparent reflectance of 2.97 with
    // the functions extrapolated from 0.35 and 0.4 um.
    {"ultraviolet_white_ground_0_25_um",
     nothing,
     2,
     {"record 8 (wavelength)", "at 0.25 um would be 2.69", "must be at least 0.2675 um"},
     nothing},
    // Within the limit, from the ultraviolet wavelengths 0.30 and 0.31 um:
    // the plane albedo of that ground is 1.000 (it was 1.19); one view of it
    // may exceed 1 (tests/run/energy_limits_test.cpp integrates them).
    {"ultraviolet_white_ground_0_30_um", nothing, 0, {}, nothing},
    // A sun at 80 degrees over a white ground at 0.35 um: a slant molecular
    // depth of 3.6, where the closed transmittance formula alone was 5 % high.
    {"low_sun_white_ground_0_35_um", nothing, 0, {}, nothing},
    // A sun at 89.5 degrees: slant depths of 47 and 39, where the solvers'
    // beam sends out tens of percent more light than it brings (a path
    // reflectance of 1217).
    {"grazing_sun_and_view_table_fields",
     nothing,
     2,
     {"record 2 (user geometry)", "a sun at 89.5 degrees", "slant optical depth of 47.4",
      "at most 87.8 degrees"},
     nothing},
    {"grazing_ozone_band_polarization_ratio",
     nothing,
     2,
     {"record 2 (user geometry)", "slant optical depth of 39.1"},
     nothing},
    // A satellite mode's sun likewise (Meteosat, 4.4 h UT: 89.13 degrees).
    {"geostationary_sun_at_89_1",
     nothing,
     2,
     {"record 2 (geostationary satellite geometry) at deck line 2: a sun at 89.1324 degrees",
      "slant optical depth of 25"},
     nothing},
    // A band name that is not listed is refused with the names closest to it.
    {"band_name_unknown",
     nothing,
     2,
     {"record 8 (band code) at deck line 8: unknown band name \"s2a_msi:b4x\"; close names: "
      "s2a_msi:b04 ("},
     nothing},
    // A Gaussian narrower than the grid's step has no shape on it.
    {"gaussian_fwhm_below_step",
     nothing,
     2,
     {"record 8 (gaussian band) at deck line 9: fwhm must be between 0.0025 um", "found 0.002"},
     nothing},
    // At the grid's end the Gaussian is cut: its last step carries response.
    {"gaussian_at_the_grid_edge",
     nothing,
     0,
     {},
     nothing,
     {{"deck line 9: the gaussian band's last step (4.0000 um) carries response", "3.24 %"}}},
};

INSTANTIATE_TEST_SUITE_P(Corpus, RegressionDeck, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.deck); });

// What a killed run leaves beside the results file (its temporary, named
// path + ".tmp" + 16 hex digits) is neither read nor replaced: the file is
// written as in a clean folder, and read back.
TEST(RegressionDeckFiles, LeftoverTemporaryFilesDoNotDisturbARun) {
  Folder clean;
  ASSERT_EQ(run_deck(clean, "mie_save_small").status, 0);
  const std::string expected = slurp(clean / "small.mie");
  ASSERT_FALSE(expected.empty());

  Folder f;
  const std::string half = "          83\n   Wlgth  Nor_Ext";
  std::ofstream(f / "small.mie.tmp0123456789abcdef") << half;
  fs::create_directory(f / "small.mie.tmpffffffffffffffff");
  // Alone, a leftover is not taken for the results file.
  Outcome o = run_deck(f, "mie_read_small");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("\"small.mie\" cannot be opened"), std::string::npos) << o.err;

  o = run_deck(f, "mie_save_small");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(slurp(f / "small.mie"), expected);
  EXPECT_EQ(slurp(f / "small.mie.tmp0123456789abcdef"), half);
  EXPECT_TRUE(fs::is_directory(f / "small.mie.tmpffffffffffffffff"));
  EXPECT_EQ(f.names().size(), 3u);
  o = run_deck(f, "mie_read_small");
  EXPECT_EQ(o.status, 0) << o.err;
}

// An input without line ends is refused after one deck line's worth, not
// stored whole (it grew to 2.1 GB); the line is quoted short and escaped.
TEST(RegressionDeckFiles, EndlessLineIsRefusedAtOnce) {
  Folder f;
  const Outcome o = run_dov(f, "/dev/zero");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(
      o.err,
      "dov: input error in record 1 (geometry code) at deck line 1: the line is longer than "
      "65536 characters, the most a deck line may hold (it begins \"" +
          [] {
            std::string s;
            for (int i = 0; i < 40; ++i) s += "\\x00";
            return s;
          }() +
          "...\")\n");
}

}  // namespace
}  // namespace dov
