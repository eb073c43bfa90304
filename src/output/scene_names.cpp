/*
 * Gives the wording for the codes of a run, such as the geometry, atmosphere, aerosol, band,
 * ground and BRDF. A SceneName holds two forms: the text for the report, with its blanks and
 * punctuation, and a clean name for the structured result. scene_names picks the entries from the
 * configuration alone, and as_printed derives the clean form where trimming is enough; elsewhere
 * both are written out. The blanks in the tables are part of the report's layout and must not be
 * tidied.
 */
#include "output/scene_names.h"

#include <string_view>

#include "atmosphere/profiles.h"
#include "run/run.h"
#include "spectra/band_catalogue.h"
#include "surface/verstraete.h"

namespace dov {

namespace {

// Sets the length to exactly n, so a longer text would be cut as well as a shorter one filled.
std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Removes blanks at both ends only; runs of blanks inside the text stay. A text of nothing but
// blanks gives an empty string, which the callers read as "no name".
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

// A name the result takes from the report's text.
SceneName as_printed(std::string report) {
  // The trimmed copy must be made first, as the next line moves report away.
  std::string name = trimmed(report);
  return {std::move(report), std::move(name)};
}

// The order is that of label_row: row 1 user defined, 2 monochromatic, 3 constant, and 4 to 8 the
// built-in spectra.
const char* const ground_labels[8] = {
    " user defined spectral reflectance     ", " monochromatic reflectance ",
    " constant reflectance over the spectra ", " spectral vegetation ground reflectance",
    " spectral clear water reflectance      ", " spectral dry sand ground reflectance  ",
    " spectral lake water reflectance       ", " spectral volcanic debris reflectance  ",
};

// The label row (1-based) of a ground reflectance code.
int label_row(int code, int band_code) {
  // Codes 1 to 5 are the built-in spectra: code 2, clear water, is row 5. Any code other than
  // these and -1 is a single value, named by whether the run has one wavelength or a band.
  if (code >= 1 && code <= 5) return code + 3;
  if (code == -1) return 1;
  return band_code == -1 ? 2 : 3;
}

SceneName atmosphere_name(int atm_model) {
  if (atm_model >= 0 && atm_model <= 6) {
    return as_printed(std::string(atmid[static_cast<std::size_t>(atm_model)]));
  }
  if (atm_model == 7) return as_printed(" user defined atmospheric model  ");
  // This model has a name for the result but no text for the report. An unknown code gives two
  // empty strings.
  if (atm_model == 8) return {"", "user defined water and ozone contents"};
  return {};
}

SceneName aerosol_model_name(int aer_model) {
  if (aer_model == 0) return as_printed("no aerosols computed");
  SceneName n = as_printed(aerosol_name(aer_model, false));
  // Models 4, 8, 9, 10 and 12 have a blank entry in the plain table, which trims to nothing; the
  // result still needs a name for them.
  if (n.name.empty()) n.name = "user-defined aerosol model";
  return n;
}

// The clean name is the bare model name, which trimming the report's sentence would not give, so
// both forms are written out. The numbers must match the cases of brdf_of in result_builder.cpp.
SceneName brdf_model_name(int brdf_model) {
  switch (brdf_model) {
    case 1:
      return {" Hapke's model selected", "Hapke"};
    case 2:
      return {" Pinty and Verstraete's model selected", "Pinty and Verstraete"};
    case 3:
      return {" Roujean et al.'s model selected", "Roujean et al."};
    case 4:
      return {" Walthall et al.'s model selected", "Walthall et al."};
    case 5:
      return {" Minnaert's model selected", "Minnaert"};
    case 6:
      return {" ocean model selected", "ocean"};
    case 7:
      return {" Iaquinta and Pinty BRDF model selected ", "Iaquinta and Pinty"};
    case 8:
      return {" Rahman et al. model selected ", "Rahman et al."};
    case 9:
      return {" Kuusk BRDF model,                      ", "Kuusk"};
    case 10:
      return {" MODIS BRDF    model selected ", "MODIS"};
    default:  // 0: the measured tables
      return as_printed(" brdf from in-situ measurements");
  }
}

// Only models 2 and 7 have options to name. For the others, and for option values without a case,
// the entries stay empty and options() passes over them.
BrdfNames brdf_names(const RunConfig& c) {
  BrdfNames n;
  n.model = brdf_model_name(c.brdf_model);
  const BrdfParams& b = c.brdf;
  if (c.brdf_model == 2) {
    const VersOptions opt = vers_reset_options(b.vers_options);
    if (opt(5) == 0)
      n.scattering = {" single scattering only              :  ", "single scattering only"};
    if (opt(5) == 1) {
      n.scattering = {" multiple scattering (Dickinson et al)  ",
                      "multiple scattering (Dickinson et al)"};
    }
    switch (opt(3)) {
      case 0:
        n.kappa = {" given kappa1 and kappa2:                ", "given kappa1 and kappa2"};
        break;
      case 1:
        n.kappa = {" Goudrian's parametrization of kappa :   ",
                   "Goudrian's parametrization of kappa"};
        break;
      case 2:
        n.kappa = {" modified Goudrian's parametrization :   ",
                   "modified Goudrian's parametrization"};
        break;
      default:
        break;
    }
    switch (opt(4)) {
      case 0:
        n.phase = {" isotropic phase function            :  ", "isotropic phase function"};
        break;
      case 1:
        n.phase = {" Heyney-Greenstein's phase function  :  ",
                   "Heyney-Greenstein's phase function"};
        break;
      case 2:
        n.phase = {" Legendre polynomial phase function  :  ",
                   "Legendre polynomial phase function"};
        break;
      default:
        break;
    }
  } else if (c.brdf_model == 7) {
    n.hot_spot = b.hot_spot_flag == 0 ? SceneName{" no hot spot       ", "no hot spot"}
                                      : SceneName{" hot spot parameter", "hot spot"};
    static constexpr const char* distributions[5] = {
        " planophile   leaf distribution", " erectophile  leaf distribution",
        " plagiophile  leaf distribution", " extremophile leaf distribution",
        " uniform      leaf distribution"};
    // A second table is needed because the report's texts have extra blanks inside to line up the
    // words, which trimmed() would leave.
    static constexpr const char* distribution_names[5] = {
        "planophile leaf distribution", "erectophile leaf distribution",
        "plagiophile leaf distribution", "extremophile leaf distribution",
        "uniform leaf distribution"};
    // The codes count from 1 and the tables from 0: code 3 reads entry 2, the plagiophile one. A
    // code outside 1 to 5 leaves the name empty and does not read past the tables.
    if (b.leaf_distribution >= 1 && b.leaf_distribution <= 5) {
      n.leaf_distribution = {distributions[b.leaf_distribution - 1],
                             distribution_names[b.leaf_distribution - 1]};
    }
  }
  return n;
}

}  // namespace

// The order of this list is the order of the options in the result. Empty names are skipped, so a
// model without options gives an empty vector.
std::vector<std::string> BrdfNames::options() const {
  std::vector<std::string> out;
  for (const SceneName* n : {&scattering, &kappa, &phase, &hot_spot, &leaf_distribution}) {
    if (!n->name.empty()) out.push_back(n->name);
  }
  return out;
}

SceneNames scene_names(const Run& run) {
  const RunConfig& c = run.cfg;
  SceneNames n;
  n.observation = as_printed(observation_title(c.geom_code));
  n.atmosphere = atmosphere_name(c.atm_model);
  n.aerosol = aerosol_model_name(c.aer_model);
  // Worked out even when no profile is in use; aerosol_of reads it only when there is one.
  n.aerosol_layer = as_printed(aerosol_name(c.aer_model, true));
  // The single wavelength is tested first, so a band name left in the configuration has no effect
  // on it.
  if (c.band_code == -1) {
    n.band = {"", "monochromatic"};
  } else if (!c.band_name.empty()) {
    // As the band-name table: one leading blank, blank padded to 17.
    std::string report = " " + c.band_name;
    // Only fills up, never cuts: a name of 5 characters becomes 6 with the leading blank and then
    // gets 11 more, while one of 20 keeps its full 21.
    if (report.size() < 17) report.resize(17, ' ');
    n.band = {report, c.band_name};
  } else {
    n.band = as_printed(std::string(nsat(band_name_row(c.band_code))));
  }
  // An inhomogeneous ground names target and environment, each by its own code. Otherwise target
  // holds the single ground code and environment stays empty, as ground_of expects.
  if (c.ground_inhomogeneous >= 1) {
    n.target = as_printed(ground_label(c.target_code, c.band_code));
    n.environment = as_printed(ground_label(c.env_code, c.band_code));
  } else {
    n.target = as_printed(ground_label(c.ground_code, c.band_code));
    if (c.brdf_flag == 1) n.brdf = brdf_names(c);
  }
  return n;
}

std::string observation_title(int geom_code) {
  static const char* const titles[8] = {
      " user defined conditions          ", " meteosat observation   ",
      " goes east observation   ",          " goes west observation   ",
      " avhrr (AM noaa) observation  ",     " avhrr (PM noaa) observation  ",
      " h.r.v.   observation   ",           " t.m.     observation   ",
  };
  // A code outside the table gives an empty title, not a read past its end.
  if (geom_code < 0 || geom_code > 7) return "";
  return titles[geom_code];
}

// The same model has two wordings: a full one for a single aerosol and a short one for the lines
// of a layered profile. Both tables have 13 entries for models 0 to 12, and the result is 50
// characters wide, all blank for a model without a text.
std::string aerosol_name(int aer_model, bool profile) {
  static const char* const plain[13] = {"",
                                        "Continental aerosol model",
                                        "Maritime aerosol model",
                                        "Urban aerosol model",
                                        "",
                                        "Desert aerosol model",
                                        "Biomass Burning aerosol model",
                                        "Stratospheric aerosol model",
                                        "",
                                        "",
                                        "",
                                        "Sun Photometer aerosol model",
                                        ""};
  static const char* const layered[13] = {"",
                                          "Continental",
                                          " Maritime",
                                          "   Urban",
                                          "user-defined",
                                          "  Desert",
                                          "Biomass Burning",
                                          "Stratospheric",
                                          "user-defined",
                                          "user-defined",
                                          "user-defined",
                                          "Sun Photometer",
                                          "user-defined"};
  const char* name = "";
  if (aer_model >= 0 && aer_model <= 12) name = profile ? layered[aer_model] : plain[aer_model];
  return padded(name, 50);
}

std::string ground_label(int code, int band_code) {
  // label_row counts from 1, the array from 0.
  return ground_labels[label_row(code, band_code) - 1];
}

// Ordinary codes are their own row, so 42 gives 42, while -2 uses row 0. Code -1 would come back
// as -1, so the caller has to deal with it first, as scene_names does.
int band_name_row(int band_code) {
  // Codes above 165 are user filters and carry the user filter's name.
  return band_code == -2 ? 0 : (band_code > 165 ? 1 : band_code);
}

}  // namespace dov
