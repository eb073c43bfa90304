// The structured results of a run, taken from the run's records once the
// report has written them: the same values the report prints, before their
// rounding to the report's fields.
#pragma once

#include <string>
#include <vector>

#include "dov/dov.h"
#include "scene/band_results.h"
#include "scene/correction.h"

namespace dov {

struct Run;
struct SceneNames;

// A 32-bit result as the double nearest its shortest decimal form, so that
// it prints as the 32-bit number it is (0.1234567, not 0.12345670163631439).
double exact(float v);

// The conditions section of the report (after write_conditions), with the
// same names.
Conditions conditions_of(Run& run, const SceneNames& names);

Results results_of(const Run& run, const BandResults& r);
std::vector<Step> steps_of(const StepTable& t);
CorrectionResult correction_of(const Correction& c);

// An input error message "input error in record <id> (<name>) at deck line
// <n>: ..." taken apart; `field` is the reader's name of the value, if any.
InputErrorDetail input_error_detail(const std::string& message, const std::string& field);

}  // namespace dov
