// Free-format numbers, as a deck and the aerosol results file write them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dov {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `t` is written as a number ([sign] digits [. digits] or [sign] . digits,
// then an optional exponent [eEdD][sign]digits): true, with `exponent_at` the
// position of its exponent letter (npos without one).
bool number_syntax(std::string_view t, std::size_t& exponent_at);

// Parses one free-format integer / real token; nullopt if it is not one.
// Integers have no decimal point; reals may be written either way (a Fortran
// D exponent is accepted), rounded once from the decimal text to 32 bits.
std::optional<int> parse_int(std::string_view token);
std::optional<float> parse_real(std::string_view token);

}  // namespace dov
