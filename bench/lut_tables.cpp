// Look-up tables of the standard scene (bench/decks/standard_scene.deck),
// timed whole: dov::simulate_batch against one dov::simulate per scene.
//
// Table A, 84,672 scenes: sun zenith {0, 20, 40, 60} x view zenith
// {0, 10, ..., 60} x relative azimuth {0, 30, ..., 180} (the view azimuth is
// the deck's solar azimuth plus it) x water vapour {0.5, 1.5, 3, 5} g/cm2 x
// ozone {0.25, 0.35} cm-atm (record 3, model 8) x ground reflectance
// {0, 0.1, 0.3} x Landsat TM bands 1-5 and 7 (codes 25-30) x aot550
// {0.05, 0.2, 0.5} (record 5a). Table C: the deck as it is, but for its sun
// zenith {0, 10, ..., 60} and aot550 {0.05, 0.1, 0.2, 0.35, 0.5}: every
// scene needs a solution of its own.
//
// One mode per process, so that the peak memory (getrusage's maxrss) is the
// mode's own (bench/lut_tables.sh runs them all and prints a summary):
//   a          table A through simulate_batch on one thread (Options.threads 1)
//   a-single   table A scene by scene (simulate, one thread) on a random
//              sample of --sample scenes, its rate scaled to the whole table
//   b          table A through simulate_batch with Options.threads = --threads
//              (default 0, every core)
//   c          table C through simulate_batch on one thread
//   c-single   table C scene by scene, every scene
//   finish     the cost of finishing one scene from a solution it shares: a
//              batch of the scenes of one solution of table A (the middle
//              value of each axis; its gas contents by ground reflectance
//              {0, 0.005, ..., 0.5}) against a batch of its first scene
//              alone, the median of --repeat each; (time of the group - time
//              of one) / (scenes - 1) per scene
// The batches of table A are the scenes of one sun zenith and aot550 (7056
// each), in the order band, view zenith, relative azimuth, water vapour,
// ozone, ground: the scenes of a solution come together; --batch table runs
// the whole table as one batch (every result is held at once), --batches N
// only N of the batches, spread evenly over the table (one: the middle sun
// zenith and aot550), to measure its rate in less time.
//
// Every result must complete; --check K runs K random scenes of a batch mode
// again alone and compares their JSON documents (with the report). The last
// line of a mode is "result key=value ...", which the script reads.
//
// Build with -DDOV_BENCH=ON; `build/lut_tables --help` lists the options.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dov/dov.h"

namespace {

const char* const usage =
    "Usage: lut_tables MODE [options]\n"
    "  MODE          a | a-single | b | c | c-single | finish\n"
    "  --quick       reduced tables (A: 128 scenes, C: 6), to try it in seconds\n"
    "  --sample N    scenes of a-single (default 500; at most the table)\n"
    "  --seed S      seed of the sample and of --check (default 1)\n"
    "  --threads T   Options.threads of mode b (default 0, every core)\n"
    "  --batch group|table  table A in batches of one sun and aot550 (default) or whole\n"
    "  --batches N   modes a, b: only N of table A's batches, spread evenly, the rate\n"
    "                scaled to the table (default all)\n"
    "  --check K     run K random scenes of a batch mode alone and compare (default 0)\n"
    "  --repeat R    repetitions of mode finish (default 5)\n"
    "  --deck PATH   the base deck (default bench/decks/standard_scene.deck)\n";

struct Config {
  std::string mode, deck_path = DOV_SOURCE_DIR "/bench/decks/standard_scene.deck";
  bool quick = false, whole_table = false;
  int sample = 500, threads = 0, check = 0, repeat = 5, batches = 0;
  unsigned seed = 1;
};

// The base deck, line by line, and the fields of its line 2.
struct Base {
  std::vector<std::string> lines;
  double solar_azimuth = 0, view_zenith = 0, view_azimuth = 0;
  int month = 0, day = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "lut_tables: %s\n", message.c_str());
  std::exit(1);
}

Base read_base(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  Base b;
  for (std::string l; std::getline(in, l);) b.lines.push_back(l);
  // The layout of the standard deck: user angles on line 2, one line each
  // for the atmosphere (3), the amount (5), the band (8) and the ground
  // reflectance (12).
  double solar_zenith = 0;
  if (b.lines.size() < 13 || b.lines[0] != "0" ||
      std::sscanf(b.lines[1].c_str(), "%lf %lf %lf %lf %d %d", &solar_zenith, &b.solar_azimuth,
                  &b.view_zenith, &b.view_azimuth, &b.month, &b.day) != 6)
    fail(path + " has not the layout of the standard deck");
  return b;
}

std::string fmt(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char s[128];
  std::snprintf(s, sizeof s, format, a, b, c, d);
  return s;
}

std::string geometry(const Base& b, double sun, double view, double view_azimuth) {
  return fmt("%g %g %g %g", sun, b.solar_azimuth, view, view_azimuth) + " " +
         std::to_string(b.month) + " " + std::to_string(b.day);
}

std::string deck_text(const std::vector<std::string>& lines) {
  std::string deck;
  for (const std::string& l : lines) deck += l + "\n";
  return deck;
}

// Table A: its axes, the first two those of a batch.
struct TableA {
  std::vector<double> sun, aot;
  std::vector<int> band;
  std::vector<double> view, azimuth, wv, o3, ground;

  explicit TableA(bool quick) {
    if (quick) {
      sun = {20, 50}, aot = {0.2}, band = {27, 28}, view = {0, 30}, azimuth = {0, 120};
      wv = {0.5, 3}, o3 = {0.25, 0.35}, ground = {0, 0.3};
    } else {
      sun = {0, 20, 40, 60}, aot = {0.05, 0.2, 0.5}, band = {25, 26, 27, 28, 29, 30};
      view = {0, 10, 20, 30, 40, 50, 60}, azimuth = {0, 30, 60, 90, 120, 150, 180};
      wv = {0.5, 1.5, 3, 5}, o3 = {0.25, 0.35}, ground = {0, 0.1, 0.3};
    }
  }
  std::size_t per_batch() const {
    return band.size() * view.size() * azimuth.size() * wv.size() * o3.size() * ground.size();
  }
  std::size_t batches() const { return sun.size() * aot.size(); }
  std::size_t size() const { return batches() * per_batch(); }

  // Scene `i` of the table, the innermost axis last.
  std::string deck(const Base& b, std::size_t i) const {
    const auto next = [&i](std::size_t n) {
      const std::size_t k = i % n;
      i /= n;
      return k;
    };
    const double rho = ground[next(ground.size())], ozone = o3[next(o3.size())],
                 water = wv[next(wv.size())], phi = azimuth[next(azimuth.size())],
                 v = view[next(view.size())];
    const int code = band[next(band.size())];
    const double tau = aot[next(aot.size())], s = sun[next(sun.size())];
    std::vector<std::string> l = b.lines;
    l[1] = geometry(b, s, v, b.solar_azimuth + phi);
    l[2] = fmt("8\n%g %g", water, ozone);
    l[4] = fmt("0\n%g", tau);
    l[7] = std::to_string(code);
    l[11] = fmt("%g", rho);
    return deck_text(l);
  }
};

// Table C: the base deck at every sun zenith and aot550.
std::vector<std::string> table_c(const Base& b, bool quick) {
  const std::vector<double> sun =
      quick ? std::vector<double>{0, 30, 60} : std::vector<double>{0, 10, 20, 30, 40, 50, 60};
  const std::vector<double> aot =
      quick ? std::vector<double>{0.1, 0.3} : std::vector<double>{0.05, 0.1, 0.2, 0.35, 0.5};
  std::vector<std::string> decks;
  for (double s : sun) {
    for (double tau : aot) {
      std::vector<std::string> l = b.lines;
      l[1] = geometry(b, s, b.view_zenith, b.view_azimuth);
      l[4] = fmt("0\n%g", tau);
      decks.push_back(deck_text(l));
    }
  }
  return decks;
}

// The group of mode finish: a solution of table A, at the middle value of
// each of its axes, its gas contents by a fine ground axis.
std::vector<std::string> finish_group(const Base& b, bool quick) {
  const TableA t(quick);
  const auto middle = [](const auto& axis) { return axis[axis.size() / 2]; };
  std::vector<std::string> decks;
  const int steps = quick ? 10 : 100;
  for (double water : t.wv) {
    for (double ozone : t.o3) {
      for (int k = 0; k <= steps; ++k) {
        std::vector<std::string> l = b.lines;
        l[1] = geometry(b, middle(t.sun), middle(t.view), b.solar_azimuth + middle(t.azimuth));
        l[2] = fmt("8\n%g %g", water, ozone);
        l[4] = fmt("0\n%g", middle(t.aot));
        l[7] = std::to_string(middle(t.band));
        l[11] = fmt("%g", 0.5 * k / steps);
        decks.push_back(deck_text(l));
      }
    }
  }
  return decks;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void expect_completed(const dov::Result& r, const std::string& deck) {
  if (r.status == dov::Status::completed && r.results) return;
  fail(std::string("a scene did not complete (") + dov::status_name(r.status) + ": " + r.message +
       "):\n" + deck);
}

// K distinct indices below n, drawn by `rng`, in increasing order.
std::vector<std::size_t> sample_of(std::size_t n, std::size_t k, std::mt19937_64& rng) {
  std::vector<std::size_t> all;
  if (k >= n) {
    for (std::size_t i = 0; i < n; ++i) all.push_back(i);
    return all;
  }
  std::vector<std::size_t> picked;
  std::vector<bool> taken(n, false);
  while (picked.size() < k) {
    const std::size_t i = rng() % n;
    if (!taken[i]) taken[i] = true, picked.push_back(i);
  }
  std::sort(picked.begin(), picked.end());
  return picked;
}

struct Timing {
  std::size_t scenes = 0;
  double seconds = 0, cpu = 0;
  dov::BatchStats stats;
};

// The scenes of --check: their indices in the table (increasing), then their
// decks and the JSON documents the batch gave them.
struct Kept {
  std::vector<std::size_t> keep;
  std::vector<std::string> kept_json, kept_deck;

  // Keeps those of `results`, the scenes `first` on of the table.
  void take(std::size_t first, const std::vector<std::string>& decks,
            const std::vector<dov::Result>& results) {
    while (next_ < keep.size() && keep[next_] < first + results.size()) {
      const std::size_t i = keep[next_++] - first;
      kept_json.push_back(dov::to_json(results[i]));
      kept_deck.push_back(decks[i]);
    }
  }

 private:
  std::size_t next_ = 0;
};

void add(dov::BatchStats& a, const dov::BatchStats& b) {
  a.functions_solved += b.functions_solved, a.functions_reused += b.functions_reused;
  a.skies_solved += b.skies_solved, a.skies_reused += b.skies_reused;
  a.groups_solved += b.groups_solved, a.functions_from_groups += b.functions_from_groups;
}

void check_kept(const Kept& k) {
  for (std::size_t j = 0; j < k.kept_deck.size(); ++j) {
    const dov::Result alone = dov::simulate(k.kept_deck[j], dov::Options{.threads = 1});
    if (dov::to_json(alone) != k.kept_json[j])
      fail("a scene of the batch is not its single run:\n" + k.kept_deck[j]);
  }
  if (!k.kept_deck.empty())
    std::printf("checked: %zu scenes of the batch equal their single runs\n", k.kept_deck.size());
}

// Table A through simulate_batch.
Timing batch_a(const Config& c, const Base& b, int threads) {
  const TableA t(c.quick);
  const std::size_t per = c.whole_table ? t.size() : t.per_batch();
  const std::size_t batches = t.size() / per;
  // The batches run: all of them, or --batches of them spread evenly over
  // the sun zeniths, centred (one batch: the middle sun zenith), each of a
  // sun zenith at another aot550, from the middle one on (batch
  // sun x aots + aot).
  std::vector<std::size_t> run;
  const std::size_t n = c.batches > 0 ? std::min<std::size_t>(c.batches, batches) : batches;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t sun = (2 * j + 1) * t.sun.size() / (2 * n);
    const std::size_t aot = (j + t.aot.size() / 2) % t.aot.size();
    run.push_back(n == batches ? j : sun * t.aot.size() + aot);
  }
  std::mt19937_64 rng(c.seed);
  Kept k;  // its indices count the scenes run
  k.keep = sample_of(run.size() * per, static_cast<std::size_t>(c.check), rng);
  Timing r;
  const dov::Options options{.threads = threads};
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = cpu_seconds();
  for (std::size_t j = 0; j < run.size(); ++j) {
    std::vector<std::string> decks;
    decks.reserve(per);
    for (std::size_t i = run[j] * per; i < (run[j] + 1) * per; ++i) decks.push_back(t.deck(b, i));
    const std::vector<std::string_view> views(decks.begin(), decks.end());
    dov::BatchStats stats;
    const std::vector<dov::Result> results = dov::simulate_batch(views, options, &stats);
    add(r.stats, stats);
    for (std::size_t i = 0; i < results.size(); ++i) expect_completed(results[i], decks[i]);
    k.take(j * per, decks, results);
  }
  r.seconds = seconds_since(t0);
  r.cpu = cpu_seconds() - cpu0;
  r.scenes = run.size() * per;
  check_kept(k);
  return r;
}

// `decks` scene by scene.
Timing single(const std::vector<std::string>& decks) {
  Timing r;
  const dov::Options options{.threads = 1};
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = cpu_seconds();
  for (const std::string& d : decks) expect_completed(dov::simulate(d, options), d);
  r.seconds = seconds_since(t0);
  r.cpu = cpu_seconds() - cpu0;
  r.scenes = decks.size();
  return r;
}

// `decks` as one batch on one thread.
Timing batch(const std::vector<std::string>& decks, Kept* kept = nullptr) {
  const std::vector<std::string_view> views(decks.begin(), decks.end());
  Timing r;
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = cpu_seconds();
  const std::vector<dov::Result> results =
      dov::simulate_batch(views, dov::Options{.threads = 1}, &r.stats);
  r.seconds = seconds_since(t0);
  r.cpu = cpu_seconds() - cpu0;
  r.scenes = decks.size();
  for (std::size_t i = 0; i < results.size(); ++i) expect_completed(results[i], decks[i]);
  if (kept) kept->take(0, decks, results);
  return r;
}

void print(const Config& c, const char* table, std::size_t table_scenes, const Timing& t,
           int threads, const std::string& extra = "") {
  const double rate = t.scenes / t.seconds;
  std::printf("%s: %zu scenes in %.3f s (cpu %.3f s): %.2f scenes/s", c.mode.c_str(), t.scenes,
              t.seconds, t.cpu, rate);
  if (table_scenes != t.scenes)
    std::printf(", the whole table (%zu scenes) in %.1f s at that rate", table_scenes,
                table_scenes / rate);
  std::printf(
      "\n  solutions solved %d reused %d, group solves %d serving %d, skies solved %d reused %d; "
      "peak %.1f MB\n",
      t.stats.functions_solved, t.stats.functions_reused, t.stats.groups_solved,
      t.stats.functions_from_groups, t.stats.skies_solved, t.stats.skies_reused, peak_mb());
  std::printf(
      "result mode=%s table=%s quick=%d threads=%d cores=%u scenes=%zu table_scenes=%zu "
      "seconds=%.6f cpu=%.6f rate=%.6f solved=%d reused=%d groups=%d peak_mb=%.1f%s\n",
      c.mode.c_str(), table, c.quick ? 1 : 0, threads, std::thread::hardware_concurrency(),
      t.scenes, table_scenes, t.seconds, t.cpu, rate,
      t.stats.functions_solved + t.stats.groups_solved,
      t.stats.functions_reused + t.stats.functions_from_groups, t.stats.groups_solved, peak_mb(),
      extra.c_str());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void finish_mode(const Config& c, const Base& b) {
  const std::vector<std::string> group = finish_group(b, c.quick);
  const std::vector<std::string> one(group.begin(), group.begin() + 1);
  std::vector<double> whole, alone;
  Timing t;
  for (int r = 0; r < c.repeat; ++r) {
    alone.push_back(batch(one).seconds);
    t = batch(group);
    whole.push_back(t.seconds);
  }
  if (t.stats.functions_solved != 1)
    fail("the scenes of the finishing group did not share one solution");
  const double solve = median(alone), all = median(whole);
  const double finish = (all - solve) / (group.size() - 1);
  std::printf(
      "finish: one scene alone %.1f ms, %zu scenes of its solution %.1f ms (medians of %d): "
      "%.3f ms to finish each further scene\n",
      1e3 * solve, group.size(), 1e3 * all, c.repeat, 1e3 * finish);
  std::printf(
      "result mode=finish quick=%d scenes=%zu one_seconds=%.6f group_seconds=%.6f "
      "finish_ms=%.6f peak_mb=%.1f\n",
      c.quick ? 1 : 0, group.size(), solve, all, 1e3 * finish, peak_mb());
}

Config parse(int argc, char** argv) {
  Config c;
  const auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a value\n" + usage);
    return argv[++i];
  };
  const auto count = [&](int& i, int least) {
    const std::string name = argv[i], v = value(i);
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end || n < least || n > 1000000000)
      fail(name + " needs a whole number of at least " + std::to_string(least) + "\n" + usage);
    return static_cast<int>(n);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    } else if (a == "--quick") {
      c.quick = true;
    } else if (a == "--sample") {
      c.sample = count(i, 1);
    } else if (a == "--seed") {
      c.seed = static_cast<unsigned>(count(i, 0));
    } else if (a == "--threads") {
      c.threads = count(i, 0);
    } else if (a == "--check") {
      c.check = count(i, 0);
    } else if (a == "--batches") {
      c.batches = count(i, 1);
    } else if (a == "--repeat") {
      c.repeat = count(i, 1);
    } else if (a == "--batch") {
      const std::string v = value(i);
      if (v != "group" && v != "table") fail("--batch is group or table\n" + std::string(usage));
      c.whole_table = v == "table";
    } else if (a == "--deck") {
      c.deck_path = value(i);
    } else if (c.mode.empty() && a[0] != '-') {
      c.mode = a;
    } else {
      fail("unknown argument " + a + "\n" + usage);
    }
  }
  if (c.mode.empty()) fail(std::string("no mode\n") + usage);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const Config c = parse(argc, argv);
  const Base b = read_base(c.deck_path);
  if (c.mode == "a" || c.mode == "b") {
    const int threads = c.mode == "a" ? 1 : c.threads;
    const Timing t = batch_a(c, b, threads);
    print(c, "a", TableA(c.quick).size(), t, threads,
          std::string(" batch=") + (c.whole_table ? "table" : "group"));
  } else if (c.mode == "a-single") {
    const TableA t(c.quick);
    std::mt19937_64 rng(c.seed);
    std::vector<std::string> decks;
    for (std::size_t i : sample_of(t.size(), static_cast<std::size_t>(c.sample), rng))
      decks.push_back(t.deck(b, i));
    print(c, "a", t.size(), single(decks), 1);
  } else if (c.mode == "c" || c.mode == "c-single") {
    const std::vector<std::string> decks = table_c(b, c.quick);
    std::mt19937_64 rng(c.seed);
    Kept k;
    k.keep = sample_of(decks.size(), static_cast<std::size_t>(c.check), rng);
    const Timing t = c.mode == "c" ? batch(decks, &k) : single(decks);
    check_kept(k);
    print(c, "c", t.scenes, t, 1);
  } else if (c.mode == "finish") {
    finish_mode(c, b);
  } else {
    fail("unknown mode " + c.mode + "\n" + usage);
  }
  return 0;
}
