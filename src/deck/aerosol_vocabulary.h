// The vocabulary of the aerosol models of record 4: for each code its name,
// its kind, and for a standard mixture of the four basic components their
// volume fractions. A plain table, for the deck reader and any other reader
// of scenes.
#pragma once

#include <span>

namespace dov {

enum class AerosolKind {
  none,          // 0: no aerosol
  mixture,       // a standard mixture of the four components
  user_mixture,  // 4: the four volume fractions on the next record
  own_tables,    // 5-7: a model with tables of its own (no component mixture)
  mie,           // 8-11: a size distribution and refractive indices, computed by Mie theory
  results_file,  // 12: the results of an earlier Mie run (its file name on the next record)
};

// The four components of a mixture, in the order of their fractions, as the
// user mixture's fields name them.
inline constexpr const char* mixture_fraction_names[4] = {
    "dust_like_fraction", "water_soluble_fraction", "oceanic_fraction", "soot_fraction"};

struct AerosolModelTerms {
  int code;
  const char* name;
  AerosolKind kind;
  float fractions[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // of a standard mixture
};

// The thirteen models, by code 0..12.
std::span<const AerosolModelTerms> aerosol_vocabulary();

// The model of a code of record 4, nullptr if none.
const AerosolModelTerms* aerosol_model_of(int code);

}  // namespace dov
