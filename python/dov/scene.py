"""A scene described by keywords, checked when made, written as a deck.

    scene = dov.Scene(solar_zenith=30, view_zenith=10, relative_azimuth=90,
                      atmosphere="tropical", aerosol="maritime", aot550=0.2,
                      band="tm3", ground="vegetation")
    print(scene.deck())
    result = scene.run()

Every keyword has a default; together the defaults are the standard scene of
bench/decks/standard_scene.deck (user angles 40, 100, 10, 250 degrees on 23
July, midlatitude summer, continental aerosol at 23 km visibility, target at
sea level, satellite sensor, Landsat TM band 3, Lambertian ground of 0.25).
The keywords, by deck record (docs/deck.md gives the ranges):

geometry (records 1, 2)
    geometry            "user" (angles) or a satellite mode: "meteosat",
                        "goes_east", "goes_west" (universal_time, column,
                        line), "avhrr_am", "avhrr_pm" (universal_time, column,
                        node_longitude, node_time), "hrv", "tm"
                        (universal_time, longitude, latitude)
    solar_zenith, view_zenith      degrees, 0 <= x < 90
    solar_azimuth, view_azimuth    degrees, -360 .. 360
    relative_azimuth    instead of view_azimuth: view_azimuth - solar_azimuth
                        (the report's azimuth difference is its absolute value)
    month, day          the date (every mode)
    max_order           user angles only: the highest scattering order (1 for
                        single scattering); None for the solvers' own
atmosphere (record 3)
    atmosphere          "none", "tropical", "midlatitude_summer",
                        "midlatitude_winter", "subarctic_summer",
                        "subarctic_winter", "us62", or a profile of 34 levels
                        (a 34 x 5 array of altitude km, pressure mb,
                        temperature K, H2O and O3 densities g/m3, or a mapping
                        of the columns altitude_km, pressure_mb,
                        temperature_k, h2o_density_g_m3, o3_density_g_m3)
    water_vapour, ozone user contents instead (g/cm2 0 .. 20, cm-atm 0 .. 2)
aerosol (records 4, 5)
    aerosol             "none", "continental", "maritime", "urban", "desert",
                        "biomass", "stratospheric", or Mixture(...),
                        LogNormal(...), ModifiedGamma(...), Junge(...),
                        SunPhotometer(...), MieFile(path)
    visibility          km, above 0 (negative: no aerosol amount)
    aot550              instead: the optical depth at 550 nm, 0 or above
    aerosol_profile     instead: layers from the ground up, each
                        (thickness km, optical depth at 550 nm), of the
                        aerosol model
altitudes (records 6, 7)
    target_altitude     km above sea level, 0 or above and below the top of
                        the atmosphere (100 km; a user profile's highest
                        level with a pressure above 0)
    sensor_altitude     "satellite", "ground", or a plane's height above the
                        target in km (0.001 <= z < 100, and the target's altitude
                        plus z not above the top of the atmosphere), then
    plane_water_vapour, plane_ozone   the columns below the plane (both, or
                        neither for the profile's)
    plane_aot550        the aerosol depth below the plane (None: a 2 km
                        scale height)
band (record 8)
    band                a built-in band by name ("tm3", "modis2", ...; see
                        dov.bands()) or code 2 .. 165; a band of a sensor
                        flown today by its name ("s2a_msi:b04", "l8_oli:b5");
                        a wavelength in um (a float: monochromatic, code -1);
                        a range (wl_inf, wl_sup) in um (code 0); or
                        Filter(wl_inf, wl_sup, values) (code 1), also
                        Filter.gaussian(centre, fwhm) and Filter.from_file(path)
    step_table          True with a range: band code -2, the step table
ground (records 9 to 12)
    ground              a Lambertian reflectance 0 .. 1; a library spectrum
                        "vegetation", "clear_water", "sand", "lake_water"; a
                        spectrum: Spectrum(wl_inf, wl_sup, values) or an array
                        of one value per 2.5 nm step of the band; or Brdf(...)
    environment         an inhomogeneous ground: the environment's
                        reflectance (a value, a library name, or one value
                        per step of the band); the ground is then the target
    target_radius       km, 0 or above, with environment
    surface_polarization  None (set by the ground), UserPolarization(q, u),
                        NadalBreon(vegetation_fraction),
                        Sunglint(wind_speed, wind_azimuth) (record 14)
correction (record 13)
    correction          None, an apparent reflectance (a number above 0 or
                        Reflectance(x)), or Radiance(x) in W/m2/sr/um

A keyword given None is as if not given. An unknown keyword, a value of the
wrong type or out of its range, and keywords that do not go together raise
SceneError naming the keyword.
"""

from __future__ import annotations

import difflib
from typing import Any, Callable, Dict, Optional, Tuple

import numpy as np

from . import _bands, _named_bands
from ._codes import (
    AEROSOLS, ATMOSPHERES, BAND_BY_CODE, BAND_BY_KEY, GEOMETRIES, GROUNDS, MODE_KEYS,
    NAMED_BY_KEY, band_key, named_key,
)
from ._deck import scene_keywords
from ._result import Result
from ._result import run as _run_deck
from ._values import (
    Brdf, Filter, GaussianFilter, Junge, LogNormal, MieFile, Mixture, ModifiedGamma, NadalBreon,
    Radiance,
    Reflectance, SceneError, Spectrum, SunPhotometer, Sunglint, UserPolarization, _Value,
    band_limits, fmt, integer, is_integer, is_real, line, real, steps_between, wavelength,
)

__all__ = ["Scene", "bands", "band_code"]

_USER_ANGLES = ("solar_zenith", "solar_azimuth", "view_zenith", "view_azimuth",
                "relative_azimuth", "max_order")
_SATELLITE_KEYS = ("universal_time", "column", "line", "node_longitude", "node_time", "longitude",
                   "latitude")
# Pixels of the satellite modes: (columns, lines), counted from 1.
_PIXELS = {1: (5000, 2500), 2: (12996, 17330), 3: (12996, 17330), 4: (2048, None), 5: (2048, None)}
_DAYS = (31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)
_PROFILE_COLUMNS = ("altitude_km", "pressure_mb", "temperature_k", "h2o_density_g_m3",
                    "o3_density_g_m3")


# --------------------------------------------------------------- bands

def bands(measured_only: bool = True) -> Dict[str, Tuple[Optional[int], str, float, float]]:
    """The built-in bands: {name: (code, report name, wl_inf, wl_sup)}, by
    default only those with a measured response (the others are refused);
    then the bands selected by name ("s2a_msi:b04", docs/bands.md), which have
    no code (None) and are printed by their name."""
    out: Dict[str, Tuple[Optional[int], str, float, float]] = {
        b[1]: (b[0], b[2], b[3], b[4]) for b in _bands.BANDS if b[5] or not measured_only}
    out.update({b[0]: (None, b[0], b[1], b[2]) for b in _named_bands.NAMED_BANDS})
    return out


def band_code(name: str) -> int:
    """The band code of a built-in band name (case, blanks, underscores,
    hyphens and parentheses ignored: "TM 3", "tm_3" and "tm3" are code 27)."""
    b = BAND_BY_KEY.get(band_key(name))
    if b is None:
        raise SceneError("band", f"unknown band name {name!r}; dov.bands() lists the built-in "
                                 f"bands (e.g. 'tm3', 'modis2', 'avhrr1_noaa6')")
    return b[0]


def _builtin_band(b):
    if not b[5]:
        raise SceneError("band", f"band {b[1]!r} (code {b[0]}) has no measured response and is "
                                 f"refused by the library; give its response as Filter(wl_inf, "
                                 f"wl_sup, values)")
    return b[1]


# ------------------------------------------------------ keyword checks

def _choice(table, name, v):
    if not isinstance(v, str):
        raise SceneError(name, f"must be one of {', '.join(map(repr, table))}, found {v!r}")
    if v not in table:
        raise SceneError(name, f"unknown value {v!r}; the values are {', '.join(map(repr, table))}")
    return v


class _Profile(_Value):
    """34 levels of a user atmosphere, each (altitude km, pressure mb,
    temperature K, H2O density g/m3, O3 density g/m3)."""

    levels: Tuple[Tuple[float, ...], ...]

    def __init__(self, levels):
        self._set(levels=levels)

    def __repr__(self):
        return "Profile(34 levels)"


class _Layers(_Value):
    """Aerosol profile layers from the ground up: (thickness km, aod550)."""

    layers: Tuple[Tuple[float, float], ...]

    def __init__(self, layers):
        self._set(layers=layers)

    def __repr__(self):
        return "Layers(" + ", ".join(f"({t!r}, {d!r})" for t, d in self.layers) + ")"


class _StepArray(_Value):
    """One reflectance per 2.5 nm step of the band."""

    values: Tuple[float, ...]

    def __init__(self, values):
        self._set(values=values)

    def __repr__(self):
        return f"StepArray({len(self.values)} values)"


def _columns_of(v):
    """A mapping of named columns (a dict, an xarray/pandas object or a result
    Table) as a dict of arrays; None if `v` has no named columns."""
    if hasattr(v, "to_dict") and hasattr(v, "columns") and not isinstance(v, dict):
        try:
            d = v.to_dict()
            if isinstance(d, dict):
                return {k: np.asarray(list(c.values()) if isinstance(c, dict) else c)
                        for k, c in d.items()}
        except TypeError:
            return None
    if isinstance(v, dict):
        return {k: np.asarray(c) for k, c in v.items()}
    return None


def _atmosphere(v):
    if isinstance(v, str):
        return _choice(ATMOSPHERES, "atmosphere", v)
    if isinstance(v, _Profile):
        return v
    cols = _columns_of(v)
    if cols is not None:
        missing = [c for c in _PROFILE_COLUMNS if c not in cols]
        if missing:
            raise SceneError("atmosphere", f"a profile mapping needs the columns "
                                           f"{', '.join(_PROFILE_COLUMNS)}; missing {', '.join(missing)}")
        arr = np.column_stack([np.asarray(cols[c], dtype=float) for c in _PROFILE_COLUMNS])
    else:
        try:
            arr = np.asarray(v, dtype=float)
        except (TypeError, ValueError):
            raise SceneError("atmosphere", f"must be an atmosphere name or a profile of 34 levels, "
                                           f"found {v!r}") from None
    if arr.shape != (34, 5):
        raise SceneError("atmosphere", f"a profile has 34 levels of 5 values (altitude, pressure, "
                                       f"temperature, H2O and O3 densities), found shape {arr.shape}")
    if not np.all(np.isfinite(arr)):
        raise SceneError("atmosphere", "a profile must hold finite numbers")
    return _Profile(tuple(tuple(float(x) for x in row) for row in arr))


def _aerosol(v):
    if isinstance(v, str):
        return _choice(AEROSOLS, "aerosol", v)
    if isinstance(v, (Mixture, LogNormal, ModifiedGamma, Junge, SunPhotometer, MieFile)):
        return v
    raise SceneError("aerosol", f"must be a model name ({', '.join(map(repr, AEROSOLS))}) or "
                                f"Mixture, LogNormal, ModifiedGamma, Junge, SunPhotometer, "
                                f"MieFile; found {v!r}")


def _aerosol_profile(v):
    if isinstance(v, _Layers):
        return v
    cols = _columns_of(v)
    if cols is not None:
        if "thickness_km" not in cols or "aod550" not in cols:
            raise SceneError("aerosol_profile", "a layer mapping needs the columns thickness_km and aod550")
        pairs = list(zip(cols["thickness_km"].tolist(), cols["aod550"].tolist()))
    else:
        if isinstance(v, (str, bytes)) or not hasattr(v, "__len__"):
            raise SceneError("aerosol_profile", f"must be a sequence of (thickness, aod550) layers, found {v!r}")
        pairs = list(v)
    if not 1 <= len(pairs) <= 50:
        raise SceneError("aerosol_profile", f"must hold 1 to 50 layers, found {len(pairs)}")
    out = []
    for i, layer in enumerate(pairs):
        if isinstance(layer, (str, bytes)) or not hasattr(layer, "__len__") or len(layer) != 2:
            raise SceneError("aerosol_profile", f"layer {i} must be (thickness km, aod550), found {layer!r}")
        out.append((real(layer[0], f"aerosol_profile (layer {i} thickness)", lo=0.0, unit=" km"),
                    real(layer[1], f"aerosol_profile (layer {i} aod550)", lo=0.0)))
    return _Layers(tuple(out))


def _visibility(v):
    x = real(v, "visibility", unit=" km")
    if x == 0.0:
        raise SceneError("visibility", "must be above 0 km (or negative for no aerosol amount); "
                                       "give the optical depth as aot550")
    return x


def _sensor(v):
    if isinstance(v, str):
        return _choice(("satellite", "ground"), "sensor_altitude", v)
    return real(v, "sensor_altitude", 0.001, 100.0, False, True, unit=" km above the target (a plane; "
                "or 'satellite', 'ground')")


def _named_band(v):
    b = NAMED_BY_KEY.get(named_key(v))
    if b is None:
        close = difflib.get_close_matches(v.lower(), [n[0] for n in _named_bands.NAMED_BANDS], 4)
        raise SceneError("band", f"unknown band name {v!r}" +
                         (f"; close names: {', '.join(close)}" if close else "") +
                         " (dov.bands() lists the bands)")
    return b[0]


def _band(v):
    if isinstance(v, str) and ":" in v:
        return _named_band(v)
    if isinstance(v, str):
        return _builtin_band(BAND_BY_KEY.get(band_key(v)) or _unknown_band(v))
    if is_integer(v):
        code = int(v)
        if code not in BAND_BY_CODE:
            raise SceneError("band", f"an integer band is a built-in band code, 2 .. 165, found {code} "
                                     f"(a wavelength is a float, a range a tuple)")
        return _builtin_band(BAND_BY_CODE[code])
    if is_real(v):
        return wavelength(v, "band")
    if isinstance(v, Filter):
        return v
    if isinstance(v, tuple) and len(v) == 2:
        return band_limits(v[0], v[1], "band")
    if isinstance(v, tuple) and len(v) == 3:
        return Filter(*v)
    raise SceneError("band", f"must be a band name or code, a wavelength, a (wl_inf, wl_sup) range "
                             f"or a Filter, found {v!r}")


def _unknown_band(v):
    band_code(v)  # raises with the message


def _lambertian(name, v, allow_spectrum):
    if isinstance(v, str):
        return _choice(GROUNDS, name, v)
    if is_real(v):
        return real(v, name, 0.0, 1.0)
    if isinstance(v, Spectrum):
        if not allow_spectrum:
            raise SceneError(name, "the reflectances of an inhomogeneous ground are per step of the "
                                   "band: give an array of one value per step")
        return v
    if isinstance(v, _StepArray):
        return v
    if hasattr(v, "__len__") and not isinstance(v, (bytes, dict)):
        arr = np.asarray(v)
        if arr.ndim == 1 and len(arr) > 0:
            return _StepArray(tuple(real(x, f"{name}[{i}]", 0.0, 1.0) for i, x in enumerate(arr.tolist())))
    raise SceneError(name, f"must be a reflectance (0 .. 1), a library spectrum "
                           f"({', '.join(map(repr, GROUNDS))}), a Spectrum or an array of one value "
                           f"per step of the band{'' if name == 'environment' else ', or a Brdf'}; "
                           f"found {v!r}")


def _ground(v):
    if isinstance(v, Brdf):
        return v
    return _lambertian("ground", v, True)


def _polarization(v):
    if isinstance(v, (UserPolarization, NadalBreon, Sunglint)):
        return v
    raise SceneError("surface_polarization", f"must be None, UserPolarization(q, u), "
                                             f"NadalBreon(vegetation_fraction) or "
                                             f"Sunglint(wind_speed, wind_azimuth), found {v!r}")


def _correction(v):
    if isinstance(v, (Reflectance, Radiance)):
        return v
    if is_real(v):
        return Reflectance(v)
    raise SceneError("correction", f"must be None, an apparent reflectance (a number above 0, or "
                                   f"Reflectance(x)) or Radiance(x), found {v!r}")


def _step_table(v):
    if not isinstance(v, (bool, np.bool_)):
        raise SceneError("step_table", f"must be True or False, found {v!r}")
    return bool(v)


def _max_order(v):
    return integer(v, "max_order", lo=1)


# Every deck keyword: (default, check). None: not set unless given.
_KEYWORDS = {
    "geometry": ("user", lambda v: _choice(GEOMETRIES, "geometry", v)),
    "solar_zenith": (40.0, lambda v: real(v, "solar_zenith", 0.0, 90.0, hi_open=True, unit=" degrees")),
    "solar_azimuth": (100.0, lambda v: real(v, "solar_azimuth", -360.0, 360.0, unit=" degrees")),
    "view_zenith": (10.0, lambda v: real(v, "view_zenith", 0.0, 90.0, hi_open=True, unit=" degrees")),
    "view_azimuth": (250.0, lambda v: real(v, "view_azimuth", -360.0, 360.0, unit=" degrees")),
    "relative_azimuth": (None, lambda v: real(v, "relative_azimuth", -720.0, 720.0, unit=" degrees")),
    "month": (7, lambda v: integer(v, "month", 1, 12)),
    "day": (23, lambda v: integer(v, "day", 1, 31)),
    "max_order": (None, _max_order),
    "universal_time": (None, lambda v: real(v, "universal_time", 0.0, 24.0, unit=" hours")),
    "column": (None, lambda v: integer(v, "column", lo=1)),
    "line": (None, lambda v: integer(v, "line", lo=1)),
    "node_longitude": (None, lambda v: real(v, "node_longitude", -360.0, 360.0, unit=" degrees")),
    "node_time": (None, lambda v: real(v, "node_time", 0.0, 24.0, unit=" hours")),
    "longitude": (None, lambda v: real(v, "longitude", -360.0, 360.0, unit=" degrees")),
    "latitude": (None, lambda v: real(v, "latitude", -90.0, 90.0, unit=" degrees")),
    "atmosphere": ("midlatitude_summer", _atmosphere),
    "water_vapour": (None, lambda v: real(v, "water_vapour", 0.0, 20.0, unit=" g/cm2")),
    "ozone": (None, lambda v: real(v, "ozone", 0.0, 2.0, unit=" cm-atm")),
    "aerosol": ("continental", _aerosol),
    "visibility": (23.0, _visibility),
    "aot550": (None, lambda v: real(v, "aot550", lo=0.0)),
    "aerosol_profile": (None, _aerosol_profile),
    "target_altitude": (0.0, lambda v: real(v, "target_altitude", lo=0.0, unit=" km")),
    "sensor_altitude": ("satellite", _sensor),
    "plane_water_vapour": (None, lambda v: real(v, "plane_water_vapour", lo=0.0, unit=" g/cm2")),
    "plane_ozone": (None, lambda v: real(v, "plane_ozone", lo=0.0, unit=" cm-atm")),
    "plane_aot550": (None, lambda v: real(v, "plane_aot550", lo=0.0)),
    "band": ("tm3", _band),
    "step_table": (False, _step_table),
    "ground": (0.25, _ground),
    "environment": (None, lambda v: _lambertian("environment", v, False)),
    "target_radius": (None, lambda v: real(v, "target_radius", lo=0.0, unit=" km")),
    "surface_polarization": (None, _polarization),
    "correction": (None, _correction),
}

# Run options: keywords that go to the library's run options (dov::Options,
# through _dov.simulate_json and _dov.simulate_batch_json), not into the deck.
# Each is (default, check), as above. A new option of the library is one line here; the binding sets
# dov::Options::precision as soon as the library has it, so that one is
#     "precision": ("standard", lambda v: _choice(("standard", "precise"), "precision", v)),
_OPTIONS: Dict[str, Tuple[Any, Callable[[Any], Any]]] = {
}

# Keywords that replace one another (Scene.replace drops the others of a group).
_ALTERNATIVES = (
    ("view_azimuth", "relative_azimuth"),
    ("visibility", "aot550", "aerosol_profile"),
    ("atmosphere", "water_vapour"),
    ("atmosphere", "ozone"),
)

KEYWORDS = tuple(_KEYWORDS) + tuple(_OPTIONS)


class Scene:
    """A scene by keywords (see the module's documentation): `deck()` writes
    its deck, `run()` runs it, `replace(**changes)` gives a changed copy,
    `Scene.from_deck(text)` reads a deck back into keywords. A Scene is
    immutable; its keywords are attributes (`scene.solar_zenith`, with the
    defaults filled in), `scene.keywords` holds those given."""

    __slots__ = ("_given", "_v")

    def __init__(self, **keywords: Any) -> None:
        given = {}
        for name, value in keywords.items():
            entry = _KEYWORDS.get(name) or _OPTIONS.get(name)
            if entry is None:
                raise SceneError(name, f"unknown Scene keyword; the keywords are {', '.join(KEYWORDS)}")
            if value is None:
                continue
            given[name] = entry[1](value)
        object.__setattr__(self, "_given", given)
        object.__setattr__(self, "_v", self._resolve(given))

    # ------------------------------------------------------------ values

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_"):
            raise AttributeError(name)
        try:
            return self._v[name]
        except KeyError:
            raise AttributeError(f"{name!r} is not a Scene keyword") from None

    def __setattr__(self, name, value):
        raise AttributeError("a Scene is immutable: use scene.replace(**changes)")

    def __getstate__(self):
        return self._given

    def __setstate__(self, given):
        object.__setattr__(self, "_given", given)
        object.__setattr__(self, "_v", self._resolve(given))

    def __reduce__(self):
        return (_scene_from_given, (self._given,))

    @property
    def keywords(self) -> Dict[str, Any]:
        """The keywords given (checked values), without the defaults."""
        return dict(self._given)

    def options(self) -> Dict[str, Any]:
        """The run options of the scene (keywords that are not in the deck)."""
        return {k: self._v[k] for k in _OPTIONS}

    def replace(self, **changes: Any) -> Scene:
        """A copy with `changes`; a keyword given here drops the keywords it
        replaces (relative_azimuth drops view_azimuth, aot550 drops visibility
        and aerosol_profile, ...), and None drops a keyword."""
        given = dict(self._given)
        for name in changes:
            for group in _ALTERNATIVES:
                if name in group:
                    for other in group:
                        if other != name and other not in changes:
                            given.pop(other, None)
        given.update(changes)
        return Scene(**given)

    def __eq__(self, other):
        if not isinstance(other, Scene):
            return NotImplemented
        return self.deck() == other.deck() and self.options() == other.options()

    def __hash__(self):
        return hash((self.deck(), tuple(sorted(self.options().items()))))

    def __repr__(self):
        return "Scene(" + ", ".join(f"{k}={v!r}" for k, v in self._given.items()) + ")"

    # --------------------------------------------------- cross checks

    @staticmethod
    def _resolve(given):
        v = {k: entry[0] for k, entry in _KEYWORDS.items()}
        v.update({k: entry[0] for k, entry in _OPTIONS.items()})
        v.update(given)

        def conflict(a, b, why=""):
            raise SceneError(a, f"cannot be given with {b}{why}")

        # Geometry.
        code = GEOMETRIES[v["geometry"]]
        if code == 0:
            for k in _SATELLITE_KEYS:
                if k in given:
                    raise SceneError(k, "belongs to a satellite mode; give geometry= the mode "
                                        "('meteosat', 'avhrr_am', 'hrv', ...)")
            if "relative_azimuth" in given:
                if "view_azimuth" in given:
                    conflict("relative_azimuth", "view_azimuth", " (it sets the view azimuth)")
                va = v["solar_azimuth"] + v["relative_azimuth"]
                if not -360.0 <= va <= 360.0:
                    raise SceneError("relative_azimuth", f"gives a view azimuth of {va!r} degrees "
                                                         f"(solar_azimuth + relative_azimuth), "
                                                         f"outside -360 .. 360")
                v["view_azimuth"] = va
            else:
                v["relative_azimuth"] = v["view_azimuth"] - v["solar_azimuth"]
        else:
            for k in _USER_ANGLES:
                if k in given:
                    raise SceneError(k, f"belongs to user angles; the {v['geometry']} mode computes "
                                        f"the angles")
            needed = MODE_KEYS[code]
            for k in _SATELLITE_KEYS:
                if k in given and k not in needed:
                    raise SceneError(k, f"is not a value of the {v['geometry']} mode, which takes "
                                        f"{', '.join(needed)}")
            for k in needed:
                if k not in given:
                    raise SceneError(k, f"is needed by the {v['geometry']} mode "
                                        f"({', '.join(needed)})")
            for k in _USER_ANGLES:
                v[k] = None
            if code in _PIXELS:
                columns, lines = _PIXELS[code]
                integer(v["column"], "column", 1, columns)
                if lines is not None:
                    integer(v["line"], "line", 1, lines)
        if v["day"] > _DAYS[v["month"] - 1]:
            raise SceneError("day", f"must be between 1 and {_DAYS[v['month'] - 1]} in month "
                                    f"{v['month']}, found {v['day']}")

        # Atmosphere.
        contents = [k for k in ("water_vapour", "ozone") if k in given]
        if contents:
            if "atmosphere" in given:
                conflict(contents[0], "atmosphere", " (user contents are an atmosphere of their own)")
            if len(contents) == 1:
                other = "ozone" if contents[0] == "water_vapour" else "water_vapour"
                raise SceneError(other, "is needed with " + contents[0] + " (user contents give both)")
            v["atmosphere"] = None

        # Aerosol amount.
        amounts = [k for k in ("visibility", "aot550", "aerosol_profile") if k in given]
        if len(amounts) > 1:
            conflict(amounts[1], amounts[0], " (one aerosol amount)")
        if amounts:
            for k in ("visibility", "aot550", "aerosol_profile"):
                if k != amounts[0]:
                    v[k] = None
        elif v["aerosol"] == "none":
            v["visibility"] = -1.0  # no aerosol amount
        if v["aerosol_profile"] is not None and v["aerosol"] == "none":
            raise SceneError("aerosol_profile", "needs an aerosol model (aerosol is 'none')")

        # Altitudes: the target below the top of the atmosphere (its highest
        # level with a pressure above 0), a plane not above it.
        atm = v["atmosphere"]
        if isinstance(atm, _Profile):
            top = atm.levels[33][0] if atm.levels[33][1] > 0 else atm.levels[32][0]
            where = "the top of the profile"
        else:
            top = 100.0
            where = "the top of the atmosphere"
        if v["target_altitude"] > 0 and not v["target_altitude"] < top:
            raise SceneError("target_altitude", f"must be below {where} ({top:g} km), found "
                                                f"{v['target_altitude']!r} km (300 m is 0.3)")
        if not isinstance(v["sensor_altitude"], str) and v["target_altitude"] + v["sensor_altitude"] > top:
            raise SceneError("sensor_altitude", f"a plane {v['sensor_altitude']!r} km above a target at "
                                                f"{v['target_altitude']!r} km is above {where} "
                                                f"({top:g} km): a sensor above it is 'satellite'")

        # Sensor.
        plane = not isinstance(v["sensor_altitude"], str)
        for k in ("plane_water_vapour", "plane_ozone", "plane_aot550"):
            if k in given and not plane:
                raise SceneError(k, "belongs to a plane sensor (sensor_altitude in km)")
        if ("plane_water_vapour" in given) != ("plane_ozone" in given):
            missing = "plane_ozone" if "plane_water_vapour" in given else "plane_water_vapour"
            raise SceneError(missing, "is needed with " + ("plane_water_vapour" if missing == "plane_ozone"
                                                           else "plane_ozone"))

        # Band.
        band = v["band"]
        if v["step_table"] and not (isinstance(band, tuple)):
            raise SceneError("step_table", "needs a band range (wl_inf, wl_sup)")
        lo, hi = _band_bounds(band)
        n_steps = steps_between(lo, hi)

        # Ground.
        for k in ("ground", "environment"):
            if isinstance(v[k], _StepArray) and len(v[k].values) != n_steps:
                raise SceneError(k, f"the band ({lo!r} to {hi!r} um) holds {n_steps} steps of "
                                    f"2.5 nm: give {n_steps} values, found {len(v[k].values)}")
        if ("environment" in given) != ("target_radius" in given):
            missing = "target_radius" if "environment" in given else "environment"
            raise SceneError(missing, "is needed for an inhomogeneous ground (environment and "
                                      "target_radius go together)")
        if "environment" in given:
            if isinstance(v["ground"], Brdf):
                conflict("environment", "a Brdf ground (an inhomogeneous ground is Lambertian)")
            if isinstance(v["ground"], Spectrum):
                raise SceneError("ground", "the target of an inhomogeneous ground takes one value per "
                                           "step of the band (an array), not a Spectrum")
        return v

    # -------------------------------------------------------------- deck

    def deck(self) -> str:
        """The deck text of the scene (the records of docs/deck.md)."""
        v = self._v
        out = []
        code = GEOMETRIES[v["geometry"]]
        if code == 0:
            out.append(str(-(10 * v["max_order"] + 5)) if v["max_order"] is not None else "0")
            out.append(line(v["solar_zenith"], v["solar_azimuth"], v["view_zenith"],
                            v["view_azimuth"], str(v["month"]), str(v["day"])))
        else:
            out.append(str(code))
            cells = [str(v["month"]), str(v["day"])]
            for k in MODE_KEYS[code]:
                cells.append(str(v[k]) if k in ("column", "line") else fmt(v[k]))
            out.append(" ".join(cells))

        atm = v["atmosphere"]
        if atm is None:
            out += ["8", line(v["water_vapour"], v["ozone"])]
        elif isinstance(atm, _Profile):
            out.append("7")
            out += [line(*level) for level in atm.levels]
        else:
            out.append(str(ATMOSPHERES[atm]))

        aer = v["aerosol"]
        aer_code = AEROSOLS[aer] if isinstance(aer, str) else aer.code
        if v["aerosol_profile"] is not None:
            layers = v["aerosol_profile"].layers
            out += ["-1", str(len(layers))]
            out += [line(t, d, str(aer_code)) for t, d in layers]
        else:
            out.append(str(aer_code))
        if not isinstance(aer, str):
            out += aer.records()
        if v["aerosol_profile"] is None:
            if v["aot550"] is not None:
                out += ["0", fmt(v["aot550"])]
            else:
                out.append(fmt(v["visibility"]))

        out.append(fmt(-v["target_altitude"]) if v["target_altitude"] > 0 else "0")
        sensor = v["sensor_altitude"]
        if sensor == "satellite":
            out.append("-1000")
        elif sensor == "ground":
            out.append("0")
        else:
            out.append(fmt(-sensor))
            if v["plane_water_vapour"] is None:
                out.append("-1 -1")
            else:
                out.append(line(v["plane_water_vapour"], v["plane_ozone"]))
            out.append(fmt(v["plane_aot550"]) if v["plane_aot550"] is not None else "-1")

        band = v["band"]
        lo, hi = _band_bounds(band)
        if isinstance(band, str) and ":" in band:
            out.append(band)
        elif isinstance(band, str):
            out.append(str(BAND_BY_KEY[band_key(band)][0]))
        elif isinstance(band, GaussianFilter):
            out += ["gaussian", line(band.centre, band.fwhm)]
        elif isinstance(band, float):
            out += ["-1", fmt(band)]
        elif isinstance(band, tuple):
            out += ["-2" if v["step_table"] else "0", line(*band)]
        else:
            out += ["1", line(band.wl_inf, band.wl_sup), line(*band.values)]

        ground = v["ground"]
        if v["environment"] is not None:
            env = v["environment"]
            out.append("1")
            out.append(f"{_reflectance_code(ground)} {_reflectance_code(env)} {fmt(v['target_radius'])}")
            for r in (ground, env):
                if isinstance(r, float):
                    out.append(fmt(r))
                elif isinstance(r, _StepArray):
                    out.append(line(*r.values))
        else:
            out.append("0")
            if isinstance(ground, Brdf):
                out += ["1", str(ground.code)] + ground.records()
            else:
                out.append("0")
                if isinstance(ground, str):
                    out.append(str(GROUNDS[ground]))
                elif isinstance(ground, float):
                    out += ["0", fmt(ground)]
                else:
                    spectrum = ground if isinstance(ground, Spectrum) else Spectrum(lo, hi, ground.values)
                    out += ["-1", line(spectrum.wl_inf, spectrum.wl_sup), line(*spectrum.values)]

        corr = v["correction"]
        if corr is None:
            out.append("-1")
        else:
            out += ["0"] + corr.records()

        pol = v["surface_polarization"]
        if pol is not None:
            out += [str(pol.code)] + pol.records()
        return "\n".join(out) + "\n"

    # --------------------------------------------------------------- run

    def run(self, threads: int = 1, report: bool = True, check: bool = True) -> Result:
        """Runs the scene: its Result (see dov.run; a deck the library refuses
        raises DeckError unless check=False)."""
        return _run_deck(self.deck(), threads=threads, report=report, check=check,
                         **self.options())

    @classmethod
    def from_deck(cls, text: str) -> Scene:
        """The Scene of a deck (the text `dov` reads), read record by record as
        the library reads it. A deck the reader cannot follow raises DeckError;
        values are checked as keywords (SceneError)."""
        return cls(**scene_keywords(text))


def _scene_from_given(given):
    return Scene(**given)


def _band_bounds(band):
    if isinstance(band, str) and ":" in band:
        b = NAMED_BY_KEY[named_key(band)]
        return b[1], b[2]
    if isinstance(band, str):
        b = BAND_BY_KEY[band_key(band)]
        return b[3], b[4]
    if isinstance(band, float):
        return band, band
    if isinstance(band, tuple):
        return band
    return band.wl_inf, band.wl_sup


def _reflectance_code(r):
    if isinstance(r, str):
        return GROUNDS[r]
    if isinstance(r, float):
        return 0
    return -1
