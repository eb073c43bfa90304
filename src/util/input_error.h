// The error of a deck that cannot be read or whose values have no meaning,
// raised wherever the value is checked (the reader, the models, the run).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace dov {

// A deck that cannot be read: missing record, bad token, impossible count,
// or a value without meaning. `field` names the deck value concerned when the
// code that refuses it knows it.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message, std::string field = {})
      : std::runtime_error(message), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

// The most characters of a value that an error message quotes.
inline constexpr std::size_t excerpt_length = 40;

// The first `max_chars` bytes of `text`, printable ASCII as it is (a quote or
// backslash after a backslash), any other byte as \xNN.
std::string escaped(std::string_view text, std::size_t max_chars);

// `text` for an error message: in double quotes, its first `max_chars` bytes,
// each byte outside printable ASCII as \xNN and a quote or
// backslash preceded by a backslash; a longer text is cut and followed by
// "..." and its length, e.g. "0000..." (300000000 characters).
std::string quoted_excerpt(std::string_view text, std::size_t max_chars = excerpt_length);

// Throws the input error "input error in record <record>: <text>", the text
// formatted by printf's rules from `format` and the values after it.
[[noreturn]] void refuse_at(const char* record, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace dov
