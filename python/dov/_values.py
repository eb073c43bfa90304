"""Checked values: the numbers a Scene takes and the structured parts of a
scene (aerosol models, filters, spectra, BRDFs, surface polarization, the
correction input). Each structured value checks itself when made and knows
how to write its deck records."""

from __future__ import annotations

import math
import numbers
import os
from typing import Any, Dict, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

__all__ = [
    "SceneError", "Mixture", "LogNormalMode", "LogNormal", "ModifiedGamma", "Junge",
    "SunPhotometer", "MieFile", "Filter", "Spectrum", "Brdf", "UserPolarization", "NadalBreon",
    "Sunglint", "Reflectance", "Radiance", "steps_between", "BRDF_MODELS", "BRDF_BY_CODE",
    "BRDF_TABLE_SHAPE", "BrdfModel",
]

from . import _dov
from ._result import DovError

# A complex refractive index, or 20 of them (one per discrete wavelength).
RefractiveIndex = Union[complex, Sequence[complex]]


class SceneError(DovError, ValueError, TypeError):
    """A Scene keyword that is unknown, of the wrong type or out of range.

    `keyword` names it. It is both a ValueError and a TypeError, so that
    either `except` clause catches it."""

    def __init__(self, keyword: Optional[str], message: str) -> None:
        super().__init__(f"{keyword}: {message}" if keyword else message)
        # A label such as "aerosol (r_min)" names the keyword and its part.
        self.keyword = keyword.split(" (", 1)[0] if keyword else keyword
        self.message = message


# ----------------------------------------------------------------- numbers

def is_real(v):
    return isinstance(v, numbers.Real) and not isinstance(v, (bool, np.bool_))


def is_integer(v):
    return isinstance(v, numbers.Integral) and not isinstance(v, (bool, np.bool_))


def real(v, name, lo=None, hi=None, lo_open=False, hi_open=False, unit=""):
    """`v` as a finite float within [lo, hi] (an open bound excludes itself)."""
    if not is_real(v):
        raise SceneError(name, f"must be a number, found {v!r} ({type(v).__name__})")
    x = float(v)
    if not math.isfinite(x):
        raise SceneError(name, f"must be a finite number, found {x!r}")
    low_bad = lo is not None and (x <= lo if lo_open else x < lo)
    high_bad = hi is not None and (x >= hi if hi_open else x > hi)
    if low_bad or high_bad:
        raise SceneError(name, f"must be {_range_text(lo, hi, lo_open, hi_open)}{unit}, found {x!r}")
    return x


def integer(v, name, lo=None, hi=None):
    if not is_integer(v):
        raise SceneError(name, f"must be an integer, found {v!r} ({type(v).__name__})")
    i = int(v)
    if (lo is not None and i < lo) or (hi is not None and i > hi):
        raise SceneError(name, f"must be {_range_text(lo, hi)}, found {i}")
    return i


def _range_text(lo, hi, lo_open=False, hi_open=False):
    if lo is not None and hi is not None:
        left = "above" if lo_open else "at least"
        right = "below" if hi_open else "at most"
        if not lo_open and not hi_open:
            return f"between {lo:g} and {hi:g}"
        return f"{left} {lo:g} and {right} {hi:g}"
    if lo is not None:
        return f"above {lo:g}" if lo_open else f"{lo:g} or above"
    return f"below {hi:g}" if hi_open else f"at most {hi:g}"


def reals(v, name, count=None, lo=None, hi=None, lo_open=False):
    """A sequence of finite floats (a tuple), of `count` values if given."""
    if isinstance(v, (str, bytes)) or not hasattr(v, "__len__"):
        raise SceneError(name, f"must be a sequence of numbers, found {v!r}")
    arr = np.asarray(v)
    if arr.ndim != 1:
        raise SceneError(name, f"must be a one-dimensional sequence of numbers, found shape {arr.shape}")
    if count is not None and len(arr) != count:
        raise SceneError(name, f"must hold {count} values, found {len(arr)}")
    out = tuple(real(x, f"{name}[{i}]", lo=lo, hi=hi, lo_open=lo_open) for i, x in enumerate(arr.tolist()))
    return out


def fmt(x):
    """A real of the deck: the shortest decimal that reads back to the value."""
    return repr(float(x))


def line(*values):
    return " ".join(v if isinstance(v, str) else fmt(v) for v in values)


def steps_between(wl_inf, wl_sup):
    """The 2.5 nm steps from wl_inf to wl_sup (um), both included, counted as
    the library counts them (in 32-bit arithmetic)."""
    f = np.float32

    def step_of(wl):
        return int(np.float32((f(wl) - f(0.25)) / f(0.0025) + f(1.5)))

    return step_of(wl_sup) - step_of(wl_inf) + 1


def wavelength(v, name):
    return real(v, name, 0.25, 4.0, unit=" um")


def band_limits(wl_inf, wl_sup, name):
    a = wavelength(wl_inf, name + " (wl_inf)")
    b = wavelength(wl_sup, name + " (wl_sup)")
    if b < a:
        raise SceneError(name, f"wl_sup must not be below wl_inf, found {a!r} and {b!r}")
    return a, b


def file_name(v, name, suffix_room=0):
    if not isinstance(v, str) or not v:
        raise SceneError(name, f"must be a non-empty file name, found {v!r}")
    if any(c.isspace() for c in v):
        raise SceneError(name, f"must hold no blank (the deck's file names end at the first), found {v!r}")
    if len(v) + suffix_room > 80:
        raise SceneError(name, f"must be at most {80 - suffix_room} characters (a deck file name "
                               f"record is 80 columns), found {len(v)}")
    return v


# ---------------------------------------------------------------- aerosols

def _refractive(v, name):
    """20 complex refractive indices, one per discrete wavelength; one complex
    number stands for all 20."""
    if isinstance(v, numbers.Number) and not isinstance(v, (bool, np.bool_)):
        values = [complex(v)] * 20
    else:
        if isinstance(v, (str, bytes)) or not hasattr(v, "__len__"):
            raise SceneError(name, f"must be a complex number or 20 of them, found {v!r}")
        values = [complex(x) for x in np.asarray(v).tolist()]
        if len(values) != 20:
            raise SceneError(name, f"must hold 20 values (one per discrete wavelength), found {len(values)}")
    for i, c in enumerate(values):
        if not (math.isfinite(c.real) and math.isfinite(c.imag)):
            raise SceneError(name, f"value {i} must be finite, found {c!r}")
        if not (0.0 < c.real <= 10.0):
            raise SceneError(name, f"the real part of value {i} must be above 0 and at most 10, found {c.real!r}")
        if not (0.0 <= c.imag <= 10.0):
            raise SceneError(name, f"the imaginary part of value {i} must be between 0 and 10, found {c.imag!r}")
    return tuple(values)


def _refractive_lines(values):
    return [line(*[c.real for c in values]), line(*[c.imag for c in values])]


def _refractive_repr(values):
    return repr(values[0]) if len(set(values)) == 1 else repr(values)


class _Value:
    """A structured part of a scene: immutable, compared by its fields."""

    code: Optional[int] = None

    def __setattr__(self, name, value):
        raise AttributeError(f"{type(self).__name__} is immutable")

    def _set(self, **fields):
        for k, v in fields.items():
            object.__setattr__(self, k, v)

    def _fields(self):
        return tuple(self.__dict__.items())

    def __eq__(self, other):
        return type(self) is type(other) and self._fields() == other._fields()

    def __hash__(self):
        return hash((type(self).__name__, repr(self)))

    def __repr__(self):
        inner = ", ".join(f"{k}={self._show(k, v)}" for k, v in self.__dict__.items())
        return f"{type(self).__name__}({inner})"

    def _show(self, k, v):
        return repr(v)

    def __reduce__(self):
        return (_rebuild, (type(self), dict(self.__dict__)))


def _rebuild(cls, fields):
    obj = cls.__new__(cls)
    obj._set(**fields)
    return obj


class Mixture(_Value):
    """A user mixture of the four basic components (aerosol model 4): volume
    fractions, each 0 .. 1e30 and not all 0 (they need not add up to 1)."""

    dust_like: float
    water_soluble: float
    oceanic: float
    soot: float

    code = 4

    def __init__(self, dust_like: float, water_soluble: float, oceanic: float,
                 soot: float) -> None:
        f = [real(v, f"aerosol ({n} fraction)", 0.0, 1e30) for n, v in
             (("dust_like", dust_like), ("water_soluble", water_soluble), ("oceanic", oceanic),
              ("soot", soot))]
        if not any(f):
            raise SceneError("aerosol", "the four volume fractions of a Mixture are all 0")
        self._set(dust_like=f[0], water_soluble=f[1], oceanic=f[2], soot=f[3])

    def records(self):
        return [line(self.dust_like, self.water_soluble, self.oceanic, self.soot)]


class _Mie(_Value):
    """A size distribution computed by Mie theory (aerosol models 8 to 11).
    `save`: the base name of the ".mie" results file to write (None: none)."""

    def _save_records(self):
        if self.save is None:
            return ["0"]
        return ["1", self.save]

    def _check_radii(self, r_min, r_max):
        a = real(r_min, "aerosol (r_min)", lo=0.0, lo_open=True, unit=" um")
        b = real(r_max, "aerosol (r_max)", lo=0.0, lo_open=True, unit=" um")
        if not a < b:
            raise SceneError("aerosol", f"r_min must be below r_max, found {a!r} and {b!r} um")
        return a, b

    @staticmethod
    def _save(save):
        return None if save is None else file_name(save, "aerosol (save)", suffix_room=4)

    def _show(self, k, v):
        if k == "refractive_index":
            return _refractive_repr(v)
        return repr(v)


class LogNormalMode(_Value):
    """One log-normal distribution of a LogNormal model: mean radius (um),
    geometric standard deviation (above 1), percentage density (0 .. 1e30), and
    its refractive index (one complex number, or 20, one per discrete
    wavelength)."""

    mean_radius: float
    std_deviation: float
    percent_density: float
    refractive_index: Tuple[complex, ...]

    def __init__(self, mean_radius: float, std_deviation: float, percent_density: float,
                 refractive_index: RefractiveIndex) -> None:
        self._set(mean_radius=real(mean_radius, "aerosol (mean_radius)", lo=0.0, lo_open=True),
                  std_deviation=real(std_deviation, "aerosol (std_deviation)", lo=1.0, lo_open=True),
                  percent_density=real(percent_density, "aerosol (percent_density)", 0.0, 1e30),
                  refractive_index=_refractive(refractive_index, "aerosol (refractive_index)"))

    def _show(self, k, v):
        return _refractive_repr(v) if k == "refractive_index" else repr(v)


class LogNormal(_Mie):
    """Log-normal size distributions (aerosol model 8): the radius range
    r_min < r_max (um, r_max at most 278.5) and 1 to 4 LogNormalModes."""

    r_min: float
    r_max: float
    modes: Tuple[LogNormalMode, ...]
    save: Optional[str]

    code = 8

    def __init__(self, r_min: float, r_max: float,
                 modes: Union[LogNormalMode, Sequence[LogNormalMode]],
                 save: Optional[str] = None) -> None:
        a, b = self._check_radii(r_min, r_max)
        if isinstance(modes, LogNormalMode):
            modes = [modes]
        modes = tuple(modes)
        if not 1 <= len(modes) <= 4:
            raise SceneError("aerosol", f"a LogNormal model has 1 to 4 modes, found {len(modes)}")
        for m in modes:
            if not isinstance(m, LogNormalMode):
                raise SceneError("aerosol", f"the modes of a LogNormal model are LogNormalModes, found {m!r}")
        self._set(r_min=a, r_max=b, modes=modes, save=self._save(save))

    def records(self):
        out = [line(self.r_min, self.r_max, str(len(self.modes)))]
        for m in self.modes:
            out.append(line(m.mean_radius, m.std_deviation, m.percent_density))
            out += _refractive_lines(m.refractive_index)
        return out + self._save_records()


class ModifiedGamma(_Mie):
    """A modified gamma size distribution (aerosol model 9)."""

    r_min: float
    r_max: float
    alpha: float
    b: float
    gamma: float
    refractive_index: Tuple[complex, ...]
    save: Optional[str]

    code = 9

    def __init__(self, r_min: float, r_max: float, alpha: float, b: float, gamma: float,
                 refractive_index: RefractiveIndex, save: Optional[str] = None) -> None:
        lo, hi = self._check_radii(r_min, r_max)
        self._set(r_min=lo, r_max=hi, alpha=real(alpha, "aerosol (alpha)"), b=real(b, "aerosol (b)"),
                  gamma=real(gamma, "aerosol (gamma)"),
                  refractive_index=_refractive(refractive_index, "aerosol (refractive_index)"),
                  save=self._save(save))

    def records(self):
        return ([line(self.r_min, self.r_max), line(self.alpha, self.b, self.gamma)] +
                _refractive_lines(self.refractive_index) + self._save_records())


class Junge(_Mie):
    """A Junge power-law size distribution (aerosol model 10)."""

    r_min: float
    r_max: float
    alpha: float
    refractive_index: Tuple[complex, ...]
    save: Optional[str]

    code = 10

    def __init__(self, r_min: float, r_max: float, alpha: float,
                 refractive_index: RefractiveIndex, save: Optional[str] = None) -> None:
        lo, hi = self._check_radii(r_min, r_max)
        self._set(r_min=lo, r_max=hi, alpha=real(alpha, "aerosol (alpha)"),
                  refractive_index=_refractive(refractive_index, "aerosol (refractive_index)"),
                  save=self._save(save))

    def records(self):
        return ([line(self.r_min, self.r_max), line(self.alpha)] +
                _refractive_lines(self.refractive_index) + self._save_records())


class SunPhotometer(_Mie):
    """A sun-photometer size distribution (aerosol model 11): 1 to 50 radii
    (um, increasing) with their dV/dlog r."""

    radii: Tuple[float, ...]
    values: Tuple[float, ...]
    refractive_index: Tuple[complex, ...]
    save: Optional[str]

    code = 11

    def __init__(self, radii: Sequence[float], values: Sequence[float],
                 refractive_index: RefractiveIndex, save: Optional[str] = None) -> None:
        r = reals(radii, "aerosol (radii)", lo=0.0, lo_open=True)
        v = reals(values, "aerosol (values)", count=len(r))
        if not 1 <= len(r) <= 50:
            raise SceneError("aerosol", f"a SunPhotometer table has 1 to 50 radii, found {len(r)}")
        self._set(radii=r, values=v,
                  refractive_index=_refractive(refractive_index, "aerosol (refractive_index)"),
                  save=self._save(save))

    def records(self):
        out = [str(len(self.radii))] + [line(r, v) for r, v in zip(self.radii, self.values)]
        return out + _refractive_lines(self.refractive_index) + self._save_records()


class MieFile(_Value):
    """The optical properties of a ".mie" results file (aerosol model 12),
    named relative to the current folder of the run."""

    path: str

    code = 12

    def __init__(self, path: Union[str, os.PathLike]) -> None:
        self._set(path=file_name(str(path) if hasattr(path, "__fspath__") else path, "aerosol (path)"))

    def records(self):
        return [self.path]


# -------------------------------------------------------- filters, spectra

class _StepValues(_Value):

    wl_inf: float
    wl_sup: float
    values: Tuple[float, ...]
    def _init(self, wl_inf, wl_sup, values, name, hi, positive):
        a, b = band_limits(wl_inf, wl_sup, name)
        n = steps_between(a, b)
        v = reals(values, name + " (values)", lo=0.0, hi=hi)
        if len(v) != n:
            raise SceneError(name, f"{a!r} to {b!r} um holds {n} steps of 2.5 nm: give {n} values, found {len(v)}")
        if positive and not any(v):
            raise SceneError(name, "the filter is 0 at every step; it must be positive somewhere")
        self._set(wl_inf=a, wl_sup=b, values=v)

    def _show(self, k, v):
        return f"[{len(v)} values]" if k == "values" else repr(v)


class Filter(_StepValues):
    """A user filter (band code 1): its value (0 or above, positive somewhere)
    at every 2.5 nm step from wl_inf to wl_sup (um), both included.

    Filter.gaussian(centre, fwhm) is a Gaussian band (record 8 "gaussian");
    Filter.from_file(path) a published response of any sampling, resampled to
    the 2.5 nm grid as the built-in tables are (docs/bands.md)."""

    def __init__(self, wl_inf: float, wl_sup: float, values: Sequence[float]) -> None:
        self._init(wl_inf, wl_sup, values, "band", None, True)

    @staticmethod
    def gaussian(centre: float, fwhm: float) -> "GaussianFilter":
        """The Gaussian band of a centre and a full width at half maximum (um),
        as record 8 "gaussian" makes it: exp(-4 ln 2 (wl - centre)^2 / fwhm^2)
        at the grid steps, between the steps one outside those of 1e-3 or more."""
        return GaussianFilter(centre, fwhm)

    @staticmethod
    def from_file(path: Union[str, os.PathLike]) -> "Filter":
        """A filter from a text file of two columns, wavelength and response
        (lines starting with '#' or ';' and blank lines skipped; commas or tabs
        may separate the columns), at any sampling. Wavelengths are in um, or
        in nm if the largest is 10 or more. Resampled as the built-in tables:
        negative responses set to 0, equal wavelengths averaged, the response
        divided by its largest value and interpolated linearly at the 2.5 nm
        steps (0 outside the file's range); the bounds are one step outside the
        first and the last step of 1e-3 or more."""
        rows = []
        with open(path) as f:
            for n, text in enumerate(f, 1):
                t = text.strip()
                if not t or t[0] in "#;":
                    continue
                parts = t.replace(",", " ").split()
                try:
                    wl, r = float(parts[0]), float(parts[1])
                except (ValueError, IndexError):
                    raise SceneError("band", f"{os.fspath(path)} line {n}: expected a wavelength and "
                                             f"a response, found {t[:40]!r}") from None
                if not (np.isfinite(wl) and np.isfinite(r)):
                    raise SceneError("band", f"{os.fspath(path)} line {n}: values must be finite")
                rows.append((wl, max(r, 0.0)))
        if len(rows) < 2:
            raise SceneError("band", f"{os.fspath(path)} holds {len(rows)} rows: a response needs two "
                                     f"or more")
        scale = 1000.0 if max(w for w, _ in rows) < 10.0 else 1.0
        merged = []
        for wl, r in rows:
            wl *= scale
            if merged and wl == merged[-1][0]:
                merged[-1][1].append(r)
            elif merged and wl < merged[-1][0]:
                raise SceneError("band", f"{os.fspath(path)}: wavelengths must increase, found "
                                         f"{wl / scale!r} after {merged[-1][0] / scale!r}")
            else:
                merged.append((wl, [r]))
        wl = np.array([w for w, _ in merged])
        resp = np.array([sum(v) / len(v) for _, v in merged])
        if resp.max() <= 0.0:
            raise SceneError("band", f"{os.fspath(path)}: the response is 0 everywhere")
        grid = 250.0 + 2.5 * np.arange(1501)
        values = np.round(np.interp(grid, wl, resp / resp.max(), left=0.0, right=0.0), 6)
        return _grid_filter(values)


def _grid_step_um(l):
    """The wavelength (um) of grid step l (1-based), as a short decimal."""
    return round(0.25 + 0.0025 * (l - 1), 4)


def _grid_filter(values):
    """A Filter of the 1501 grid values, between the steps one outside the
    first and the last of 1e-3 or more (held within the grid)."""
    above = np.nonzero(values >= 1e-3)[0]
    if above.size == 0:
        raise SceneError("band", "the response is below 1e-3 of its peak at every 2.5 nm step")
    first, last = max(1, int(above[0])), min(1501, int(above[-1]) + 2)
    return Filter(_grid_step_um(first), _grid_step_um(last),
                  [float(v) for v in values[first - 1:last]])


class GaussianFilter(Filter):
    """A Gaussian band (record 8 "gaussian"): its centre and full width at
    half maximum (um), and the filter the library makes of them."""

    centre: float
    fwhm: float

    def __init__(self, centre: float, fwhm: float) -> None:
        c = wavelength(centre, "band (centre)")
        w = real(fwhm, "band (fwhm)", 0.0025, 3.75, unit=" um")
        grid = (np.arange(1501, dtype=np.float32) * np.float32(0.0025) + np.float32(0.25)).astype(float)
        values = np.exp(-4.0 * np.log(2.0) * (grid - float(np.float32(c))) ** 2
                        / float(np.float32(w)) ** 2).astype(np.float32).astype(float)
        f = _grid_filter(values)
        self._set(wl_inf=f.wl_inf, wl_sup=f.wl_sup, values=f.values, centre=c, fwhm=w)

    def __repr__(self):
        return f"Filter.gaussian({self.centre!r}, {self.fwhm!r})"

    def __reduce__(self):
        return (GaussianFilter, (self.centre, self.fwhm))


class Spectrum(_StepValues):
    """A Lambertian reflectance (0 .. 1) at every 2.5 nm step from wl_inf to
    wl_sup (um), both included (ground code -1)."""

    def __init__(self, wl_inf: float, wl_sup: float, values: Sequence[float]) -> None:
        self._init(wl_inf, wl_sup, values, "ground", 1.0, False)


# -------------------------------------------------------------------- BRDF

def _table(v, name):
    arr = np.asarray(v, dtype=float) if not isinstance(v, (str, bytes)) else None
    if arr is None or arr.shape != BRDF_TABLE_SHAPE:
        raise SceneError("ground", f"{name} must be a 13 x 10 table (13 azimuths 0, 30, ..., 360 "
                                   f"degrees; zenith angles 0, 10, ..., 80, 85 degrees)")
    if not np.all(np.isfinite(arr)):
        raise SceneError("ground", f"{name} must hold finite numbers")
    return tuple(tuple(float(x) for x in row) for row in arr)


class BrdfModel(NamedTuple):
    """A BRDF model of record 12: its code, its parameters by deck record (in
    deck order), those that are integers, the defaults and the ranges, each
    range (lo, hi, lo_open, hi_open). The measured model's two tables take
    BRDF_TABLE_SHAPE records of values each, then one record per value."""

    code: int
    records: tuple
    integers: tuple = ()
    defaults: dict = {}
    ranges: dict = {}

    @property
    def names(self):
        """The parameters in deck order."""
        return tuple(n for record in self.records for n in record)


# The package's table of record 12 is the library's (_dov.brdf_vocabulary()):
# codes, parameters by record in deck order (a value the deck does not give
# left out), integers, defaults and ranges. What the package holds beyond it,
# keyed by the library's names:
# - the models' names: the library's in lower case, but for these two;
_BRDF_MODEL_NAMES = {"Pinty-Verstraete": "verstraete", "Iaquinta-Pinty": "iaquinta"}
# - the parameters it names otherwise;
_BRDF_PARAMETER_NAMES = {"user_brdf_sun": "brdf_sun", "user_brdf_view": "brdf_view"}
# - the ranges it leaves to the run (model, field): a Brdf takes any salinity
#   and any measured BRDF in the observation direction.
_BRDF_RANGES_LEFT = {("ocean", "salinity"), ("measured", "brdf_obs")}
# The bounds a range kind excludes (lo_open, hi_open).
_BRDF_RANGE_OPEN = {"between": (False, False), "above_at_most": (True, False),
                    "above_below": (True, True), "above": (True, False),
                    "at_most": (False, False), "not_negative": (False, False)}


def _brdf_models(vocabulary):
    """BRDF_MODELS, the measured tables' names and their shape from the
    library's table."""
    models, tables, shape = {}, [], None
    for m in vocabulary:
        name = _BRDF_MODEL_NAMES.get(m["name"], m["name"].lower())
        records, integers, defaults, ranges = [], [], {}, {}
        for record in m["records"]:
            names = []
            for p in record["params"]:
                if p["fixed"] is not None:
                    continue
                n = _BRDF_PARAMETER_NAMES.get(p["field"], p["field"])
                names.append(n)
                if p["table"] is not None:
                    tables.append(n)
                    shape = tuple(p["table"])
                if p["integer"]:
                    integers.append(n)
                if p["default"] is not None:
                    defaults[n] = p["default"][1]
                if p["range"] is not None and (name, p["field"]) not in _BRDF_RANGES_LEFT:
                    kind, lo, hi = p["range"]
                    ranges[n] = (lo, hi) + _BRDF_RANGE_OPEN[kind]
            records.append(tuple(names))
        models[name] = BrdfModel(m["code"], tuple(records), tuple(integers), defaults, ranges)
    return models, frozenset(tables), shape


# The measured BRDF's tables: 13 azimuths (0, 30, ..., 360 degrees) of 10 zenith
# angles (0, 10, ..., 80, 85 degrees).
BRDF_MODELS, _BRDF_TABLES, BRDF_TABLE_SHAPE = _brdf_models(_dov.brdf_vocabulary())
BRDF_BY_CODE = {model.code: name for name, model in BRDF_MODELS.items()}


class Brdf(_Value):
    """A bidirectional ground (record 12) by model name, with its parameters
    by name, e.g. Brdf("hapke", om=0.101, af=0.051, s0=0.4, h=0.2).

    measured: brdf_sun, brdf_view (13 x 10 tables: 13 relative azimuths 0, 30,
    ..., 360 degrees, zeniths 0, 10, ..., 80, 85 degrees; brdf_sun the BRDF of
    the sun's light toward each of these directions, brdf_view that of the
    light from each of them into the view direction, the relative azimuth
    being the light's source azimuth less the azimuth it is reflected toward,
    0 on the backscatter side), brdf_albedo, brdf_obs; hapke: om, af, s0, h;
    verstraete (Pinty-Verstraete): kappa_option, phase_option,
    scattering_option (integers), lad, rad, kpa1, kpa2, om, assym, beta2;
    roujean: k0, k1, k2; walthall: a, ap, b, om; minnaert: par1, par2; ocean:
    wind_speed (m/s), wind_azimuth (deg), salinity (ppt, default 34.3),
    pigment (mg/m3); iaquinta (Iaquinta-Pinty): leaf_distribution,
    hot_spot_flag (integers), lai, hot_spot, rl, tl, rs; rahman: rho0, af, xk;
    kuusk: lai, eps, thm, sl, cab, cw, n, cn, rsl1; modis: p1, p2, p3.
    """

    model: str
    parameters: Dict[str, Any]

    def __init__(self, model: str, **parameters: Any) -> None:
        if not isinstance(model, str) or model not in BRDF_MODELS:
            raise SceneError("ground", f"unknown BRDF model {model!r}; the models are "
                                       f"{', '.join(BRDF_MODELS)}")
        m = BRDF_MODELS[model]
        names, ints, defaults, ranges = m.names, m.integers, m.defaults, m.ranges
        unknown = [k for k in parameters if k not in names]
        if unknown:
            raise SceneError("ground", f"unknown parameter(s) {', '.join(unknown)} of the {model} "
                                       f"BRDF; its parameters are {', '.join(names)}")
        values = {}
        for n in names:
            if n in parameters:
                v = parameters[n]
            elif n in defaults:
                v = defaults[n]
            else:
                raise SceneError("ground", f"the {model} BRDF needs its parameter {n}")
            label = f"{model} BRDF parameter {n}"
            if n in _BRDF_TABLES:
                values[n] = _table(v, n)
            elif n in ints:
                values[n] = integer(v, "ground (" + label + ")")
            else:
                lo, hi, lo_open, hi_open = ranges.get(n, (None, None, False, False))
                values[n] = real(v, "ground (" + label + ")", lo, hi, lo_open, hi_open)
        self._set(model=model, parameters=values)

    @property
    def code(self):
        return BRDF_MODELS[self.model].code

    def __getitem__(self, name: str) -> Any:
        return self.parameters[name]

    def _fields(self):
        return (self.model, tuple(self.parameters.items()))

    def __repr__(self):
        shown = []
        for k, v in self.parameters.items():
            shown.append(f"{k}=[13 x 10]" if isinstance(v, tuple) else f"{k}={v!r}")
        return f"Brdf({self.model!r}{''.join(', ' + s for s in shown)})"

    def __reduce__(self):
        return (_make_brdf, (self.model, dict(self.parameters)))

    def records(self):
        # A measured table takes one record per azimuth; the other parameters
        # one record per record of the model.
        p = self.parameters
        m = BRDF_MODELS[self.model]
        out = []
        for record in m.records:
            if record[0] in _BRDF_TABLES:
                out += [line(*row) for row in p[record[0]]]
            else:
                out.append(" ".join(str(p[n]) if n in m.integers else fmt(p[n]) for n in record))
        return out


def _make_brdf(model, parameters):
    return Brdf(model, **parameters)


# ---------------------------------------------------- surface polarization

class UserPolarization(_Value):
    """The ground's polarized reflectances Q and U (record 14 = 1)."""

    q: float
    u: float

    code = 1

    def __init__(self, q: float, u: float) -> None:
        self._set(q=real(q, "surface_polarization (q)"), u=real(u, "surface_polarization (u)"))

    def records(self):
        return [line(self.q, self.u)]


class NadalBreon(_Value):
    """The Nadal-Breon polarization of a vegetated surface (record 14 = 2):
    the vegetation fraction, 0 .. 1."""

    vegetation_fraction: float

    code = 2

    def __init__(self, vegetation_fraction: float) -> None:
        self._set(vegetation_fraction=real(vegetation_fraction,
                                           "surface_polarization (vegetation_fraction)", 0.0, 1.0))

    def records(self):
        return [line(self.vegetation_fraction)]


class Sunglint(_Value):
    """The sun-glint polarization (record 14 = 3): wind speed (m/s, above 0)
    and wind azimuth (degrees, -360 .. 360)."""

    wind_speed: float
    wind_azimuth: float

    code = 3

    def __init__(self, wind_speed: float, wind_azimuth: float) -> None:
        self._set(wind_speed=real(wind_speed, "surface_polarization (wind_speed)", lo=0.0, lo_open=True,
                                  unit=" m/s"),
                  wind_azimuth=real(wind_azimuth, "surface_polarization (wind_azimuth)", -360.0, 360.0,
                                    unit=" degrees"))

    def records(self):
        return [line(self.wind_speed, self.wind_azimuth)]


# -------------------------------------------------------------- correction

class Reflectance(_Value):
    """The apparent reflectance to correct (record 13a), above 0."""

    value: float

    def __init__(self, value: float) -> None:
        self._set(value=real(value, "correction", lo=0.0, lo_open=True))

    def records(self):
        return [fmt(-self.value)]


class Radiance(_Value):
    """The measured radiance to correct (record 13a), W/m2/sr/um, 0 or above."""

    value: float

    def __init__(self, value: float) -> None:
        self._set(value=real(value, "correction (radiance)", lo=0.0, unit=" W/m2/sr/um"))

    def records(self):
        return [fmt(self.value)]
