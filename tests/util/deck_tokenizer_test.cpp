/*
 * Checks how an input deck held in a string is split into records and numbers. Each stream test
 * opens a record with begin_record and then takes values with read_int, read_real or read_line, so
 * the results depend on the order of these calls. The token table tests parse_int and parse_real
 * directly, without a stream, and the last test reads the messages of the errors thrown.
 */
#include "util/deck_tokenizer.h"

#include <gtest/gtest.h>

#include <sstream>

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
  EXPECT_EQ(t.read_real("f"), 650.0f);
  // The 7 is still unread here, so the deck is not at its end; opening record 4 drops it, and only
  // then does at_end hold.
  EXPECT_TRUE(!t.at_end());
  t.begin_record("4", "fourth");
  EXPECT_TRUE(t.at_end());
}

TEST(DeckTokenizer, WholeLineRecordIsPaddedAndCut) {
  std::istringstream in("1 2\nmy file.mie\n" + std::string(90, 'x') + "\n");
  DeckTokenizer t(in);
  t.begin_record("1", "n");
  t.read_int("a");
  t.begin_record("2", "name");
  std::string name = t.read_line(80);
  EXPECT_EQ(name.size(), 80u);
  // The name has 11 characters, so the twelfth is the first blank of the padding.
  EXPECT_EQ(name.substr(0, 12), "my file.mie ");
  EXPECT_EQ(t.read_line(80), std::string(80, 'x'));
}

// value is compared only where is_real holds; the 0 in the rejected cases is a filler.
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
    EXPECT_EQ(*r, static_cast<float>(c.value)) << c.token;
  }
}

// 99999999999 does not fit a 32-bit int but is a valid real, while 1e60 exceeds the float range of
// about 3.4e38 and must be rejected, not turned into infinity.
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
    // Outside the try block: on the empty deck this call must not throw, as the error is expected
    // from the read that follows.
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
    // An empty string means that the read succeeded.
    return std::string();
  };
  EXPECT_NE(message("abc\n", false).find("record 5 (visibility)"), std::string::npos);
  EXPECT_NE(message("abc\n", false).find("\"abc\""), std::string::npos);
  EXPECT_NE(message("2.0\n", true).find("integer"), std::string::npos);
  EXPECT_NE(message("", false).find("ends before this record"), std::string::npos);
  EXPECT_NE(message(",2\n", false).find("empty value"), std::string::npos);
  EXPECT_EQ(message("1,,2\n", true), "");  // the first value is fine
}

}  // namespace
}  // namespace dov
