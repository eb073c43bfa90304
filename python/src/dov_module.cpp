// The compiled part of the Python module dov: one run of a deck through
// dov::simulate, or decks through dov::simulate_batch, handed back as the JSON
// document of docs/json.md (the pure-Python side builds its result objects
// from it), and the library's deck tokenizer, through which Scene.from_deck
// reads a deck as the library does, and the library's table of the BRDF models
// of record 12 as plain data, from which the package takes its own.
//
// The interpreter lock is released for the whole run and its JSON writing, so
// that Python threads run scenes side by side on every core; the deck is
// copied into a C++ string before the lock goes.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "deck/brdf_vocabulary.h"
#include "deck/deck_tokenizer.h"
#include "dov/dov.h"
#include "util/input_error.h"

namespace py = pybind11;

namespace {

// The library's run options grow over time. `precision` is set only when
// dov::Options has such a member (an enum with the values standard and
// precise); before that, "standard" is the only value a run can have.
template <class O>
constexpr bool has_precision = requires(O o) {
  o.precision;
};

template <class O>
void set_precision(O& options, const std::string& name) {
  if constexpr (has_precision<O>) {
    using P = std::remove_cvref_t<decltype(options.precision)>;
    if (name == "standard") {
      options.precision = P::standard;
    } else if (name == "precise") {
      options.precision = P::precise;
    } else {
      throw py::value_error("precision must be \"standard\" or \"precise\", found \"" + name +
                            "\"");
    }
  } else if (name != "standard") {
    throw py::value_error(
        "precision must be \"standard\" (this build of the library has no "
        "other), found \"" +
        name + "\"");
  }
}

py::bytes simulate_json(const std::string& deck, int threads, bool with_report,
                        const std::optional<std::string>& precision) {
  if (threads < 0) throw py::value_error("threads must be 0 (every core) or more");
  dov::Options options;
  options.threads = threads;
  if (precision) set_precision(options, *precision);
  std::string json;
  {
    py::gil_scoped_release release;
    const dov::Result result = dov::simulate(deck, options);
    json = dov::to_json(result, -1, with_report);
  }
  return py::bytes(json);
}

// The decks run as one batch (dov::simulate_batch, one options for all): each
// scene's JSON document exactly as simulate_json gives it for that deck
// alone, and the batch's counts of solutions solved and reused.
py::tuple simulate_batch_json(const std::vector<std::string>& decks, int threads, bool with_report,
                              const std::optional<std::string>& precision) {
  if (threads < 0) throw py::value_error("threads must be 0 (every core) or more");
  dov::Options options;
  options.threads = threads;
  if (precision) set_precision(options, *precision);
  std::vector<std::string> jsons;
  dov::BatchStats stats;
  {
    py::gil_scoped_release release;
    const std::vector<std::string_view> views(decks.begin(), decks.end());
    const std::vector<dov::Result> results = dov::simulate_batch(views, options, &stats);
    jsons.reserve(results.size());
    for (const dov::Result& result : results)
      jsons.push_back(dov::to_json(result, -1, with_report));
  }
  py::list out;
  for (const std::string& json : jsons) out.append(py::bytes(json));
  py::dict counts;
  counts["functions_solved"] = stats.functions_solved;
  counts["functions_reused"] = stats.functions_reused;
  counts["groups_solved"] = stats.groups_solved;
  counts["functions_from_groups"] = stats.functions_from_groups;
  counts["skies_solved"] = stats.skies_solved;
  counts["skies_reused"] = stats.skies_reused;
  return py::make_tuple(out, counts);
}

// The library's tokenizer over a deck given whole (UTF-8 bytes), which it
// keeps. Values and lines come back as bytes; a token or line absent at the
// end of the deck is None.
class Tokenizer {
 public:
  explicit Tokenizer(std::string deck) : in_(std::move(deck)), tokens_(in_) {}

  void begin_record(std::string id, std::string name) {
    tokens_.begin_record(std::move(id), std::move(name));
  }
  bool at_end() { return tokens_.at_end(); }
  std::optional<py::bytes> peek_value() {
    const std::string* t = tokens_.peek_value();
    if (t == nullptr) return std::nullopt;
    return py::bytes(*t);
  }
  py::bytes read_value(const std::string& what) { return py::bytes(tokens_.read_value(what)); }
  // peek_value and read_value in one call: the next value, read. A value
  // longer than the tokenizer's bound is left unread, for the caller to refuse.
  std::optional<py::bytes> next_value(const std::string& what) {
    const std::string* t = tokens_.peek_value();
    if (t == nullptr) return std::nullopt;
    if (t->size() > dov::max_token_length) return py::bytes(*t);
    return py::bytes(tokens_.read_value(what));
  }
  int read_int(const std::string& what) { return tokens_.read_int(what); }
  float read_real(const std::string& what) { return tokens_.read_real(what); }
  std::optional<py::bytes> read_line(int columns) {
    if (columns < 0) throw py::value_error("columns must be 0 or more");
    if (std::istringstream::traits_type::eq_int_type(in_.peek(),
                                                     std::istringstream::traits_type::eof())) {
      return std::nullopt;
    }
    return py::bytes(tokens_.read_line(columns));
  }
  long line_no() const { return tokens_.line_no(); }
  const std::string& record_label() const { return tokens_.record_label(); }
  const std::vector<std::string>& warnings() const { return tokens_.warnings(); }

 private:
  std::istringstream in_;  // before tokens_, which reads it
  dov::DeckTokenizer tokens_;
};

// A 32-bit value of the table as the double of its shortest decimal (34.3f
// gives 34.3, not 34.29999923706055): the number as the table writes it.
double decimal(float v) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
  *end = '\0';
  return std::strtod(buf, nullptr);
}

// A parameter's range as (kind, lo, hi), each bound None where the kind has
// none (not_negative: lo 0); None for a parameter without a range.
py::object range_of(const dov::BrdfRange& r) {
  using K = dov::RangeKind;
  const py::object none = py::none();
  const py::object lo = py::float_(decimal(r.lo)), hi = py::float_(decimal(r.hi));
  switch (r.kind) {
    case K::any:
      return none;
    case K::between:
      return py::make_tuple("between", lo, hi);
    case K::above_at_most:
      return py::make_tuple("above_at_most", lo, hi);
    case K::above_below:
      return py::make_tuple("above_below", lo, hi);
    case K::above:
      return py::make_tuple("above", lo, none);
    case K::at_most:
      return py::make_tuple("at_most", none, hi);
    case K::not_negative:
      return py::make_tuple("not_negative", py::float_(0.0), none);
  }
  return none;
}

// The type a pointer to member points to.
template <class P>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
  using type = T;
};

py::dict param_of(const dov::BrdfParam& p) {
  using Table = member_of<decltype(dov::BrdfField::table)>::type;
  py::dict d;
  d["field"] = p.name;
  d["unit"] = p.unit;
  d["integer"] = p.integer;
  d["range"] = range_of(p.range);
  d["check_at"] = p.check_at == dov::CheckAt::end ? "end" : "read";
  // A value below `below` takes `value`.
  d["default"] =
      p.has_default ? py::object(py::make_tuple(decimal(p.default_below), decimal(p.default_value)))
                    : py::object(py::none());
  d["fixed"] = p.fixed ? py::object(py::int_(p.fixed_value)) : py::object(py::none());
  // A measured table: (azimuths, zenith angles), one record per azimuth.
  d["table"] = p.field.table != nullptr ? py::object(py::make_tuple(Table::n2, Table::n1))
                                        : py::object(py::none());
  return d;
}

// The models of record 12 in code order: code, name, records (label,
// params), the parameters checked once all are read (in order).
py::list brdf_vocabulary() {
  py::list models;
  for (const dov::BrdfModelTerms& m : dov::brdf_vocabulary()) {
    py::list records;
    for (const dov::BrdfRecord& r : m.records) {
      py::list params;
      for (const dov::BrdfParam& p : r.params) params.append(param_of(p));
      py::dict rec;
      rec["label"] = r.label;
      rec["params"] = params;
      records.append(rec);
    }
    py::list end_checks;
    for (const char* name : m.end_checks) end_checks.append(name);
    py::dict d;
    d["code"] = m.code;
    d["name"] = m.name;
    d["records"] = records;
    d["end_checks"] = end_checks;
    models.append(d);
  }
  return models;
}

}  // namespace

PYBIND11_MODULE(_dov, m) {
  m.doc() = "DOV radiative-transfer runs: the compiled core of the module dov";
  m.attr("version") = dov::version;
  py::tuple options = has_precision<dov::Options> ? py::make_tuple("threads", "precision")
                                                  : py::make_tuple("threads");
  m.attr("run_options") = options;
  m.def("simulate_json", &simulate_json, py::arg("deck"), py::arg("threads") = 1,
        py::arg("with_report") = true, py::arg("precision") = py::none(),
        "Runs one deck and returns its JSON document (UTF-8 bytes). The interpreter lock is "
        "released while the run computes.");

  m.def("simulate_batch_json", &simulate_batch_json, py::arg("decks"), py::arg("threads") = 1,
        py::arg("with_report") = true, py::arg("precision") = py::none(),
        "Runs the decks as one batch, each scene taking the scattering solution of an earlier "
        "one solved from the same inputs, and returns (documents, stats): each deck's JSON "
        "document (UTF-8 bytes) exactly as simulate_json gives it for that deck alone, and the "
        "counts functions_solved, functions_reused, groups_solved, functions_from_groups, "
        "skies_solved, skies_reused. The interpreter "
        "lock is released while the batch computes.");

  m.def("brdf_vocabulary", &brdf_vocabulary,
        "The BRDF models of record 12 as the library reads them: a list (by code) of dicts "
        "with code, name, records (label, params: field, unit, integer, range (kind, lo, hi) "
        "or None, check_at, default (below, value) or None, fixed value or None, table shape "
        "or None) and end_checks.");

  // A deck the tokenizer refuses (a line or a deck beyond its bounds, a value
  // read_int or read_real cannot take): its message names the record.
  py::register_exception<dov::InputError>(m, "InputError", PyExc_ValueError);
  py::class_<Tokenizer>(m, "DeckTokenizer",
                        "The library's free-format deck tokenizer over a deck (UTF-8 bytes)")
      .def(py::init<std::string>(), py::arg("deck"))
      .def("begin_record", &Tokenizer::begin_record, py::arg("id"), py::arg("name"),
           "Starts record `id` named `name`: its first value is taken from a new line.")
      .def("at_end", &Tokenizer::at_end, "True if no value remains before the end of the deck.")
      .def("peek_value", &Tokenizer::peek_value,
           "The next value as written, unread (None at the end of the deck).")
      .def("read_value", &Tokenizer::read_value, py::arg("what"), "Reads the next value as text.")
      .def("next_value", &Tokenizer::next_value, py::arg("what"),
           "Reads the next value as text (None at the end of the deck; a value longer than 256 "
           "bytes is left unread).")
      .def("read_int", &Tokenizer::read_int, py::arg("what"))
      .def("read_real", &Tokenizer::read_real, py::arg("what"))
      .def("read_line", &Tokenizer::read_line, py::arg("columns"),
           "The next whole line cut or blank padded to `columns` (None at the end of the deck).")
      .def_property_readonly("line_no", &Tokenizer::line_no,
                             "The deck line of the last value or line read.")
      .def_property_readonly("record_label", &Tokenizer::record_label)
      .def_property_readonly("warnings", &Tokenizer::warnings);
}
