/*
 * Describes the parameters of the BRDF models as constant tables, with the lookups, accessors and
 * range check that work on them. A row ties a parameter's name and unit to a pointer to its member
 * in BrdfParams, and may add a range; rows form records, and records form the entries of the model
 * table. A caller finds a model by code, takes a parameter from its records or by name, reaches
 * the value through brdf_real or brdf_integer, and can pass a real value to brdf_range_error.
 * Three models also carry a check function that sees the whole parameter set.
 */
#include "deck/brdf_vocabulary.h"

#include <cstdio>
#include <string_view>

#include "surface/iaquinta.h"
#include "surface/kuusk.h"
#include "surface/verstraete.h"

namespace dov {

namespace {

using B = BrdfParams;

// Each of these helpers sets one member pointer of BrdfField, plus an index for arrays. The
// accessors brdf_real and brdf_integer tell the cases apart by which array pointer is set, so a
// field must never carry two.
constexpr BrdfField real(float B::*m) { return BrdfField{.real = m}; }
constexpr BrdfField integer(int B::*m) { return BrdfField{.integer = m}; }
// The index is passed unchanged to the array's own operator(), and counts from 1 in the rows
// below.
constexpr BrdfField option(int i) { return BrdfField{.int_array = &B::vers_options, .index = i}; }
constexpr BrdfField structure(int i) {
  return BrdfField{.real_array4 = &B::vers_struct, .index = i};
}
constexpr BrdfField optics(int i) { return BrdfField{.real_array3 = &B::vers_optics, .index = i}; }
// Neither accessor looks at the table pointer, so code that walks the parameters must handle a
// table field itself and not pass it to brdf_real.
constexpr BrdfField table(OffsetArray2<float, 1, 10, 1, 13> B::*m) { return BrdfField{.table = m}; }

// The phase asymmetry of Hapke and Rahman: +-1 leaves 0 / 0 in the peak direction.
constexpr BrdfRange asymmetry{RangeKind::above_below, -1.0f, 1.0f};

// 0: measured BRDF.
constexpr BrdfParam measured_sun[] = {{"user_brdf_sun", "", false, table(&B::user_brdf_sun)}};
constexpr BrdfParam measured_view[] = {{"user_brdf_view", "", false, table(&B::user_brdf_view)}};
constexpr BrdfParam measured_albedo[] = {{"brdf_albedo", "", false, real(&B::brdf_albedo)}};
// The lower bound of 0 is not tested, because at_most reads only the upper one. The reason text
// brings its own colon, since brdf_range_error appends it directly after the bound.
constexpr BrdfParam measured_obs[] = {
    {"brdf_obs", "", false, real(&B::brdf_obs),
     BrdfRange{RangeKind::at_most, 0.0f, max_brdf, UnitIn::none,
               ": no surface in sunlight looks brighter than the sun"}}};
constexpr BrdfRecord measured[] = {{"measured BRDF for sun incidence", measured_sun},
                                   {"measured BRDF toward the view direction", measured_view},
                                   {"measured albedo", measured_albedo},
                                   {"measured BRDF in the observation direction", measured_obs}};

// 1: Hapke. The single-scattering albedo divides the hot-spot amplitude and
// enters a square root of 1 - om; a hot-spot width of 0 leaves 0 / 0.
constexpr BrdfParam hapke_params[] = {
    {"om", "", false, real(&B::hapke_om), {RangeKind::above_at_most, 0.0f, 1.0f}, CheckAt::end},
    {"af", "", false, real(&B::hapke_af), asymmetry, CheckAt::end},
    {"s0", "", false, real(&B::hapke_s0)},
    {"h", "", false, real(&B::hapke_h), {RangeKind::above, 0.0f, 0.0f}, CheckAt::end}};
constexpr BrdfRecord hapke[] = {{"Hapke parameters", hapke_params}};
// These are the parameters marked CheckAt::end. The spelling must match the rows above, or
// brdf_param finds nothing under that name. The parameter s0 has no range and is left out.
constexpr const char* hapke_checks[] = {"om", "af", "h"};

// 2: Pinty-Verstraete; options 1 and 2 are always 1.
constexpr BrdfParam verstraete_options[] = {
    {"vers_options(1)", "", true, option(1), {}, CheckAt::read, false, 0, 0, true, 1},
    {"vers_options(2)", "", true, option(2), {}, CheckAt::read, false, 0, 0, true, 1},
    {"kappa_option", "", true, option(3)},
    {"phase_option", "", true, option(4)},
    {"scattering_option", "", true, option(5)}};
// These rows carry no ranges; the conditions on this model's parameters come from
// verstraete_check, which receives the filled BrdfParams.
constexpr BrdfParam verstraete_structure[] = {{"lad", "", false, structure(1)},
                                              {"rad", "", false, structure(2)},
                                              {"kpa1", "", false, structure(3)},
                                              {"kpa2", "", false, structure(4)}};
constexpr BrdfParam verstraete_optics[] = {
    {"om", "", false, optics(1)}, {"assym", "", false, optics(2)}, {"beta2", "", false, optics(3)}};
constexpr BrdfRecord verstraete[] = {{"Pinty-Verstraete options", verstraete_options},
                                     {"Pinty-Verstraete canopy structure", verstraete_structure},
                                     {"Pinty-Verstraete leaf optics", verstraete_optics}};

// 3: Roujean.
constexpr BrdfParam roujean_params[] = {{"k0", "", false, real(&B::k0)},
                                        {"k1", "", false, real(&B::k1)},
                                        {"k2", "", false, real(&B::k2)}};
// Roujean, like Walthall, Minnaert and MODIS below, has neither ranges in its rows nor a check in
// the model table, so nothing here limits its values.
constexpr BrdfRecord roujean[] = {{"Roujean parameters", roujean_params}};

// 4: Walthall.
constexpr BrdfParam walthall_params[] = {{"a", "", false, real(&B::walt_a)},
                                         {"ap", "", false, real(&B::walt_ap)},
                                         {"b", "", false, real(&B::walt_b)},
                                         {"om", "", false, real(&B::walt_om)}};
constexpr BrdfRecord walthall[] = {{"Walthall parameters", walthall_params}};

// 5: Minnaert.
constexpr BrdfParam minnaert_params[] = {{"par1", "", false, real(&B::par1)},
                                         {"par2", "", false, real(&B::par2)}};
constexpr BrdfRecord minnaert[] = {{"Minnaert parameters", minnaert_params}};

// 6: ocean. The slope variance of the waves grows with the wind: a calm sea
// is a mirror whose glint the model cannot represent. The salinity is in
// parts per thousand of the water's mass: above 1000 no meaning (the saltiest
// brines hold about 350); below 0.001 it takes that of the open sea.
constexpr BrdfParam ocean_params[] = {{"wind_speed",
                                       "m/s",
                                       false,
                                       real(&B::wind_speed),
                                       {RangeKind::above, 0.0f, 0.0f, UnitIn::bounds}},
                                      {"wind_azimuth",
                                       "degrees",
                                       false,
                                       real(&B::wind_azimuth),
                                       {RangeKind::between, -360.0f, 360.0f, UnitIn::bounds}},
                                      {"salinity",
                                       "ppt",
                                       false,
                                       real(&B::salinity),
                                       {RangeKind::at_most, 0.0f, 1000.0f, UnitIn::both},
                                       CheckAt::end,
                                       true,
                                       0.001f,
                                       34.3f},
                                      {"pigment",
                                       "mg/m3",
                                       false,
                                       real(&B::pigment),
                                       {RangeKind::not_negative, 0.0f, 0.0f, UnitIn::value},
                                       CheckAt::end}};
constexpr BrdfRecord ocean[] = {{"ocean parameters", ocean_params}};
// The wind speed and azimuth have ranges too, but they are not marked CheckAt::end and so are not
// listed.
constexpr const char* ocean_checks[] = {"pigment", "salinity"};

// 7: Iaquinta-Pinty.
constexpr BrdfParam iaquinta_options[] = {
    {"leaf_distribution", "", true, integer(&B::leaf_distribution)},
    {"hot_spot_flag", "", true, integer(&B::hot_spot_flag)}};
// BrdfParams holds the parameters of all the models side by side, so this lai and the Kuusk lai
// share a name but are stored apart, in lai and kuusk_lai.
constexpr BrdfParam iaquinta_canopy[] = {{"lai", "", false, real(&B::lai)},
                                         {"hot_spot", "", false, real(&B::hot_spot)}};
constexpr BrdfParam iaquinta_optics[] = {{"rl", "", false, real(&B::rl)},
                                         {"tl", "", false, real(&B::tl)},
                                         {"rs", "", false, real(&B::rs)}};
constexpr BrdfRecord iaquinta[] = {{"Iaquinta-Pinty options", iaquinta_options},
                                   {"Iaquinta-Pinty canopy", iaquinta_canopy},
                                   {"Iaquinta-Pinty optics", iaquinta_optics}};

// 8: Rahman. Rho0 is the reflectance level of the surface. With xk at -1 or
// below the BRDF grows toward the horizon so fast that the albedo integral
// diverges; far above 1 its 32-bit powers overflow (NaN from about 30).
constexpr BrdfParam rahman_params[] = {
    {"rho0", "", false, real(&B::rho0), {RangeKind::between, 0.0f, 1.0f}, CheckAt::end},
    {"af", "", false, real(&B::rahman_af), asymmetry, CheckAt::end},
    {"xk", "", false, real(&B::xk), {RangeKind::above_at_most, -1.0f, 20.0f}, CheckAt::end}};
constexpr BrdfRecord rahman[] = {{"Rahman parameters", rahman_params}};
// All three parameters have ranges. Their ends differ: rho0 may be exactly 0 or 1, af may not
// reach -1 or 1, and xk may be 20 but not -1.
constexpr const char* rahman_checks[] = {"af", "rho0", "xk"};

// 9: Kuusk.
constexpr BrdfParam kuusk_canopy[] = {{"lai", "", false, real(&B::kuusk_lai)},
                                      {"eps", "", false, real(&B::eps)},
                                      {"thm", "degrees", false, real(&B::thm)},
                                      {"sl", "", false, real(&B::sl)}};
constexpr BrdfParam kuusk_leaf[] = {{"cab", "ug/cm2", false, real(&B::cab)},
                                    {"cw", "cm", false, real(&B::cw)},
                                    {"n", "", false, real(&B::leaf_n)},
                                    {"cn", "", false, real(&B::cn)},
                                    {"rsl1", "", false, real(&B::rsl1)}};
constexpr BrdfRecord kuusk[] = {{"Kuusk canopy", kuusk_canopy},
                                {"Kuusk leaf and soil", kuusk_leaf}};

// 10: MODIS kernels.
constexpr BrdfParam modis_params[] = {{"p1", "", false, real(&B::p1)},
                                      {"p2", "", false, real(&B::p2)},
                                      {"p3", "", false, real(&B::p3)}};
constexpr BrdfRecord modis[] = {{"MODIS BRDF parameters", modis_params}};

// The two unnamed floats are the band limits, which only the Kuusk check uses. They stay in the
// signature so that all three checks fit the same member of BrdfModelTerms.
std::optional<std::string> verstraete_check(const BrdfParams& b, float, float) {
  return verstraete_parameter_error(b);
}
// Its one check is a vanishing leaf area index.
std::optional<std::string> iaquinta_check(const BrdfParams& b, float, float) {
  return iaquinta_parameter_error(b);
}
// Checked at the leaf and soil table rows the band reaches.
std::optional<std::string> kuusk_check(const BrdfParams& b, float wl_inf, float wl_sup) {
  return kuusk_parameter_error(b, wl_inf, wl_sup);
}

// Rows are found by their code, not their position, so a new model needs a code of its own. After
// the records come the names of the parameters checked at the end, then the check function; an
// empty {} keeps the place of the names when a model has only a function. The "lai" of
// Iaquinta-Pinty names the parameter its single check is about.
const BrdfModelTerms models[] = {
    {0, "measured", measured},
    {1, "Hapke", hapke, hapke_checks},
    {2, "Pinty-Verstraete", verstraete, {}, verstraete_check},
    {3, "Roujean", roujean},
    {4, "Walthall", walthall},
    {5, "Minnaert", minnaert},
    {6, "ocean", ocean, ocean_checks},
    {7, "Iaquinta-Pinty", iaquinta, {}, iaquinta_check, "lai"},
    {8, "Rahman", rahman, rahman_checks},
    {9, "Kuusk", kuusk, {}, kuusk_check},
    {10, "MODIS", modis},
};

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::span<const BrdfModelTerms> brdf_vocabulary() { return models; }

const BrdfModelTerms* brdf_model_of(int code) {
  for (const BrdfModelTerms& m : models) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

// Names are unique only within a model: "om" leads to hapke_om for Hapke but to walt_om for
// Walthall. The records are searched in order and the first match wins, so a name repeated within
// one model would hide the later row.
const BrdfParam* brdf_param(const BrdfModelTerms& model, std::string_view name) {
  for (const BrdfRecord& r : model.records) {
    for (const BrdfParam& p : r.params) {
      if (name == p.name) return &p;
    }
  }
  return nullptr;
}

// The field must be a real one, neither integer nor table. The array pointers are tested first
// because the scalar pointer is the fallback and is not set for array elements: "lad" yields
// vers_struct(1), while "k0" yields the plain member. The result refers into b, so a caller can
// store a value through it and must not outlive b.
float& brdf_real(BrdfParams& b, const BrdfField& f) {
  if (f.real_array4 != nullptr) return (b.*f.real_array4)(f.index);
  if (f.real_array3 != nullptr) return (b.*f.real_array3)(f.index);
  return b.*f.real;
}

// Meant for the rows whose third entry is true, which are those built with option or integer:
// "kappa_option" yields vers_options(3), "hot_spot_flag" the plain member.
int& brdf_integer(BrdfParams& b, const BrdfField& f) {
  if (f.int_array != nullptr) return (b.*f.int_array)(f.index);
  return b.*f.integer;
}

// An empty string means the value is in range. Otherwise the text is built from the bound, the
// unit and the reason: a salinity of 1200 gives "salinity must be at most 1000 ppt, found 1200
// ppt", and a wind speed of 0 gives "wind_speed must be above 0 m/s, found 0".
std::string brdf_range_error(const BrdfParam& p, float v) {
  const BrdfRange& r = p.range;
  bool ok = true;
  std::string must;
  switch (r.kind) {
    case RangeKind::any:
      return {};
    case RangeKind::between:
      ok = v >= r.lo && v <= r.hi;
      must = "be between " + num(r.lo) + " and " + num(r.hi);
      break;
    // Only the lower end is excluded. For the Hapke om this refuses 0, a divisor, and accepts 1,
    // where the square root of 1 - om is still real.
    case RangeKind::above_at_most:
      ok = v > r.lo && v <= r.hi;
      must = "be above " + num(r.lo) + " and at most " + num(r.hi);
      break;
    case RangeKind::above_below:
      ok = v > r.lo && v < r.hi;
      must = "be above " + num(r.lo) + " and below " + num(r.hi);
      break;
    case RangeKind::above:
      ok = v > r.lo;
      must = "be above " + num(r.lo);
      break;
    // The negated comparison lets NaN through, unlike the kinds above, and writing it as v <= r.hi
    // would change that. A negative salinity also passes, as there is no lower bound.
    case RangeKind::at_most:
      ok = !(v > r.hi);
      must = "be at most " + num(r.hi);
      break;
    // The text starts with "not", so the sentence reads "pigment must not be negative, found -1
    // mg/m3"; there is no bound to print, and the unit can only follow the value.
    case RangeKind::not_negative:
      ok = !(v < 0.0f);
      must = "not be negative";
      break;
  }
  if (ok) return {};
  // A parameter without a unit leaves a lone space here, so its range must keep UnitIn::none to
  // avoid a stray blank in the message.
  const std::string unit = std::string(" ") + p.unit;
  std::string m = std::string(p.name) + " must " + must;
  if (r.unit_in == UnitIn::bounds || r.unit_in == UnitIn::both) m += unit;
  // A reason is closed with a semicolon because it stands between the bound and the value found;
  // without one a comma is enough.
  m += r.reason != nullptr ? std::string(r.reason) + "; found " : std::string(", found ");
  m += num(v);
  if (r.unit_in == UnitIn::value || r.unit_in == UnitIn::both) m += unit;
  return m;
}

}  // namespace dov
