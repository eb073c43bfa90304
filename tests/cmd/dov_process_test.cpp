// The executable as users run it: deck on standard input, report on standard
// output, one line on standard error and status 2 for an unreadable deck.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dov/dov.h"
#include "tests/api/deck_test_support.h"

namespace dov {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs dov in a scratch folder (it may write a ".mie" file there).
// `env`: variable assignments put before the command, `options` after it.
Outcome run_dov(const fs::path& deck, const std::string& options = "",
                const std::string& env = "") {
  static int counter = 0;
  const fs::path dir =
      fs::temp_directory_path() /
      ("dov_process_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::create_directories(dir);
  const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" +
                          std::string(DOV_EXECUTABLE) + "' " + options + " < '" +
                          fs::absolute(deck).string() + "' > out.txt 2> err.txt";
  const int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(dir / "out.txt");
  o.err = slurp(dir / "err.txt");
  fs::remove_all(dir);
  return o;
}

Outcome run_dov_text(const std::string& text, const std::string& options = "",
                     const std::string& env = "") {
  const fs::path p =
      fs::temp_directory_path() / ("dov_deck_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(p) << text;
  Outcome o = run_dov(p, options, env);
  fs::remove(p);
  return o;
}

TEST(DovProcess, UnreadableDeckGivesOneErrorLineAndStatus2) {
  Outcome o = run_dov_text(testing::Deck{.amount = "abc\n"}.str());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("record 5 (visibility)"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("\"abc\""), std::string::npos) << o.err;
}

TEST(DovProcess, ThreadCountOptionAndVariable) {
  const std::string deck = testing::Deck{.band = "0\n0.5 0.6\n"}.str();
  const Outcome one = run_dov_text(deck, "--threads 1");
  ASSERT_EQ(one.status, 0) << one.err;
  const std::pair<std::string, std::string> good[] = {
      {"--threads 4", ""},
      {"--threads=2", ""},
      {"--threads 0", ""},  // every core, as in the library
      {"", ""},
      {"", "DOV_THREADS=3"},
      {"", "DOV_THREADS=0"},
      {"--threads 2", "DOV_THREADS=bad"}};  // the option wins
  for (const auto& [options, env] : good) {
    const Outcome o = run_dov_text(deck, options, env);
    EXPECT_EQ(o.status, 0) << options << env << ": " << o.err;
    EXPECT_EQ(o.out, one.out) << options << env;
  }
  const std::pair<std::string, std::string> bad[] = {{"--threads 1025", ""},
                                                     {"--threads x", ""},
                                                     {"--threads", ""},
                                                     {"--threads=-2", ""},
                                                     {"", "DOV_THREADS=many"}};
  for (const auto& [options, env] : bad) {
    const Outcome o = run_dov_text(deck, options, env);
    EXPECT_EQ(o.status, 2) << options << env;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << options << env << ": " << o.err;
    EXPECT_TRUE(o.out.empty()) << options << env;
  }
}

TEST(DovProcess, StandardInputJobsAndNoReportOptions) {
  // "-" is standard input, alone or among files; an option that cannot apply
  // is one error line naming it, status 2, nothing on standard output.
  const std::string deck = testing::Deck{}.str();
  const Outcome plain = run_dov_text(deck);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const fs::path file = fs::temp_directory_path() / ("dov_file_" + std::to_string(::getpid()));
  std::ofstream(file) << deck;
  const std::string f = "'" + file.string() + "'";

  const Outcome dash = run_dov_text(deck, "-");
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, plain.out);
  const Outcome dash_json = run_dov_text(deck, "--json --no-report -");
  EXPECT_EQ(dash_json.status, 0) << dash_json.err;
  EXPECT_NE(dash_json.out.find("\"status\": \"completed\""), std::string::npos);
  EXPECT_EQ(dash_json.out.find("\"report\""), std::string::npos);
  // Among files: a document for standard input and one for the file, alike
  // but for their "file" member.
  const Outcome lines = run_dov_text(deck, "--no-report - " + f);
  EXPECT_EQ(lines.status, 0) << lines.err;
  const std::size_t end = lines.out.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(lines.out.rfind("{\"file\":\"-\",", 0), 0u) << lines.out;
  const std::string first = lines.out.substr(0, end), second = lines.out.substr(end + 1);
  EXPECT_EQ(first.substr(first.find(',')) + "\n", second.substr(second.find(','))) << lines.out;

  struct Bad {
    std::string options;
    const char* names;
  };
  const Bad bad[] = {
      {"--jobs 0 " + f + " " + f, "dov: --jobs (\"0\") must be a whole number of decks"},
      {"--jobs many " + f + " " + f, "dov: --jobs (\"many\")"},
      {"--no-report", "dov: --no-report "},
      {"--no-report " + f, "dov: --no-report "},
      {"- -", "dov: standard input (\"-\")"},
  };
  for (const Bad& b : bad) {
    const Outcome o = run_dov_text(deck, b.options);
    EXPECT_EQ(o.status, 2) << b.options;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << b.options << ": " << o.err;
    EXPECT_EQ(o.err.rfind(b.names, 0), 0u) << b.options << ": " << o.err;
    EXPECT_EQ(o.err.find("threads"), std::string::npos) << b.options << ": " << o.err;
    EXPECT_TRUE(o.out.empty()) << b.options;
  }
  fs::remove(file);
}

TEST(DovProcess, GeometryErrorStopsTheRunQuietly) {
  // Only records 1 and 2: nothing more is read, nothing but the message written.
  struct Case {
    const char* deck;
    const char* message;
  };
  for (const Case& c : {Case{"1\n3 21 12.0 1 1\n", "no possibility to compute lat. and long.\n"},
                        Case{"6\n6 21 0.0 0.0 45.0\n", "The sun is not raised\n"}}) {
    Outcome o = run_dov_text(c.deck);
    EXPECT_EQ(o.status, 0) << c.deck;
    EXPECT_EQ(o.out, c.message) << c.deck;
    EXPECT_EQ(o.err, "") << c.deck;
  }
}

TEST(DovProcess, AReportThatCannotBeWrittenIsAFailure) {
  // A full disk and a closed standard output: status 4 and one line on
  // standard error, never a silent normal end.
  const fs::path deck =
      fs::path(DOV_SOURCE_DIR) / "examples" / "03_user_profile_monochromatic.deck";
  const fs::path err = fs::temp_directory_path() / ("dov_err_" + std::to_string(::getpid()));
  for (const char* redirect : {"> /dev/full", ">&-"}) {
    const std::string cmd = "'" + std::string(DOV_EXECUTABLE) + "' < '" + deck.string() + "' " +
                            redirect + " 2> '" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw)) << redirect;
    EXPECT_EQ(WEXITSTATUS(raw), 4) << redirect;
    const std::string e = slurp(err);
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << redirect << ": " << e;
    EXPECT_NE(e.find("the report could not be written"), std::string::npos) << e;
  }
  fs::remove(err);
}

// Outputs and inputs that are no streams of text: help and version text that
// cannot be written fail like a report; a closed standard input or a folder
// given as the deck is an input error, the same with and without --json.
TEST(DovProcess, StreamsThatCannotCarryTheirTextAreFailures) {
  const fs::path err = fs::temp_directory_path() / ("dov_err_" + std::to_string(::getpid()));
  auto status_of = [&](const std::string& args) {
    const std::string cmd =
        "'" + std::string(DOV_EXECUTABLE) + "' " + args + " 2> '" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  for (const char* args : {"--help > /dev/full", "--version > /dev/full"}) {
    EXPECT_EQ(status_of(args), 4) << args;
    EXPECT_NE(slurp(err).find("could not be written"), std::string::npos) << args;
  }
  const std::string folder = fs::temp_directory_path().string();
  for (const std::string& args : std::vector<std::string>{
           "<&- > /dev/null", "--json <&- > /dev/null", "< '" + folder + "' > /dev/null",
           "--json < '" + folder + "' > /dev/null", "- < '" + folder + "' > /dev/null",
           "'" + folder + "' > /dev/null"}) {
    EXPECT_EQ(status_of(args), 2) << args;
    const std::string e = slurp(err);
    EXPECT_EQ(e.rfind("dov: input error: the deck ", 0), 0u) << args << ": " << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << args << ": " << e;
  }
  fs::remove(err);
}

TEST(DovProcess, TruncatedDecksAreInputErrors) {
  // Every prefix of a complete deck that stops before record 14 is an input
  // error, never a crash or a hang.
  const std::string deck = testing::Deck{}.str();
  for (std::size_t cut = 0; cut + 1 < deck.size(); cut += 1) {
    auto r = testing::read_deck(deck.substr(0, cut));
    EXPECT_NE(r->error, "") << "deck cut at " << cut;
  }
  EXPECT_EQ(testing::read_deck(deck)->error, "");
}

// Report lines are framed ("*" in columns 1 and 79), rules of 79 asterisks,
// empty, a single blank, or the lone "*" after a surface-polarization input.
void expect_report_form(const std::string& report, const std::string& what) {
  std::istringstream in(report);
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (l.empty() || l == " " || l == "*") continue;
    EXPECT_EQ(l.size(), 79u) << what << " line " << n << ": [" << l << "]";
    EXPECT_TRUE(l.front() == '*' && l.back() == '*') << what << " line " << n << ": [" << l << "]";
  }
}

TEST(DovProcess, EveryExampleDeckRunsToAFramedReport) {
  int decks = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(DOV_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".deck") continue;
    ++decks;
    const std::string name = entry.path().filename().string();
    Outcome o = run_dov(entry.path());
    EXPECT_EQ(o.status, 0) << name << "\n" << o.err;
    EXPECT_EQ(o.err, "") << name;
    expect_report_form(o.out, name);
    // The sections in their order.
    std::size_t at = 0;
    for (const char* section :
         {" DOV version 1.1 ", " geometrical conditions identity", " atmospheric model description",
          " aerosols type identity", " spectral condition", " Surface polarization parameters",
          " target type", " target elevation description"}) {
      const std::size_t next = o.out.find(section, at);
      EXPECT_NE(next, std::string::npos) << name << ": " << section;
      if (next != std::string::npos) at = next;
    }
    for (const char* section :
         {" integrated values of  :", " coupling aerosol -wv  :", " int. normalized  values  of  :",
          " int. absolute values of", "global gas. trans. :", "sing. scat. albedo :"}) {
      const std::size_t next = o.out.find(section, at);
      EXPECT_NE(next, std::string::npos) << name << ": " << section;
      if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(o.out.find("NaN"), std::string::npos) << name;
  }
  EXPECT_GT(decks, 0);
}

TEST(DovProcess, PreciseOptionReachesEveryKindOfRun) {
  // The report, one JSON document, and JSON Lines of several files: each
  // from a precise run with --precise, from a standard one without.
  const std::string deck = testing::Deck{}.str();
  const Outcome standard = run_dov_text(deck);
  const Outcome precise = run_dov_text(deck, "--precise");
  ASSERT_EQ(precise.status, 0) << precise.err;
  Options options;
  options.threads = 1;
  options.precision = Precision::precise;
  EXPECT_EQ(precise.out, simulate(deck, options).report);
  EXPECT_NE(precise.out, standard.out);
  expect_report_form(precise.out, "--precise");

  for (const char* flag : {"", "--precise"}) {
    const std::string mode = *flag ? "precise" : "standard";
    const Outcome json = run_dov_text(deck, std::string(flag) + " --json --no-report");
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"precision\": \"" + mode + "\""), std::string::npos) << flag;

    const fs::path a = fs::temp_directory_path() / ("dov_a_" + std::to_string(::getpid()));
    const fs::path b = fs::temp_directory_path() / ("dov_b_" + std::to_string(::getpid()));
    std::ofstream(a) << deck;
    std::ofstream(b) << deck;
    const Outcome lines = run_dov_text(
        "", std::string(flag) + " --no-report --jobs 2 '" + a.string() + "' '" + b.string() + "'");
    fs::remove(a);
    fs::remove(b);
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), 2) << lines.out;
    std::size_t count = 0;
    for (std::size_t at = 0;
         (at = lines.out.find("\"precision\":\"" + mode + "\"", at)) != std::string::npos; ++at) {
      ++count;
    }
    EXPECT_EQ(count, 2u) << flag;
  }
}

}  // namespace
}  // namespace dov
