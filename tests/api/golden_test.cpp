// The regression corpus: every deck of tests/golden runs through the library
// and its report must equal, byte for byte, the report kept beside it; the
// structured result must hold the values the report prints and the
// properties of a sound run. The
// reports were written by the dov executable, in a scratch folder, with
// mie_lognormal_save run before mie_file_read (which reads its ".mie" file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"
#include "tests/output/report_values.h"
#include "tests/api/run_properties.h"

namespace dov::testing {
namespace {

const std::filesystem::path golden_dir = std::filesystem::path(DOV_SOURCE_DIR) / "tests/golden";

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(golden_dir)) {
    if (e.path().extension() == ".deck") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Decks that read a ".mie" file, with the deck that writes it.
std::string writer_of(const std::string& name) {
  return name == "mie_file_read" ? "mie_lognormal_save" : "";
}

SceneResult run_here(const std::string& name, int threads = 0) {
  std::istringstream in(read_file(golden_dir / (name + ".deck")));
  std::ostringstream out, err;
  SceneResult r;
  r.status = run_scene(in, out, err, threads);
  r.report = out.str();
  r.errors = err.str();
  return r;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReportIsUnchanged) {
  const std::string name = GetParam();
  ScratchDir scratch;
  if (const std::string w = writer_of(name); !w.empty()) {
    ASSERT_EQ(run_here(w).status, 0);
  }
  const Result r = simulate(read_file(golden_dir / (name + ".deck")), Options{.threads = 0});
  EXPECT_EQ(r.exit_status, 0) << r.message;
  EXPECT_TRUE(r.report == read_file(golden_dir / (name + ".report")))
      << "the report of " << name << " differs from tests/golden/" << name << ".report";
  for (const std::string& v : run_property_violations(r)) ADD_FAILURE() << name << ": " << v;
  if (r.status == Status::completed) expect_values_printed(r, name);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Golden, ::testing::ValuesIn(golden_names()),
                         [](const auto& info) { return info.param; });

// A few decks of the parallel stages' main cases (several wavelengths, a plane,
// an aerosol profile, a correction, a Mie file) give the same report on one
// thread and on several.
TEST(GoldenThreads, ReportDoesNotDependOnTheThreadCount) {
  for (const std::string name :
       {"band_tm3_standard", "aer_profile_plane", "ex04_user_contents_plane_correction",
        "ex05_aerosol_profile_ground_sensor_ocean", "mie_file_read", "aer_profile_satellite"}) {
    ScratchDir scratch;
    if (const std::string w = writer_of(name); !w.empty()) {
      ASSERT_EQ(run_here(w, 1).status, 0);
    }
    const std::string golden = read_file(golden_dir / (name + ".report"));
    for (int threads : {1, 3, 16}) {
      const SceneResult r = run_here(name, threads);
      EXPECT_EQ(r.status, 0) << name << ", " << threads << " threads: " << r.errors;
      EXPECT_TRUE(r.report == golden) << name << " differs on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace dov::testing
