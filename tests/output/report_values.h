// The values of a result against the report that prints them: each value
// rounds to the number its report field shows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dov/dov.h"

namespace dov::testing {

// The numbers printed after `label` on the first report line holding it.
inline std::vector<double> printed_after(const std::string& report, const std::string& label) {
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find(label);
    // Only the first line holding the label counts, so a label has to be specific enough not to
    // occur earlier in the report.
    if (at == std::string::npos) continue;
    std::vector<double> out;
    // The rest is kept in a named string because the regex iterators point into it. Cutting off
    // the label also keeps any digits in the label out of the result.
    const std::string rest = line.substr(at + label.size());
    // A number needs a decimal point, so bare integers are skipped. An exponent is not read
    // either: 0.100E+04 would come back as 0.100.
    static const std::regex number(R"([-+]?[0-9]*\.[0-9]+)");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number);
         it != std::sregex_iterator(); ++it) {
      out.push_back(std::stod(it->str()));
    }
    return out;
  }
  // A missing label gives an empty list, which the size check in expect_printed turns into a
  // failure.
  return {};
}

// A value agrees with its printed form when it rounds to it.
inline void expect_printed(const std::string& report, const std::string& label,
                           const std::vector<double>& values, int decimals,
                           const std::string& deck) {
  const std::vector<double> printed = printed_after(report, label);
  // The line may hold more numbers than are checked; the values are compared with the leading
  // ones, by position. On failure this returns from expect_printed only, and the caller goes on to
  // its next field.
  ASSERT_GE(printed.size(), values.size()) << deck << ": " << label;
  // With 3 decimals this is 0.0005, widened by one part in a million so that a value lying on a
  // rounding tie does not fail through binary rounding.
  const double half_unit = 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-6);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_LE(std::fabs(values[i] - printed[i]), half_unit)
        << deck << ": " << label << " value " << i << " is " << values[i] << ", printed "
        << printed[i];
  }
}

// The order must be that of the report's columns, since expect_printed pairs by position.
inline std::vector<double> three(const Components& c) { return {c.rayleigh, c.aerosol, c.total}; }
inline std::vector<double> three(const Directions& d) { return {d.downward, d.upward, d.total}; }

// Every kind of value of a completed result against its report line: the
// apparent signal, transmittances, albedos, depths, polarization, angles, the
// BRDF coupling, the correction and the step table.
inline void expect_values_printed(const Result& r, const std::string& name) {
  ASSERT_TRUE(r.conditions && r.results) << name;
  const Results& v = *r.results;
  const std::string& t = r.report;
  expect_printed(t, "*       apparent reflectance ", {v.apparent_reflectance}, 7, name);
  expect_printed(t, " appar. rad.(w/m2/sr/mic) ", {v.apparent_radiance_w_m2_sr_um}, 3, name);
  expect_printed(t, " wv above aerosol : ", {v.apparent_reflectance_wv_above}, 3, name);
  expect_printed(t, " app. polarized refl. ", {v.apparent_polarized_reflectance}, 4, name);
  expect_printed(t, " total polarization ratio     ", {v.polarization_ratio}, 3, name);
  expect_printed(t, "global gas. trans. :", three(v.gaseous_transmittance.global), 5, name);
  expect_printed(t, "water   \"     \"    :", three(v.gaseous_transmittance.water_vapour), 5, name);
  expect_printed(t, "co      \"     \"    :", three(v.gaseous_transmittance.carbon_monoxide), 5,
                 name);
  expect_printed(t, "total  sca.   \"    :", three(v.scattering_transmittance.total), 5, name);
  expect_printed(t, "spherical albedo   :", three(v.spherical_albedo), 5, name);
  expect_printed(t, "optical depth total:", three(v.optical_depth), 5, name);
  expect_printed(t, "reflectance Q      :", three(v.reflectance_q), 5, name);
  expect_printed(t, "degree of polar.   :", three(v.degree_of_polarization_percent), 2, name);
  expect_printed(t, "sing. scat. albedo :", three(v.single_scattering_albedo), 5, name);

  const Geometry& g = r.conditions->geometry;
  expect_printed(t, " solar zenith angle:  ", {g.solar_zenith_deg}, 2, name);
  expect_printed(t, " scattering angle:    ", {g.scattering_angle_deg}, 2, name);
  const Ground& ground = r.conditions->ground;
  if (ground.brdf && ground.brdf->rodir) {
    // The line below the header "rodir robar ropbar albedo".
    const std::size_t header = t.find("     rodir    robar    ropbar    albedo ");
    ASSERT_NE(header, std::string::npos) << name;
    // The text now starts at the line under the header, whose first asterisk serves as the label
    // for the four numbers after it.
    const std::string below = t.substr(t.find('\n', header) + 1);
    expect_printed(
        below, "*",
        {*ground.brdf->rodir, *ground.brdf->robar, *ground.brdf->ropbar, *ground.brdf->albedo}, 4,
        name);
  }
  if (r.conditions->correction) {
    ASSERT_TRUE(r.correction) << name;
    if (r.correction->lambertian_solved) {
      expect_printed(t, " Lambertian case :  ", {r.correction->lambertian_reflectance}, 5, name);
    } else {
      EXPECT_NE(t.find(" Lambertian case :    no solution"), std::string::npos) << name;
    }
    // The coefficients are compared whether or not the Lambertian case was solved.
    expect_printed(t, " coefficients xa xb xc            :",
                   {r.correction->xa, r.correction->xb, r.correction->xc}, 8, name);
  }
  // The step table: one line per step, wavelength first, apparent reflectance last.
  static const std::regex step_line(R"(^\*[0-9]\.[0-9]{4} )");
  std::vector<std::vector<double>> printed_steps;
  std::istringstream lines(t);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, step_line)) printed_steps.push_back(printed_after(line, "*"));
  }
  // Equal counts make the indexing by step below valid.
  ASSERT_EQ(printed_steps.size(), r.steps.size()) << name;
  // Steps must be present exactly when the band code is -2.
  EXPECT_EQ(r.steps.empty(), r.conditions->band.code != -2) << name;
  for (std::size_t i = 0; i < r.steps.size(); ++i) {
    // The fixed count guards the column indexes 0, 6 and 10 used below.
    ASSERT_EQ(printed_steps[i].size(), 11u) << name;
    // The tolerances are half a unit of the last printed decimal plus a little slack: 0.00005 for
    // four decimals, 0.05 for the irradiance with one.
    EXPECT_NEAR(printed_steps[i][0], r.steps[i].wavelength_um, 0.5e-4 + 1e-9) << name;
    EXPECT_NEAR(printed_steps[i][6], r.steps[i].solar_irradiance_w_m2_um, 0.05 + 1e-6) << name;
    EXPECT_NEAR(printed_steps[i][10], r.steps[i].apparent_reflectance, 0.5e-4 + 1e-9) << name;
  }
}

}  // namespace dov::testing
