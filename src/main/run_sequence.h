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

// The deck stages of the run on an already started Run. Returns false when
// the run stops early on the error flag.
bool read_and_prepare(Run& run, DeckReader& deck);

}  // namespace dov
