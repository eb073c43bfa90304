/*
 * Checks the fixed-width number and text fields and the report lines built from them. The format
 * functions are compared with literal strings, in which blanks, signs and stars count. The line
 * tests chain calls on out.line() and read the stream afterwards, so the finished line must be
 * there once the statement ends. The last test follows lines through a held report into another
 * one and compares both the text and the collected messages.
 */
#include "util/report_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace dov {
namespace {

struct FieldCase {
  const char* kind;
  int w, d;
  double value;
  const char* expected;
};

class FieldFormat : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldFormat, MatchesFortranEditDescriptor) {
  const FieldCase& c = GetParam();
  // Stays empty for an unknown kind, so a mistyped table row fails the comparison.
  std::string got;
  switch (c.kind[0]) {
    case 'F':
      got = format_f(c.w, c.d, c.value);
      break;
    case 'E':
      got = format_e(c.w, c.d, c.value);
      break;
    case 'I':
      got = format_i(c.w, static_cast<long long>(c.value));
      break;
  }
  EXPECT_EQ(got, c.expected) << c.kind << c.w << "." << c.d << " of " << c.value;
}

// A zero before the point is given up when space is short: 0.5 in F4.3 is .500, but 12.000 needs
// six places and fills F5.3 with stars. In E11.4, 99999 rounds from 0.99999 to 1.0000, so the
// mantissa goes back to 0.1000 and the exponent rises to 6. A three-digit exponent takes the place
// of the letter E, as in 0.1500-119.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, FieldFormat,
    ::testing::Values(
        FieldCase{"F", 6, 3, 0.5, " 0.500"}, FieldCase{"F", 5, 3, 12.0, "*****"},
        FieldCase{"F", 6, 2, 180.0, "180.00"}, FieldCase{"F", 6, 2, -12.345, "-12.35"},
        FieldCase{"F", 5, 3, 0.5, "0.500"}, FieldCase{"F", 4, 3, 0.5, ".500"},
        FieldCase{"F", 5, 3, -0.5, "-.500"}, FieldCase{"F", 6, 3, -0.0001, "-0.000"},
        FieldCase{"F", 4, 0, 5.0, "  5."}, FieldCase{"F", 10, 7, 0.1234567891, " 0.1234568"},
        FieldCase{"F", 8, 3, 99999.9996, "********"},  // rounds up past the width
        FieldCase{"E", 11, 4, 1013.25, " 0.1013E+04"}, FieldCase{"E", 11, 4, 0.0, " 0.0000E+00"},
        FieldCase{"E", 11, 4, -3.008e-4, "-0.3008E-03"},
        FieldCase{"E", 11, 4, 99999.0, " 0.1000E+06"}, FieldCase{"E", 8, 3, 50.0, ".500E+02"},
        FieldCase{"E", 11, 4, 1.5e-120, " 0.1500-119"}, FieldCase{"E", 6, 3, 1.0, "******"},
        FieldCase{"I", 3, 0, 7, "  7"}, FieldCase{"I", 2, 0, -7, "-7"},
        FieldCase{"I", 2, 0, 123, "**"}));

// Decimals go one at a time until the value fits: -1.000 needs six places, so width 5 gives -1.00,
// and 1500.4 keeps only its point. 260000. needs seven places, so the exponent form takes over,
// and .3E+06 is six wide although the field asked for five.
TEST(FieldFormat, FitDropsDecimalsOnlyWhereTheValueIsTooWide) {
  struct Case {
    int w, d;
    double value;
    const char* expected;
  } cases[] = {
      {5, 3, 0.101, "0.101"},
      {5, 3, -0.081, "-.081"},
      {5, 3, -1.0, "-1.00"},
      {5, 3, 40.0, "40.00"},
      {5, 3, 1500.4, "1500."},
      {5, 1, 340.0, "340.0"},
      // Beyond even Fw.0: the exponent form, widened to hold one digit.
      {5, 1, 2.6e5, ".3E+06"},
      {5, 3, -2.6e5, "-.3E+06"},
      {6, 3, 5.0e6, ".5E+07"},
      {8, 3, 1.5e9, ".150E+10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_f_fit(c.w, c.d, c.value), c.expected) << c.value;
    // Where the plain format fits without stars, the fitting one must give the same text.
    if (format_f(c.w, c.d, c.value).find('*') == std::string::npos) {
      EXPECT_EQ(format_f_fit(c.w, c.d, c.value), format_f(c.w, c.d, c.value)) << c.value;
    }
  }
}

TEST(TextField, CutsLongAndRightJustifiesShort) {
  EXPECT_EQ(format_a(5, "abcdefg"), "abcde");
  EXPECT_EQ(format_a(6, "ab"), "    ab");
  EXPECT_EQ(format_a(3, "abc"), "abc");
}

TEST(ReportLine, FramedLineEndsWithStarInColumn79) {
  std::ostringstream os;
  Report out(os);
  out.line()
      .text("*")
      .x(2)
      .text(" solar zenith angle:  ")
      .f(6, 2, 30.0)
      .text(" deg ")
      .tab(79)
      .text("*");
  // Drops the newline, so the size counts columns only.
  const std::string line = os.str().substr(0, os.str().size() - 1);
  ASSERT_EQ(line.size(), 79u);
  // The text up to and including the blank after deg fills 36 columns; the tab adds 42 blanks, so
  // 43 stand before the star.
  EXPECT_EQ(line, "*   solar zenith angle:   30.00 deg" + std::string(43, ' ') + "*");
}

TEST(ReportLine, TabBackOverwritesAndRuleHas79Stars) {
  std::ostringstream os;
  Report out(os);
  // Columns count from 1, so the X replaces the c, and the text after it stays.
  out.line().text("abcdef").tab(3).text("X");
  out.rule();
  out.framed_empty();
  // A skip with no text after it still writes its blank.
  out.line().x(1);
  EXPECT_EQ(os.str(), "abXdef\n" + std::string(79, '*') + "\n*" + std::string(77, ' ') + "*\n \n");
}

// A report keeps its unframed lines as the run's messages, also those a held
// report (a parallel task's) wrote and another appended, and writes the
// held lines exactly as if they had been written to it directly.
TEST(Report, KeepsItsUnframedLinesAsMessagesAlsoOfHeldReports) {
  // Covers framed lines, empty and blank ones, a lone star and a full rule, none of which may
  // become messages. The entry with a newline inside is judged line by line: its first half is
  // framed, its second is kept with its leading blanks.
  const std::vector<std::string> written = {"*  framed  *",
                                            "",
                                            " ",
                                            "*",
                                            std::string(79, '*'),
                                            " Error, mu is too small",
                                            "let's take s(l)=s(0.25)",
                                            "*  two lines\n  the second one is a message",
                                            "   "};
  const std::vector<std::string> messages = {" Error, mu is too small", "let's take s(l)=s(0.25)",
                                             "  the second one is a message"};
  std::ostringstream direct_text, appended_text;
  Report direct(direct_text), appended(appended_text), held;
  for (const std::string& l : written) direct.write_line(l);
  // Text already in the target must stay ahead of the appended lines; being a star, it adds no
  // message.
  appended.write_line("*");
  for (const std::string& l : written) held.write_line(l);
  appended.append(held);
  EXPECT_EQ(appended_text.str(), "*\n" + direct_text.str());
  EXPECT_EQ(direct.messages(), messages);
  EXPECT_EQ(appended.messages(), messages);
}

}  // namespace
}  // namespace dov
