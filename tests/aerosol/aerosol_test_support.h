// Shared pieces of the aerosol tests: the discrete wavelengths, records on the
// heap, a private scratch folder and values given to their printed precision.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "aerosol/aer_records.h"
#include "aerosol/aeroso.h"
#include "aerosol/mie_in.h"
#include "util/disc_records.h"
#include "util/report_format.h"

namespace dov::test {

inline WlArray discrete_wavelengths() {
  static constexpr float wl[n_wl_disc] = {0.35f, 0.4f,   0.412f, 0.443f, 0.47f,  0.488f, 0.515f,
                                          0.55f, 0.59f,  0.633f, 0.67f,  0.694f, 0.76f,  0.86f,
                                          1.24f, 1.536f, 1.65f,  1.95f,  2.25f,  3.75f};
  WlArray a;
  for (int l = 1; l <= n_wl_disc; ++l) a(l) = wl[l - 1];
  return a;
}

// The aerosol records of one run, as the run sequence holds them.
struct AerosolRecords {
  std::unique_ptr<DoviAer> aer = std::make_unique<DoviAer>();
  std::unique_ptr<DoviPhase> phase = std::make_unique<DoviPhase>();
  std::unique_ptr<DoviCoef> coef = std::make_unique<DoviCoef>();
  std::unique_ptr<DoviAerbas> aerbas = std::make_unique<DoviAerbas>();
  MieIn mie_in;
  NumQuad num_quad{83};
  std::ostringstream out;
  Report report{out};

  AerosolRecords() { mie_in.dist_weight(1) = 1.0f; }

  AerosolMix run(int aer_model, const MixFractions& f, float cos_scatter,
                 const std::string& mie_file = "", int pol_mode = 1) {
    std::string name = mie_file;
    if (name.size() < 80) name.resize(80, ' ');  // a deck's blank-padded name field
    return aeroso(aer_model, f, cos_scatter, discrete_wavelengths(), name, pol_mode, *aer, *phase,
                  *coef, *aerbas, mie_in, num_quad, report);
  }

  // Files the results of a Mie model run last, as a run does once its deck
  // has been accepted.
  void save(const AerosolMix& mix, const std::string& mie_file, int pol_mode = 1) {
    std::string name = mie_file;
    if (name.size() < 80) name.resize(80, ' ');  // a deck's blank-padded name field
    save_mie_results(name, discrete_wavelengths(), *aer, *phase, mix, num_quad, pol_mode);
  }
};

inline MixFractions fractions(float a, float b, float c, float d) {
  MixFractions f;
  f(1) = a;
  f(2) = b;
  f(3) = c;
  f(4) = d;
  return f;
}

// A folder of its own for each test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("dov_h5_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A value as published, e.g. "1.0540E-02": the number and half a unit of its
// last printed digit.
struct Printed {
  double value;
  double half_unit;
};

inline Printed printed(const std::string& s) {
  const double v = std::strtod(s.c_str(), nullptr);
  const auto e = s.find_first_of("Ee");
  const std::string mant = s.substr(0, e);
  const auto dot = mant.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mant.size() - dot - 1);
  const int expo = e == std::string::npos ? 0 : std::atoi(s.c_str() + e + 1);
  return {v, 0.5 * std::pow(10.0, expo - decimals)};
}

// `actual` agrees with the published value within the relative tolerance or
// within its printed precision, whichever is wider.
inline ::testing::AssertionResult agrees(double actual, const std::string& published, double rel) {
  const Printed p = printed(published);
  const double tol = std::max(rel * std::fabs(p.value), p.half_unit);
  if (std::fabs(actual - p.value) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " differs from " << published << " by more than " << tol;
}

}  // namespace dov::test
