// The names of a run's conditions, derived in one place for the report and
// the structured result. Each is kept as the report prints it (blank padded,
// its leading blanks aligning it in the report's layout) and as the result
// names it: the same text without the blanks around it, or, where the report
// writes a phrase ("Hapke's model selected"), the plain name ("Hapke").
#pragma once

#include <string>
#include <vector>

namespace dov {

struct Run;

// A model, a table entry or an option: "" in both where the run has none.
struct SceneName {
  std::string report;  // as the report's line prints it
  std::string name;    // as the result names it
};

// The names of a bidirectional ground (BRDF flag 1).
struct BrdfNames {
  SceneName model;
  // Pinty and Verstraete's options as the model uses them (an unknown option
  // is taken as 1): its scattering, its kappa and its phase function.
  SceneName scattering, kappa, phase;
  // Iaquinta and Pinty's hot spot and leaf distribution.
  SceneName hot_spot, leaf_distribution;
  // The options above the model has, in the report's order.
  std::vector<std::string> options() const;
};

struct SceneNames {
  SceneName observation;    // the title of the geometry code
  SceneName atmosphere;     // the atmospheric model
  SceneName aerosol;        // the aerosol model (report: 50 characters)
  SceneName aerosol_layer;  // the model of each layer of an aerosol profile (report: 50 characters)
  SceneName band;           // the band, from the band-name table (or a single wavelength)
  // The reflectance labels of the ground: a homogeneous one, or the target
  // and the environment of an inhomogeneous one.
  SceneName target, environment;
  BrdfNames brdf;
};

SceneNames scene_names(const Run& run);

// The report's title of a geometry code, "" for codes without one.
std::string observation_title(int geom_code);
// The aerosol model's name (50 characters, blank padded), alone or as the
// model of a profile's layers.
std::string aerosol_name(int aer_model, bool profile);
// The label of a ground reflectance code, blank padded as the report writes it.
std::string ground_label(int code, int band_code);
// The row of the band-name table (nsat) that names a band code.
int band_name_row(int band_code);

}  // namespace dov
