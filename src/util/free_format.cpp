/*
 * Turns one token of text into an int or a float, or into nothing when the token is not wholly a
 * number. The syntax is settled here before the C library converts, so the blanks, hex, inf and
 * trailing characters that strtof would let through are refused.
 */
#include "util/free_format.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace dov {

bool number_syntax(std::string_view t, std::size_t& exponent_at) {
  std::size_t i = 0;
  exponent_at = std::string_view::npos;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    exponent_at = i;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

std::optional<int> parse_int(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return std::nullopt;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!is_digit(t[k])) return std::nullopt;
  std::string s(t);
  errno = 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  // A value can fit long long and still not int, as 3000000000 does, so the int limits are checked
  // besides ERANGE.
  if (errno == ERANGE || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    return std::nullopt;
  return static_cast<int>(v);
}

std::optional<float> parse_real(std::string_view t) {
  std::size_t exponent_at = 0;
  if (!number_syntax(t, exponent_at)) return std::nullopt;
  std::string s(t);
  // strtof knows no D exponent, so the letter becomes e: 1.5D3 is converted as 1.5e3, giving 1500.
  if (exponent_at != std::string_view::npos) s[exponent_at] = 'e';
  // Rounded once, directly from the decimal text to 32 bits.
  float v = std::strtof(s.c_str(), nullptr);
  // A token such as 1e39 is well formed but overflows a float to infinity.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace dov
