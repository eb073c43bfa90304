// The 32-bit constants the whole system shares.
#pragma once

namespace dov {

inline constexpr float pi = 3.1415927f;            // the float nearest to pi
inline constexpr float two_pi = 6.2831855f;        // the float nearest to 2 pi
inline constexpr float deg_to_rad = 0.017453292f;  // radians per degree

}  // namespace dov
