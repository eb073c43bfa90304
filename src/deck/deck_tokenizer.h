// Free-format reading of an input deck.
//
// A record starts on a new line. Its values are separated by blanks, tabs,
// commas or line ends; a record needing more values than its line holds goes
// on over the following lines, and what is left on its last line is ignored
// (with a warning when it begins with a number: a value meant for the record).
// Integers have no decimal point; reals may be written either way (a Fortran
// D exponent is accepted). File-name records are one whole line of 80 columns.
//
// What one line and one value may hold is bounded, far above any real deck, so
// that a stream without line ends (a device, a binary file) or a runaway value
// is refused at once instead of being stored whole.
//
// Every value is read under the name of the current record, so that an error
// says which record and which token: it throws InputError.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/free_format.h"
#include "util/input_error.h"

namespace dov {

// Where a deck value was read, as an input error about it names it: the
// record's label ("record 12 (Hapke parameters)"), the deck line, and the
// note on an earlier record that went on over the lines of the records after
// it (empty if none did).
struct DeckPlace {
  std::string label;
  long line = 0;
  std::string spanning_note;

  // Raises an input error at this place. Without `field`, a message that
  // starts with a value's name ("month must be ...") names it.
  [[noreturn]] void fail(const std::string& message, std::string field = {}) const;
};

// A record read: its id ("4b"), its label and the deck line of its first value.
struct RecordLine {
  std::string id;
  std::string label;
  long line = 0;
};

// Where a value was read: its record, its name, the deck line that holds it
// and its columns there (a file name: the whole line), so that a caller can
// write another value in its place.
struct ValuePlace {
  std::string record;  // the record id ("7a")
  std::string field;   // the value's name ("sensor_altitude", "filter(12)")
  long line = 0;
  std::size_t begin = 0, end = 0;  // the value is columns [begin, end) of the line
};

// The longest deck line: the longest real one, a user filter of 1501 values,
// holds about 15 000 characters.
inline constexpr std::size_t max_line_length = 65536;
// The largest deck, counted over every line read (blank ones too), so that an
// endless stream of lines is refused instead of read forever; the largest
// real deck (user spectra at every step) has about 100 kB.
inline constexpr std::size_t max_deck_bytes = std::size_t{64} << 20;
// The longest value: a number, which needs a few dozen characters at most.
inline constexpr std::size_t max_token_length = 256;
// Reads one line of `in` into `line`, without its '\n' (a '\r' before it
// stays). `end`: the input holds no more characters. `too_long`: the line has
// more than `limit` characters; `line` then holds the first `limit` of them
// and the rest of the line is left unread.
enum class LineRead { ok, end, too_long };
LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t limit);

class DeckTokenizer {
 public:
  explicit DeckTokenizer(std::istream& in) : in_(&in) {}

  // Starts record `id` (e.g. "4b") named `name`: the next value is taken from
  // a new line.
  void begin_record(std::string id, std::string name);

  int read_int(std::string_view what);
  float read_real(std::string_view what);
  // The next whole line, cut or blank padded to `columns` characters.
  std::string read_line(int columns, std::string_view what = {});
  // For a reader that parses the values itself: the next value as written
  // (nullptr at the end of the input), and reading it as text.
  const std::string* peek_value() { return at_end() ? nullptr : &tokens_[next_]; }
  std::string read_value(std::string_view what) { return next_token(what); }

  // Keeps the place of every value read from now on in `places` (none
  // with nullptr, the default).
  void keep_places(std::vector<ValuePlace>* places) { places_ = places; }

  // For an optional record: true if only blanks remain before the end of the
  // input (the record is then absent).
  bool at_end();

  // After the deck's last record: warns about a number left on its line and
  // about any text after it (the first such line), which is not read.
  void finish();
  // At a stop point, where no more of the deck is read: warns about a number
  // left on the current line.
  void check_left_over();
  // The warning check_left_over would give now, without giving it.
  std::optional<std::string> left_over_warning() const;

  // A warning about the deck at `line` (0: the current line), kept in order;
  // it reads "warning: deck line N: " followed by `text`.
  void warn(const std::string& text, long line = 0);
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The deck line of the last value read (or of the last line looked at).
  long line_no() const { return line_no_; }
  // The deck line of the first value of the last record `id` read ("7a"); 0
  // if none was.
  long line_of(const std::string& id) const;
  // The last line of every record id read, in the order first read.
  const std::vector<std::pair<std::string, long>>& record_lines() const { return record_lines_; }
  // Every record read, in deck order.
  const std::vector<RecordLine>& records() const { return records_; }

  // Raises an input error about the current record. Without `field`, a
  // message that starts with a value's name ("month must be ...") names it.
  [[noreturn]] void fail(const std::string& message, std::string field = {}) const;
  // The current record and line, as fail names them.
  DeckPlace place() const;

  const std::string& record_label() const { return label_; }

 private:
  std::string next_token(std::string_view what);
  bool load_line();
  void first_value();  // the current record reads its first value on line_no_
  void drop_line();    // no value of the current line is left to read
  // The text of the left-over warning of the current line, if any.
  std::optional<std::string> left_over_text() const;
  std::string warning_text(const std::string& text, long line) const;
  // The next line into `line`; false at the end of the input. A line longer
  // than max_line_length is an input error.
  bool next_line(std::string& line);
  // read_bounded_line on the deck, counting its bytes against max_deck_bytes.
  LineRead read_counted_line(std::string& line);

  std::istream* in_;
  std::string label_ = "record ?";
  std::string line_;                 // the current line, as read
  std::vector<std::string> tokens_;  // values of the current line
  std::vector<std::size_t> ends_;    // where each value ends in line_
  std::size_t next_ = 0;             // next unread value of the current line
  bool started_ = false;             // the current record has consumed a line
  long line_no_ = 0;
  std::size_t bytes_read_ = 0;                              // of every line read, with its line end
  std::string id_;                                          // the current record's id
  std::vector<std::pair<std::string, long>> record_lines_;  // line_of, by id
  std::vector<RecordLine> records_;
  int record_ = 0;       // serial number of the current record
  int values_ = 0;       // values the current record has read
  long first_line_ = 0;  // the line of its first value
  // The last record whose values went on over more than one line: a record
  // given fewer values than it needs takes those of the records after it.
  int spanning_record_ = 0;
  std::string spanning_label_;
  long spanning_first_ = 0, spanning_last_ = 0;
  std::vector<std::string> warnings_;
  std::vector<ValuePlace>* places_ = nullptr;
};

}  // namespace dov
