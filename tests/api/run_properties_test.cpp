// The properties of a sound run hold for every regression deck of tests/decks
// (inputs that once crashed, hung or gave an impossible result; the golden
// corpus checks its own decks); and the check itself sees each kind of fault.
#include "tests/api/run_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/work_bounds.h"
#include "tests/api/deck_test_support.h"

namespace dov::testing {
namespace {

// Both deck folders used below, tests/decks and examples, are found from this root, so the build
// must define DOV_SOURCE_DIR as a path string.
const std::filesystem::path source_dir(DOV_SOURCE_DIR);

std::vector<std::string> decks_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // The directory iterator throws on a missing directory. This list is built while the tests are
  // being registered, so a throw here would end the program before a test runs; an empty list does
  // not.
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".deck") names.push_back(e.path().string());
  }
  // Directory iteration has no specified order; sorting keeps the order of the generated tests the
  // same from one run or machine to the next.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> all_decks() { return decks_in(source_dir / "tests/decks"); }

// The parameter is the path of one deck, so each deck becomes a test of its own and can be run or
// fail alone.
class RunProperties : public ::testing::TestWithParam<std::string> {};

TEST_P(RunProperties, HoldForTheDeck) {
  ScratchDir scratch;  // a deck may write its ".mie" file
  // Binary mode passes the deck's bytes on unchanged, line endings included.
  std::ifstream in(GetParam(), std::ios::binary);
  std::ostringstream deck;
  deck << in.rdbuf();
  const Result r = simulate(deck.str(), Options{.threads = 0});
  // No particular status is asked for: a deck may end in an error as long as the result keeps the
  // properties. ADD_FAILURE does not stop the test, so all violations of a deck are listed.
  for (const std::string& v : run_property_violations(r)) ADD_FAILURE() << v;
}

INSTANTIATE_TEST_SUITE_P(Decks, RunProperties, ::testing::ValuesIn(all_decks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: "a-b.deck" becomes "a_b", which would
                           // clash with a deck "a_b.deck".
                           std::string name = std::filesystem::path(info.param).stem().string();
                           for (char& ch : name) {
                             // std::isalnum is undefined for negative values, which a plain char
                             // above 127 can have, hence the cast.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The fuzzing harnesses' work caps: none by default, a normal run; under
// the caps (fuzz/fuzz_support.h) other numbers, with every property kept.
TEST(WorkBounds, NoCapIsTheNormalRunAndCapsKeepTheProperties) {
  ScratchDir scratch;
  const WorkBounds caps{
      .max_scattering_order = 4, .max_mie_radius_steps = 24, .equivalent_wavelength_only = true};
  for (const char* name : {"01_satellite_continental", "06_mie_lognormal_hapke_step_table",
                           "10_stratospheric_sunglint_polarization"}) {
    std::ifstream in(source_dir / "examples" / (std::string(name) + ".deck"), std::ios::binary);
    std::ostringstream deck;
    deck << in.rdbuf();
    const Result normal = simulate(deck.str());
    // The comparisons below need a completed normal run, so a failure here ends the whole test,
    // remaining decks included.
    ASSERT_EQ(normal.status, Status::completed) << name;
    EXPECT_EQ(simulate_bounded(deck.str(), Options{}, WorkBounds{}).report, normal.report) << name;
    const Result capped = simulate_bounded(deck.str(), Options{}, caps);
    EXPECT_EQ(capped.status, Status::completed) << name;
    // Shows that the caps really took effect; with an unchanged report the property check below
    // would only repeat the normal run.
    EXPECT_NE(capped.report, normal.report) << name;
    for (const std::string& v : run_property_violations(capped)) ADD_FAILURE() << name << ": " << v;
  }
}

TEST(RunPropertyCheck, SeesEachKindOfFault) {
  const Result good = simulate(Deck{}.str());
  // The baseline must be free of violations, or each case below would pass whatever its spoil
  // function did.
  ASSERT_TRUE(run_property_violations(good).empty());
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each edits the
    // result it is given in place.
    void (*spoil)(Result&);
  };
  const Case cases[] = {
      {"a NaN field",
       [](Result& r) { r.report.insert(r.report.find("\n*") + 1, "*      NaN  *\n"); }},
      {"an asterisk-filled field",
       [](Result& r) { r.report.insert(r.report.find("\n*") + 1, "*  ****** *\n"); }},
      {"a transmittance above 1",
       [](Result& r) { r.results->gaseous_transmittance.ozone.upward = 1.2; }},
      {"a negative spherical albedo",
       [](Result& r) { r.results->spherical_albedo.aerosol = -0.1; }},
      {"a degree of polarization above 100",
       [](Result& r) { r.results->degree_of_polarization_percent.total = 140; }},
      {"a polarization ratio above 1", [](Result& r) { r.results->polarization_ratio = 1.4; }},
      {"a negative corrected reflectance printed",
       [](Result& r) {
         // Adding 1 to the match puts the text after the newline, as a full line before the first
         // later line that starts with an asterisk.
         r.report.insert(
             r.report.find("\n*") + 1,
             "*       Lambertian case :     -0.01900                                        *\n");
       }},
      {"a Lambertian corrected reflectance above 1 said to be solved",
       [](Result& r) { r.correction = CorrectionResult{.lambertian_reflectance = 1.3}; }},
      {"a negative BRDF corrected reflectance said to be solved",
       [](Result& r) { r.correction = CorrectionResult{.brdf_reflectance = -0.02}; }},
      {"a direct irradiance fraction above 1",
       [](Result& r) { r.results->direct_irradiance_fraction = 1.0003; }},
      {"a negative diffuse irradiance",
       [](Result& r) { r.results->diffuse_irradiance_w_m2_um = -0.010; }},
      {"a divergence with a built-in aerosol model",
       [](Result& r) {
         r.status = Status::solver_divergence;
         r.exit_status = 5;
       }},
      {"irradiance fractions summing above 1",
       [](Result& r) {
         // Each fraction lies within 0 to 1 by itself; only the sum, 0.7 + 0.3 + 0.2 = 1.2, is out
         // of range.
         r.results->direct_irradiance_fraction = 0.7;
         r.results->diffuse_irradiance_fraction = 0.3;
         r.results->environment_irradiance_fraction = 0.2;
       }},
      {"a negative environment irradiance",
       [](Result& r) { r.results->environment_irradiance_w_m2_um = -3; }},
      {"a negative background reflectance",
       [](Result& r) { r.results->background_reflectance = -0.01; }},
      {"an internal error", [](Result& r) { r.status = Status::internal_error; }},
      {"a message of two lines",
       [](Result& r) {
         r.status = Status::input_error;
         r.exit_status = 2;
         r.message = "input error in record 2 (geometry): a\nb";
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one fault from hiding whether the next is seen.
    Result r = good;
    c.spoil(r);
    // Only the presence of a violation is checked, not which one, so a spoil function should
    // introduce no fault besides the one it names.
    EXPECT_FALSE(run_property_violations(r).empty()) << c.what;
  }
}

}  // namespace
}  // namespace dov::testing
