/*
 * Lays out report text in fixed-width fields after Fortran's rules and collects the finished
 * lines. The format functions return strings, filled with stars when a number does not fit.
 * ReportLine places text at a cursor and hands the line to its owner when destroyed; Report then
 * writes it to its stream or, without one, holds it until append replays it into another report.
 */
#include "util/report_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dov {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right_justify(int w, const std::string& s) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Infinity and not-a-number as Fortran prints them, if the field holds them.
std::string non_finite(int w, double v) {
  if (std::isnan(v)) return right_justify(w, "NaN");
  std::string sign = v < 0 ? "-" : "";
  if (static_cast<int>(sign.size()) + 8 <= w) return right_justify(w, sign + "Infinity");
  return right_justify(w, sign + "Inf");
}

}  // namespace

std::string format_i(int w, long long value) { return right_justify(w, std::to_string(value)); }

std::string format_f(int w, int d, double value) {
  if (!std::isfinite(value)) return non_finite(w, value);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(value));
  std::string digits = buf;
  if (d == 0) digits += '.';
  // A value that rounds to zero keeps its sign, as in Fortran output.
  std::string sign = value < 0 ? "-" : "";
  std::string s = sign + digits;
  // For example 0.5 with w = 4 and d = 3 gives 0.500, one character too wide, and becomes .500.
  if (static_cast<int>(s.size()) > w && digits.rfind("0.", 0) == 0) {
    s = sign + digits.substr(1);  // the leading zero is optional
  }
  return right_justify(w, s);
}

std::string format_f_fit(int w, int d, double value) {
  // Stars mean the field was too narrow, so decimals are given up one at a time: 1234.5 with w = 6
  // and d = 3 ends as 1234.5.
  std::string s = format_f(w, d, value);
  while (d > 0 && s.find('*') != std::string::npos) s = format_f(w, --d, value);
  if (s.find('*') == std::string::npos || !std::isfinite(value)) return s;
  // Too wide even without decimals: the exponent form (.dE+xx, the leading
  // zero dropped) with as many digits as the field holds, widened to hold one.
  const int sign = value < 0 ? 1 : 0;
  // The 5 is the point plus four exponent characters. With w = 6, -1234567 leaves no room for a
  // digit, so ed is held at 1 and the field grows to 7: -.1E+07.
  const int ed = std::max(1, w - 5 - sign);
  return format_e(std::max(w, ed + 5 + sign), ed, value);
}

std::string format_e(int w, int d, double value) {
  if (!std::isfinite(value)) return non_finite(w, value);
  if (d < 1) return stars(w);
  std::string mantissa;
  int exponent = 0;
  // Zero has no leading digit to shift behind the point, so its exponent stays 0 instead of
  // becoming 1.
  if (value == 0.0) {
    mantissa = std::string(static_cast<std::size_t>(d), '0');
  } else {
    // %.(d-1)e rounds to d significant digits: d.ddd e+xx -> 0.dddd E+(xx+1)
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(value));
    std::string r = buf;
    std::size_t epos = r.find('e');
    for (std::size_t k = 0; k < epos; ++k)
      if (r[k] != '.') mantissa += r[k];
    // Moving the point before the first digit adds one to the exponent: 1234 with d = 4 is printed
    // as 1.234e+03 and becomes 0.1234E+04.
    exponent = std::atoi(r.c_str() + epos + 1) + 1;
  }
  std::string expo;
  int ae = std::abs(exponent);
  char ebuf[16];
  if (ae <= 99) {
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', ae);
  } else if (ae <= 999) {
    // A three-digit exponent drops the letter E, which keeps the exponent part four characters
    // wide.
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', ae);
  } else {
    return stars(w);
  }
  expo = ebuf;
  std::string sign = value < 0 ? "-" : "";
  std::string s = sign + "0." + mantissa + expo;
  if (static_cast<int>(s.size()) > w) s = sign + "." + mantissa + expo;
  return right_justify(w, s);
}

// Short text is padded on the left; long text keeps its first w characters and is not replaced by
// stars.
std::string format_a(int w, std::string_view text) {
  if (static_cast<int>(text.size()) >= w)
    return std::string(text.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

ReportLine::~ReportLine() {
  if (owner_) owner_->write_line(str());
}

ReportLine& ReportLine::text(std::string_view s) {
  // The cursor may stand inside text already placed, after a tab back; that text is then
  // overwritten, and the buffer grows only when the new text passes its end.
  if (buf_.size() < pos_ + s.size()) buf_.resize(pos_ + s.size(), ' ');
  buf_.replace(pos_, s.size(), s);
  pos_ += s.size();
  if (pos_ > len_) len_ = pos_;
  return *this;
}

ReportLine& ReportLine::x(int n) {
  pos_ += static_cast<std::size_t>(n > 0 ? n : 0);
  if (buf_.size() < pos_) buf_.resize(pos_, ' ');
  if (pos_ > len_) len_ = pos_;
  return *this;
}

ReportLine& ReportLine::tab(int column) {
  // Columns count from 1, so tab(5) puts the cursor at offset 4. Unlike x(), a tab leaves len_
  // alone until text follows.
  pos_ = static_cast<std::size_t>(column > 1 ? column - 1 : 0);
  if (buf_.size() < pos_) buf_.resize(pos_, ' ');
  return *this;
}

ReportLine& ReportLine::rep(int n, std::string_view s) {
  for (int k = 0; k < n; ++k) text(s);
  return *this;
}

void Report::write_line(std::string_view s) {
  if (os_) {
    *os_ << s << '\n';
  } else {
    held_.emplace_back(s);
  }
  // A line with a line break in it is as many lines of the report.
  std::size_t p = 0;
  // The test includes p == s.size(), so that a final empty piece ends the loop through p = end +
  // 1.
  while (p <= s.size()) {
    std::size_t end = s.find('\n', p);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view piece = s.substr(p, end - p);
    // Blank pieces and those starting with a star, as framed lines do, are not kept as messages.
    if (!piece.empty() && piece[0] != '*' &&
        piece.find_first_not_of(' ') != std::string_view::npos) {
      messages_.emplace_back(piece);
    }
    p = end + 1;
  }
}

void Report::append(const Report& held) {
  // Going through write_line also gathers the messages of the held lines in this report.
  for (const std::string& s : held.held_) write_line(s);
}

}  // namespace dov
