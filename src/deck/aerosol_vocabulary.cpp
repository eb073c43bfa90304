/*
 * Holds the aerosol models as one constant table and finds a model by its code. Both functions
 * hand out views into that table, so callers own nothing.
 */
#include "deck/aerosol_vocabulary.h"

namespace dov {

namespace {

// The fractions of each mixture add up to 1, as in 0.70 + 0.29 + 0.01; other kinds keep the
// default zeros.
const AerosolModelTerms models[] = {
    {0, "no aerosol", AerosolKind::none},
    {1, "continental", AerosolKind::mixture, {0.70f, 0.29f, 0.0f, 0.01f}},
    {2, "maritime", AerosolKind::mixture, {0.0f, 0.05f, 0.95f, 0.0f}},
    {3, "urban", AerosolKind::mixture, {0.17f, 0.61f, 0.0f, 0.22f}},
    {4, "user mixture", AerosolKind::user_mixture},
    {5, "desert", AerosolKind::own_tables},
    {6, "biomass burning", AerosolKind::own_tables},
    {7, "stratospheric", AerosolKind::own_tables},
    {8, "log-normal", AerosolKind::mie},
    {9, "modified gamma", AerosolKind::mie},
    {10, "Junge power-law", AerosolKind::mie},
    {11, "sun-photometer", AerosolKind::mie},
    {12, "results file", AerosolKind::results_file},
};

}  // namespace

std::span<const AerosolModelTerms> aerosol_vocabulary() { return models; }

const AerosolModelTerms* aerosol_model_of(int code) {
  for (const AerosolModelTerms& m : models) {
    if (m.code == code) return &m;
  }
  // A code outside 0..12, such as 13, ends here.
  return nullptr;
}

}  // namespace dov
