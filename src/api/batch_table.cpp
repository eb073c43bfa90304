// Tables of scenes: a base deck and axes of values, each scene the base deck
// with its values written in place, run as one batch.
#include "api/batch_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "deck/deck_reader.h"
#include "deck/scene_config.h"
#include "dov/dov.h"
#include "util/free_format.h"

namespace dov {

// --------------------------------------------------------------- deck edits

std::string apply_deck_edits(std::string_view deck, std::vector<DeckEdit> edits) {
  // The lines as the reader counts them: each ends at a '\n', and text after
  // the last one is a line too.
  std::vector<std::string> lines;
  // The '\n' is dropped, but a '\r' before it stays in its line. "a\n\nb" gives three lines, the
  // second empty; "a\n" gives one, and an empty deck none.
  std::size_t from = 0;
  while (from < deck.size()) {
    const std::size_t nl = deck.find('\n', from);
    const std::size_t to = nl == std::string_view::npos ? deck.size() : nl;
    lines.emplace_back(deck.substr(from, to - from));
    from = to + 1;
  }
  const bool final_newline = !deck.empty() && deck.back() == '\n';

  // Value edits from the right, so that the columns of those on their left hold.
  std::stable_sort(edits.begin(), edits.end(), [](const DeckEdit& a, const DeckEdit& b) {
    // With values at columns 3 to 5 and 10 to 12 of a line, the second is replaced first, so a new
    // text of another length does not shift the first. Edits equal in line and column keep the
    // caller's order, which thus also orders several lines inserted after the same one.
    return a.line != b.line ? a.line < b.line : a.begin > b.begin;
  });
  std::vector<bool> removed(lines.size() + 1, false);
  // A first pass marks the removals, so that the second can refuse a value edit on a removed line
  // wherever the two stand in the order.
  for (const DeckEdit& e : edits) {
    if (e.line < 1 || static_cast<std::size_t>(e.line) > lines.size()) {
      throw std::logic_error("a deck edit beyond the deck's lines");
    }
    if (e.kind == DeckEdit::Kind::remove_line) removed[static_cast<std::size_t>(e.line)] = true;
  }
  std::vector<std::vector<std::string>> inserted(lines.size() + 1);
  for (const DeckEdit& e : edits) {
    std::string& line = lines[static_cast<std::size_t>(e.line) - 1];
    switch (e.kind) {
      case DeckEdit::Kind::value:
        if (removed[static_cast<std::size_t>(e.line)] || e.end > line.size() || e.begin > e.end) {
          throw std::logic_error("a deck edit of a value that is not on its line");
        }
        line.replace(e.begin, e.end - e.begin, e.text);
        break;
      case DeckEdit::Kind::insert_after:
        // The new line ends as the line before it does ("\r\n" too).
        inserted[static_cast<std::size_t>(e.line)].push_back(
            e.text + (!line.empty() && line.back() == '\r' ? "\r" : ""));
        break;
      case DeckEdit::Kind::remove_line:
        break;
    }
  }
  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  for (std::size_t l = 1; l <= lines.size(); ++l) {
    if (!removed[l]) out.push_back(std::move(lines[l - 1]));
    // Inserted lines are written even when the line they follow is removed.
    for (std::string& t : inserted[l]) out.push_back(std::move(t));
  }
  std::string text;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k > 0) text += '\n';
    text += out[k];
  }
  if (final_newline && !out.empty()) text += '\n';
  return text;
}

// Folds in one axis after another, the last varying fastest: with sizes {2, 3}, indices {1, 2}
// give 1, then 1 * 3 + 2 = 5. Each index must be below its size; no axes give 0.
std::size_t c_order_index(const std::vector<std::size_t>& indices,
                          const std::vector<std::size_t>& sizes) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) i = i * sizes[k] + indices[k];
  return i;
}

// The inverse of c_order_index, taking off the fastest axis first: 5 with sizes {2, 3} gives 5 % 3
// = 2, then 5 / 3 = 1 and 1 % 2 = 1, so {1, 2}. The sizes must not be 0, as they are divisors.
std::vector<std::size_t> c_order_indices(std::size_t i, const std::vector<std::size_t>& sizes) {
  std::vector<std::size_t> indices(sizes.size());
  for (std::size_t k = sizes.size(); k-- > 0;) {
    indices[k] = i % sizes[k];
    i /= sizes[k];
  }
  return indices;
}

// ------------------------------------------------------------------- tables

struct Table::Plan {
  // The lines and columns in `edits` refer to this text, so it must stay unchanged; each scene
  // starts from it.
  std::string base;
  std::vector<Axis> axes;
  std::vector<std::size_t> sizes;
  std::vector<AxisTier> tiers;
  std::vector<std::vector<std::vector<DeckEdit>>> edits;  // by axis, then by value
  // The product of `sizes`: 0 when an axis has no values, and 1 without axes, the one scene then
  // being the base deck.
  std::size_t size = 0;
};

namespace {

struct AxisField {
  const char* field;
  const char* record;  // the record id that holds the value
  bool integer;
};

// Every field an axis can take, in the deck's order.
constexpr AxisField axis_fields[] = {
    {"solar_zenith", "2", false},    {"solar_azimuth", "2", false}, {"view_zenith", "2", false},
    {"view_azimuth", "2", false},    {"month", "2", true},          {"day", "2", true},
    {"atm_model", "3", true},        {"uh2o", "3", false},          {"uo3", "3", false},
    {"aer_model", "4", true},        {"aod550", "5a", false},       {"target_altitude", "6", false},
    {"sensor_altitude", "7", false}, {"band_code", "8", true},      {"reflectance", "11a", false},
};

// Returns an entry of the one static table, so two axes name the same field exactly when their
// pointers are equal; null for an unknown name.
const AxisField* axis_field(const std::string& name) {
  for (const AxisField& f : axis_fields) {
    if (name == f.field) return &f;
  }
  return nullptr;
}

std::string axis_names() {
  std::string names;
  for (const AxisField& f : axis_fields)
    names += (names.empty() ? "" : ", ") + std::string(f.field);
  return names;
}

// A real as one would type it: the shortest decimal that reads back as the
// caller's double (0.1 is "0.1"); the deck reads it into its 32-bit value.
std::string real_text(double v) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room. to_chars writes no terminating zero, hence the end pointer below.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The base deck read, with the place of every value, and the edits each axis
// value makes to it.
class TablePlanner {
 public:
  explicit TablePlanner(std::string_view base) : scene_(std::make_unique<SceneConfig>()) {
    std::istringstream in{std::string(base)};
    read_deck(in, *scene_, &places_);
    // The error is held as an exception pointer, whose message can be reached only by throwing it
    // again; the caller gets it as a TableError.
    if (scene_->log.error) {
      try {
        std::rethrow_exception(scene_->log.error);
      } catch (const std::exception& e) {
        throw TableError(std::string("the base deck cannot be read: ") + e.what());
      }
    }
  }

  AxisTier tier(const AxisField& f) const;
  std::vector<DeckEdit> edits(const Axis& axis, const AxisField& f, double value) const;
  // Refuses an axis the base deck does not read, before any of its values.
  void check_applies(const Axis& axis, const AxisField& f) const;

 private:
  [[noreturn]] static void refuse(const Axis& axis, const std::string& text) {
    throw TableError("axis " + axis.field + ": " + text);
  }
  // The last value `field` of record `record` the deck gave, if any.
  const ValuePlace* place(const std::string& record, const std::string& field) const {
    const ValuePlace* found = nullptr;
    for (const ValuePlace& p : places_) {
      if (p.record == record && p.field == field) found = &p;
    }
    return found;
  }
  DeckEdit value_edit(const ValuePlace& p, std::string text) const {
    return {DeckEdit::Kind::value, p.line, p.begin, p.end, std::move(text)};
  }
  // Removes every line that holds a value of record `record`, but `keep`.
  void remove_record_lines(std::vector<DeckEdit>& edits, const std::string& record,
                           long keep = 0) const {
    // A line can hold several values of the record but needs one removal, so the set merges them.
    // Lines count from 1, so the default `keep` of 0 spares none.
    std::set<long> lines;
    for (const ValuePlace& p : places_) {
      if (p.record == record && p.line != keep) lines.insert(p.line);
    }
    for (long l : lines) edits.push_back({DeckEdit::Kind::remove_line, l, 0, 0, {}});
  }
  bool user_angles() const { return place("2", "solar_zenith") != nullptr; }
  bool plane() const { return scene_->cfg.sensor_code == 2 || scene_->cfg.sensor_code == 8; }

  std::unique_ptr<SceneConfig> scene_;
  std::vector<ValuePlace> places_;
};

// Says how much of a scene's work a new value of the axis renews. Table::batch_order nests the
// axes by this answer, and TableAccess::group_size counts scenes as one group when they differ in
// the other tiers alone. A field that no test names falls to `solution`, which claims no sharing.
AxisTier TablePlanner::tier(const AxisField& f) const {
  const std::string n = f.field;
  // The scattering solution depends on the azimuths through their
  // difference alone: every relative azimuth comes from the same Fourier
  // terms, as the view direction is one output direction of the orders.
  if (n == "solar_azimuth" || n == "view_zenith" || n == "view_azimuth" || n == "band_code") {
    return AxisTier::directions;
  }
  // Under user angles the date gives the Earth-Sun distance alone; a
  // satellite mode computes the sun's position from it.
  if (n == "month" || n == "day") return user_angles() ? AxisTier::finish : AxisTier::solution;
  if (n == "uh2o" || n == "uo3" || n == "reflectance") return AxisTier::finish;
  return AxisTier::solution;
}

// Runs once per axis before `edits`, also for an axis without values. `edits` dereferences results
// of place() without a null test and relies on the refusals made here, such as that of uh2o when
// record 3 gave none.
void TablePlanner::check_applies(const Axis& axis, const AxisField& f) const {
  const RunConfig& c = scene_->cfg;
  const std::string n = f.field;
  if (f.record == std::string("2") && place("2", n) == nullptr) {
    refuse(axis, "record 2 of the base deck gives no " + n + ": its geometry code " +
                     std::to_string(c.geom_code) + " (" + geometry_record_name(c.geom_code) +
                     ") computes the angles from its date, time and position; the angle axes "
                     "take a base deck of user angles (geometry code 0)");
  }
  if ((n == "uh2o" || n == "uo3") && place("3", n) == nullptr) {
    refuse(axis,
           "record 3 reads " + n +
               " with atm_model 8 (user contents) alone, the base deck has atm_model " +
               std::to_string(c.atm_model) +
               " (a built-in atmosphere takes its gases from its profile, a user profile from "
               "its densities): start from a base deck with atm_model 8");
  }
  if ((n == "aer_model" || n == "aod550") && c.aer_profile_flag != 0) {
    refuse(axis,
           std::string("the base deck gives an aerosol profile (records 4a and 4b), whose "
                       "layers give ") +
               (n == "aer_model" ? "their own model codes" : "the depths (record 5 is not read)"));
  }
  if (n == "aer_model" && (c.aer_model == 4 || c.aer_model >= 8)) {
    refuse(axis, "the base deck's aerosol model " + std::to_string(c.aer_model) +
                     " reads records of its own (record 4); the axis takes a base deck of a "
                     "standard model, 0 to 3 or 5 to 7");
  }
  if (n == "band_code" && c.ground_inhomogeneous > 0 && (c.target_code < 0 || c.env_code < 0)) {
    refuse(axis,
           "the base deck's record 9a gives a reflectance at every step of its band: another "
           "band reads another number of them");
  }
  if (n == "reflectance" && c.ground_inhomogeneous > 0) {
    refuse(axis,
           "the base deck's ground is inhomogeneous (record 9a gives the target and environment "
           "reflectances); the axis sets the uniform Lambertian reflectance of record 11a");
  }
  if (n == "reflectance" && c.brdf_flag > 0) {
    refuse(axis, "the base deck's ground is bidirectional (record 10, brdf_flag " +
                     std::to_string(c.brdf_flag) +
                     "); the axis sets the uniform Lambertian reflectance of record 11a");
  }
}

// Builds the edits for one value of one axis, independently of the other axes: the columns are
// those of the base deck, and Table::deck joins the lists before applying them. Some values take
// more than a replacement, since another code makes the deck read other records.
std::vector<DeckEdit> TablePlanner::edits(const Axis& axis, const AxisField& f,
                                          double value) const {
  const RunConfig& c = scene_->cfg;
  const std::string n = f.field;
  std::string text;
  int code = 0;
  if (f.integer) {
    // Written as a negation so that a NaN, which fails the comparisons, is refused too. Infinity
    // equals its own trunc but lies outside the int range. After this the cast is exact: 2.0
    // becomes "2", while 2.5 is refused.
    if (!(value == std::trunc(value) && value >= std::numeric_limits<int>::min() &&
          value <= std::numeric_limits<int>::max())) {
      refuse(axis, real_text(value) + " is not an integer (the deck writes " + n +
                       " without a decimal point)");
    }
    code = static_cast<int>(value);
    text = std::to_string(code);
  } else {
    text = real_text(value);
  }

  std::vector<DeckEdit> e;
  if (n == "atm_model") {
    const ValuePlace& p = *place("3", n);
    if (code == 7 && c.atm_model != 7) {
      refuse(axis,
             "atm_model 7 reads a user profile of 34 levels (record 3), which the base "
             "deck (atm_model " +
                 std::to_string(c.atm_model) + ") does not give");
    }
    if (code == 8 && c.atm_model != 8) {
      refuse(axis,
             "atm_model 8 reads the water-vapour and ozone contents of record 3, which "
             "the base deck (atm_model " +
                 std::to_string(c.atm_model) +
                 ") does not give: start from a base deck "
                 "with atm_model 8");
    }
    e.push_back(value_edit(p, text));
    // The profile or contents of the base deck are not read under another code.
    if ((c.atm_model == 7 || c.atm_model == 8) && code != c.atm_model) {
      remove_record_lines(e, "3", p.line);
    }
  } else if (n == "aer_model") {
    if (code == 4 || (code >= 8 && code <= 12) || code < 0) {
      refuse(axis, "aer_model " + text +
                       " reads records of its own (a mixture, a size distribution, a file or a "
                       "profile); the axis takes the standard models 0 to 3 and 5 to 7");
    }
    e.push_back(value_edit(*place("4", n), text));
  } else if (n == "aod550") {
    // With a visibility line of "23" and a depth of 0.2, the line becomes "0" and a new line "0.2"
    // follows it; a base deck that already gives record 5a just has its value replaced.
    if (const ValuePlace* p = place("5a", n)) {
      e.push_back(value_edit(*p, text));
    } else {
      // A visibility of 0 asks for the depth, on a line of its own.
      const ValuePlace& v = *place("5", "visibility");
      e.push_back(value_edit(v, "0"));
      e.push_back({DeckEdit::Kind::insert_after, v.line, 0, 0, text});
    }
  } else if (n == "sensor_altitude") {
    const ValuePlace& p = *place("7", n);
    // The text is parsed back so that the limits are tested on the 32-bit value: -99.999999999
    // rounds to -100 there and counts as no plane.
    const std::optional<float> v = parse_real(text);
    const bool plane_value = v && *v < 0.0f && *v > -100.0f;
    if (plane_value && !plane()) {
      refuse(axis, "a plane (sensor_altitude between -100 and 0, " + text +
                       ") reads records 7a and 7b, which the base deck (a " +
                       (c.sensor_code == 4 ? "satellite" : "sensor on the ground") +
                       ") does not give: start from a base deck with a plane");
    }
    e.push_back(value_edit(p, text));
    // Moving off the plane drops its two extra records. For another plane altitude they stay as
    // the base deck gives them.
    if (v && !plane_value && plane()) {
      remove_record_lines(e, "7a");
      remove_record_lines(e, "7b");
    }
  } else if (n == "band_code") {
    if (code >= -2 && (code <= 1 || code >= 166)) {
      refuse(axis, "band_code " + text +
                       " reads its wavelengths or its filter from record 8; the axis takes the "
                       "built-in bands 2 to 165 (docs/bands.md)");
    }
    const ValuePlace& p = *place("8", n);
    e.push_back(value_edit(p, text));
    remove_record_lines(e, "8", p.line);  // the base's wavelengths or filter
  } else if (n == "reflectance") {
    if (const ValuePlace* p = place("11a", n)) {
      e.push_back(value_edit(*p, text));
    } else {
      // A library spectrum or a spectral reflectance becomes a constant one.
      const ValuePlace& g = *place("11", "ground_code");
      e.push_back(value_edit(g, "0"));
      remove_record_lines(e, "11b");
      remove_record_lines(e, "11c");
      // Tied to the line of the ground code and not to the lines just removed, so the constant
      // comes directly after the new code 0.
      e.push_back({DeckEdit::Kind::insert_after, g.line, 0, 0, text});
    }
  } else {
    // A value of its own: the angles and the date (record 2), the contents
    // (record 3), the target altitude (record 6).
    e.push_back(value_edit(*place(f.record, n), text));
  }
  return e;
}

}  // namespace

// Reads the base deck once and works out the edits up front, so a bad axis or value throws here
// and not when a scene is written. The axes are all checked before edits are made for any, since
// `edits` relies on check_applies.
Table::Table(std::string_view base_deck, std::vector<Axis> axes) {
  auto plan = std::make_shared<Plan>();
  plan->base = std::string(base_deck);
  const TablePlanner planner(plan->base);
  std::vector<const AxisField*> fields;
  std::size_t size = 1;
  bool empty = false;
  for (const Axis& a : axes) {
    const AxisField* f = axis_field(a.field);
    if (f == nullptr) {
      throw TableError("axis \"" + a.field + "\": no such axis; the axes are " + axis_names());
    }
    if (std::find(fields.begin(), fields.end(), f) != fields.end()) {
      throw TableError("axis " + a.field + ": given twice");
    }
    planner.check_applies(a, *f);
    fields.push_back(f);
    if (a.values.empty()) empty = true;
    // Dividing the limit tests the product before it is formed, as an overflowed size_t would wrap
    // round unnoticed. An empty axis skips the test because it would divide by zero.
    if (!a.values.empty() && size > std::numeric_limits<std::size_t>::max() / a.values.size()) {
      throw TableError("axis " + a.field + ": the table has more scenes than a size_t counts");
    }
    size *= a.values.size();
  }
  // The contents of record 3 are read under atm_model 8 alone.
  for (std::size_t k = 0; k < axes.size(); ++k) {
    if (std::string(fields[k]->field) != "atm_model") continue;
    for (std::size_t j = 0; j < axes.size(); ++j) {
      const std::string n = fields[j]->field;
      if (n != "uh2o" && n != "uo3") continue;
      for (double v : axes[k].values) {
        if (v != 8.0) {
          throw TableError("axis " + n + ": record 3 reads it with atm_model 8 alone, and the " +
                           "atm_model axis takes " + real_text(v));
        }
      }
    }
  }
  for (std::size_t k = 0; k < axes.size(); ++k) {
    plan->sizes.push_back(axes[k].values.size());
    plan->tiers.push_back(planner.tier(*fields[k]));
    std::vector<std::vector<DeckEdit>> by_value;
    // Edits are kept per axis value and not per scene: axes of 10 and 100 values need 110 lists
    // for 1000 scenes.
    for (double v : axes[k].values) by_value.push_back(planner.edits(axes[k], *fields[k], v));
    plan->edits.push_back(std::move(by_value));
  }
  plan->size = empty ? 0 : size;
  plan->axes = std::move(axes);
  plan_ = std::move(plan);
}

std::size_t Table::size() const { return plan_->size; }

const std::vector<Axis>& Table::axes() const { return plan_->axes; }

// Scene i counts in the caller's axis order, the last axis fastest. The edits of the axes are
// gathered and applied in one go, because their columns are those of the untouched base deck.
std::string Table::deck(std::size_t i) const {
  // This bound also keeps an empty table from reaching the divisions by its sizes.
  if (i >= plan_->size) throw std::out_of_range("dov::Table::deck: no scene " + std::to_string(i));
  const std::vector<std::size_t> indices = c_order_indices(i, plan_->sizes);
  std::vector<DeckEdit> edits;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::vector<DeckEdit>& e = plan_->edits[k][indices[k]];
    edits.insert(edits.end(), e.begin(), e.end());
  }
  return apply_deck_edits(plan_->base, std::move(edits));
}

// Gives, for each place in the batch, the scene's index in the caller's order. For axes uh2o with
// 2 values and aer_model with 3, aer_model goes outermost and the sizes become {3, 2}. Place 1 is
// then aer_model 0 with uh2o 1, which is scene 1 * 3 + 0 = 3, and the whole order is 0, 3, 1, 4,
// 2, 5.
std::vector<std::size_t> Table::batch_order() const {
  const Plan& p = *plan_;
  // The axes from the outermost tier in, each tier in the caller's order.
  std::vector<std::size_t> axes(p.axes.size());
  for (std::size_t k = 0; k < axes.size(); ++k) axes[k] = k;
  std::stable_sort(axes.begin(), axes.end(),
                   [&](std::size_t a, std::size_t b) { return p.tiers[a] < p.tiers[b]; });
  std::vector<std::size_t> sizes;
  for (std::size_t k : axes) sizes.push_back(p.sizes[k]);
  std::vector<std::size_t> order(p.size);
  std::vector<std::size_t> indices(axes.size());
  for (std::size_t pos = 0; pos < p.size; ++pos) {
    const std::vector<std::size_t> in_batch = c_order_indices(pos, sizes);
    for (std::size_t k = 0; k < axes.size(); ++k) indices[axes[k]] = in_batch[k];
    order[pos] = c_order_index(indices, p.sizes);
  }
  return order;
}

// The number of neighbouring scenes in batch_order that share their values on the solution axes:
// the product of the other axes' sizes, or 1 if there are no others.
std::size_t TableAccess::group_size(const Table& table) {
  const Table::Plan& p = *table.plan_;
  std::size_t inner = 1;
  for (std::size_t k = 0; k < p.sizes.size(); ++k) {
    if (p.tiers[k] != AxisTier::solution) inner *= p.sizes[k];
  }
  return inner;
}

// Runs the scenes in batch order but returns the results in the caller's order. The statistics are
// cleared first, so an empty table leaves zeros and not old counts.
std::vector<Result> simulate_table(const Table& table, const Options& options, BatchStats* stats,
                                   bool with_report) {
  std::vector<Result> results(table.size());
  if (stats) *stats = BatchStats{};
  if (table.size() == 0) return results;
  const std::vector<std::size_t> order = table.batch_order();
  // The scenes of one value of the outer axes are adjacent in the batch
  // order: a batch takes whole such groups, so that no group's solutions are
  // split between the caches of two batches.
  constexpr std::size_t min_batch = 4096;
  const std::size_t group = TableAccess::group_size(table);
  // Rounds 4096 up to a whole number of groups: a group of 1000 gives 5095 / 1000 * 1000 = 5000.
  // The group is at least 1 here, since an empty table has returned above.
  const std::size_t batch = (min_batch + group - 1) / group * group;
  for (std::size_t from = 0; from < order.size(); from += batch) {
    const std::size_t to = std::min(order.size(), from + batch);
    std::vector<std::string> texts;
    texts.reserve(to - from);
    for (std::size_t pos = from; pos < to; ++pos) texts.push_back(table.deck(order[pos]));
    // The views point into `texts`, so they are made once it is full, and it must stay unchanged
    // until simulate_batch returns.
    const std::vector<std::string_view> decks(texts.begin(), texts.end());
    BatchStats s;
    std::vector<Result> done = simulate_batch(decks, options, &s);
    for (std::size_t pos = from; pos < to; ++pos) {
      Result& r = done[pos - from];
      // Swapping with an empty string releases the report's storage, which clear() would normally
      // keep; in a large table the unwanted reports would otherwise pile up until the return.
      if (!with_report) std::string().swap(r.report);
      results[order[pos]] = std::move(r);
    }
    if (stats) {
      stats->functions_solved += s.functions_solved;
      stats->functions_reused += s.functions_reused;
      stats->skies_solved += s.skies_solved;
      stats->skies_reused += s.skies_reused;
      stats->groups_solved += s.groups_solved;
      stats->functions_from_groups += s.functions_from_groups;
    }
  }
  return results;
}

std::vector<Result> simulate_table(std::string_view base_deck, std::span<const Axis> axes,
                                   const Options& options, BatchStats* stats, bool with_report) {
  return simulate_table(Table(base_deck, std::vector<Axis>(axes.begin(), axes.end())), options,
                        stats, with_report);
}

}  // namespace dov
