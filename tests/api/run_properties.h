// Properties every run must have, whatever its deck: a complete report free
// of NaN, infinities and fields too narrow for their number, values within
// their physical bounds; or a refusal with one message naming the record.
// Used by the regression decks' test and by the whole-run fuzzer.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "dov/dov.h"
#include "tests/output/schema_check.h"

namespace dov::testing {

// The violations of a run's properties; empty when the run is sound.
inline std::vector<std::string> run_property_violations(const Result& r) {
  std::vector<std::string> out;
  auto bad = [&out](const std::string& s) { out.push_back(s); };
  // Every document, completed or refused, is valid against docs/result.schema.json.
  for (const std::string& v : result_schema().violations(nlohmann::json::parse(to_json(r)))) {
    bad("the JSON document is not valid against the schema: " + v);
  }
  switch (r.status) {
    case Status::input_error:
      if (r.exit_status != 2)
        bad("an input error with exit status " + std::to_string(r.exit_status));
      if (r.message.rfind("input error", 0) != 0) bad("an input error message: " + r.message);
      if (r.message.find('\n') != std::string::npos) bad("a message of several lines");
      return out;
    case Status::stopped:
      if (r.exit_status != 0) bad("a stop with exit status " + std::to_string(r.exit_status));
      return out;
    case Status::internal_error:
      bad("an internal error: " + r.message);
      return out;
    case Status::solver_divergence:
      if (r.exit_status != 5) bad("a divergence with exit status " + std::to_string(r.exit_status));
      // The phase functions of the built-in models and of their mixtures (83
      // angles) are integrated exactly by the solvers' directions: their
      // orders of scattering always converge.
      if (r.conditions && r.conditions->aerosol.model <= 7) {
        bad("a divergence with the built-in aerosol model " +
            std::to_string(r.conditions->aerosol.model) + ": " + r.message);
      }
      return out;
    case Status::completed:
      break;
  }
  if (!r.conditions || !r.results) {
    bad("a completed run without conditions or results");
    return out;
  }

  // The report's fields.
  std::size_t p = 0;
  int line_no = 0;
  while (p < r.report.size()) {
    std::size_t end = r.report.find('\n', p);
    if (end == std::string::npos) end = r.report.size();
    const std::string line = r.report.substr(p, end - p);
    ++line_no;
    p = end + 1;
    // Rules and the title line begin with "**"; a framed line with "*" alone.
    const bool framed = line.size() > 2 && line[0] == '*' && line[1] != '*';
    if (framed && line.substr(1, line.size() - 2).find("**") != std::string::npos) {
      bad("report line " + std::to_string(line_no) + " has a field filled with asterisks: " + line);
    }
    // How the formatter prints a non-finite number ("NaN", "Inf", "Infinity");
    // the report's own words are in lower case.
    if (line.find("NaN") != std::string::npos || line.find("Inf") != std::string::npos) {
      bad("report line " + std::to_string(line_no) + " has NaN or Inf: " + line);
    }
    // A negative corrected reflectance is no ground: the report says "no solution".
    if ((line.rfind("*       Lambertian case :", 0) == 0 ||
         line.rfind("*       BRDF       case :", 0) == 0) &&
        line.find('-') != std::string::npos) {
      bad("report line " + std::to_string(line_no) +
          " has a negative corrected reflectance: " + line);
    }
  }

  // Bounds of the values.
  const Results& v = *r.results;
  const double eps = 1e-6;
  auto within = [&](const char* name, double x, double lo, double hi) {
    if (!std::isfinite(x)) {
      bad(std::string(name) + " is not finite");
    } else if (x < lo - eps || x > hi + eps) {
      bad(std::string(name) + " = " + std::to_string(x) + " is outside [" + std::to_string(lo) +
          ", " + std::to_string(hi) + "]");
    }
  };
  auto unit_directions = [&](const char* name, const Directions& d) {
    within(name, d.downward, 0, 1);
    within(name, d.upward, 0, 1);
    within(name, d.total, 0, 1);
  };
  const GaseousTransmittances& g = v.gaseous_transmittance;
  for (const Directions* d : {&g.global, &g.water_vapour, &g.ozone, &g.carbon_dioxide, &g.oxygen,
                              &g.nitrous_oxide, &g.methane, &g.carbon_monoxide}) {
    unit_directions("a gaseous transmittance", *d);
  }
  unit_directions("the Rayleigh scattering transmittance", v.scattering_transmittance.rayleigh);
  unit_directions("the aerosol scattering transmittance", v.scattering_transmittance.aerosol);
  unit_directions("the total scattering transmittance", v.scattering_transmittance.total);
  for (double s :
       {v.spherical_albedo.rayleigh, v.spherical_albedo.aerosol, v.spherical_albedo.total}) {
    within("a spherical albedo", s, 0, 1);
  }
  const Components& dop = v.degree_of_polarization_percent;
  for (double d : {dop.rayleigh, dop.aerosol, dop.total}) {
    within("a degree of polarization", d, 0, 100);
  }
  // The polarized part of the signal cannot exceed the signal.
  within("the total polarization ratio", v.polarization_ratio, 0, 1);

  // Energy at the ground: the irradiance there is direct, diffuse or sent
  // back by the environment, each a share of it (all 0 where nothing comes
  // through), none less than nothing (a total transmittance below its
  // direct part once gave a negative diffuse part).
  const double f_dir = v.direct_irradiance_fraction, f_dif = v.diffuse_irradiance_fraction,
               f_env = v.environment_irradiance_fraction;
  within("the direct irradiance fraction", f_dir, 0, 1);
  within("the diffuse irradiance fraction", f_dif, 0, 1);
  within("the environment irradiance fraction", f_env, 0, 1);
  within("the sum of the irradiance fractions", f_dir + f_dif + f_env, 0, 1 + 1e-5);
  within("the direct irradiance", v.direct_irradiance_w_m2_um, 0, HUGE_VAL);
  within("the diffuse irradiance", v.diffuse_irradiance_w_m2_um, 0, HUGE_VAL);
  within("the environment irradiance", v.environment_irradiance_w_m2_um, 0, HUGE_VAL);
  // The light the ground sends to the sensor, through its environment and
  // from the target itself.
  within("the background reflectance", v.background_reflectance, 0, HUGE_VAL);
  within("the pixel reflectance", v.pixel_reflectance, 0, HUGE_VAL);
  // The plane albedo of a scene (its reflectance integrated over the view
  // hemisphere) is not a result of one run, which sees one direction: the
  // directional reflectance of a white ground under a clear sky is itself
  // above 1 in places (1.09 at 0.35 um, sun and view at 30 degrees,
  // forward). What bounds it within one run is the atmosphere's own energy:
  // its transmittances and spherical albedo above (within 0..1), the
  // irradiance shares here. tests/run/energy_limits_test.cpp integrates the
  // plane albedo over the view directions of many runs.

  // About the radiance of the sun's disk at most: 3.0e7 W/m2/sr/um at its
  // brightest wavelength (2057 W/m2/um over 6.79e-5 sr), with a margin for
  // the sun's distance through the year.
  within("the apparent radiance", v.apparent_radiance_w_m2_sr_um, 0, 3.5e7);
  // A corrected reflectance said to be a solution is a ground's: a Lambertian
  // one within 0 .. 1, a BRDF in the view direction not below 0.
  if (r.correction) {
    const CorrectionResult& k = *r.correction;
    if (k.lambertian_solved)
      within("the Lambertian corrected reflectance", k.lambertian_reflectance, 0, 1);
    if (k.brdf_solved && !(k.brdf_reflectance >= 0)) {
      bad("the BRDF corrected reflectance " + std::to_string(k.brdf_reflectance) + " is below 0");
    }
  }
  return out;
}

}  // namespace dov::testing
