// Report lines in the fixed-column layout notation of the report:
// text, nX (blanks), Tc (next item at column c), Iw, Fw.d, Ew.d (0.ddddE+xx)
// and Aw fields. A number too wide for its field fills it with asterisks.
//
//   out.line().text("*").x(2).text(" solar zenith angle:  ").f(6, 2, sza).tab(79).text("*");
//
// A line is written when the builder returned by line() goes out of scope.
// Columns are 1-based; a tab to a column left of the current position moves
// back and the next item overwrites, as in Fortran formatted output.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace dov {

// Single fields, exactly as they appear in the line.
std::string format_i(int w, long long value);
std::string format_f(int w, int d, double value);
std::string format_e(int w, int d, double value);
std::string format_a(int w, std::string_view text);
// Fw.d, or with fewer decimals (down to none) where the value is too wide for
// d of them, or beyond that in exponent form (widened to 6 or 7 characters
// where w is smaller): the report's echo of a deck value too large for its
// usual field.
std::string format_f_fit(int w, int d, double value);

class Report;

class ReportLine {
 public:
  explicit ReportLine(Report* owner) : owner_(owner) {}
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;
  ReportLine(ReportLine&& o) noexcept
      : owner_(o.owner_), buf_(std::move(o.buf_)), pos_(o.pos_), len_(o.len_) {
    o.owner_ = nullptr;
  }
  ~ReportLine();

  ReportLine& text(std::string_view s);
  ReportLine& x(int n);
  ReportLine& tab(int column);
  ReportLine& i(int w, long long value) { return text(format_i(w, value)); }
  ReportLine& f(int w, int d, double value) { return text(format_f(w, d, value)); }
  ReportLine& e(int w, int d, double value) { return text(format_e(w, d, value)); }
  ReportLine& f_fit(int w, int d, double value) { return text(format_f_fit(w, d, value)); }
  ReportLine& a(int w, std::string_view s) { return text(format_a(w, s)); }
  // A text repeated n times, e.g. rep(79, "*") for a rule line.
  ReportLine& rep(int n, std::string_view s);

  // The line as it stands, without writing it.
  std::string str() const { return buf_.substr(0, len_); }

 private:
  Report* owner_;
  std::string buf_;
  std::size_t pos_ = 0;  // 0-based position of the next character
  std::size_t len_ = 0;  // length of the record so far
};

// The report stream. Every report line and every error line goes through it.
// It keeps the run's messages as they are written: the unframed lines (those
// of print_error and of the models); every other line is framed ("*" first),
// a rule, or blank.
class Report {
 public:
  explicit Report(std::ostream& os) : os_(&os) {}
  // A report held in memory (a parallel task's), whose lines another report
  // writes later, in order, with append().
  Report() = default;
  ReportLine line() { return ReportLine(this); }
  void write_line(std::string_view s);
  // Writes the lines `held` has held, as lines of this report.
  void append(const Report& held);

  // The messages written so far, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  // Whether a report without a stream holds no line.
  bool holds_nothing() const { return held_.empty() && messages_.empty(); }

  // Frequent framed lines.
  void framed_empty() { line().text("*").tab(79).text("*"); }
  void rule() { line().rep(79, "*"); }
  void empty() { write_line(""); }

 private:
  std::ostream* os_ = nullptr;
  std::vector<std::string> held_;  // the lines of a report without a stream
  std::vector<std::string> messages_;
};

}  // namespace dov
