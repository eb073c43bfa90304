#include "aerosol/mie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

#include "util/constants.h"
#include "util/free_format.h"
#include "util/input_error.h"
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

// Every error about the results file is one of the record that names it.
constexpr const char* record_4 = "input error in record 4 (file name of the Mie results): ";

std::string temporary_beside(const std::string& path) {
  std::random_device rd;
  const unsigned long long tag = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  char buf[32];
  std::snprintf(buf, sizeof buf, ".tmp%016llx", tag);
  return path + buf;
}

// A path for a message: escaped, not cut.
std::string shown(const std::string& path) { return quoted_excerpt(path, path.size()); }

std::string system_error(int err) { return std::strerror(err); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes all of `bytes` to `fd`: 0, or the errno of the failure.
int write_all(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The folder of `path`, for creating a file in it.
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes `bytes` into a file that has no name until it is complete (an
// unnamed file of the folder, O_TMPFILE), then gives it the name `path`:
// linked there at once when the name is free, else linked under a fresh
// temporary name and renamed over the old file, which readers see replaced
// whole. A run killed while writing leaves nothing behind. False where the
// file system or the system has no unnamed files (then nothing was done);
// any other failure calls `fail`, which throws.
template <typename Fail>
bool write_unnamed_then_link(const std::string& path, const std::string& bytes, Fail fail) {
#ifdef O_TMPFILE
  Descriptor d;
  d.fd = ::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (d.fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    fail("cannot create a file in its folder: " + system_error(errno));
  }
  if (const int err = write_all(d.fd, bytes); err != 0) {
    fail("writing it failed: " + system_error(err));
  }
  // An unnamed file is given a name through its /proc link, which needs no
  // privilege (linkat with AT_EMPTY_PATH does).
  const std::string self = "/proc/self/fd/" + std::to_string(d.fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) {
    if (errno == ENOENT && ::access(self.c_str(), F_OK) != 0) return false;  // no /proc
    fail(system_error(errno));
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string tmp = temporary_beside(path);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      fail("cannot link " + shown(tmp) + ": " + system_error(errno));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
      const int err = errno;
      ::unlink(tmp.c_str());
      fail(system_error(err));
    }
    return true;
  }
  fail("cannot link a temporary name beside it");
#endif
  return false;
}

// What a file that is not a regular file is.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// The whole file, at most max_mie_file_bytes of it. Only a regular file is
// opened: a FIFO would wait for a writer and a device (/dev/zero) never ends.
// It is looked at before it is opened, opened without waiting, and looked at
// again through the descriptor in case it was replaced in between.
std::string read_results_file(const std::string& path) {
  auto fail = [&](const std::string& why) {
    throw InputError(std::string(record_4) + "the aerosol results file " + shown(path) + " " + why);
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail("cannot be opened: " + system_error(errno));
  if (!S_ISREG(st.st_mode)) fail("is " + kind_of(st.st_mode) + ", not a regular file");
  Descriptor d;
  d.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (d.fd < 0) fail("cannot be opened: " + system_error(errno));
  if (::fstat(d.fd, &st) != 0) fail("cannot be read: " + system_error(errno));
  if (!S_ISREG(st.st_mode)) fail("is " + kind_of(st.st_mode) + ", not a regular file");
  const std::string too_large = "is larger than " + std::to_string(max_mie_file_bytes >> 20) +
                                " MiB: it is not a results file (the largest has about 0.7 MB)";
  if (static_cast<unsigned long long>(st.st_size) > max_mie_file_bytes) fail(too_large);
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(d.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot be read: " + system_error(errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > max_mie_file_bytes) fail(too_large);
  }
  return data;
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
  explicit MieFileReader(const std::string& path) : path_(path), data_(read_results_file(path)) {}

  // The next record; `what` names it if the file ends before it.
  const std::string& next(const std::string& what) {
    ++line_no_;
    if (pos_ >= data_.size()) fail("the file ends here; expected " + what);
    std::size_t end = data_.find('\n', pos_);
    if (end == std::string::npos) end = data_.size();
    if (end - pos_ > max_mie_line_length) {
      fail("the line is longer than " + std::to_string(max_mie_line_length) +
           " characters: this is not a results file");
    }
    line_.assign(data_, pos_, end - pos_);
    terminated_ = end < data_.size();
    pos_ = end + 1;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return line_;
  }

  // Field of `width` columns after `skip` columns of the current record,
  // named `name` (`id` in InputError::field): a finite number.
  float field(int skip, int width, int decimals, const std::string& name, const std::string& id) {
    const std::size_t from = static_cast<std::size_t>(skip);
    const std::string f =
        from < line_.size() ? line_.substr(from, static_cast<std::size_t>(width)) : "";
    // Numbers are written right-justified in their columns: a last line
    // without its line end that stops inside a field was cut in a number
    // (a write interrupted, a copy cut short), and its digits are not all there.
    if (!terminated_ && line_.size() < from + static_cast<std::size_t>(width)) {
      fail(columns(skip, width, name) + " is cut short: the file ends inside it", id);
    }
    const std::optional<float> v = parse_field(f, decimals);
    if (!v) {
      fail(columns(skip, width, name) + " is not a number", id);
    }
    if (!std::isfinite(*v)) {
      fail(columns(skip, width, name) + " is beyond the range of 32-bit numbers", id);
    }
    skip_ = skip;
    width_ = width;
    return *v;
  }

  // An error about the field read last.
  [[noreturn]] void fail_field(const std::string& name, const std::string& id,
                               const std::string& message) const {
    fail(columns(skip_, width_, name) + " " + message, id);
  }

  [[noreturn]] void fail(const std::string& message, const std::string& id = {}) const {
    throw InputError(std::string(record_4) + "the aerosol results file " + shown(path_) +
                         " at line " + std::to_string(line_no_) + ": " + message,
                     id);
  }

 private:
  static std::string columns(int skip, int width, const std::string& name) {
    return name + " (columns " + std::to_string(skip + 1) + "-" + std::to_string(skip + width) +
           ")";
  }

  std::string path_;
  std::string data_;
  std::size_t pos_ = 0;
  std::string line_;
  int line_no_ = 0;
  bool terminated_ = true;  // the current record ends with a line end
  int skip_ = 0, width_ = 0;
};

std::string fixed(float v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}

std::string wavelength_name(const WlArray& wl_disc, int l) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g um", static_cast<double>(wl_disc(l)));
  return buf;
}

// The rounding of a value printed with four significant digits, relative.
constexpr float e10_4_rounding = 1.5e-3f;

// One block of the phase matrix: per angle the angle column, which must be
// the grid's (F6.2 prints it to 0.005 degrees), then one value per
// wavelength. `phase_i` is given for the polarized elements, which cannot
// exceed it in size.
void read_phase_block(MieFileReader& rd, const PhaseGrid& grid, const WlArray& wl_disc,
                      PhaseTable& table, const char* name, const PhaseTable* phase_i) {
  const int n_quad = grid.n_quad;
  for (int j = 1; j <= n_quad; ++j) {
    const std::string at = " at angle " + std::to_string(j) + " of " + std::to_string(n_quad);
    rd.next(std::string(name) + at);
    const std::string angle_id = std::string(name) + "_angle(" + std::to_string(j) + ")";
    const float angle =
        rd.field(2, 6, 2, "the scattering angle of " + std::string(name) + at, angle_id);
    const float expected = angle_deg(grid, j);
    if (!(std::fabs(angle - expected) <= 0.006f)) {
      rd.fail_field("the scattering angle of " + std::string(name) + at, angle_id,
                    "is not the angle of that row for the number of angles on line 1: the "
                    "count and the angle column do not agree");
    }
    for (int l = 1; l <= n_wl_disc; ++l) {
      const std::string id =
          std::string(name) + "(" + std::to_string(l) + "," + std::to_string(j) + ")";
      const std::string what = std::string(name) + " at " + wavelength_name(wl_disc, l) + at;
      const float v = rd.field(8 + 11 * (l - 1) + 1, 10, 4, what, id);
      if (!phase_i) {
        // A phase function is a density of scattered light: never negative.
        if (v < 0.0f) rd.fail_field(what, id, "must not be negative");
      } else {
        // Light cannot be more than wholly polarized: |phase_q|, |phase_u| <= phase_i.
        const float limit = (*phase_i)(l, j) * (1.0f + e10_4_rounding);
        if (!(std::fabs(v) <= limit)) {
          rd.fail_field(what, id, "must not exceed phase_i at the same angle in size");
        }
      }
      table(l, j) = v;
    }
  }
}

}  // namespace

std::string mie_file_path(const std::string& mie_file) {
  return mie_file.substr(0, mie_file.find(' '));
}

void write_mie_file(const std::string& path, const PhaseGrid& grid, const WlArray& wl_disc,
                    const DoviAer& aer, const MieFileTables& tables, const DoviPhase& phase,
                    int pol_mode) {
  std::ostringstream text;
  write_tables(text, grid, wl_disc, aer, tables, phase, pol_mode);
  const std::string bytes = text.str();

  auto fail = [&](const std::string& why) {
    throw InputError(std::string(record_4) + "the aerosol results file " + shown(path) +
                     " cannot be written: " + why);
  };
  if (write_unnamed_then_link(path, bytes, fail)) return;

  // Where the file system has no unnamed files: a new file of its own under
  // a temporary name. O_EXCL refuses a name that exists (a leftover of a
  // killed run, or a link planted there); another name is drawn then.
  std::string tmp;
  Descriptor d;
  for (int attempt = 0; attempt < 16 && d.fd < 0; ++attempt) {
    tmp = temporary_beside(path);
    d.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (d.fd < 0 && errno != EEXIST)
      fail("cannot create " + shown(tmp) + ": " + system_error(errno));
  }
  if (d.fd < 0) fail("cannot create a temporary file beside it");
  auto fail_removing = [&](const std::string& why) {
    ::unlink(tmp.c_str());
    fail(why);
  };
  if (const int err = write_all(d.fd, bytes); err != 0) {
    fail_removing("writing " + shown(tmp) + " failed: " + system_error(err));
  }
  const int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0) fail_removing("closing " + shown(tmp) + " failed: " + system_error(errno));
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail_removing(system_error(errno));
}

void read_mie_file(const std::string& path, int pol_mode, const WlArray& wl_disc, DoviAer& aer,
                   DoviPhase& phase, NumQuad& num_quad) {
  MieFileReader rd(path);
  const std::string& first = rd.next("the number of angles");
  const auto b = first.find_first_not_of(" \t");
  const std::string token =
      b == std::string::npos ? "" : first.substr(b, first.find_first_of(" \t,", b) - b);
  const std::optional<int> n_quad = parse_int(token);
  if (!n_quad) {
    rd.fail("the number of angles is not an integer", "n_quad");
  }
  if (*n_quad < 3 || *n_quad > max_quad) {
    rd.fail("the number of angles must be between 3 and " + std::to_string(max_quad), "n_quad");
  }
  rd.next("the column titles");
  for (int l = 1; l <= n_wl_disc; ++l) {
    rd.next("the values at wavelength " + std::to_string(l) + " of " + std::to_string(n_wl_disc));
    const std::string at = " at " + wavelength_name(wl_disc, l);
    const std::string n = "(" + std::to_string(l) + ")";
    // The rows are the discrete wavelengths in order (F8.4 prints them to 0.00005 um).
    const float wl = rd.field(2, 8, 4, "the wavelength of row " + std::to_string(l), "wl" + n);
    if (!(std::fabs(wl - wl_disc(l)) <= 6.0e-5f)) {
      rd.fail_field("the wavelength of row " + std::to_string(l), "wl" + n,
                    "must be " + fixed(wl_disc(l), 4) + " um");
    }
    // The extinction divides the scattering into the albedo and scales the
    // depths: 0 gives NaN, a negative one a negative depth.
    const float ext = rd.field(13, 8, 4, "the relative extinction" + at, "aer_ext" + n);
    if (!(ext > 0.0f)) {
      rd.fail_field("the relative extinction" + at, "aer_ext" + n, "must be above 0");
    }
    rd.field(27, 8, 4, "the relative scattering" + at, "rel_sca" + n);  // not kept
    // An albedo beyond 1 creates light (transmittances above 1), below 0 it
    // gives negative irradiances.
    const float ssa = rd.field(41, 8, 4, "the single-scattering albedo" + at, "aer_ssa" + n);
    if (!(ssa >= 0.0f && ssa <= 1.0f)) {
      rd.fail_field("the single-scattering albedo" + at, "aer_ssa" + n, "must be between 0 and 1");
    }
    // The mean cosine of the scattering angle.
    const float asym = rd.field(55, 8, 4, "the asymmetry factor" + at, "aer_asym" + n);
    if (!(asym >= -1.0f && asym <= 1.0f)) {
      rd.fail_field("the asymmetry factor" + at, "aer_asym" + n, "must be between -1 and 1");
    }
    aer.aer_ext(l) = ext;
    aer.aer_ssa(l) = ssa;
    aer.aer_asym(l) = asym;
  }
  for (int k = 1; k <= 4; ++k) rd.next("the title lines of the phase function");
  const PhaseGrid grid = phase_grid(*n_quad);
  read_phase_block(rd, grid, wl_disc, phase.phase_i, "phase_i", nullptr);
  if (pol_mode != 0) {
    read_phase_block(rd, grid, wl_disc, phase.phase_q, "phase_q", &phase.phase_i);
    read_phase_block(rd, grid, wl_disc, phase.phase_u, "phase_u", &phase.phase_i);
  }
  num_quad.n_quad = *n_quad;
}

}  // namespace dov
