#include "transfer/csalbr.h"

#include <cmath>

namespace dov {

float csalbr(float tau) {
  return (3.0f * tau - (2.0f * tau + 4.0f) * fintexp3(tau) + 2.0f * std::exp(-tau)) /
         (3.0f * tau + 4.0f);
}

float fintexp3(float x) {
  // x^2 E1(x) tends to 0 with x; at x = 0 E1 itself is infinite.
  const float e1_term = x == 0.0f ? 0.0f : fintexp1(x) * (x * x);
  return (e1_term + (1.0f - x) * std::exp(-x)) / 2.0f;
}

float fintexp1(float x) {
  constexpr float a[6] = {-0.5772157f, 0.99999193f,  -0.24991055f,
                          0.05519968f, -0.00976004f, 0.00107857f};
  float power = 1.0f;
  float sum = a[0];
  for (int k = 1; k <= 5; ++k) {
    power = power * x;
    sum = sum + a[k] * power;
  }
  return sum - std::log(x);
}

}  // namespace dov
