// The report stream number and the error flag, and the one way a recoverable
// problem is reported.
#pragma once

#include <string_view>

#include "util/report_format.h"

namespace dov {

struct DoviIer {
  int out_unit = 6;    // report stream: standard output
  int error_flag = 0;  // set to 1 by print_error
};

// Writes `message` as one unframed line of the report and sets the error flag.
// The caller goes on; only the run sequence decides to stop.
inline void print_error(DoviIer& ier, Report& report, std::string_view message) {
  ier.error_flag = 1;
  report.write_line(message);
}

}  // namespace dov

namespace dov {

// A fatal problem inside a model: its message has been written to the report
// stream and the run ends there with exit status 0.
struct ModelStop {};

[[noreturn]] inline void fatal_model_message(Report& report, std::string_view message) {
  report.write_line(message);
  throw ModelStop{};
}

}  // namespace dov
