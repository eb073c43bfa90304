#include "spectra/named_bands.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace dov {

namespace {

#include "spectra/sensors/named_catalogue.inc"

// A name as it is matched: lower case, and a band number without its leading
// zeros ("S2A_MSI:B04" and "s2a_msi:b4" read alike).
std::string match_key(std::string_view name) {
  std::string out;
  const std::size_t colon = name.find(':');
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const bool in_band = colon != std::string_view::npos && i > colon;
    const bool leading_zero =
        in_band && c == '0' && i + 1 < name.size() &&
        std::isdigit(static_cast<unsigned char>(name[i + 1])) &&
        (out.empty() || !std::isdigit(static_cast<unsigned char>(out.back())));
    if (!leading_zero) out += c;
  }
  return out;
}

// Edits (insertions, deletions, substitutions) from a to b.
int edit_distance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string NamedBand::name() const {
  return std::string(sensor->id) + ":" + std::string(entry->band);
}

std::span<const NamedSensor> named_sensors_list() { return named_sensors; }

std::vector<NamedBand> named_bands() {
  std::vector<NamedBand> out;
  for (const NamedSensor& s : named_sensors) {
    for (int k = 0; k < s.n_bands; ++k) {
      out.push_back({&s, &named_band_entries[s.first_band + k], k + 1});
    }
  }
  return out;
}

bool find_named_band(std::string_view name, NamedBand& band) {
  const std::string key = match_key(name);
  for (const NamedBand& b : named_bands()) {
    if (match_key(b.name()) == key) {
      band = b;
      return true;
    }
  }
  return false;
}

std::vector<std::string> close_band_names(std::string_view name, int count) {
  const std::string key = match_key(name);
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Within about a third of the name's length, and at most 4 edits: a typo
  // or a wrong sensor or band number, not another name. Only the closest are
  // given; of those, first the names closest as written (b13: b12 before b01).
  const int limit = std::min(4, std::max(1, static_cast<int>(key.size()) / 3));
  struct Scored {
    int edits, written;
    std::string name;
  };
  std::vector<Scored> scored;
  for (const NamedBand& b : named_bands()) {
    const std::string n = b.name();
    const int d = edit_distance(key, match_key(n));
    if (d <= limit) scored.push_back({d, edit_distance(lower, n), n});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& x, const Scored& y) {
    return x.edits != y.edits ? x.edits < y.edits : x.written < y.written;
  });
  std::vector<std::string> out;
  for (const Scored& s : scored) {
    if (static_cast<int>(out.size()) == count || s.edits > scored.front().edits) break;
    out.push_back(s.name);
  }
  return out;
}

void load_named_band(const NamedBand& band, DoviFfu& ffu) {
  const FilterTable& table = band.sensor->table();
  for (int l = 1; l <= n_steps; ++l) ffu.filter(l) = table.at(l, band.column);
  ffu.wl_inf = band.entry->wl_inf;
  ffu.wl_sup = band.entry->wl_sup;
}

void load_gaussian_band(float centre, float fwhm, DoviFfu& ffu) {
  const double c = centre, w = fwhm;
  int first = 0, last = 0;
  for (int l = 1; l <= n_steps; ++l) {
    const double x = wavelength_of_step(l) - c;
    const double v = std::exp(-4.0 * std::log(2.0) * x * x / (w * w));
    ffu.filter(l) = static_cast<float>(v);
    if (v >= 1e-3) {
      if (first == 0) first = l;
      last = l;
    }
  }
  // The width is at least one step, so the step nearest the centre is above
  // 1e-3 (at most 1.25 nm from a centre within the grid, it is above 0.25).
  first = std::max(1, first - 1);
  last = std::min(n_steps, last + 1);
  for (int l = 1; l <= n_steps; ++l) {
    if (l < first || l > last) ffu.filter(l) = 0.0f;
  }
  ffu.wl_inf = wavelength_of_step(first);
  ffu.wl_sup = wavelength_of_step(last);
}

double end_step_loss(const DoviFfu& ffu, int first_step, int last_step) {
  double total = 0.0;
  for (int l = first_step; l <= last_step; ++l) total += ffu.filter(l);
  // A one-step band is halved whole: its mean values do not change.
  if (total <= 0.0 || first_step == last_step) return 0.0;
  return (ffu.filter(first_step) + ffu.filter(last_step)) / 2.0 / total;
}

}  // namespace dov
