#include "surface/verstraete.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "surface/albedo_quadrature.h"
#include "surface/brdf_table.h"
#include "util/constants.h"

namespace dov {
namespace {

// Options 3 and 4 take 0, 1 or 2; the others 0 or 1.
bool option_acceptable(int element, int value) {
  const int highest = (element == 3 || element == 4) ? 2 : 1;
  return value >= 0 && value <= highest;
}

// The optics and structure findings of mvbp1 in the order it makes them
// (301, 302, 401, 402, then 411 and 412 or 421), for options in range.
struct Findings {
  std::array<int, 6> codes{};
  int count = 0;
  void add(int code) { codes[count++] = code; }
};

Findings parameter_findings(const VersOptions& options, const VersOptics& optics,
                            const VersStruct& struct_) {
  Findings f;
  if (optics(1) < 0.0f || optics(1) > 1.0f) f.add(301);
  if (options(4) == 1 && (optics(2) < -1.0f || optics(2) > 1.0f)) f.add(302);
  if (struct_(1) <= 0.0f) f.add(401);
  if (struct_(2) <= 0.0f) f.add(402);
  if (options(3) == 0) {
    if (struct_(3) < -1.0f || struct_(3) > 1.0f) f.add(411);
    if (struct_(4) < -1.0f || struct_(4) > 1.0f) f.add(412);
  } else if (struct_(3) < -0.4f || struct_(3) > 0.6f) {
    f.add(421);
  }
  return f;
}

struct Message {
  int code;
  const char* text;
};
constexpr std::array<Message, 15> messages_by_code = {{
    {101, "101: option (1) not an acceptable value, reset to 1"},
    {102, "102: option (2) not an acceptable value, reset to 1"},
    {103, "103: option (3) not an acceptable value, reset to 1"},
    {104, "104: option (4) not an acceptable value, reset to 1"},
    {105, "105: option (5) not an acceptable value, reset to 1"},
    {201, "201: illumination zenith angle (angles (1)) not acceptable"},
    {202, "202: observation zenith angle (angles (2)) not acceptable"},
    {203, "203: relative azimuth angle (angles (3)) not acceptable"},
    {301, "301: single scattering albedo (optics (1)) not acceptable"},
    {302, "302: phase function parameter (optics (2) not acceptable"},
    {401, "401: leaf area density (struct (1)) not acceptable"},
    {402, "402: radius of sun flecks (struct (2)) not acceptable"},
    {411, "411: kappa1 (struct (3) with option (3) = 0) not acceptable"},
    {412, "412: kappa2 (struct (4) with option (3) = 0) not acceptable"},
    {421, "421: chil (struct (3) with option (3) = 1) not acceptable"},
}};

std::string_view unpadded_message(int error_code) {
  for (const Message& m : messages_by_code) {
    if (m.code == error_code) return m.text;
  }
  return {};
}

// A message line: one blank, then the 80-column text.
void write_message(Report* messages, int error_code) {
  if (messages == nullptr) return;
  const std::string text = vers_message(error_code);
  if (!text.empty()) messages->write_line(" " + text);
}

// A value in free format, on a line of its own.
std::string free_format(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(value));
  return buf;
}

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

class VerstraeteModel final : public BrdfModel {
 public:
  VerstraeteModel(const BrdfParams& p, Report* messages)
      : options_(p.vers_options),
        optics_(p.vers_optics),
        struct_(p.vers_struct),
        messages_(messages) {}

  void brdf(float, const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table,
            OceanComponents*) const override {
    versbrdf(options_, optics_, struct_, dir, az, table, messages_);
  }

  float albedo(float) const override { return versalbe(options_, optics_, struct_, messages_); }

 private:
  // mvbp1 resets an unacceptable option in this array at the model's first
  // evaluation; the later calls use 1 and write no warning again.
  mutable VersOptions options_;
  VersOptics optics_;
  VersStruct struct_;
  Report* messages_;
};

}  // namespace

Mvbp1Result mvbp1(VersOptions& options, const VersAngles& angles, const VersOptics& optics,
                  const VersStruct& struct_) {
  // Each finding replaces the one before: only the last is reported.
  int error_code = 0;
  for (int i = 1; i <= 5; ++i) {
    if (!option_acceptable(i, options(i))) {
      error_code = 100 + i;
      options(i) = 1;
    }
  }
  if (angles(1) < 0.0f || angles(1) > 1.57f) error_code = 201;
  if (angles(2) < 0.0f || angles(2) > 1.57f) error_code = 202;
  if (angles(3) < 0.0f || angles(3) > two_pi) error_code = 203;
  const Findings findings = parameter_findings(options, optics, struct_);
  if (findings.count > 0) error_code = findings.codes[findings.count - 1];
  if (error_code >= 200) return {-1.0f, error_code};

  const float om = optics(1);
  const float lambda = struct_(1);
  const float r = struct_(2);
  const float mu_s = std::cos(angles(1));
  const float mu_v = std::cos(angles(2));
  const float sin_s = std::sin(angles(1));
  const float sin_v = std::sin(angles(2));
  const float cos_phi = std::cos(angles(3));
  const float cos_g = sin_v * sin_s * cos_phi + mu_s * mu_v;

  // Leaf-orientation (extinction) coefficients for the sun and view
  // directions.
  float kappa_s = struct_(3);
  float kappa_v = struct_(4);
  if (options(3) != 0) {
    const float chil = struct_(3);
    float phi1, phi2;
    if (options(3) == 1) {
      phi1 = 0.5f - (0.33f * chil + 0.6333f) * chil;
      phi2 = 0.877f * (1.0f - 2.0f * phi1);
    } else {
      phi1 = 0.5f - (0.11f * chil + 0.489f) * chil;
      phi2 = 1.0f - 2.0f * phi1;
    }
    kappa_s = phi1 + phi2 * mu_s;
    kappa_v = phi1 + phi2 * mu_v;
  }

  float p = 1.0f;  // isotropic leaf phase function
  if (options(4) == 1) {
    // Henyey-Greenstein with asymmetry a at the angle pi - g. At the hot spot
    // the rounded cos g can come out just above 1, outside arccos.
    const float a = optics(2);
    const float g = std::acos(std::clamp(cos_g, -1.0f, 1.0f));
    p = (1.0f - a * a) / std::pow(1.0f + a * a - 2.0f * a * std::cos(pi - g), 1.5f);
  } else if (options(4) == 2) {
    p = 1.0f + optics(2) * cos_g + optics(3) * (3.0f * (cos_g * cos_g) - 1.0f) / 2.0f;
  }

  const float d = kappa_s * mu_v + kappa_v * mu_s;

  // Hot spot: G is the distance between the sun and view directions
  // projected on the ground per unit height. With nearly equal zenith angles
  // and cos phi = 1 the rounded G^2 can fall just below 0: it is 0 there.
  float phs = 1.0f;  // without the hot-spot term
  if (options(1) == 1) {
    const float tan_s = std::tan(angles(1));
    const float tan_v = std::tan(angles(2));
    const float g2 = tan_v * tan_v + tan_s * tan_s - 2.0f * tan_s * tan_v * cos_phi;
    const float g = std::sqrt(std::max(g2, 0.0f));
    phs = 1.0f + 1.0f / (1.0f + (g / (2.0f * r)) * (2.3023472f * mu_v) / (lambda * kappa_v));
  }

  // Approximate multiple scattering after Dickinson et al.
  float h = 0.0f;
  if (options(5) == 1) {
    const float gam = std::sqrt(1.0f - om);
    h = ((1.0f + mu_s / kappa_s) / (1.0f + gam * mu_s / kappa_s)) *
            ((1.0f + mu_v / kappa_v) / (1.0f + gam * mu_v / kappa_v)) -
        1.0f;
  }

  // BRDF scaling om / 4, or radiance-type scaling om / (4 pi) mu_s.
  const float s =
      options(2) == 1 ? om * 0.25f * kappa_s / d : om * 0.07957747f * kappa_s * mu_s / d;
  return {(p * phs + h) * s, error_code};
}

std::string vers_message(int error_code) {
  const std::string_view text = unpadded_message(error_code);
  if (text.empty()) return {};
  std::string padded(text);
  padded.resize(80, ' ');
  return padded;
}

void versbrdf(VersOptions& options, const VersOptics& optics, const VersStruct& struct_,
              const BrdfDirGrid& dir, const BrdfAzGrid& az, BrdfTable& table, Report* messages) {
  fill_brdf_table(dir, az, table, [&](float mu_s, float mu_v, float phi) {
    VersAngles angles;
    angles(1) = std::acos(mu_s);
    angles(2) = std::acos(mu_v);
    angles(3) = phi;
    if (angles(3) < 0.0f) angles(3) += two_pi;
    if (angles(3) > two_pi) angles(3) -= two_pi;
    const Mvbp1Result result = mvbp1(options, angles, optics, struct_);
    write_message(messages, result.error_code);
    return result.reflectance;
  });
}

float versalbe(VersOptions& options, const VersOptics& optics, const VersStruct& struct_,
               Report* messages) {
  // The quadrature's middle zenith loop is the outgoing direction, its
  // innermost one the incident direction.
  return albedo_quadrature([&](float outgoing, float incident, float phi) {
    VersAngles angles;
    angles(1) = incident;
    angles(2) = outgoing;
    angles(3) = phi;
    const Mvbp1Result result = mvbp1(options, angles, optics, struct_);
    write_message(messages, result.error_code);
    // The Gauss zenith nodes stay below the 1.57 rad limit: these lines are
    // for a stand-alone use with other nodes.
    if (messages != nullptr && result.error_code == 201) {
      messages->write_line(free_format(angles(1)));
    }
    if (messages != nullptr && result.error_code == 202) {
      messages->write_line(free_format(angles(2)));
    }
    return result.reflectance;
  });
}

VersOptions vers_reset_options(VersOptions options) {
  for (int i = 1; i <= 5; ++i) {
    if (!option_acceptable(i, options(i))) options(i) = 1;
  }
  return options;
}

std::optional<std::string> verstraete_parameter_error(const BrdfParams& p) {
  const VersOptions options = vers_reset_options(p.vers_options);
  const VersOptics& optics = p.vers_optics;
  const VersStruct& s = p.vers_struct;

  std::string problems;
  const auto add = [&problems](const char* name, float value, std::string_view why) {
    if (!problems.empty()) problems += "; ";
    problems += std::string(name) + " = " + num(value) + ": " + std::string(why);
  };

  // Parameters the model itself refuses point by point with a -1 result.
  const Findings findings = parameter_findings(options, optics, s);
  for (int n = 0; n < findings.count; ++n) {
    const int code = findings.codes[n];
    const std::string_view text = unpadded_message(code);
    switch (code) {
      case 301:
        add("om", optics(1), text);
        break;
      case 302:
        add("assym", optics(2), text);
        break;
      case 401:
        add("lad", s(1), text);
        break;
      case 402:
        add("rad", s(2), text);
        break;
      case 411:
        add("kpa1", s(3), text);
        break;
      case 412:
        add("kpa2", s(4), text);
        break;
      case 421:
        add("ksil", s(3), text);
        break;
    }
  }

  // Values inside the model's ranges whose results are undefined. The model
  // divides by the given coefficients: at 0 it computes 0 / 0 (both 0, kpa2
  // at the hot spot) or infinity / infinity (multiple scattering); below 0
  // the hot-spot and multiple-scattering terms and 1 / D have poles.
  const char* kappa_reason =
      "the leaf-orientation coefficients kpa1 and kpa2 must be above 0 (the model divides by "
      "them; below 0 its terms have poles)";
  if (options(3) == 0) {
    if (s(3) >= -1.0f && s(3) <= 0.0f) add("kpa1", s(3), kappa_reason);
    if (s(4) >= -1.0f && s(4) <= 0.0f) add("kpa2", s(4), kappa_reason);
  }
  // With |a| = 1 the Henyey-Greenstein function is 0 in every direction but
  // one, where it is 0 / 0 (at the hot spot for a = -1).
  if (options(4) == 1 && (optics(2) == -1.0f || optics(2) == 1.0f)) {
    add("assym", optics(2),
        "the Henyey-Greenstein asymmetry must lie strictly between -1 and 1 (at -1 or 1 the "
        "phase function is 0 / 0 in one direction and 0 in all others)");
  }

  if (problems.empty()) return std::nullopt;
  return "Pinty-Verstraete BRDF: " + problems;
}

std::unique_ptr<BrdfModel> make_verstraete_model(const BrdfParams& p, Report* messages) {
  return std::make_unique<VerstraeteModel>(p, messages);
}

}  // namespace dov
