/*
 * Maps each built-in band code to its name and bounds, to the sensor routine that loads it and to
 * its fixed-width report name. Two tables drive everything: the catalogue is indexed directly by
 * code, and the routes turn a code into a sensor and a band index, or back again. The report names
 * are built from the catalogue at compile time, and static assertions stop the build when a code
 * is out of order or a name is too long. Codes outside the tables throw std::out_of_range, while
 * unusable wavelength bounds throw InputError.
 */
#include "spectra/band_catalogue.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "spectra/sensors.h"
#include "util/input_error.h"

namespace dov {

namespace {

// Names and bounds (um) of the built-in bands, by band code.
constexpr std::array<BuiltinBand, last_builtin_code - first_builtin_code + 1> catalogue{{
    {2, "meteosat", 0.35f, 1.11f},
    {3, "goes east", 0.49f, 0.9f},
    {4, "goes west", 0.49f, 0.9f},
    {5, "avhrr 1 (noaa6)", 0.55f, 0.75f},
    {6, "avhrr 2 (noaa6)", 0.69f, 1.12f},
    {7, "avhrr 1 (noaa7)", 0.5f, 0.8f},
    {8, "avhrr 2 (noaa7)", 0.64f, 1.17f},
    {9, "avhrr 1 (noaa8)", 0.54f, 1.01f},
    {10, "avhrr 2 (noaa8)", 0.68f, 1.12f},
    {11, "avhrr 1 (noaa9)", 0.53f, 0.81f},
    {12, "avhrr 2 (noaa9)", 0.68f, 1.17f},
    {13, "avhrr 1 (noaa10)", 0.53f, 0.78f},
    {14, "avhrr 2 (noaa10)", 0.6f, 1.19f},
    {15, "avhrr 1 (noaa11)", 0.54f, 0.82f},
    {16, "avhrr 2 (noaa11)", 0.6f, 1.12f},
    {17, "hrv1 1", 0.47f, 0.65f},
    {18, "hrv1 2", 0.6f, 0.72f},
    {19, "hrv1 3", 0.73f, 0.93f},
    {20, "hrv1 pan", 0.47f, 0.79f},
    {21, "hrv2 1", 0.47f, 0.65f},
    {22, "hrv2 2", 0.59f, 0.73f},
    {23, "hrv2 3", 0.74f, 0.94f},
    {24, "hrv2 pan", 0.47f, 0.79f},
    {25, "tm  1", 0.43f, 0.56f},
    {26, "tm  2", 0.5f, 0.65f},
    {27, "tm  3", 0.58f, 0.74f},
    {28, "tm  4", 0.73f, 0.95f},
    {29, "tm  5", 1.5025f, 1.89f},
    {30, "tm  7", 1.95f, 2.41f},
    {31, "mss 4", 0.475f, 0.64f},
    {32, "mss 5", 0.58f, 0.75f},
    {33, "mss 6", 0.655f, 0.855f},
    {34, "mss 7", 0.785f, 1.1f},
    {35, "mas 1", 0.5025f, 0.5875f},
    {36, "mas 2", 0.6075f, 0.7f},
    {37, "mas 3", 0.83f, 0.9125f},
    {38, "mas 4", 0.9f, 0.9975f},
    {39, "mas 5", 1.82f, 1.9575f},
    {40, "mas 6", 2.095f, 2.1925f},
    {41, "mas 7", 3.58f, 3.87f},
    {42, "modis 1", 0.61f, 0.685f},
    {43, "modis 2", 0.82f, 0.9025f},
    {44, "modis 3", 0.45f, 0.4825f},
    {45, "modis 4", 0.54f, 0.57f},
    {46, "modis 5", 1.215f, 1.27f},
    {47, "modis 6", 1.6f, 1.665f},
    {48, "modis 7", 2.0575f, 2.1825f},
    {49, "modis 8", 0.4025f, 0.4225f},
    {50, "avhrr 1 (noaa12)", 0.5f, 1.0f},
    {51, "avhrr 2 (noaa12)", 0.65f, 1.12f},
    {52, "avhrr 1 (noaa14)", 0.5f, 1.11f},
    {53, "avhrr 2 (noaa14)", 0.68f, 1.1f},
    {54, "polder 1", 0.4125f, 0.4775f},
    {55, "polder 2", 0.41f, 0.5225f},
    {56, "polder 3", 0.5325f, 0.595f},
    {57, "polder 4", 0.63f, 0.7025f},
    {58, "polder 5", 0.745f, 0.78f},
    {59, "polder 6", 0.7f, 0.83f},
    {60, "polder 7", 0.81f, 0.92f},
    {61, "polder 8", 0.865f, 0.94f},
    {62, "seawifs 1", 0.3825f, 0.7f},
    {63, "seawifs 2", 0.38f, 0.58f},
    {64, "seawifs 3", 0.38f, 1.02f},
    {65, "seawifs 4", 0.38f, 1.02f},
    {66, "seawifs 5", 0.3825f, 1.15f},
    {67, "seawifs 6", 0.3825f, 1.05f},
    {68, "seawifs 7", 0.38f, 1.15f},
    {69, "seawifs 8", 0.38f, 1.15f},
    {70, "aatsr   1", 0.525f, 0.5925f},
    {71, "aatsr   2", 0.6275f, 0.6975f},
    {72, "aatsr   3", 0.8325f, 0.9025f},
    {73, "aatsr   4", 1.4475f, 1.7775f},
    {74, "meris   1", 0.4025f, 0.42f},
    {75, "meris   2", 0.4325f, 0.45f},
    {76, "meris   3", 0.48f, 0.4975f},
    {77, "meris   4", 0.5f, 0.5175f},
    {78, "meris   5", 0.55f, 0.5675f},
    {79, "meris   6", 0.61f, 0.6275f},
    {80, "meris   7", 0.655f, 0.6725f},
    {81, "meris   8", 0.6725f, 0.6875f},
    {82, "meris   9", 0.7f, 0.7175f},
    {83, "meris   10", 0.745f, 0.76f},
    {84, "meris   11", 0.755f, 0.765f},
    {85, "meris   12", 0.7675f, 0.79f},
    {86, "meris   13", 0.85f, 0.8775f},
    {87, "meris   14", 0.875f, 0.8925f},
    {88, "meris   15", 0.89f, 0.9075f},
    {89, "gli     1", 0.37f, 0.3925f},
    {90, "gli     2", 0.3875f, 0.4125f},
    {91, "gli     3", 0.3975f, 0.4275f},
    {92, "gli     4", 0.4325f, 0.4525f},
    {93, "gli     5", 0.4475f, 0.47f},
    {94, "gli     6", 0.475f, 0.505f},
    {95, "gli     7", 0.5075f, 0.5325f},
    {96, "gli     8", 0.5275f, 0.56f},
    {97, "gli     9", 0.5475f, 0.5825f},
    {98, "gli     10", 0.61f, 0.64f},
    {99, "gli     11", 0.6525f, 0.6825f},
    {100, "gli     12", 0.665f, 0.695f},
    {101, "gli     13", 0.6625f, 0.6975f},
    {102, "gli     14", 0.6925f, 0.7275f},
    {103, "gli     15", 0.6925f, 0.7275f},
    {104, "gli     16", 0.7325f, 0.7675f},
    {105, "gli     17", 0.75f, 0.775f},
    {106, "gli     18", 0.84f, 0.8925f},
    {107, "gli     19", 0.85f, 0.88f},
    {108, "gli     20", 0.415f, 0.5075f},
    {109, "gli     21", 0.505f, 0.58f},
    {110, "gli     22", 0.6075f, 0.715f},
    {111, "gli     23", 0.745f, 0.9075f},
    {112, "gli     24", 1.03f, 1.07f},
    {113, "gli     25", 1.085f, 1.19f},
    {114, "gli     26", 1.22f, 1.2625f},
    {115, "gli     27", 1.3475f, 1.415f},
    {116, "gli     28", 1.515f, 1.77f},
    {117, "gli     29", 2.055f, 2.345f},
    {118, "gli     30", 3.22f, 4.0f},
    {119, "ali     1p", 0.4225f, 0.4625f},
    {120, "ali     1", 0.4325f, 0.55f},
    {121, "ali      2", 0.5f, 0.63f},
    {122, "ali      3", 0.5775f, 0.73f},
    {123, "ali     4", 0.7525f, 0.8375f},
    {124, "ali     4p", 0.8025f, 0.935f},
    {125, "ali     5p", 1.13f, 1.345f},
    {126, "ali     5", 1.47f, 1.82f},
    {127, "ali      7", 1.98f, 2.53f},
    {128, "aster   1", 0.485f, 0.6425f},
    {129, "aster   2", 0.59f, 0.73f},
    {130, "aster   3n", 0.72f, 0.9075f},
    {131, "aster   3b", 0.72f, 0.9225f},
    {132, "aster   4", 1.57f, 1.7675f},
    {133, "aster   5", 2.12f, 2.2825f},
    {134, "aster   6", 2.15f, 2.295f},
    {135, "aster   7", 2.21f, 2.39f},
    {136, "aster   8", 2.25f, 2.44f},
    {137, "aster   9", 2.2975f, 2.4875f},
    {138, "etm     1", 0.435f, 0.52f},
    {139, "etm     2", 0.5f, 0.6225f},
    {140, "etm     3", 0.615f, 0.7025f},
    {141, "etm     4", 0.74f, 0.9125f},
    {142, "etm     5", 1.51f, 1.7875f},
    {143, "etm     7", 2.015f, 2.3775f},
    {144, "hypblue  1", 0.4375f, 0.5f},
    {145, "hypblue  2", 0.435f, 0.52f},
    {146, "vgt     1", 0.4175f, 0.5f},
    {147, "vgt     2", 0.5975f, 0.7675f},
    {148, "vgt     3", 0.7325f, 0.9575f},
    {149, "vgt     4", 1.5225f, 1.8f},
    {150, "viirs   m1", 0.4025f, 0.4225f},
    {151, "viirs   m2", 0.435f, 0.455f},
    {152, "viirs   m3", 0.4775f, 0.4975f},
    {153, "viirs   m4", 0.545f, 0.565f},
    {154, "viirs   m5", 0.6625f, 0.6825f},
    {155, "viirs   m6", 0.7375f, 0.7525f},
    {156, "viirs   m7", 0.845f, 0.885f},
    {157, "viirs   m8", 1.23f, 1.25f},
    {158, "viirs   m9", 1.37f, 1.385f},
    {159, "viirs   m10", 1.58f, 1.64f},
    {160, "viirs   m11", 2.225f, 2.275f},
    {161, "viirs   m12", 3.61f, 3.79f},
    {162, "viirs  i1", 0.6f, 0.68f},
    {163, "viirs   i2", 0.845f, 0.885f},
    {164, "viirs   i3", 1.58f, 1.64f},
    {165, "viirs  i4", 3.55f, 3.93f},
}};

// builtin_band finds a row by subtracting the first code, so row k must hold code k + 2. A row
// left out or swapped would give other bands the wrong name and bounds; here it fails the build
// instead.
constexpr bool codes_in_order() {
  for (std::size_t k = 0; k < catalogue.size(); ++k)
    if (catalogue[k].code != first_builtin_code + static_cast<int>(k)) return false;
  return true;
}
static_assert(codes_in_order());

// Codes first..last are served by `sensor` with band index = code - offset.
struct CodeRange {
  int first;
  int last;
  Sensor sensor;
  int offset;
};

// The rows cover codes 2 to 165 without gap or overlap, and indices count from 1 within a sensor.
// The index is a position, not the number in the band's name: code 30, "tm  7", gives 30 - 24 = 6,
// and code 132, "aster   4", gives 5 because 3n and 3b take indices 3 and 4. The avhrr has two
// rows because its codes are not contiguous.
constexpr std::array<CodeRange, 20> routes{{
    {2, 2, Sensor::meteo, 1},         {3, 4, Sensor::goes, 2},
    {5, 16, Sensor::avhrr, 4},        {17, 24, Sensor::hrv, 16},
    {25, 30, Sensor::tm, 24},         {31, 34, Sensor::mss, 30},
    {35, 41, Sensor::mas, 34},        {42, 49, Sensor::modis, 41},
    {50, 53, Sensor::avhrr, 37},  // bands 13-16 of the avhrr routine
    {54, 61, Sensor::polder, 53},     {62, 69, Sensor::seawifs, 61},
    {70, 73, Sensor::aatsr, 69},      {74, 88, Sensor::meris, 73},
    {89, 118, Sensor::gli, 88},       {119, 127, Sensor::ali, 118},
    {128, 137, Sensor::aster, 127},   {138, 143, Sensor::etm, 137},
    {144, 145, Sensor::hypblue, 143}, {146, 149, Sensor::vgt, 145},
    {150, 165, Sensor::viirs, 149},
}};

// Indexed by the value of the Sensor enumerator, so the order here must follow the enumeration.
constexpr std::array<std::string_view, 19> sensor_names{
    "meteo", "goes",  "avhrr", "hrv", "tm",    "mss", "mas",     "modis", "polder", "seawifs",
    "aatsr", "meris", "gli",   "ali", "aster", "etm", "hypblue", "vgt",   "viirs"};

// The report names: entry k for band code k.
constexpr int nsat_count = last_builtin_code + 1;
// Just wide enough for the longest name: "avhrr 1 (noaa10)" has 16 characters and one leading
// blank.
constexpr int nsat_width = 17;
using NsatTable = std::array<std::array<char, nsat_width>, nsat_count>;

// Leading blanks are part of the report text: two for codes 25 to 49, one for the others,
// including codes 0 and 1.
constexpr int nsat_lead(int code) { return code >= 25 && code <= 49 ? 2 : 1; }

// The copy in make_nsat does not check lengths, so each catalogue name with its leading blanks
// must fit the width. A longer name needs a larger nsat_width, which changes the length of all
// report names.
constexpr bool names_fit() {
  for (const BuiltinBand& b : catalogue)
    if (nsat_lead(b.code) + static_cast<int>(b.name.size()) > nsat_width) return false;
  return true;
}
static_assert(names_fit());

// Fills one entry per code from 0 to 165. Codes 0 and 1 have no catalogue row and are put in by
// hand; the rest follow the catalogue, so a renamed band changes its report name too.
constexpr NsatTable make_nsat() {
  NsatTable t{};
  auto put = [&t](int code, std::string_view name) {
    std::array<char, nsat_width>& e = t[static_cast<std::size_t>(code)];
    // Entries start as zero bytes; blanks are written first so that the part after the name is
    // padding and not NULs. Code 42 becomes two blanks, "modis 1" and eight blanks.
    for (char& c : e) c = ' ';
    const int lead = nsat_lead(code);
    for (std::size_t i = 0; i < name.size(); ++i) e[static_cast<std::size_t>(lead) + i] = name[i];
  };
  put(0, "constant");
  put(1, "user s");
  for (const BuiltinBand& b : catalogue) put(b.code, b.name);
  return t;
}

constexpr NsatTable nsat_table = make_nsat();

// Being noreturn, it lets band_route and load_band end with this call instead of a return value.
[[noreturn]] void no_such_code(int band_code) {
  throw std::out_of_range("band code " + std::to_string(band_code) + " is not a built-in band");
}

}  // namespace

// Takes the first row whose range holds the code and subtracts that row's offset: code 52 falls in
// 50 to 53 and gives avhrr with index 52 - 37 = 15.
BandRoute band_route(int band_code) {
  for (const CodeRange& r : routes)
    if (band_code >= r.first && band_code <= r.last) return {r.sensor, band_code - r.offset};
  no_such_code(band_code);
}

const BuiltinBand& builtin_band(int band_code) {
  // Must come before the subtraction below, since a code under the first one would turn into a
  // huge unsigned index.
  if (band_code < first_builtin_code || band_code > last_builtin_code) no_such_code(band_code);
  return catalogue[static_cast<std::size_t>(band_code - first_builtin_code)];
}

// The inverse of band_route. A sensor may have several rows, so a row whose range does not hold
// the resulting code is passed over rather than refused. For avhrr index 14 the first row gives
// 18, beyond its last code 16; the second gives 14 + 37 = 51, "avhrr 2 (noaa12)". Only when no row
// fits does it throw.
const BuiltinBand& builtin_band(Sensor sensor, int index) {
  for (const CodeRange& r : routes) {
    if (r.sensor != sensor) continue;
    const int code = index + r.offset;
    if (code >= r.first && code <= r.last) return builtin_band(code);
  }
  throw std::out_of_range(std::string(sensor_name(sensor)) + " has no band " +
                          std::to_string(index));
}

// Sums all rows of the sensor, so avhrr has 12 + 4 = 16 bands. Since the indices of a sensor run
// on from 1 without a gap, the valid ones are 1 to this count.
int band_count(Sensor sensor) {
  int n = 0;
  for (const CodeRange& r : routes)
    if (r.sensor == sensor) n += r.last - r.first + 1;
  return n;
}

// The index is not checked, so `sensor` must be one of the named enumerators.
std::string_view sensor_name(Sensor sensor) {
  return sensor_names[static_cast<std::size_t>(sensor)];
}

// The view always spans 17 characters, trailing blanks included, with no terminating NUL after
// them. It points into the static table, so it stays valid for the whole run.
std::string_view nsat(int band_code) {
  // Code -2 shares the name "constant" with code 0; other negative codes throw.
  const int k = band_code == -2 ? 0 : band_code;
  if (k < 0 || k >= nsat_count)
    throw std::out_of_range("band code " + std::to_string(band_code) + " has no band name");
  return {nsat_table[static_cast<std::size_t>(k)].data(), nsat_width};
}

void load_band(int band_code, DoviFfu& ffu) {
  // Throws for an unknown code before `ffu` is touched.
  const BandRoute r = band_route(band_code);
  // There is no default label, so a compiler can warn when a new sensor lacks its case. The meteo
  // routine takes no index because that sensor has a single band.
  switch (r.sensor) {
    case Sensor::meteo:
      return meteo(ffu);
    case Sensor::goes:
      return goes(r.index, ffu);
    case Sensor::avhrr:
      return avhrr(r.index, ffu);
    case Sensor::hrv:
      return hrv(r.index, ffu);
    case Sensor::tm:
      return tm(r.index, ffu);
    case Sensor::mss:
      return mss(r.index, ffu);
    case Sensor::mas:
      return mas(r.index, ffu);
    case Sensor::modis:
      return modis(r.index, ffu);
    case Sensor::polder:
      return polder(r.index, ffu);
    case Sensor::seawifs:
      return seawifs(r.index, ffu);
    case Sensor::aatsr:
      return aatsr(r.index, ffu);
    case Sensor::meris:
      return meris(r.index, ffu);
    case Sensor::gli:
      return gli(r.index, ffu);
    case Sensor::ali:
      return ali(r.index, ffu);
    case Sensor::aster:
      return aster(r.index, ffu);
    case Sensor::etm:
      return etm(r.index, ffu);
    case Sensor::hypblue:
      return hypblue(r.index, ffu);
    case Sensor::vgt:
      return vgt(r.index, ffu);
    case Sensor::viirs:
      return viirs(r.index, ffu);
  }
  no_such_code(band_code);
}

// Returns quietly for usable bounds; otherwise throws an InputError that carries the message and
// the name of the bound to blame. Both limits are inclusive, and equal bounds pass as a band of
// zero width.
void check_band_bounds(float wl_inf, float wl_sup, std::string_view record, const char* inf_name,
                       const char* sup_name) {
  // Written so that a NaN bound fails too.
  const bool usable =
      wl_inf >= 0.25f && wl_inf <= 4.0f && wl_sup >= 0.25f && wl_sup <= 4.0f && wl_sup >= wl_inf;
  if (usable) return;
  char buf[256];
  // The record name is printed with an explicit length because a string_view need not end in a
  // NUL. A very long name is cut to fit the buffer, along with the text after it.
  std::snprintf(buf, sizeof buf,
                "input error in %.*s: wavelength bounds %g um to %g um must lie within "
                "0.25-4.0 um, with the upper bound not below the lower",
                static_cast<int>(record.size()), record.data(), static_cast<double>(wl_inf),
                static_cast<double>(wl_sup));
  // The lower bound is blamed whenever it is itself out of range or NaN, even if the upper one is
  // wrong too: 0.2 to 5.0 names the lower. With a good lower bound the upper is at fault, also
  // when merely reversed, as in 0.5 to 0.4.
  throw InputError(buf, wl_inf >= 0.25f && wl_inf <= 4.0f ? sup_name : inf_name);
}

}  // namespace dov
