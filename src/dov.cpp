// The dov executable: reads one deck on standard input, writes the report on
// standard output. Exit status 0 for every normal end, 2 for a deck that
// cannot be read, 3 for an internal error, 4 for a report that could not be
// written. Command-line arguments are accepted and ignored.
#include <iostream>

#include "main/run_sequence.h"

int main(int, char**) {
  std::ios::sync_with_stdio(false);
  return dov::run_scene(std::cin, std::cout, std::cerr);
}
