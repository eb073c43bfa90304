// The compiled part of the Python module dov: one run of a deck through
// dov::simulate, handed back as the JSON document of docs/json.md (the
// pure-Python side builds its result objects from it), and the library's deck
// tokenizer, through which Scene.from_deck reads a deck as the library does.
//
// The interpreter lock is released for the whole run and its JSON writing, so
// that Python threads run scenes side by side on every core; the deck is
// copied into a C++ string before the lock goes.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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
