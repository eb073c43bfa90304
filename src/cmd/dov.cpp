// The dov executable.
//
// Without options it reads one deck on standard input and writes its report
// on standard output, as it always has. A file argument reads the deck from
// that file; --json writes the structured result as JSON instead of the
// report; several files run in parallel (--jobs), in blocks of consecutive
// files that each run as one batch of the library, and write one JSON
// document per line, in the order of the arguments. `dov --help` tells the
// rest.
#include "dov/dov.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/run_sequence.h"
#include "deck/deck_tokenizer.h"

namespace {

// A deck read whole (file, or standard input with --json) may be as large as
// one the library reads from a stream.
using dov::max_deck_bytes;

const char* const exit_statuses =
    "Exit statuses:\n"
    "  0  a normal end, including a stop point or a model message in the report\n"
    "  2  the deck cannot be read or makes no sense, or a bad option (one line on\n"
    "     standard error naming the record and the value)\n"
    "  3  an internal error\n"
    "  4  the report could not be written\n"
    "  5  the successive orders of scattering do not converge for this scene\n"
    "With several files the status is the first non-zero status in file order.\n"
    "\n"
    "The deck layout, record by record, with every field's unit and range, is in\n"
    "docs/deck.md; the JSON layout is in docs/json.md (schema docs/result.schema.json).\n";

// A count: a whole number from `least` to 1024, nothing else.
std::optional<int> parse_count(const std::string& text, int least) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  const int n = std::atoi(text.c_str());
  if (n < least || n > 1024) return std::nullopt;
  return n;
}

// A thread count: 0 takes every core, as in the library.
std::optional<int> parse_threads(const std::string& text) { return parse_count(text, 0); }

int bad_threads(const std::string& what) {
  std::cerr << "dov: " << what
            << " must be a whole number of threads from 0 (every core) to 1024\n";
  return dov::exit_input_error;
}

int bad_usage(const std::string& message) {
  std::cerr << "dov: " << message << " (dov --help lists the options)\n";
  return dov::exit_input_error;
}

// The file name that stands for standard input.
bool is_stdin(const std::string& path) { return path == "-"; }

// Why standard input cannot hold a deck (closed, or a folder), or nothing.
// Reading such a stream fails inside the stream library, and its message
// would read like a fault of the program.
std::optional<std::string> stdin_problem() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) {
    return "input error: the deck on standard input cannot be read: " +
           std::string(errno == EBADF ? "standard input is closed" : std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return std::string("input error: the deck on standard input cannot be read: it is a folder");
  }
  return std::nullopt;
}

// Reads a whole deck, at most max_deck_bytes; the error text on failure.
std::optional<std::string> read_deck(std::istream& in, const std::string& name,
                                     std::string& error) {
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > max_deck_bytes) {
      error = "input error: the deck " + name + " is larger than 64 MiB";
      return std::nullopt;
    }
  }
  if (in.bad()) {
    error = "input error: the deck " + name + " could not be read";
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> read_deck_file(const std::string& path, std::string& error) {
  if (is_stdin(path)) {
    if (const auto problem = stdin_problem()) {
      error = *problem;
      return std::nullopt;
    }
    return read_deck(std::cin, "on standard input", error);
  }
  if (std::error_code ec; std::filesystem::is_directory(path, ec)) {
    error = "input error: the deck file \"" + path + "\" cannot be read: it is a folder";
    return std::nullopt;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    error = "input error: the deck file \"" + path + "\" cannot be opened";
    if (err != 0) error += std::string(": ") + std::strerror(err);
    return std::nullopt;
  }
  return read_deck(in, "file \"" + path + "\"", error);
}

// The JSON document of a deck that could not even be read.
dov::Result unreadable(const std::string& error) {
  dov::Result r;
  r.status = dov::Status::input_error;
  r.exit_status = dov::exit_input_error;
  r.message = error;
  r.input_error = dov::InputErrorDetail{};
  return r;
}

struct Job {
  std::string json;
  int exit_status = 0;
};

// The files from..to-1 as one batch of the library (scenes that share a
// scattering solution solve it once; each result is still its own run),
// each file's document on one line.
std::vector<Job> run_block(const std::vector<std::string>& files, std::size_t from, std::size_t to,
                           const dov::Options& options, bool with_report) {
  std::vector<std::string> decks;
  std::vector<std::string> errors(to - from);
  std::vector<int> readable;  // by file of the block: its deck's index, or -1
  for (std::size_t i = from; i < to; ++i) {
    std::optional<std::string> deck = read_deck_file(files[i], errors[i - from]);
    readable.push_back(deck ? static_cast<int>(decks.size()) : -1);
    if (deck) decks.push_back(std::move(*deck));
  }
  const std::vector<std::string_view> views(decks.begin(), decks.end());
  const std::vector<dov::Result> results = dov::simulate_batch(views, options);
  std::vector<Job> jobs;
  for (std::size_t i = from; i < to; ++i) {
    const int k = readable[i - from];
    const dov::Result r =
        k >= 0 ? results[static_cast<std::size_t>(k)] : unreadable(errors[i - from]);
    const std::string doc = dov::to_json(r, -1, with_report);
    // Each line says first which file it is the result of.
    const std::string file =
        nlohmann::json(files[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    jobs.push_back({"{\"file\":" + file + "," + doc.substr(1), r.exit_status});
  }
  return jobs;
}

// Runs the files on `jobs` threads, in blocks of consecutive files that each
// run as one batch, and prints their documents in file order as soon as each
// block and all before it are done. Workers stay at most a few blocks ahead
// of the printing, so that memory does not grow with the count.
int run_files(const std::vector<std::string>& files, int jobs, const dov::Options& options,
              bool with_report) {
  const std::size_t n = files.size();
  // Blocks of up to 256 files, at least one block per worker.
  const std::size_t per_worker =
      (n + static_cast<std::size_t>(jobs) - 1) / static_cast<std::size_t>(jobs);
  const std::size_t block = std::max<std::size_t>(1, std::min<std::size_t>(256, per_worker));
  const std::size_t n_blocks = (n + block - 1) / block;
  const std::size_t window = static_cast<std::size_t>(jobs) * 2;
  std::vector<std::optional<std::vector<Job>>> done(n_blocks);
  std::mutex m;
  std::condition_variable cv;
  std::size_t next = 0, printed = 0;
  auto worker = [&]() {
    for (;;) {
      std::size_t b;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return next >= n_blocks || next < printed + window; });
        if (next >= n_blocks) return;
        b = next++;
      }
      std::vector<Job> part =
          run_block(files, b * block, std::min(n, (b + 1) * block), options, with_report);
      {
        std::lock_guard lock(m);
        done[b] = std::move(part);
      }
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  const int workers =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), n_blocks));
  for (int t = 0; t < workers; ++t) pool.emplace_back(worker);
  int status = 0;
  for (std::size_t b = 0; b < n_blocks; ++b) {
    std::vector<Job> part;
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return done[b].has_value(); });
      part = std::move(*done[b]);
      done[b].reset();
      printed = b + 1;
    }
    cv.notify_all();
    for (const Job& job : part) {
      std::cout << job.json << '\n';
      if (status == 0) status = job.exit_status;
    }
  }
  for (auto& t : pool) t.join();
  return status;
}

// Flushes standard output; a report or document that could not be written
// is its own exit status.
int finish(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int err = errno;
  std::cerr << "dov: the output could not be written to standard output";
  if (err != 0) std::cerr << ": " << std::strerror(err);
  std::cerr << '\n';
  return status == 0 ? dov::exit_write_error : status;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  CLI::App app{
      "DOV: the signal a sensor receives from a sunlit surface through the atmosphere "
      "(0.25-4.0 um), with polarization, and its atmospheric correction.\n"
      "Reads an input deck on standard input (or from each FILE) and writes the report "
      "on standard output.",
      "dov"};
  app.set_version_flag("--version", std::string("dov ") + dov::version);
  app.footer(exit_statuses);
  std::vector<std::string> files;
  std::string threads_text, jobs_text;
  bool json = false, no_report = false, precise = false;
  app.add_option("FILE", files,
                 "decks to run instead of standard input (\"-\" is standard input); several "
                 "files give JSON Lines, one document per file in this order");
  app.add_flag("--json", json,
               "write the structured result as one JSON document instead of "
               "the report");
  app.add_flag("--no-report", no_report,
               "leave the report text out of the JSON documents (with --json or several files)");
  app.add_flag("--precise", precise,
               "precise numerics: solvers within 0.01 % of exact solutions for molecules and "
               "0.12 % with aerosol, at about 3 times the time (README, Precision)");
  app.add_option("--threads", threads_text,
                 "threads inside each run, 0 for every core (default: DOV_THREADS, else every "
                 "core for one deck, 1 per deck with several files); results do not depend on it");
  app.add_option("--jobs", jobs_text,
                 "blocks of files run at once with several files, 1 to 1024 (default: every "
                 "core); the files of a block (up to 256 consecutive ones) run as one batch, "
                 "sharing the solution of scenes that differ only in view, azimuth, gases, "
                 "ground, correction or band");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help, --version: their text is the output, and must reach it.
    if (e.get_exit_code() == 0) return finish(app.exit(e));
    // One line, as for every other error.
    std::cerr << "dov: " << e.what() << " (dov --help lists the options)\n";
    return dov::exit_input_error;
  }

  std::optional<int> threads;
  if (!threads_text.empty() || app.count("--threads") > 0) {
    threads = parse_threads(threads_text);
    if (!threads) return bad_threads("--threads (\"" + threads_text + "\")");
  } else if (const char* env = std::getenv("DOV_THREADS"); env != nullptr && *env != '\0') {
    // An empty variable counts as unset.
    threads = parse_threads(env);
    if (!threads) return bad_threads("DOV_THREADS (\"" + std::string(env) + "\")");
  }
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (app.count("--jobs") > 0) {
    const std::optional<int> j = parse_count(jobs_text, 1);
    if (!j) {
      std::cerr << "dov: --jobs (\"" << jobs_text
                << "\") must be a whole number of decks run at once, from 1 to 1024\n";
      return dov::exit_input_error;
    }
    jobs = *j;
  }
  // A report has no text to leave out: only JSON documents do.
  if (no_report && !json && files.size() <= 1) {
    return bad_usage("--no-report leaves the report text out of JSON documents: it needs --json");
  }
  if (std::count_if(files.begin(), files.end(), is_stdin) > 1) {
    return bad_usage("standard input (\"-\") can be read as one deck only");
  }

  dov::Options options;
  options.precision = precise ? dov::Precision::precise : dov::Precision::standard;
  if (files.size() > 1) {
    options.threads = threads.value_or(1);
    return finish(run_files(files, jobs, options, !no_report));
  }

  options.threads = threads.value_or(0);
  if (!json) {
    // The report, streamed as the run writes it.
    if (files.empty() || is_stdin(files[0])) {
      if (const auto problem = stdin_problem()) {
        std::cerr << "dov: " << *problem << '\n';
        return dov::exit_input_error;
      }
      return dov::run_scene(std::cin, std::cout, std::cerr, options.threads, options.precision);
    }
    std::string error;
    const std::optional<std::string> deck = read_deck_file(files[0], error);
    if (!deck) {
      std::cerr << "dov: " << error << '\n';
      return dov::exit_input_error;
    }
    std::istringstream in(*deck);
    return dov::run_scene(in, std::cout, std::cerr, options.threads, options.precision);
  }

  std::string error;
  const std::optional<std::string> deck = read_deck_file(files.empty() ? "-" : files[0], error);
  const dov::Result r = deck ? dov::simulate(*deck, options) : unreadable(error);
  std::cout << dov::to_json(r, 2, !no_report) << '\n';
  if (r.exit_status != 0) std::cerr << "dov: " << r.message << '\n';
  return finish(r.exit_status);
}
