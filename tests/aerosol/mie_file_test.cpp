#include "aerosol/mie_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "aerosol_test_support.h"
#include "util/deck_tokenizer.h"

namespace dov {
namespace {

using test::fractions;

const MixFractions kNone = fractions(0.0f, 0.0f, 0.0f, 0.0f);

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& s : lines) out << s << '\n';
}

// A log-normal Mie model (radii 0.05-2 um) run as code 8, its file written.
struct MieFileFixture : ::testing::Test {
  test::ScratchDir dir;
  test::AerosolRecords written;
  std::string path = dir.file("lognormal.mie");
  AerosolMix mix;

  void write(int pol_mode) {
    MieIn& in = written.mie_in;
    in.r_min = 0.05f;
    in.r_max = 2.0f;
    in.dist_p1(1) = 0.1f;
    in.dist_p2(1) = 2.0f;
    for (int l = 1; l <= n_wl_disc; ++l) {
      in.refr_real(l, 1) = 1.53f;
      in.refr_imag(l, 1) = 0.008f;
    }
    mix = written.run(8, kNone, -0.3f, path, pol_mode);
  }

  std::string message_of_read(int pol_mode) {
    test::AerosolRecords read;
    try {
      read.run(12, kNone, -0.3f, path, pol_mode);
    } catch (const InputError& e) {
      return e.what();
    }
    return "no error";
  }
};

using AerosolMieFile = MieFileFixture;

TEST_F(AerosolMieFile, ReadingBackReproducesTheTablesToThePrintedPrecision) {
  write(1);
  test::AerosolRecords read;
  read.num_quad.n_quad = 0;
  read.run(12, kNone, -0.3f, path, 1);
  EXPECT_EQ(read.num_quad.n_quad, 83);
  const DoviAer& a = *written.aer;
  const DoviAer& b = *read.aer;
  for (int l = 1; l <= n_wl_disc; ++l) {
    SCOPED_TRACE(l);
    EXPECT_NEAR(b.aer_ext(l), a.aer_ext(l), 5.01e-5);
    EXPECT_NEAR(b.aer_ssa(l), a.aer_ssa(l), 5.01e-5);
    EXPECT_NEAR(b.aer_asym(l), a.aer_asym(l), 5.01e-5);
    for (int j = 1; j <= 83; ++j) {
      const PhaseTable* tables[3][2] = {{&written.phase->phase_i, &read.phase->phase_i},
                                        {&written.phase->phase_q, &read.phase->phase_q},
                                        {&written.phase->phase_u, &read.phase->phase_u}};
      for (auto& t : tables) {
        const float v = (*t[0])(l, j);
        EXPECT_NEAR((*t[1])(l, j), v, 5.01e-4 * std::fabs(v) + 1e-30f) << j;
      }
    }
    EXPECT_NEAR(b.aer_phase_i(l), a.aer_phase_i(l), 1e-3f * a.aer_phase_i(l));
    EXPECT_NEAR(b.aer_phase_q(l), a.aer_phase_q(l), 1e-3f * a.aer_phase_i(l));
    EXPECT_NEAR(b.aer_phase_u(l), a.aer_phase_u(l), 1e-3f * a.aer_phase_i(l));
  }
}

TEST_F(AerosolMieFile, RecordLayout) {
  write(1);
  const std::vector<std::string> lines = lines_of(path);
  ASSERT_EQ(lines.size(), 26u + 3u * 83u);
  EXPECT_EQ(lines[0], "          83");
  EXPECT_EQ(lines[1],
            "   Wlgth  Nor_Ext_Co  Nor_Sca_Co  Sg_Sca_Alb  Asymm_Para  Extinct_Co  Scatter_Co");
  // 0.55 um: the relative extinction is 1 and the absolute one the mixture's
  const std::string& row = lines[2 + 7];
  EXPECT_EQ(row.substr(0, 24), "    0.5500     1.0000   ");
  EXPECT_EQ(row.size(), 90u);
  EXPECT_NEAR(std::stod(row.substr(68, 10)), mix.ext_550, 5e-4 * mix.ext_550);
  EXPECT_NEAR(std::stod(row.substr(80, 10)), mix.rel_sca(l_550) * mix.ext_550, 5e-4 * mix.ext_550);
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "                    Phase Function ");
  EXPECT_EQ(lines[25].substr(0, 19), "   TETA    0.3500  ");
  EXPECT_EQ(lines[26].substr(0, 8), "  180.00");
  EXPECT_EQ(lines[26 + 41].substr(0, 8), "   90.00");
  EXPECT_EQ(lines[26 + 82].substr(0, 8), "    0.00");
  EXPECT_EQ(lines[26 + 82].size(), 8u + 20u * 11u);
}

TEST_F(AerosolMieFile, FileWrittenWithPolarizationReadsWithout) {
  write(1);
  test::AerosolRecords read;
  read.run(12, kNone, -0.3f, path, 0);
  for (int l = 1; l <= n_wl_disc; ++l) {
    EXPECT_NEAR(read.phase->phase_i(l, 83), written.phase->phase_i(l, 83),
                5.01e-4 * written.phase->phase_i(l, 83));
    EXPECT_EQ(read.phase->phase_q(l, 1), 0.0f);
    EXPECT_EQ(read.aer->aer_phase_q(l), 0.0f);
  }
}

TEST_F(AerosolMieFile, FileWithoutPolarizationIsTooShortForIt) {
  write(0);
  EXPECT_EQ(lines_of(path).size(), 26u + 83u);
  const std::string m = message_of_read(1);
  EXPECT_NE(m.find(path), std::string::npos) << m;
  EXPECT_NE(m.find("line 110"), std::string::npos) << m;
}

TEST_F(AerosolMieFile, MissingFileIsAnInputError) {
  const std::string m = message_of_read(1);
  EXPECT_NE(m.find(path), std::string::npos) << m;
  EXPECT_NE(m.find("cannot be opened"), std::string::npos) << m;
}

TEST_F(AerosolMieFile, MalformedFilesNameTheLine) {
  write(1);
  const std::vector<std::string> good = lines_of(path);
  struct Damage {
    std::size_t line;  // 0-based
    std::string text;
    const char* where;
  };
  const Damage cases[] = {
      {0, "  eighty", "line 1"},
      {0, "        9999", "line 1"},
      {4, good[4].substr(0, 13) + "  1.x000" + good[4].substr(21), "line 5"},
      {4, good[4].substr(0, 40), "line 5"},  // cut before the albedo
      {60, good[60].substr(0, 30) + "**********" + good[60].substr(40), "line 61"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.where);
    std::vector<std::string> lines = good;
    lines[d.line] = d.text;
    write_lines(path, lines);
    const std::string m = message_of_read(1);
    EXPECT_NE(m.find(path), std::string::npos) << m;
    EXPECT_NE(m.find(d.where), std::string::npos) << m;
  }
}

TEST_F(AerosolMieFile, WritingLeavesNoTemporaryFileBehind) {
  write(1);
  write(1);  // overwrites
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "lognormal.mie");
  }
  EXPECT_EQ(files, 1);
}

// A file that cannot take the results (here a folder of that name) fails
// without touching what is there and without leaving a partial file.
TEST_F(AerosolMieFile, FailedWriteKeepsWhatWasThere) {
  std::filesystem::create_directory(path);
  std::ofstream(path + "/keep") << "x";
  EXPECT_THROW(write(1), InputError);
  EXPECT_TRUE(std::filesystem::exists(path + "/keep"));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_THROW(written.run(8, kNone, 0.0f, dir.file("no/such/folder.mie")), InputError);
}

TEST(AerosolMieFileName, EndsAtTheFirstBlank) {
  EXPECT_EQ(mie_file_path("run1.mie   extra" + std::string(64, ' ')), "run1.mie");
  EXPECT_EQ(mie_file_path(std::string(80, ' ')), "");
}

}  // namespace
}  // namespace dov
