/*
 * Hands out a deck's values one at a time: a typed read takes the next token, loading and
 * splitting further lines until one is unread, then parses it or raises an InputError naming
 * record, line and field. The current line, its tokens, their end positions and the next unread
 * index are shared state that must change together. A record is opened with begin_record before
 * its values are read, because that resets the counters behind first lines and spanning notes.
 * Warnings only gather in a list, while errors stop the reading.
 */
#include "deck/deck_tokenizer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dov {

namespace {

// Splits a line into values, with the position where each ends. Blanks and
// tabs separate; a comma (with blanks around it) separates too, but two
// commas in a row leave an empty value, which is kept as an empty token so
// that it is reported, not skipped.
void split(const std::string& line, std::vector<std::string>& out, std::vector<std::size_t>& ends) {
  out.clear();
  ends.clear();
  std::string cur;
  bool have = false;        // cur holds a value
  // Starting true makes a leading comma an empty value. "1,,2" gives "1", "" and "2", while "1 ,
  // 2" gives two values and a trailing comma as in "1," adds none.
  bool after_comma = true;  // at the start, or right after a comma
  auto flush = [&](std::size_t end) {
    if (have) {
      out.push_back(cur);
      ends.push_back(end);
    }
    cur.clear();
    have = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      if (have) {
        flush(i);
        // Cleared only when the blank ends a value. A blank after a comma leaves the flag set, so
        // "1, ,2" still reports the empty value.
        after_comma = false;
      }
    } else if (c == ',') {
      if (have) {
        flush(i);
      } else if (after_comma) {
        out.emplace_back();  // ",," or a leading comma: an empty value
        ends.push_back(i);
      }
      after_comma = true;
    } else {
      cur += c;
      have = true;
    }
  }
  flush(line.size());
}

// A number begins `t`: a digit, or a sign or a point before one (".5", "-3").
bool begins_with_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i < t.size() && t[i] == '.') ++i;
  return i < t.size() && is_digit(t[i]);
}

}  // namespace

LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t limit) {
  using traits = std::char_traits<char>;
  line.clear();
  // The true argument keeps leading blanks, so the columns stay those of the deck line. The sentry
  // also fails on a stream already at its end, which is how the call after an unterminated last
  // line returns end.
  const std::istream::sentry ready(in, true);
  if (!ready) return LineRead::end;
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    const traits::int_type c = buf->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      // A last line without a line end still counts as a line; only when nothing was read before
      // the end is there no line.
      if (line.empty()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return LineRead::end;
      }
      in.setstate(std::ios::eofbit);
      return LineRead::ok;
    }
    const char ch = traits::to_char_type(c);
    if (ch == '\n') return LineRead::ok;
    // Tested after the line end, so a line of exactly `limit` characters is still accepted.
    if (line.size() == limit) return LineRead::too_long;
    line += ch;
  }
}

void DeckTokenizer::begin_record(std::string id, std::string name) {
  // Must come before label_ and the tokens change: the warning names the previous record and
  // quotes its line.
  check_left_over();
  label_ = "record " + id + " (" + name + ")";
  id_ = std::move(id);
  // Whatever is left on the line of the previous record is ignored.
  drop_line();
  started_ = false;
  // The serial number tells apart two records with the same id, which the spanning note relies on.
  ++record_;
  values_ = 0;
  first_line_ = 0;
}

void DeckTokenizer::drop_line() {
  tokens_.clear();
  ends_.clear();
  next_ = 0;
}

void DeckTokenizer::first_value() {
  first_line_ = line_no_;
  records_.push_back({id_, label_, line_no_});
  for (auto& [id, line] : record_lines_) {
    if (id == id_) {
      line = line_no_;
      return;
    }
  }
  record_lines_.emplace_back(id_, line_no_);
}

long DeckTokenizer::line_of(const std::string& id) const {
  for (const auto& [record, line] : record_lines_) {
    if (record == id) return line;
  }
  return 0;
}

std::string DeckTokenizer::warning_text(const std::string& text, long line) const {
  return "warning: deck line " + std::to_string(line > 0 ? line : line_no_) + ": " + text;
}

void DeckTokenizer::warn(const std::string& text, long line) {
  warnings_.push_back(warning_text(text, line));
}

void DeckTokenizer::check_left_over() {
  if (auto text = left_over_text()) {
    warn(*text);
    // Marks the rest of the line as used, so a second check of the same line does not repeat the
    // warning.
    next_ = tokens_.size();
  }
}

std::optional<std::string> DeckTokenizer::left_over_warning() const {
  if (auto text = left_over_text()) return warning_text(*text, 0);
  return std::nullopt;
}

std::optional<std::string> DeckTokenizer::left_over_text() const {
  if (next_ >= tokens_.size()) return std::nullopt;
  // Empty values between commas are no text.
  std::size_t i = next_;
  while (i < tokens_.size() && tokens_[i].empty()) ++i;
  // Trailing words are taken as ordinary remarks and give no warning; only a number suggests a
  // misplaced value.
  if (i == tokens_.size() || !begins_with_number(tokens_[i])) return std::nullopt;
  // From the end of the record's last value: ",25" of a decimal comma.
  std::size_t from = next_ > 0 ? ends_[next_ - 1] : 0;
  while (from < line_.size() && (line_[from] == ' ' || line_[from] == '\t')) ++from;
  // With "3,25" read as the integer 3, `from` is 1 and the rest is ",25", so the message adds its
  // hint on decimal commas.
  std::string rest = line_.substr(from);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) {
    rest.pop_back();
  }
  return quoted_excerpt(rest) + " after the values of " + label_ + " is not read" +
         (rest[0] == ',' ? " (a comma separates two values; a decimal number takes a point)" : "");
}

void DeckTokenizer::finish() {
  check_left_over();
  drop_line();
  std::string line;
  for (;;) {
    const LineRead r = read_counted_line(line);
    if (r == LineRead::end) return;
    ++line_no_;
    // An overlong line counts as text even if the part kept is blank.
    if (r == LineRead::ok && line.find_first_not_of(" \t\r\f\v") == std::string::npos) continue;
    warn("the text after the deck's last record, " + label_ +
         (first_line_ > 0 ? " on deck line " + std::to_string(first_line_) : std::string()) +
         ", is not read, from this line on (it begins " + quoted_excerpt(line) + ")");
    return;
  }
}

LineRead DeckTokenizer::read_counted_line(std::string& line) {
  const LineRead r = read_bounded_line(*in_, line, max_line_length);
  if (r == LineRead::end) return r;
  // The added 1 stands for the line end, so blank lines count against the limit too.
  bytes_read_ += line.size() + 1;
  if (bytes_read_ > max_deck_bytes) {
    // Callers count the line only after this returns, so it is counted here for the error to name
    // the right one.
    ++line_no_;
    fail("the deck is larger than " + std::to_string(max_deck_bytes >> 20) +
         " MiB, the most a deck may hold (the largest real deck has about 100 kB)");
  }
  return r;
}

bool DeckTokenizer::next_line(std::string& line) {
  const LineRead r = read_counted_line(line);
  if (r == LineRead::end) return false;
  ++line_no_;
  if (r == LineRead::too_long) {
    fail("the line is longer than " + std::to_string(max_line_length) +
         " characters, the most a deck line may hold (it begins \"" +
         escaped(line, excerpt_length) + "...\")");
  }
  return true;
}

bool DeckTokenizer::load_line() {
  if (!next_line(line_)) return false;
  split(line_, tokens_, ends_);
  next_ = 0;
  started_ = true;
  return true;
}

std::string DeckTokenizer::next_token(std::string_view what) {
  bool continued = false;
  // A loop, since blank lines yield no tokens and are passed over inside a record.
  while (next_ >= tokens_.size()) {
    if (!load_line()) {
      fail(std::string(started_ ? "the deck ends inside this record"
                                : "the deck ends before this record") +
               ", where " + std::string(what) + " is expected",
           std::string(what));
    }
    continued = values_ > 0;
  }
  if (values_ == 0) first_value();
  ++values_;
  if (continued) {
    spanning_record_ = record_;
    spanning_label_ = label_;
    spanning_first_ = first_line_;
    spanning_last_ = line_no_;
  }
  const std::string& t = tokens_[next_++];
  if (places_ != nullptr) {
    // A token is an unbroken run of the line, so its start follows from its end and length; an
    // empty value has both at its comma.
    const std::size_t end = ends_[next_ - 1];
    places_->push_back({id_, std::string(what), line_no_, end - t.size(), end});
  }
  if (t.size() > max_token_length) {
    fail(std::string(what) + " must be a value of at most " + std::to_string(max_token_length) +
             " characters, found " + quoted_excerpt(t),
         std::string(what));
  }
  return t;
}

namespace {
// The leading value name of a message of the form "<name> must ...".
std::string leading_name(const std::string& message) {
  // "month must be ..." yields "month" and "filter(12)" passes too, but a space or capital before
  // " must " yields no field.
  const std::size_t end = message.find(" must ");
  if (end == std::string::npos || end == 0) return {};
  for (std::size_t i = 0; i < end; ++i) {
    const char c = message[i];
    const bool name_char =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '(' || c == ')';
    if (!name_char) return {};
  }
  return message.substr(0, end);
}
}  // namespace

[[noreturn]] void DeckPlace::fail(const std::string& message, std::string field) const {
  if (field.empty()) field = leading_name(message);
  throw InputError("input error in " + label + " at deck line " + std::to_string(line) + ": " +
                       message + spanning_note,
                   std::move(field));
}

DeckPlace DeckTokenizer::place() const {
  DeckPlace p{label_, line_no_, {}};
  // A deck has no record markers: an earlier record that went on over the
  // following lines may have taken values meant for the records after it.
  if (spanning_record_ != 0 && spanning_record_ != record_) {
    p.spanning_note = " (" + spanning_label_ + " read its values from deck lines " +
                      std::to_string(spanning_first_) + " to " + std::to_string(spanning_last_) +
                      ": given fewer values than it needs, it takes those of the records after it)";
  }
  return p;
}

[[noreturn]] void DeckTokenizer::fail(const std::string& message, std::string field) const {
  place().fail(message, std::move(field));
}

namespace {
std::string quoted(const std::string& t) {
  return t.empty() ? std::string("an empty value between commas") : quoted_excerpt(t);
}
}  // namespace

int DeckTokenizer::read_int(std::string_view what) {
  std::string t = next_token(what);
  if (auto v = parse_int(t)) return *v;
  // The tests run from narrow to wide to pick the message: "3000000000" is out of range, "2.5" has
  // a decimal point, and "abc" is no number.
  std::size_t exponent_at = 0;
  if (number_syntax(t, exponent_at) && exponent_at == std::string::npos &&
      t.find('.') == std::string::npos) {
    fail(std::string(what) +
             " must be an integer from -2147483648 to 2147483647 (32 bits), found " + quoted(t),
         std::string(what));
  }
  if (parse_real(t))
    fail(std::string(what) + " must be an integer (no decimal point), found " + quoted(t),
         std::string(what));
  fail(std::string(what) + " must be an integer, found " + quoted(t), std::string(what));
}

float DeckTokenizer::read_real(std::string_view what) {
  std::string t = next_token(what);
  if (auto v = parse_real(t)) return *v;
  std::size_t exponent_at = 0;
  // Well formed but refused by parse_real, as "1e39" is for its size.
  if (number_syntax(t, exponent_at)) {
    fail(std::string(what) + " must be a 32-bit real, at most 3.40282e+38 in size, found " +
             quoted(t),
         std::string(what));
  }
  fail(std::string(what) + " must be a number, found " + quoted(t), std::string(what));
}

std::string DeckTokenizer::read_line(int columns, std::string_view what) {
  std::string line;
  if (!next_line(line)) {
    // Names the line after the last one, where the file name should have stood.
    ++line_no_;
    fail("the deck ends before this record, where a file name is expected");
  }
  // Removed before the padding, which would otherwise bury it inside the name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  started_ = true;
  if (values_ == 0) first_value();
  ++values_;
  // Recorded before the resize, so the columns cover the line as written, not the padding.
  if (places_ != nullptr) places_->push_back({id_, std::string(what), line_no_, 0, line.size()});
  drop_line();
  line.resize(static_cast<std::size_t>(columns), ' ');
  return line;
}

// Looks ahead without using up a value: the token found stays next for the following read. Call it
// after begin_record, or values left from the previous record count as present. Passing blank
// lines advances line_no_.
bool DeckTokenizer::at_end() {
  while (next_ >= tokens_.size()) {
    if (!load_line()) return true;
  }
  return false;
}

}  // namespace dov
