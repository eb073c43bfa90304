// A short account of what the deck set up, written while the computing stages
// of the run are not all in place.
#pragma once

namespace dov {

struct Run;
void write_summary(Run& run);

}  // namespace dov
