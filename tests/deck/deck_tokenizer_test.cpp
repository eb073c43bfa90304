/*
 * Feeds small decks, built in memory or produced by hand-written stream buffers, to a
 * DeckTokenizer and checks the values, warnings and error texts that come back. A test names a
 * record with begin_record, then reads its values in order; errors and warnings quote that id and
 * name. Where warnings are checked, finish is called first, so that text after the last record is
 * included. The later tests turn to the limits on a value, a line and a whole deck, with streams
 * that never end standing in for devices. Expected messages are compared by wording, so rewording
 * one in the tokenizer means changing it here too.
 */
#include "deck/deck_tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>

namespace dov {
namespace {

TEST(DeckTokenizer, RecordsStartOnNewLinesAndContinueOverLines) {
  std::istringstream in("1 2 99 leftover\n3,4,\n 5\n6.5d2 7\n");
  DeckTokenizer t(in);
  t.begin_record("1", "first");
  EXPECT_EQ(t.read_int("a"), 1);
  EXPECT_EQ(t.read_int("b"), 2);
  t.begin_record("2", "second");  // "99 leftover" is ignored
  EXPECT_EQ(t.read_int("c"), 3);
  EXPECT_EQ(t.read_int("d"), 4);
  EXPECT_EQ(t.read_int("e"), 5);  // continues on the next line
  t.begin_record("3", "third");
  // The letter d marks an exponent as in Fortran: 6.5d2 is 6.5 times 100, or 650.
  EXPECT_EQ(t.read_real("f"), 650.0f);
  EXPECT_TRUE(!t.at_end());
  t.begin_record("4", "fourth");
  EXPECT_TRUE(t.at_end());
}

// What a record leaves on its line is warned about when it begins with a
// number; words and empty values after commas are comments.
TEST(DeckTokenizer, LeftOverNumbersAreWarnedAbout) {
  struct Case {
    const char* line;
    const char* warning;  // "" for none
  };
  // A sign or a point counts as the start of a number only with a digit behind it: "+.5" warns
  // while ". end" does not. Commas alone are silent, but ",,7" warns because a number follows
  // them.
  const Case cases[] = {
      {"1 2 ! two values", ""},
      {"1 2 (a, b)", ""},
      {"1 2,,", ""},
      {"1 2 -- a and b", ""},
      {"1 2 . end", ""},
      {"1 2 3", "warning: deck line 1: \"3\" after the values of record 1 (pair) is not read"},
      {"1 2 -3 x", "\"-3 x\" after"},
      {"1 2 +.5", "\"+.5\" after"},
      {"1 2 .5", "\".5\" after"},
      {"1 2,,7",
       "\",,7\" after the values of record 1 (pair) is not read (a comma separates two "
       "values; a decimal number takes a point)"},
      {"1 2,5", "\",5\" after"},
  };
  for (const Case& c : cases) {
    // The 9 on a second line shows that the leftovers were skipped and not taken as the next
    // record's value.
    std::istringstream in(std::string(c.line) + "\n9\n");
    DeckTokenizer t(in);
    t.begin_record("1", "pair");
    t.read_int("a");
    t.read_int("b");
    t.begin_record("2", "next");
    EXPECT_EQ(t.read_int("c"), 9);
    t.finish();
    // The empty string needs its own branch, since find("") succeeds in any text and would accept
    // an unwanted warning.
    if (c.warning[0] == '\0') {
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(t.warnings().empty()) << c.line << ": " << t.warnings().front();
    } else {
      // ASSERT leaves the test on a mismatch, which keeps the index 0 below within the list.
      ASSERT_EQ(t.warnings().size(), 1u) << c.line;
      EXPECT_NE(t.warnings()[0].find(c.warning), std::string::npos) << t.warnings()[0];
    }
  }
}

TEST(DeckTokenizer, TextAfterTheLastRecordIsWarnedAboutOnce) {
  std::istringstream in("1\n2 3\n\n  \nend of deck\n4\n");
  DeckTokenizer t(in);
  t.begin_record("1", "one");
  t.read_int("a");
  t.begin_record("14", "last");
  t.read_int("b");
  t.finish();
  ASSERT_EQ(t.warnings().size(), 2u);
  // rfind with position 0 can match only at the start, so this is a test of the prefix.
  EXPECT_EQ(t.warnings()[0].rfind("warning: deck line 2: \"3\" after the values of record 14", 0),
            0u);
  EXPECT_EQ(t.warnings()[1],
            "warning: deck line 5: the text after the deck's last record, record 14 (last) on "
            "deck line 2, is not read, from this line on (it begins \"end of deck\")");

  std::istringstream blank("1\n\n \t\n");
  DeckTokenizer b(blank);
  b.begin_record("14", "last");
  b.read_int("a");
  b.finish();
  EXPECT_TRUE(b.warnings().empty());
}

// A record that went on over several lines is named by the errors of the
// records after it (it may have taken their values), not by its own; each
// record id keeps the line of its last record's first value.
TEST(DeckTokenizer, ErrorsAfterARecordOverSeveralLinesNameIt) {
  // "x" is a comment of record 8's last line: record 9 finds the end.
  std::istringstream in("5\n1 1\n1 x\n");
  DeckTokenizer t(in);
  t.begin_record("8", "filter");
  t.read_int("n");
  EXPECT_EQ(t.line_of("8"), 1);
  t.begin_record("8", "values");
  for (int i = 0; i < 3; ++i) t.read_int("v");
  EXPECT_EQ(t.line_of("8"), 2);
  // An id that has not been begun yet gives 0, which is no deck line, as they count from 1.
  EXPECT_EQ(t.line_of("9"), 0);
  t.begin_record("9", "next");
  try {
    t.read_int("g");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "input error in record 9 (next) at deck line 3: the deck ends before this record, "
              "where g is expected (record 8 (values) read its values from deck lines 2 to 3: "
              "given fewer values than it needs, it takes those of the records after it)");
  }
  std::istringstream own("1\n2 x\n");
  DeckTokenizer o(own);
  o.begin_record("8", "values");
  o.read_int("v");
  try {
    // This read takes the 2 from the second line, so the record now spans two lines; the next read
    // fails on x, and that error must leave the span out.
    o.read_int("w");
    o.read_int("w");
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).find("read its values"), std::string::npos) << e.what();
  }
}

// Numbers beyond 32 bits are not "not a number".
TEST(DeckTokenizer, NumbersBeyondThirtyTwoBitsSaySo) {
  std::istringstream in("1e308 -4e38 3000000000\n");
  DeckTokenizer t(in);
  t.begin_record("5", "values");
  // Returns an empty string when nothing is thrown, which makes the searches below fail. The three
  // calls share one tokenizer, so a refused value must still be consumed: otherwise the third call
  // would quote 1e308 again instead of 3000000000.
  auto message = [&](const std::function<void()>& read) {
    try {
      read();
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(message([&] {
              t.read_real("a");
            }).find("a must be a 32-bit real, at most 3.40282e+38 in size, found \"1e308\""),
            std::string::npos);
  EXPECT_NE(message([&] { t.read_real("b"); }).find("32-bit real"), std::string::npos);
  EXPECT_NE(message([&] { t.read_int("c"); })
                .find("c must be an integer from -2147483648 to 2147483647 (32 bits), found "
                      "\"3000000000\""),
            std::string::npos);
}

TEST(DeckTokenizer, WholeLineRecordIsPaddedAndCut) {
  std::istringstream in("1 2\nmy file.mie\n" + std::string(90, 'x') + "\n");
  DeckTokenizer t(in);
  t.begin_record("1", "n");
  t.read_int("a");
  t.begin_record("2", "name");
  std::string name = t.read_line(80);
  EXPECT_EQ(name.size(), 80u);
  // The name has 11 characters, so the twelfth is the first of 69 padding blanks.
  EXPECT_EQ(name.substr(0, 12), "my file.mie ");
  // A second read_line in the same record moves on to the next line; its 90 characters are cut to
  // 80.
  EXPECT_EQ(t.read_line(80), std::string(80, 'x'));
}

// The value is compared only for tokens that parse as a real, so the 0 in the refused cases is a
// filler.
struct TokenCase {
  const char* token;
  bool is_int, is_real;
  double value;
};

class Tokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, ParsesOnlyValidNumbers) {
  const TokenCase& c = GetParam();
  auto i = parse_int(c.token);
  auto r = parse_real(c.token);
  EXPECT_EQ(i.has_value(), c.is_int) << c.token;
  EXPECT_EQ(r.has_value(), c.is_real) << c.token;
  if (r) {
    // Narrowing the expected double to float rounds it as a 32-bit result is rounded; 1e-3 has no
    // exact float and would differ from the double.
    EXPECT_EQ(*r, static_cast<float>(c.value)) << c.token;
  }
}

// The two parsers have separate ranges: 99999999999 is too large for a 32-bit integer yet fits a
// real, while 1e60 overflows both. A point rules out an integer even in "5.".
INSTANTIATE_TEST_SUITE_P(
    FreeFormat, Tokens,
    ::testing::Values(TokenCase{"12", true, true, 12}, TokenCase{"-3", true, true, -3},
                      TokenCase{"+4", true, true, 4}, TokenCase{"1.5", false, true, 1.5},
                      TokenCase{".5", false, true, 0.5}, TokenCase{"5.", false, true, 5},
                      TokenCase{"1e-3", false, true, 1e-3}, TokenCase{"2.5D+1", false, true, 25},
                      TokenCase{"abc", false, false, 0}, TokenCase{"1.2.3", false, false, 0},
                      TokenCase{"1e", false, false, 0}, TokenCase{"nan", false, false, 0},
                      TokenCase{"inf", false, false, 0}, TokenCase{"1e60", false, false, 0},
                      TokenCase{"99999999999", false, true, 99999999999.0},
                      TokenCase{"", false, false, 0}, TokenCase{"-", false, false, 0}));

TEST(DeckTokenizer, ErrorsNameTheRecordAndTheToken) {
  auto message = [](const std::string& deck, bool integer) {
    std::istringstream in(deck);
    DeckTokenizer t(in);
    t.begin_record("5", "visibility");
    try {
      if (integer) {
        t.read_int("count");
      } else {
        t.read_real("visibility (km)");
      }
    } catch (const InputError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(message("abc\n", false).find("record 5 (visibility)"), std::string::npos);
  EXPECT_NE(message("abc\n", false).find("\"abc\""), std::string::npos);
  EXPECT_NE(message("2.0\n", true).find("integer"), std::string::npos);
  EXPECT_NE(message("", false).find("ends before this record"), std::string::npos);
  EXPECT_NE(message(",2\n", false).find("empty value"), std::string::npos);
  // The empty value between the commas is an error only for a read that reaches it, and this deck
  // is read once.
  EXPECT_EQ(message("1,,2\n", true), "");  // the first value is fine
}

// ---------------------------------------------------------------- bounds

std::string error_of(const std::function<void()>& f) {
  // Only InputError is turned into text; another exception passes through and fails the calling
  // test.
  try {
    f();
  } catch (const InputError& e) {
    return e.what();
  }
  return "no error";
}

struct ExcerptCase {
  std::string text, quoted;
};

TEST(DeckTokenizerExcerpt, ShortEscapedAndCut) {
  // The NUL case gives its length, 5, because a plain literal would end at the first byte. The
  // limit is 40 characters of the source text: 40 are quoted whole, 41 are cut and their full
  // length added, and a control character beyond the cut does not show.
  const ExcerptCase cases[] = {
      {"abc", "\"abc\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x00\x01\t\x7f\xff", 5), "\"\\x00\\x01\\x09\\x7f\\xff\""},
      {std::string(40, '7'), "\"" + std::string(40, '7') + "\""},
      {std::string(41, '7'), "\"" + std::string(40, '7') + "...\" (41 characters)"},
      {std::string(300000, 'x') + "\x01",
       "\"" + std::string(40, 'x') + "...\" (300001 characters)"},
  };
  for (const ExcerptCase& c : cases) EXPECT_EQ(quoted_excerpt(c.text), c.quoted);
}

// An endless stream of one character, counting what it hands out: a device
// such as /dev/zero.
class Endless : public std::streambuf {
 public:
  std::size_t handed = 0;

 protected:
  int_type underflow() override {
    // The get area holds a single character, so each one consumed forces a new call and is
    // counted; a repeated peek finds it still unread and adds nothing.
    if (gptr() == egptr()) {
      ++handed;
      setg(&c_, &c_, &c_ + 1);
    }
    return traits_type::to_int_type(c_);
  }

 private:
  char c_ = '\0';
};

TEST(DeckTokenizerBounds, EndlessLineIsRefusedAfterTheLimit) {
  Endless source;
  std::istream in(&source);
  DeckTokenizer t(in);
  t.begin_record("1", "geometry code");
  const std::string m = error_of([&] { t.read_int("geom_code"); });
  EXPECT_EQ(m.rfind("input error in record 1 (geometry code) at deck line 1: the line is longer "
                    "than 65536 characters",
                    0),
            0u)
      << m.substr(0, 200);
  EXPECT_NE(m.find("(it begins \"\\x00\\x00"), std::string::npos) << m.substr(0, 200);
  EXPECT_LT(m.size(), 400u);
  // One character beyond the limit has to be taken to know that the line is too long, but no more
  // than that.
  EXPECT_LE(source.handed, max_line_length + 1);
}

TEST(DeckTokenizerBounds, LinesUpToTheLimitAreRead) {
  // The value 7 padded with blanks to exactly the limit, then one more.
  const std::string full = "7" + std::string(max_line_length - 1, ' ');
  // Values and whole-line records are read by different calls, and both must keep the same limit.
  for (const bool name_record : {false, true}) {
    SCOPED_TRACE(name_record);
    std::istringstream in(full + "\n" + full + " \n");
    DeckTokenizer t(in);
    t.begin_record("1", "first");
    if (name_record) {
      EXPECT_EQ(t.read_line(80), "7" + std::string(79, ' '));
    } else {
      EXPECT_EQ(t.read_int("a"), 7);
    }
    t.begin_record("2", "second");
    // The casts to void give both arms of the conditional one type, since the two reads return
    // different ones.
    const std::string m =
        error_of([&] { name_record ? (void)t.read_line(80) : (void)t.read_int("b"); });
    EXPECT_NE(m.find("record 2 (second) at deck line 2: the line is longer than 65536"),
              std::string::npos)
        << m.substr(0, 200);
  }
}

TEST(DeckTokenizerBounds, ValuesUpToTheLimitAreRead) {
  // Leading zeros bring the value 5 to exactly 256 characters; the 0 appended on the second line
  // makes 257, refused for its length although the number itself would be small.
  const std::string longest = std::string(max_token_length - 1, '0') + "5";
  std::istringstream in(longest + "\n" + longest + "0\n");
  DeckTokenizer t(in);
  t.begin_record("5", "visibility");
  EXPECT_EQ(t.read_real("visibility (km)"), 5.0f);
  t.begin_record("5a", "aerosol optical depth at 550 nm");
  try {
    t.read_real("aod550");
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "input error in record 5a (aerosol optical depth at 550 nm) at deck line 2: aod550 "
              "must be a value of at most 256 characters, found \"" +
                  std::string(40, '0') + "...\" (257 characters)");
    EXPECT_EQ(e.field(), "aod550");
  }
}

TEST(DeckTokenizerBounds, BadValuesAreQuotedEscaped) {
  std::istringstream in(std::string("30 0 20 \x01\xff\"x\n"));
  DeckTokenizer t(in);
  t.begin_record("2", "user geometry");
  // Three good values come first, so the error has to name the fourth field and quote only its
  // token, with the inner quotation mark escaped.
  for (const char* what : {"solar_zenith", "solar_azimuth", "view_zenith"}) t.read_real(what);
  const std::string m = error_of([&] { t.read_real("view_azimuth"); });
  EXPECT_NE(m.find("view_azimuth must be a number, found \"\\x01\\xff\\\"x\""), std::string::npos)
      << m;
}

TEST(DeckTokenizerBounds, BoundedLineRead) {
  // The explicit length of 14 keeps the NUL inside the third line. Only the line feed ends a line
  // and is removed: the NUL and the carriage return stay in the result.
  std::istringstream in(std::string("ab\n\ncd\0e\r\nlast", 14));
  std::string line;
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::ok);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::ok);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::ok);
  EXPECT_EQ(line, std::string("cd\0e\r", 5));
  EXPECT_EQ(read_bounded_line(in, line, 3), LineRead::too_long);
  // On too_long the line holds what fitted, the first 3 of the 4 characters.
  EXPECT_EQ(line, "las");
  std::istringstream rest("x");
  // A last line without a line end still counts as ok, even at exactly the limit; end is reported
  // only by the next call, when nothing was left to read.
  EXPECT_EQ(read_bounded_line(rest, line, 1), LineRead::ok);
  EXPECT_EQ(read_bounded_line(rest, line, 1), LineRead::end);
}

// A stream of endless line ends (`yes ''`): every line is legal and blank,
// so only the deck's bound on its whole size ends the reading.
TEST(DeckTokenizer, EndlessBlankLinesAreRefusedAtTheDeckBound) {
  struct EndlessLineEnds : std::streambuf {
    char buf[4096];
    EndlessLineEnds() { std::fill(std::begin(buf), std::end(buf), '\n'); }
    int_type underflow() override {
      // Each refill offers the same 4096 line ends again, so about 16384 refills reach 64 MiB. A
      // limit per line would not stop this, as each line is empty.
      setg(buf, buf, buf + sizeof buf);
      return traits_type::to_int_type('\n');
    }
  } endless;
  std::istream in(&endless);
  DeckTokenizer t(in);
  t.begin_record("1", "geometry code");
  try {
    t.read_int("geom_code");
    ADD_FAILURE() << "an endless deck was read";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("the deck is larger than 64 MiB"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace dov
