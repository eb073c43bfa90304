#include "aerosol/mie_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "aerosol_test_support.h"
#include "deck/deck_tokenizer.h"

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

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& s : lines) out << s << '\n';
}

// `line` with columns first..first+width-1 (from 1) replaced by `text`,
// right-justified as the file's layout writes it.
std::string with_field(std::string line, int first, int width, const std::string& text) {
  const std::string f = std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
  return line.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width), f);
}

// Lines (from 0) of a file of 83 angles: row l of the table, and angle j of
// the phase blocks (0 phase_i, 1 phase_q, 2 phase_u).
constexpr std::size_t row(int l) { return static_cast<std::size_t>(1 + l); }
constexpr std::size_t angle_line(int block, int j) {
  return static_cast<std::size_t>(25 + 83 * block + j);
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
    written.save(mix, path, pol_mode);
  }

  // The message and the field of reading the file, or "no error".
  std::pair<std::string, std::string> error_of_read(int pol_mode) {
    test::AerosolRecords read;
    try {
      read.run(12, kNone, -0.3f, path, pol_mode);
    } catch (const InputError& e) {
      return {e.what(), e.field()};
    }
    return {"no error", ""};
  }
  std::string message_of_read(int pol_mode) { return error_of_read(pol_mode).first; }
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
  const std::string& r = lines[row(8)];
  EXPECT_EQ(r.substr(0, 24), "    0.5500     1.0000   ");
  EXPECT_EQ(r.size(), 90u);
  EXPECT_NEAR(std::stod(r.substr(68, 10)), mix.ext_550, 5e-4 * mix.ext_550);
  EXPECT_NEAR(std::stod(r.substr(80, 10)), mix.rel_sca(l_550) * mix.ext_550, 5e-4 * mix.ext_550);
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "                    Phase Function ");
  EXPECT_EQ(lines[25].substr(0, 19), "   TETA    0.3500  ");
  EXPECT_EQ(lines[angle_line(0, 1)].substr(0, 8), "  180.00");
  EXPECT_EQ(lines[angle_line(0, 42)].substr(0, 8), "   90.00");
  EXPECT_EQ(lines[angle_line(0, 83)].substr(0, 8), "    0.00");
  EXPECT_EQ(lines[angle_line(0, 83)].size(), 8u + 20u * 11u);
  EXPECT_EQ(lines[angle_line(1, 1)].substr(0, 8), "  180.00");
}

// The aerosol stage computes; it files nothing until the run asks it to.
TEST_F(AerosolMieFile, ComputingDoesNotFileTheResults) {
  written.mie_in.r_min = 0.05f;
  written.mie_in.r_max = 2.0f;
  written.mie_in.dist_p1(1) = 0.1f;
  written.mie_in.dist_p2(1) = 2.0f;
  for (int l = 1; l <= n_wl_disc; ++l) {
    written.mie_in.refr_real(l, 1) = 1.5f;
    written.mie_in.refr_imag(l, 1) = 0.0f;
  }
  written.run(8, kNone, -0.3f, path);
  EXPECT_FALSE(std::filesystem::exists(path));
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

// One damaged line of a good file; the error names the file, the line, the
// field (also as InputError::field) and what is wrong.
struct Damage {
  const char* what;
  std::size_t line;  // from 0
  std::function<std::string(const std::string&)> edit;
  const char* where;  // "line N"
  const char* field;
  const char* detail;
};

TEST_F(AerosolMieFile, DamagedFieldsNameTheLineAndTheField) {
  write(1);
  const std::vector<std::string> good = lines_of(path);
  auto put = [](int first, int width, std::string text) {
    return [=](const std::string& s) { return with_field(s, first, width, text); };
  };
  const Damage cases[] = {
      // Not numbers at all.
      {"word count", 0, [](const std::string&) { return "  eighty"; }, "line 1", "n_quad",
       "not an integer"},
      {"count of 9999", 0, [](const std::string&) { return "        9999"; }, "line 1", "n_quad",
       "between 3 and 1001"},
      {"letter", row(3), put(14, 8, "1.x000"), "line 5", "aer_ext(3)", "not a number"},
      {"cut before the albedo", row(3), [](const std::string& s) { return s.substr(0, 40); },
       "line 5", "aer_ssa(3)", "columns 42-49"},
      {"stars", angle_line(0, 34), put(30, 10, "**********"), "line 60", "phase_i(2,34)",
       "not a number"},
      {"binary bytes", angle_line(0, 34), put(10, 10, std::string("\x01\x02\"0", 4)), "line 60",
       "phase_i(1,34)", "(columns 10-19) is not a number"},
      {"line without end", row(1), [](const std::string& s) { return s + std::string(5000, '0'); },
       "line 3", "", "longer than 4096 characters"},
      // Numbers without meaning: an overflow read as infinity, an extinction
      // of 0 (NaN reports), albedos beyond 0..1 (transmittances above 1,
      // negative irradiances), an asymmetry beyond -1..1.
      {"9.9E+99", row(1), put(14, 8, "9.9E+99"), "line 3", "aer_ext(1)",
       "beyond the range of 32-bit numbers"},
      {"zero extinction", row(4), put(14, 8, "0.0000"), "line 6", "aer_ext(4)",
       "the relative extinction at 0.443 um (columns 14-21) must be above 0"},
      {"albedo 1.5", row(8), put(42, 8, "1.5000"), "line 10", "aer_ssa(8)",
       "must be between 0 and 1"},
      {"albedo -1", row(20), put(42, 8, "-1.0000"), "line 22", "aer_ssa(20)",
       "must be between 0 and 1"},
      {"asymmetry 2", row(2), put(56, 8, "2.0000"), "line 4", "aer_asym(2)",
       "must be between -1 and 1"},
      // Rows the reader would give to other wavelengths or angles.
      {"wavelength", row(3), put(3, 8, "0.4500"), "line 5", "wl(3)", "must be 0.4120 um"},
      {"angle", angle_line(0, 11), put(3, 6, "100.00"), "line 37", "phase_i_angle(11)",
       "do not agree"},
      // A negative phase function, light more than wholly polarized.
      {"negative phase function", angle_line(0, 5), put(10, 10, "-.1000E+01"), "line 31",
       "phase_i(1,5)", "must not be negative"},
      {"phase overflow", angle_line(2, 5), put(21, 10, "0.1000E+99"), "line 197", "phase_u(2,5)",
       "beyond the range"},
      {"polarization beyond the phase function", angle_line(1, 42), put(10, 10, "0.9000E+03"),
       "line 151", "phase_q(1,42)", "must not exceed phase_i"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<std::string> lines = good;
    lines[d.line] = d.edit(lines[d.line]);
    write_lines(path, lines);
    const auto [m, field] = error_of_read(1);
    EXPECT_NE(m.find(path), std::string::npos) << m;
    EXPECT_NE(m.find(std::string(d.where) + ":"), std::string::npos) << m;
    EXPECT_NE(m.find(d.detail), std::string::npos) << m;
    EXPECT_EQ(field, d.field) << m;
  }
}

// The name of a results file may reach any file: an error names the record,
// the line and the field but never repeats what the file holds.
TEST_F(AerosolMieFile, ErrorsNeverQuoteTheFilesContent) {
  const std::string secret = "root:*:20228:0:99999:7:::";
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{secret}, std::vector<std::string>{"          83", "t", secret},
        std::vector<std::string>{"        4242"}}) {
    write_lines(path, lines);
    const std::string m = message_of_read(1);
    EXPECT_EQ(m.rfind("input error in record 4 (file name of the Mie results): ", 0), 0u) << m;
    EXPECT_NE(m.find("line "), std::string::npos) << m;
    for (const char* held : {"root", "20228", "99999", "4242"}) {
      EXPECT_EQ(m.find(held), std::string::npos) << m;
    }
  }
}

// A file cut inside its last number (a copy or a write stopped short) has
// lost digits of that number; one cut at the end of its last number, like
// one whose last line end is there, is whole.
TEST_F(AerosolMieFile, FileCutInsideItsLastNumberIsRefused) {
  write(1);
  const std::string whole = bytes_of(path);
  ASSERT_EQ(whole.back(), '\n');
  for (std::size_t cut : {2u, 5u, 9u}) {
    SCOPED_TRACE(cut);
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() - cut);
    const auto [m, field] = error_of_read(1);
    EXPECT_NE(m.find("is cut short: the file ends inside it"), std::string::npos) << m;
    EXPECT_EQ(field, "phase_u(20,83)") << m;
  }
  std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() - 1);
  EXPECT_EQ(message_of_read(1), "no error");
}

// A count on line 1 that does not match the blocks would shift the second
// and third elements by rows: the angle column shows it.
TEST_F(AerosolMieFile, AngleCountMustMatchTheAngleColumn) {
  write(1);
  const std::vector<std::string> good = lines_of(path);
  struct Shift {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
  };
  const Shift cases[] = {
      {"82 angles said", [](auto& l) { l[0] = "          82"; }},
      {"84 angles said", [](auto& l) { l[0] = "          84"; }},
      {"a row twice",
       [](auto& l) { l.insert(l.begin() + angle_line(0, 40), l[angle_line(0, 40)]); }},
      {"a row missing", [](auto& l) { l.erase(l.begin() + angle_line(1, 7)); }},
  };
  for (const Shift& s : cases) {
    SCOPED_TRACE(s.what);
    std::vector<std::string> lines = good;
    s.edit(lines);
    write_lines(path, lines);
    const auto [m, field] = error_of_read(1);
    EXPECT_NE(m.find("the count and the angle column do not agree"), std::string::npos) << m;
    EXPECT_NE(field.find("_angle("), std::string::npos) << field;
  }
  // Only the blocks read are checked: a file with polarization read without.
  std::vector<std::string> lines = good;
  lines.erase(lines.begin() + angle_line(1, 7));
  write_lines(path, lines);
  EXPECT_EQ(message_of_read(0), "no error");
}

// A FIFO would wait for a writer and a device never ends: neither is opened
// for reading, and neither is a folder.
TEST_F(AerosolMieFile, OnlyRegularFilesAreRead) {
  const std::string fifo = dir.file("fifo.mie");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.mie"));
  const std::pair<std::string, const char*> cases[] = {
      {fifo, "is a FIFO, not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {dir.file("folder.mie"), "is a folder, not a regular file"},
  };
  for (const auto& [name, detail] : cases) {
    SCOPED_TRACE(name);
    path = name;
    const std::string m = message_of_read(1);
    EXPECT_NE(m.find("\"" + name + "\""), std::string::npos) << m;
    EXPECT_NE(m.find(detail), std::string::npos) << m;
  }
}

TEST_F(AerosolMieFile, FilesFarLargerThanAnyResultsAreRefused) {
  write(1);
  std::filesystem::resize_file(path, max_mie_file_bytes + 1);  // the tables, then zeros
  EXPECT_NE(message_of_read(1).find("is larger than 4 MiB"), std::string::npos);
  std::filesystem::resize_file(path, max_mie_file_bytes);
  EXPECT_EQ(message_of_read(1), "no error");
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

// What a killed run may leave beside the file (its temporary, of the name
// pattern path + ".tmp" + 16 hex digits) is never read in its place, and a
// new write neither reads nor replaces it.
TEST_F(AerosolMieFile, LeftoverTemporaryFilesAreIgnored) {
  const std::string half = path + ".tmp0123456789abcdef";
  const std::string folder = path + ".tmpffffffffffffffff";
  std::ofstream(half) << "          83\n   Wlgth";  // cut short by the kill
  std::filesystem::create_directory(folder);
  EXPECT_NE(message_of_read(1).find("cannot be opened"), std::string::npos);

  write(1);
  const std::string once = bytes_of(path);
  EXPECT_EQ(message_of_read(1), "no error");
  EXPECT_EQ(bytes_of(half), "          83\n   Wlgth");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3);

  // The same tables give the same bytes with or without leftovers.
  std::filesystem::remove(half);
  std::filesystem::remove(folder);
  write(1);
  EXPECT_EQ(bytes_of(path), once);
}

// A writer killed at any moment leaves either nothing or the whole file: the
// results are written into an unnamed file that is named only when complete.
TEST_F(AerosolMieFile, WriterKilledAtAnyMomentLeavesNothingHalfWritten) {
  write(1);
  const std::string whole = bytes_of(path);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const std::string folder = dir.file("kill" + std::to_string(round));
    std::filesystem::create_directory(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Fresh names, one after another, until killed.
      for (int i = 0;; ++i) {
        const std::string sub = folder + "/" + std::to_string(i);
        ::mkdir(sub.c_str(), 0700);
        written.save(mix, sub + "/lognormal.mie", 1);
      }
    }
    ::usleep(static_cast<useconds_t>(200 + 450 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const auto& sub : std::filesystem::directory_iterator(folder)) {
      for (const auto& e : std::filesystem::directory_iterator(sub.path())) {
        EXPECT_EQ(e.path().filename(), "lognormal.mie") << e.path();
        EXPECT_TRUE(bytes_of(e.path().string()) == whole) << e.path();
      }
    }
  }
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
  path = dir.file("no/such/folder.mie");
  EXPECT_THROW(write(1), InputError);
}

TEST(AerosolMieFileName, EndsAtTheFirstBlank) {
  EXPECT_EQ(mie_file_path("run1.mie   extra" + std::string(64, ' ')), "run1.mie");
  EXPECT_EQ(mie_file_path(std::string(80, ' ')), "");
}

}  // namespace
}  // namespace dov
