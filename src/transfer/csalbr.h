// Closed-form spherical albedo of a molecular layer and the exponential
// integrals behind it, in 32 bits.
#pragma once

namespace dov {

// csalbr: spherical albedo of a conservative molecular layer of optical depth
// tau over a black ground,
//   s = (3 tau - (2 tau + 4) E3(tau) + 2 exp(-tau)) / (3 tau + 4).
// Accurate for the molecular depths of the solar spectrum (well below 1).
float csalbr(float tau);

// fintexp3: E3(x) = (E1(x) x^2 + (1 - x) exp(-x)) / 2; E3(0) = 1/2.
float fintexp3(float x);

// fintexp1: E1(x) by the polynomial a0 + a1 x + ... + a5 x^5 - ln(x) of the
// exponential integral, accurate to about 2E-07 for 0 < x <= 1 and not meant
// beyond.
float fintexp1(float x);

}  // namespace dov
