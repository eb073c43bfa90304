#include "aerosol/mie_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>

#include "util/constants.h"
#include "util/deck_tokenizer.h"
#include "util/report_format.h"

namespace dov {

namespace {

// Scattering angle of grid cosine j, degrees (180 first, 0 last).
float angle_deg(const PhaseGrid& grid, int j) { return std::acos(grid.mu(j)) * 180.0f / pi; }

void write_phase_block(Report& out, const PhaseGrid& grid, const PhaseTable& table) {
  for (int j = 1; j <= grid.n_quad; ++j) {
    ReportLine ln = out.line();
    ln.x(2).f(6, 2, angle_deg(grid, j));
    for (int l = 1; l <= n_wl_disc; ++l) ln.x(1).e(10, 4, table(l, j));
  }
}

void write_tables(std::ostream& os, const PhaseGrid& grid, const WlArray& wl_disc,
                  const DoviAer& aer, const MieFileTables& t, const DoviPhase& phase,
                  int pol_mode) {
  Report out(os);
  out.line().i(12, grid.n_quad);
  {
    ReportLine ln = out.line();
    ln.x(3).text("Wlgth").x(1);
    for (const char* title :
         {"Nor_Ext_Co", "Nor_Sca_Co", "Sg_Sca_Alb", "Asymm_Para", "Extinct_Co"}) {
      ln.x(1).a(10, title).x(1);
    }
    ln.x(1).text("Scatter_Co");
  }
  for (int l = 1; l <= n_wl_disc; ++l) {
    ReportLine ln = out.line();
    ln.x(2).f(8, 4, wl_disc(l));
    for (float v : {aer.aer_ext(l), t.rel_sca(l), aer.aer_ssa(l), aer.aer_asym(l)}) {
      ln.x(3).f(8, 4, v).x(3);
    }
    ln.x(2).e(10, 4, aer.aer_ext(l) * t.ext_550);
    ln.x(2).e(10, 4, t.rel_sca(l) * t.ext_550);
  }
  out.empty();
  out.empty();
  out.line().tab(20).text(" Phase Function ");
  {
    ReportLine ln = out.line();
    ln.x(3).text("TETA").x(1);
    for (int l = 1; l <= n_wl_disc; ++l) {
      ln.x(3).f(6, 4, wl_disc(l));
      if (l < n_wl_disc) ln.x(2);
    }
  }
  write_phase_block(out, grid, phase.phase_i);
  if (pol_mode != 0) {
    write_phase_block(out, grid, phase.phase_q);
    write_phase_block(out, grid, phase.phase_u);
  }
}

std::string temporary_beside(const std::string& path) {
  std::random_device rd;
  const unsigned long long tag = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  char buf[32];
  std::snprintf(buf, sizeof buf, ".tmp%016llx", tag);
  return path + buf;
}

// One numeric field of a formatted record (Fw.d or Ew.d input): an optional
// sign, digits with an optional point (without one, the last d digits are
// decimals), an optional exponent (E, D or a bare sign). Blank or anything
// else is not a number.
std::optional<float> parse_field(std::string_view f, int d) {
  const auto first = f.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  f = f.substr(first, f.find_last_not_of(' ') - first + 1);
  std::size_t p = 0;
  std::string mant;
  if (p < f.size() && (f[p] == '+' || f[p] == '-')) mant += f[p++];
  bool point = false;
  int digits = 0;
  for (; p < f.size(); ++p) {
    const char c = f[p];
    if (c >= '0' && c <= '9') {
      mant += c;
      ++digits;
    } else if (c == '.' && !point) {
      mant += c;
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (p < f.size()) {
    if (f[p] == 'E' || f[p] == 'e' || f[p] == 'D' || f[p] == 'd') ++p;
    std::string e;
    if (p < f.size() && (f[p] == '+' || f[p] == '-')) e += f[p++];
    int e_digits = 0;
    for (; p < f.size() && f[p] >= '0' && f[p] <= '9'; ++p, ++e_digits) e += f[p];
    if (e_digits == 0 || p != f.size()) return std::nullopt;
    exponent = std::strtol(e.c_str(), nullptr, 10);
  }
  if (!point) exponent -= d;
  const std::string text = mant + "e" + std::to_string(exponent);
  return std::strtof(text.c_str(), nullptr);
}

class MieFileReader {
 public:
  explicit MieFileReader(const std::string& path) : path_(path), in_(path) {
    if (!in_) {
      throw InputError("input error: the aerosol results file \"" + path + "\" cannot be opened");
    }
  }

  // The next record; `what` names it if the file ends before it.
  const std::string& next(const std::string& what) {
    if (!std::getline(in_, line_)) {
      ++line_no_;
      fail("the file ends here; expected " + what);
    }
    ++line_no_;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return line_;
  }

  // Field of `width` columns after `skip` columns of the current record.
  float field(int skip, int width, int decimals) {
    const std::size_t from = static_cast<std::size_t>(skip);
    std::string f = from < line_.size() ? line_.substr(from, static_cast<std::size_t>(width)) : "";
    const std::optional<float> v = parse_field(f, decimals);
    if (!v) {
      fail("columns " + std::to_string(skip + 1) + "-" + std::to_string(skip + width) +
           " do not hold a number (found \"" + f + "\")");
    }
    return *v;
  }

  [[noreturn]] void fail(const std::string& message) const {
    throw InputError("input error in the aerosol results file \"" + path_ + "\" at line " +
                     std::to_string(line_no_) + ": " + message);
  }

 private:
  std::string path_;
  std::ifstream in_;
  std::string line_;
  int line_no_ = 0;
};

void read_phase_block(MieFileReader& rd, int n_quad, PhaseTable& table, const char* name) {
  for (int j = 1; j <= n_quad; ++j) {
    rd.next(std::string(name) + " at angle " + std::to_string(j) + " of " + std::to_string(n_quad));
    for (int l = 1; l <= n_wl_disc; ++l) table(l, j) = rd.field(8 + 11 * (l - 1) + 1, 10, 4);
  }
}

}  // namespace

std::string mie_file_path(const std::string& mie_file) {
  return mie_file.substr(0, mie_file.find(' '));
}

void write_mie_file(const std::string& path, const PhaseGrid& grid, const WlArray& wl_disc,
                    const DoviAer& aer, const MieFileTables& tables, const DoviPhase& phase,
                    int pol_mode) {
  const std::string tmp = temporary_beside(path);
  auto fail = [&](const std::string& why) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw InputError("the aerosol results file \"" + path + "\" cannot be written: " + why);
  };
  {
    std::ofstream os(tmp, std::ios::out | std::ios::trunc);
    if (!os) fail("cannot create \"" + tmp + "\"");
    write_tables(os, grid, wl_disc, aer, tables, phase, pol_mode);
    os.flush();
    if (!os) fail("writing \"" + tmp + "\" failed");
    os.close();
    if (!os) fail("closing \"" + tmp + "\" failed");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) fail(ec.message());
}

void read_mie_file(const std::string& path, int pol_mode, DoviAer& aer, DoviPhase& phase,
                   NumQuad& num_quad) {
  MieFileReader rd(path);
  const std::string& first = rd.next("the number of angles");
  const auto b = first.find_first_not_of(" \t");
  const std::string token =
      b == std::string::npos ? "" : first.substr(b, first.find_first_of(" \t,", b) - b);
  const std::optional<int> n_quad = parse_int(token);
  if (!n_quad) rd.fail("the number of angles is not an integer (found \"" + token + "\")");
  if (*n_quad < 3 || *n_quad > max_quad) {
    rd.fail("the number of angles must be between 3 and " + std::to_string(max_quad) + ", found " +
            std::to_string(*n_quad));
  }
  rd.next("the column titles");
  for (int l = 1; l <= n_wl_disc; ++l) {
    rd.next("the values at wavelength " + std::to_string(l) + " of " + std::to_string(n_wl_disc));
    aer.aer_ext(l) = rd.field(10 + 3, 8, 4);
    rd.field(10 + 14 + 3, 8, 4);  // relative scattering, not kept
    aer.aer_ssa(l) = rd.field(10 + 28 + 3, 8, 4);
    aer.aer_asym(l) = rd.field(10 + 42 + 3, 8, 4);
  }
  for (int k = 1; k <= 4; ++k) rd.next("the title lines of the phase function");
  read_phase_block(rd, *n_quad, phase.phase_i, "phase_i");
  if (pol_mode != 0) {
    read_phase_block(rd, *n_quad, phase.phase_q, "phase_q");
    read_phase_block(rd, *n_quad, phase.phase_u, "phase_u");
  }
  num_quad.n_quad = *n_quad;
}

}  // namespace dov
