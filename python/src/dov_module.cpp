// The compiled part of the Python module dov: one run of a deck through
// dov::simulate, handed back as the JSON document of docs/json.md (the
// pure-Python side builds its result objects from it).
//
// The interpreter lock is released for the whole run and its JSON writing, so
// that Python threads run scenes side by side on every core; the deck is
// copied into a C++ string before the lock goes.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <type_traits>

#include "dov/dov.h"

namespace py = pybind11;

namespace {

// The library's run options grow over time. `precision` is set only when
// dov::Options has such a member (an enum with the values standard and
// precise); before that, "standard" is the only value a run can have.
template <class O>
constexpr bool has_precision = requires(O o) { o.precision; };

template <class O>
void set_precision(O& options, const std::string& name) {
  if constexpr (has_precision<O>) {
    using P = std::remove_cvref_t<decltype(options.precision)>;
    if (name == "standard") {
      options.precision = P::standard;
    } else if (name == "precise") {
      options.precision = P::precise;
    } else {
      throw py::value_error("precision must be \"standard\" or \"precise\", found \"" + name + "\"");
    }
  } else if (name != "standard") {
    throw py::value_error("precision must be \"standard\" (this build of the library has no "
                          "other), found \"" + name + "\"");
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
}
