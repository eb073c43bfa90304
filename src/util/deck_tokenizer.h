// Free-format reading of an input deck.
//
// A record starts on a new line. Its values are separated by blanks, tabs,
// commas or line ends; a record needing more values than its line holds goes
// on over the following lines, and what is left on its last line is ignored.
// Integers have no decimal point; reals may be written either way (a Fortran
// D exponent is accepted). File-name records are one whole line of 80 columns.
//
// Every value is read under the name of the current record, so that an error
// says which record and which token: it throws InputError.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dov {

// A deck that cannot be read: missing record, bad token, impossible count.
// `field` names the deck value concerned when the reader knows it.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message, std::string field = {})
      : std::runtime_error(message), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

class DeckTokenizer {
 public:
  explicit DeckTokenizer(std::istream& in) : in_(&in) {}

  // Starts record `id` (e.g. "4b") named `name`: the next value is taken from
  // a new line.
  void begin_record(std::string id, std::string name);

  int read_int(std::string_view what);
  float read_real(std::string_view what);
  // The next whole line, cut or blank padded to `columns` characters.
  std::string read_line(int columns);

  // For an optional record: true if only blanks remain before the end of the
  // input (the record is then absent).
  bool at_end();

  // Raises an input error about the current record. Without `field`, a
  // message that starts with a value's name ("month must be ...") names it.
  [[noreturn]] void fail(const std::string& message, std::string field = {}) const;

  const std::string& record_label() const { return label_; }

 private:
  std::string next_token(std::string_view what);
  bool load_line();

  std::istream* in_;
  std::string label_ = "record ?";
  std::vector<std::string> tokens_;  // values of the current line
  std::size_t next_ = 0;             // next unread value of the current line
  bool started_ = false;             // the current record has consumed a line
  long line_no_ = 0;
};

// Parses one free-format integer / real token; nullopt if it is not one.
std::optional<int> parse_int(std::string_view token);
std::optional<float> parse_real(std::string_view token);

}  // namespace dov
