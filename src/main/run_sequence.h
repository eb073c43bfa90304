// One run: read the deck record group by record group, compute between the
// groups, write the report.
#pragma once

#include <istream>
#include <ostream>

namespace dov {

struct Run;
class DeckReader;

// Runs the scene of the deck on `deck`, writing the report on `report`.
// Returns the process exit status: 0 for a normal end or a stop point, 2 for a
// deck that cannot be read (one line on `errors` names the record and token).
int run_scene(std::istream& deck, std::ostream& report, std::ostream& errors);

// The deck stages of the run on an already started Run, up to the surface
// polarization. Returns false when the run stops early on the error flag.
// Without `atmospheric_functions` the discrete-wavelength computation and the
// depths at the equivalent wavelength are left out (for checking a deck alone).
bool read_and_prepare(Run& run, DeckReader& deck, bool atmospheric_functions = true);

}  // namespace dov
