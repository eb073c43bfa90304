// Closed-form BRDF models that do not depend on the wavelength: Hapke,
// Minnaert, Rahman, Roujean, Walthall and the MODIS kernel model. Each is a
// brdf routine that fills a table on a direction grid (the contract of
// surface/brdf.h) and an albe routine that returns the spherical albedo.
// All arithmetic is 32-bit; no parameter is validated.
#pragma once

#include "surface/brdf.h"

namespace dov {

// Hapke: single-scattering albedo om, phase asymmetry af (Henyey-Greenstein
// form), hot-spot amplitude s0 and width h.
void hapkbrdf(float om, float af, float s0, float h, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table);
float hapkalbe(float om, float af, float s0, float h);

// Minnaert: exponent par1 (k) and albedo factor par2 (b). The BRDF does not
// depend on the azimuth, so the routine takes the column count instead of the
// azimuth grid.
void minnbrdf(float par1, float par2, int columns, const BrdfDirGrid& dir, BrdfTable& table);
float minnalbe(float par1, float par2);

// Rahman: intensity rho0, phase asymmetry af, Minnaert-like exponent xk.
void rahmbrdf(float rho0, float af, float xk, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table);
float rahmalbe(float rho0, float af, float xk);

// Roujean: k0 + k1 f1 (geometric kernel) + k2 f2 (volume kernel).
void roujbrdf(float k0, float k1, float k2, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table);
float roujalbe(float k0, float k1, float k2);

// Walthall: a ts^2 tv^2 + ap (tv^2 + ts^2) + b tv ts cos phi + om, zenith
// angles in radians.
void waltbrdf(float a, float ap, float b, float om, const BrdfDirGrid& dir, const BrdfAzGrid& az,
              BrdfTable& table);
float waltalbe(float a, float ap, float b, float om);

// MODIS: p1 + p2 Kvol + p3 Kgeo with the Ross-thick and reciprocal Li-sparse
// kernels (b/r = 1, h/b = 2).
void modisbrdf(float p1, float p2, float p3, const BrdfDirGrid& dir, const BrdfAzGrid& az,
               BrdfTable& table);
float modisalbe(float p1, float p2, float p3);

}  // namespace dov
