// The dov executable: reads one deck on standard input, writes the report on
// standard output. Exit status 0 for every normal end, 2 for a deck that
// cannot be read or a bad option, 3 for an internal error, 4 for a report
// that could not be written, 5 for solvers that do not converge.
//
// Options: --threads N (also --threads=N), the threads of the run's parallel
// stages; without it the environment variable DOV_THREADS (unless empty), else every
// available core. The report does not depend on the count. Other arguments
// are accepted and ignored.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "main/run_sequence.h"

namespace {

// A thread count: a whole number from 1 to 1024, nothing else.
std::optional<int> parse_threads(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
  }
  if (std::strlen(text) > 4) return std::nullopt;
  const int n = std::atoi(text);
  if (n < 1 || n > 1024) return std::nullopt;
  return n;
}

int bad_option(const std::string& what) {
  std::cerr << "dov: " << what << " must be a whole number of threads from 1 to 1024\n";
  return dov::exit_input_error;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::optional<int> threads;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = nullptr;
    if (arg == "--threads") {
      if (i + 1 >= argc) return bad_option("--threads (missing value)");
      value = argv[++i];
    } else if (arg.rfind("--threads=", 0) == 0) {
      value = argv[i] + std::strlen("--threads=");
    } else {
      continue;  // other arguments are accepted and ignored, as they always were
    }
    threads = parse_threads(value);
    if (!threads) return bad_option("--threads (\"" + std::string(value) + "\")");
  }
  if (!threads) {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("DOV_THREADS"); env != nullptr && *env != '\0') {
      threads = parse_threads(env);
      if (!threads) return bad_option("DOV_THREADS (\"" + std::string(env) + "\")");
    }
  }
  return dov::run_scene(std::cin, std::cout, std::cerr, threads.value_or(0));
}
