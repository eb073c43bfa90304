// The six built-in model atmospheres (McClatchey et al. 1972) on the 34-level
// grid: 0..25 km by 1 km, 30, 35, 40, 45, 50, 70 and 100 km, and the top
// sentinel at 99999 km (0 mb, 210 K, no water vapour or ozone).
#pragma once

#include <array>
#include <string_view>

#include "atmosphere/atm_records.h"

namespace dov {

// Each overwrites all five fields of all 34 levels of `atm` with its model.
void tropic(DoviAtm& atm);  // tropical
void midsum(DoviAtm& atm);  // midlatitude summer
void midwin(DoviAtm& atm);  // midlatitude winter
void subsum(DoviAtm& atm);  // subarctic summer
void subwin(DoviAtm& atm);  // subarctic winter
void us62(DoviAtm& atm);    // US standard 1962

// Identity texts of atmospheric model codes 0..6, 51 characters each, blank
// padded. The subarctic-summer text repeats the winter ozone figure (.480);
// that profile itself holds about 0.345 cm-atm.
inline constexpr std::array<std::string_view, 7> atmid = {
    "no absorption computed                             ",
    "tropical            (uh2o=4.12g/cm2,uo3=.247cm-atm)",
    "midlatitude summer  (uh2o=2.93g/cm2,uo3=.319cm-atm)",
    "midlatitude winter  (uh2o=.853g/cm2,uo3=.395cm-atm)",
    "subarctic  summer   (uh2o=2.10g/cm2,uo3=.480cm-atm)",
    "subarctic  winter   (uh2o=.419g/cm2,uo3=.480cm-atm)",
    "us  standard 1962   (uh2o=1.42g/cm2,uo3=.344cm-atm)",
};

}  // namespace dov
