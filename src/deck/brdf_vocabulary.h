// The vocabulary of the bidirectional ground models (record 12): for each
// model its name, the layout of its parameter records (which parameters on
// which line, in order), their units and the ranges they are checked against.
//
// It is a plain table: the deck reader reads and checks record 12 through
// it, and any other reader of scenes can do the same from its names.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "surface/brdf_params.h"
#include "util/offset_array.h"

namespace dov {

// Largest BRDF (reflectance factor) of a ground in the observation direction
// (record 12: the measured value of model 0, and what any model computes): a
// surface lit by the sun looks at most as bright as the sun itself, a
// reflectance factor of pi / (the sun's solid angle) = (distance / solar
// radius)^2, 47,800 at aphelion (1.521e8 km over 6.957e5 km).
inline constexpr float max_brdf = 47800.0f;

// Where a parameter is kept in BrdfParams: exactly one member is set (with
// `index` for an element of an array).
struct BrdfField {
  float BrdfParams::*real = nullptr;
  int BrdfParams::*integer = nullptr;
  OffsetArray<int, 1, 5> BrdfParams::*int_array = nullptr;      // vers_options(index)
  OffsetArray<float, 1, 4> BrdfParams::*real_array4 = nullptr;  // vers_struct(index)
  OffsetArray<float, 1, 3> BrdfParams::*real_array3 = nullptr;  // vers_optics(index)
  // A measured table: 13 records (azimuths 0, 30, ..., 360 degrees) of 10
  // values each, from the zenith angle 0 to 85 degrees (the last cosine of
  // the grid first).
  OffsetArray2<float, 1, 10, 1, 13> BrdfParams::*table = nullptr;
  int index = 0;
};

// The range a value must lie in. The message reads "<name> must <range>[
// <unit>], found <value>[ <unit>]", or with a reason "... <range><reason>;
// found <value>".
enum class RangeKind {
  any,            // no check
  between,        // lo <= v <= hi: "be between lo and hi"
  above_at_most,  // lo < v <= hi: "be above lo and at most hi"
  above_below,    // lo < v < hi: "be above lo and below hi"
  above,          // lo < v: "be above lo"
  at_most,        // v <= hi (refused only above): "be at most hi"
  not_negative,   // v >= 0 (refused only below): "not be negative"
};
enum class UnitIn { none, bounds, value, both };  // where the message states the unit

struct BrdfRange {
  RangeKind kind = RangeKind::any;
  float lo = 0.0f, hi = 0.0f;
  UnitIn unit_in = UnitIn::none;
  const char* reason = nullptr;  // why, after the bounds
};

// When a parameter's range is checked: as soon as it is read, or once the
// model's parameters are all read (in the order of the model's end_checks).
enum class CheckAt { read, end };

struct BrdfParam {
  const char* name;  // as messages name it ("om"); also the input error's field
  const char* unit;  // "" for a number without unit
  bool integer = false;
  BrdfField field;
  BrdfRange range{};
  CheckAt check_at = CheckAt::read;
  // A value below `default_below` takes `default_value` (after the checks).
  bool has_default = false;
  float default_below = 0.0f, default_value = 0.0f;
  // A value the deck does not give (set, not read).
  bool fixed = false;
  int fixed_value = 0;
};

// One deck record of a model: its label ("Hapke parameters") and its values.
struct BrdfRecord {
  const char* label;
  std::span<const BrdfParam> params;
};

struct BrdfModelTerms {
  int code;          // record 12
  const char* name;  // "Hapke"
  std::span<const BrdfRecord> records;
  std::span<const char* const> end_checks;  // parameters checked at the end, in order
  // The model's own check of its parameters as a whole (band bounds in um),
  // after the ranges; nullptr if none. The error names `check_field`, or
  // without one the parameter the message names first.
  std::optional<std::string> (*check)(const BrdfParams&, float wl_inf, float wl_sup) = nullptr;
  const char* check_field = nullptr;
};

// The eleven models, by code 0..10.
std::span<const BrdfModelTerms> brdf_vocabulary();

// The model of a code of record 12, nullptr if none.
const BrdfModelTerms* brdf_model_of(int code);

// The parameter of `model` named `name`, nullptr if none.
const BrdfParam* brdf_param(const BrdfModelTerms& model, std::string_view name);

// A real parameter's value in `b` (its slot), and an integer one's.
float& brdf_real(BrdfParams& b, const BrdfField& f);
int& brdf_integer(BrdfParams& b, const BrdfField& f);

// The message about a value outside its range, empty if it is within.
std::string brdf_range_error(const BrdfParam& p, float v);

}  // namespace dov
