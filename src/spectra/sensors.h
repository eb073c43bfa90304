// The sensor routines of the built-in bands. Each copies the 1501 filter
// values of band `index` (1-based, in the sensor's band order) into
// `ffu.filter` and sets `ffu.wl_inf`, `ffu.wl_sup` to the band's bounds.
//
// A band without a measured response (all of goes, mas, gli and hypblue)
// throws InputError naming its band code and name; an index the sensor does
// not have throws std::out_of_range. In both cases `ffu` is left unchanged.
#pragma once

#include "spectra/ffu.h"

namespace dov {

void meteo(DoviFfu& ffu);  // the one Meteosat band
void goes(int index, DoviFfu& ffu);
void avhrr(int index, DoviFfu& ffu);  // 1-12: codes 5-16; 13-16: codes 50-53
void hrv(int index, DoviFfu& ffu);
void tm(int index, DoviFfu& ffu);
void mss(int index, DoviFfu& ffu);
void mas(int index, DoviFfu& ffu);
void modis(int index, DoviFfu& ffu);
void polder(int index, DoviFfu& ffu);
void seawifs(int index, DoviFfu& ffu);
void aatsr(int index, DoviFfu& ffu);
void meris(int index, DoviFfu& ffu);
void gli(int index, DoviFfu& ffu);
void ali(int index, DoviFfu& ffu);
void aster(int index, DoviFfu& ffu);
void etm(int index, DoviFfu& ffu);
void hypblue(int index, DoviFfu& ffu);
void vgt(int index, DoviFfu& ffu);
void viirs(int index, DoviFfu& ffu);

}  // namespace dov
