/*
 * Builds the text of input errors: bytes are made printable, long values are cut, and refuse_at
 * formats a message and throws it as InputError.
 */
#include "util/input_error.h"

#include <cstdarg>
#include <cstdio>

namespace dov {

std::string escaped(std::string_view text, std::size_t max_chars) {
  std::string out;
  const std::size_t n = text.size() < max_chars ? text.size() : max_chars;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that a byte such as 0xe9 prints as two hex digits and not as a sign-extended
    // int.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string quoted_excerpt(std::string_view text, std::size_t max_chars) {
  std::string out = "\"" + escaped(text, max_chars);
  // The cut counts bytes before escaping, so the excerpt may print longer than max_chars.
  if (text.size() <= max_chars) return out + "\"";
  return out + "...\" (" + std::to_string(text.size()) + " characters)";
}

void refuse_at(const char* record, const char* format, ...) {
  // Formatted text beyond 399 characters is cut.
  char buf[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  throw InputError(std::string("input error in record ") + record + ": " + buf);
}

}  // namespace dov
