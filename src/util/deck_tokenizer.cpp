#include "util/deck_tokenizer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dov {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits a line into values. Blanks and tabs separate; a comma (with blanks
// around it) separates too, but two commas in a row leave an empty value,
// which is kept as an empty token so that it is reported, not skipped.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool have = false;        // cur holds a value
  bool after_comma = true;  // at the start, or right after a comma
  auto flush = [&]() {
    if (have) out.push_back(cur);
    cur.clear();
    have = false;
  };
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      if (have) {
        flush();
        // The blank has already ended the value, so a comma that follows belongs to it: "1 , 2"
        // gives two tokens, "1 , , 2" three with an empty one in the middle.
        after_comma = false;
      }
    } else if (c == ',') {
      if (have) {
        flush();
      } else if (after_comma) {
        out.emplace_back();  // ",," or a leading comma: an empty value
      }
      after_comma = true;
    } else {
      cur += c;
      have = true;
    }
  }
  // Stores a value that runs up to the line end. A trailing comma adds no empty token: "1,2,"
  // gives two.
  flush();
  return out;
}

}  // namespace

std::optional<int> parse_int(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return std::nullopt;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!is_digit(t[k])) return std::nullopt;
  std::string s(t);
  errno = 0;
  // The digits are checked beforehand, so only the range can fail here: 2147483648 fits a long
  // long but not an int, and longer numbers set ERANGE.
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    return std::nullopt;
  return static_cast<int>(v);
}

std::optional<float> parse_real(std::string_view t) {
  // [sign] digits [. digits] | [sign] . digits, then optional [eEdD][sign]digits
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++frac_digits;
  }
  // Accepts "5." and ".5" but refuses a lone "." or sign.
  if (int_digits + frac_digits == 0) return std::nullopt;
  std::string s(t);
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    // strtof does not know the D exponent, so the copy is patched at the same index: "1.5D3"
    // becomes "1.5e3", read as 1500.
    s[i] = 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // Rounded once, directly from the decimal text to 32 bits.
  float v = std::strtof(s.c_str(), nullptr);
  // Overflow comes back as infinity and is refused, as for 1e39; a value too small for a float,
  // such as 1e-60, is accepted as zero.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

void DeckTokenizer::begin_record(std::string id, std::string name) {
  label_ = "record " + id + " (" + name + ")";
  // Whatever is left on the line of the previous record is ignored.
  tokens_.clear();
  next_ = 0;
  started_ = false;
}

bool DeckTokenizer::load_line() {
  std::string line;
  if (!std::getline(*in_, line)) return false;
  ++line_no_;
  tokens_ = split(line);
  next_ = 0;
  started_ = true;
  return true;
}

std::string DeckTokenizer::next_token(std::string_view what) {
  while (next_ >= tokens_.size()) {
    if (!load_line()) {
      fail(std::string(started_ ? "the deck ends inside this record"
                                : "the deck ends before this record") +
           ", where " + std::string(what) + " is expected",
           std::string(what));
    }
  }
  return tokens_[next_++];
}

namespace {
// The leading value name of a message of the form "<name> must ...".
std::string leading_name(const std::string& message) {
  const std::size_t end = message.find(" must ");
  if (end == std::string::npos || end == 0) return {};
  for (std::size_t i = 0; i < end; ++i) {
    const char c = message[i];
    const bool name_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '(' || c == ')';
    if (!name_char) return {};
  }
  return message.substr(0, end);
}
}  // namespace

[[noreturn]] void DeckTokenizer::fail(const std::string& message, std::string field) const {
  if (field.empty()) field = leading_name(message);
  throw InputError("input error in " + label_ + " at deck line " + std::to_string(line_no_) + ": " +
                       message,
                   std::move(field));
}

namespace {
std::string quoted(const std::string& t) {
  return t.empty() ? std::string("an empty value between commas") : "\"" + t + "\"";
}
}  // namespace

int DeckTokenizer::read_int(std::string_view what) {
  std::string t = next_token(what);
  if (auto v = parse_int(t)) return *v;
  // Tried only to choose the message: "3.0" is a valid real, so the user is told to drop the
  // decimal point.
  if (parse_real(t))
    fail(std::string(what) + " must be an integer (no decimal point), found " + quoted(t),
         std::string(what));
  fail(std::string(what) + " must be an integer, found " + quoted(t), std::string(what));
}

float DeckTokenizer::read_real(std::string_view what) {
  std::string t = next_token(what);
  if (auto v = parse_real(t)) return *v;
  fail(std::string(what) + " must be a number, found " + quoted(t), std::string(what));
}

std::string DeckTokenizer::read_line(int columns) {
  std::string line;
  if (!std::getline(*in_, line)) {
    ++line_no_;
    fail("the deck ends before this record, where a file name is expected");
  }
  ++line_no_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  started_ = true;
  tokens_.clear();
  next_ = 0;
  line.resize(static_cast<std::size_t>(columns), ' ');
  return line;
}

// Looks ahead by loading lines; a token it finds stays pending for the next read. Call it after
// begin_record, not before, since begin_record would throw that line away.
bool DeckTokenizer::at_end() {
  while (next_ >= tokens_.size()) {
    if (!load_line()) return true;
  }
  return false;
}

}  // namespace dov
