// The scenes of a table (dov::Table): a base deck edited in place, one axis
// value at a time, and the order in which its batch runs them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dov {

class Table;

// What simulate_table reads of a table beyond its public members.
struct TableAccess {
  // The scenes of one value of the axes that need their own solution
  // (AxisTier::solution): the product of the other axes' sizes.
  static std::size_t group_size(const Table& table);
};

// One change to a deck's text, on the deck's own line numbers (from 1, as
// the reader counts them).
struct DeckEdit {
  enum class Kind {
    value,         // columns [begin, end) of `line` become `text`
    remove_line,   // `line` is left out
    insert_after,  // a line `text` follows `line`
  };
  Kind kind = Kind::value;
  long line = 0;
  std::size_t begin = 0, end = 0;
  std::string text;
};

// `deck` with `edits`. Value edits on one line must not overlap; a removed
// line takes no value edit (the edits of a table are built so).
std::string apply_deck_edits(std::string_view deck, std::vector<DeckEdit> edits);

// What a scene's axis value changes, from the outermost axes of a batch to
// the innermost.
enum class AxisTier {
  solution,    // the scattering solution: the sun's zenith, the air, the aerosol, the altitudes
  directions,  // what one solution gives through its output directions and bands
  finish,      // read only when the scene is finished from its solution
};

// The position of combination `indices` (one per axis, of axes of `sizes`)
// in C order, and back.
std::size_t c_order_index(const std::vector<std::size_t>& indices,
                          const std::vector<std::size_t>& sizes);
std::vector<std::size_t> c_order_indices(std::size_t i, const std::vector<std::size_t>& sizes);

}  // namespace dov
