#include "main/run_sequence.h"

#include "main/run.h"

namespace dov {

int run_scene(std::istream&, std::ostream& report, std::ostream&) {
  Run run(report);
  startup(run);
  return 0;
}

}  // namespace dov
