"""Reading a deck back into Scene keywords.

The deck is read by the library's own tokenizer (_dov.DeckTokenizer): a
record starts on a new line; its values are separated by blanks, tabs, commas
or line ends and may go on over several lines; what is left on its last line
is ignored; a file name is a whole line. The values are parsed here, as Python
numbers: integers have no decimal point, reals are read as doubles. The
records are read in the library's order, each as its codes ask. The values
are checked afterwards as Scene keywords; the ranges the library alone knows
(a user profile's order, the canopy models' limits, ...) are left to the run.
"""

import difflib
import re

from . import _dov
from ._codes import (
    AEROSOL_BY_CODE, ATMOSPHERE_BY_CODE, BAND_BY_CODE, GEOMETRY_BY_CODE, GROUND_BY_CODE, MODE_KEYS,
    NAMED_BY_KEY, named_key,
)
from ._named_bands import NAMED_BANDS
from ._result import DeckError
from ._values import (
    BRDF_BY_CODE, BRDF_MODELS, BRDF_TABLE_SHAPE, Brdf, Filter, Junge, LogNormal, LogNormalMode,
    MieFile, Mixture, ModifiedGamma, NadalBreon, Radiance, Reflectance, SceneError, Spectrum,
    SunPhotometer, Sunglint, UserPolarization, steps_between,
)

_INT = re.compile(r"[+-]?[0-9]+\Z")
_REAL = re.compile(r"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eEdD][+-]?[0-9]+)?\Z")
_FORTRAN_EXPONENT = re.compile("[dD]")
# The deck's text goes to the tokenizer as UTF-8 and comes back as it was
# (surrogatepass: a str holding lone surrogates too).
_ENCODING = ("utf-8", "surrogatepass")
# A file-name record: its first 80 columns, up to the first blank.
_FILE_NAME_COLUMNS = 80


class _Tokens:
    """The values of a deck, record by record, through the library's
    tokenizer; an error names the record and the deck line."""

    def __init__(self, text):
        self.text = text
        self.tokens = _dov.DeckTokenizer(text.encode(*_ENCODING))
        self.record, self.name = "?", ""

    @property
    def at(self):
        """The deck line of the last value or line read (0 before any)."""
        return self.tokens.line_no

    def begin(self, record, name):
        self.record, self.name = record, name
        self.tokens.begin_record(record, name)

    def fail(self, message, field=None):
        raise DeckError(f"input error in record {self.record} ({self.name}) at deck line "
                        f"{self.at}: {message}", record=self.record, record_name=self.name,
                        deck_line=self.at, field=field)

    def _refused(self, error):
        # The tokenizer refuses a line or a deck beyond the bounds of the
        # library's reader; its message names the record and the line.
        return DeckError(str(error), record=self.record, record_name=self.name,
                         deck_line=self.at)

    def _call(self, method, *args):
        try:
            return method(*args)
        except _dov.InputError as e:
            raise self._refused(e) from None

    def token(self, what):
        try:
            raw = self.tokens.next_value(what)
        except _dov.InputError as e:
            raise self._refused(e) from None
        if raw is None:
            self.fail(f"the deck ends where {what} is expected", what)
        t = raw.decode(*_ENCODING)
        if len(t) > 256:
            self.fail(f"{what} must be a value of at most 256 characters, found {len(t)}", what)
        return t

    def int(self, what):
        t = self.token(what)
        if not _INT.match(t):
            self.fail(f"{what} must be an integer (no decimal point), found {t!r}", what)
        return int(t)

    def real(self, what):
        t = self.token(what)
        if not _REAL.match(t):
            self.fail(f"{what} must be a number, found {t!r}", what)
        return float(_FORTRAN_EXPONENT.sub("e", t))

    def reals(self, n, what):
        return [self.real(what) for _ in range(n)]

    def whole_line(self, what):
        if self._call(self.tokens.read_line, 0) is None:
            self.fail(f"the deck ends where {what} is expected", what)
        # The tokenizer has gone past the line; the name is taken from the line
        # as written, every carriage return at its end dropped (the library's
        # read_line drops one).
        text = self.text.split("\n", self.at)[self.at - 1].rstrip("\r")
        return text[:_FILE_NAME_COLUMNS].split(" ")[0]

    def at_end(self):
        return self._call(self.tokens.at_end)


def _unsupported(what):
    raise SceneError(None, f"the deck's {what} has no Scene keyword")


def scene_keywords(text):
    """The Scene keywords of a deck."""
    if not isinstance(text, str):
        raise TypeError(f"the deck must be a str, found {type(text).__name__}")
    t = _Tokens(text)
    kw = {}

    # Records 1 and 2: geometry.
    t.begin("1", "geometry code")
    code = t.int("geom_code")
    if code < -10:
        kw["max_order"] = abs(int(code / 10))
        code = 0
    elif code < 0:
        code = 0
    if code > 7:
        _unsupported(f"geometry code {code} (user angles under a code above 7)")
    kw["geometry"] = GEOMETRY_BY_CODE[code]
    t.begin("2", "geometry")
    if code == 0:
        for k in ("solar_zenith", "solar_azimuth", "view_zenith", "view_azimuth"):
            kw[k] = t.real(k)
        kw["month"], kw["day"] = t.int("month"), t.int("day")
    else:
        kw["month"], kw["day"] = t.int("month"), t.int("day")
        for k in MODE_KEYS[code]:
            kw[k] = t.int(k) if k in ("column", "line") else t.real(k)

    # Record 3: atmosphere.
    t.begin("3", "atmospheric model")
    atm = t.int("atm_model")
    if atm == 7:
        levels = []
        for k in range(1, 35):
            t.begin("3", f"user profile level {k}")
            levels.append(t.reals(5, "profile level"))
        kw["atmosphere"] = levels
    elif atm == 8:
        t.begin("3", "user water-vapour and ozone contents")
        kw["water_vapour"], kw["ozone"] = t.real("uh2o"), t.real("uo3")
    else:
        if atm not in ATMOSPHERE_BY_CODE:
            t.fail(f"atm_model must be between 0 and 8, found {atm}", "atm_model")
        kw["atmosphere"] = ATMOSPHERE_BY_CODE[atm]

    # Record 4: aerosol model (4a, 4b: a profile).
    t.begin("4", "aerosol model")
    aer = t.int("aer_model")
    profile = None
    if aer < 0:
        t.begin("4a", "number of aerosol profile layers")
        n = t.int("n_aer_layers")
        if not 1 <= n <= 50:
            t.fail(f"n_aer_layers must be between 1 and 50, found {n}", "n_aer_layers")
        profile = []
        for i in range(n):
            t.begin("4b", f"aerosol profile layer {i + 1}")
            profile.append((t.real("layer thickness"), t.real("layer optical depth")))
            aer = t.int("layer aerosol model")  # the highest layer's is the profile's model
        kw["aerosol_profile"] = profile
    kw["aerosol"] = _aerosol_model(t, aer)

    # Record 5: visibility (not with a profile).
    if profile is None:
        t.begin("5", "visibility")
        vis = t.real("visibility")
        if vis == 0.0:
            t.begin("5a", "aerosol optical depth at 550 nm")
            kw["aot550"] = t.real("aod550")
        else:
            kw["visibility"] = vis

    # Records 6, 7: altitudes.
    t.begin("6", "target altitude")
    z = t.real("target altitude")
    kw["target_altitude"] = 0.0 if z >= 0 else -z
    t.begin("7", "sensor altitude")
    s = t.real("sensor altitude")
    if s >= 0:
        kw["sensor_altitude"] = "ground"
    elif s <= -100:
        kw["sensor_altitude"] = "satellite"
    else:
        kw["sensor_altitude"] = -s
        t.begin("7a", "water vapour and ozone below the plane")
        uh2o, uo3 = t.real("plane_uh2o"), t.real("plane_uo3")
        if uh2o >= 0:
            kw["plane_water_vapour"], kw["plane_ozone"] = uh2o, uo3
        t.begin("7b", "aerosol optical depth below the plane")
        tau = t.real("aod550_plane")
        if tau >= 0:
            kw["plane_aot550"] = tau

    # Record 8: band.
    t.begin("8", "band code")
    word = t.token("band_code")
    band_limits = None
    if word[:1].isalpha() and word.lower() == "gaussian":
        t.begin("8", "gaussian band")
        centre, fwhm = t.real("wl_centre"), t.real("fwhm")
        kw["band"] = Filter.gaussian(centre, fwhm)
        band, band_limits = 1, (kw["band"].wl_inf, kw["band"].wl_sup)
    elif word[:1].isalpha():
        b = NAMED_BY_KEY.get(named_key(word))
        if b is None:
            close = difflib.get_close_matches(word.lower(), [n[0] for n in NAMED_BANDS], 4)
            t.fail(f"unknown band name {word!r}" + (f"; close names: {', '.join(close)}" if close
                                                     else ""), "band_code")
        kw["band"] = b[0]
        band, band_limits = 1, (b[1], b[2])
    elif not _INT.match(word):
        t.fail(f"band_code must be an integer (no decimal point), found {word!r}", "band_code")
    else:
        band = int(word)
    if band_limits is not None:
        pass
    elif band in (-2, 0) or band == 1 or band >= 166:
        t.begin("8", "band limits")
        lo, hi = t.real("wl_inf"), t.real("wl_sup")
        band_limits = (lo, hi)
        if band in (-2, 0):
            kw["band"] = (lo, hi)
            if band == -2:
                kw["step_table"] = True
        else:
            t.begin("8", "user filter function")
            kw["band"] = Filter(lo, hi, t.reals(steps_between(lo, hi), "filter value"))
    elif band <= -1:
        t.begin("8", "wavelength")
        wl = t.real("wavelength")
        kw["band"] = wl
        band_limits = (wl, wl)
    else:
        kw["band"] = band
    if band_limits is None:
        if band not in BAND_BY_CODE:
            t.fail(f"band_code {band} names no band", "band_code")
        b = BAND_BY_CODE[band]
        band_limits = (b[3], b[4])
    n_steps = steps_between(*band_limits)

    # Records 9 to 12: ground.
    t.begin("9", "ground type")
    if t.int("ground type") <= 0:
        t.begin("10", "directional effect flag")
        if t.int("brdf_flag") <= 0:
            t.begin("11", "ground reflectance code")
            g = t.int("ground_code")
            if 1 <= g <= 4:
                kw["ground"] = GROUND_BY_CODE[g]
            elif g == 0:
                t.begin("11a", "constant ground reflectance")
                kw["ground"] = t.real("reflectance")
            elif g < 0:
                t.begin("11b", "reflectance wavelength range")
                lo, hi = t.real("wl_refl_inf"), t.real("wl_refl_sup")
                t.begin("11c", "spectral ground reflectance")
                kw["ground"] = Spectrum(lo, hi, t.reals(steps_between(lo, hi), "reflectance"))
            else:
                _unsupported(f"ground reflectance code {g}")
        else:
            kw["ground"] = _brdf(t)
    else:
        t.begin("9a", "target and environment")
        codes = (t.int("target_code"), t.int("env_code"))
        kw["target_radius"] = t.real("target_radius")
        for key, c, name in (("ground", codes[0], "target reflectance"),
                             ("environment", codes[1], "environment reflectance")):
            if 1 <= c <= 4:
                kw[key] = GROUND_BY_CODE[c]
            elif c == 0:
                t.begin("9a", name)
                kw[key] = t.real("reflectance")
            elif c < 0:
                t.begin("9a", name)
                kw[key] = t.reals(n_steps, "reflectance")
            else:
                _unsupported(f"{name} code {c}")

    # Record 13: correction.
    t.begin("13", "atmospheric correction")
    if t.int("corr_flag") >= 0:
        t.begin("13a", "correction input")
        x = t.real("reflectance or radiance")
        kw["correction"] = Reflectance(-x) if x < 0 else Radiance(x)

    # Record 14: surface polarization (optional).
    t.begin("14", "surface polarization")
    if not t.at_end():
        p = t.int("surf_pol_code")
        if p < 0 or p > 3:
            t.fail(f"surf_pol_code must be 0 (the ground's own polarization), 1 (Q and U given), 2 "
                   f"(Nadal and Breon) or 3 (sun glint), found {p}", "surf_pol_code")
        if p == 1:
            t.begin("14", "surface Q and U")
            kw["surface_polarization"] = UserPolarization(t.real("surf_q"), t.real("surf_u"))
        elif p == 2:
            t.begin("14", "vegetation fraction")
            kw["surface_polarization"] = NadalBreon(t.real("veg_fraction"))
        elif p == 3:
            t.begin("14", "wind for the sun glint")
            kw["surface_polarization"] = Sunglint(t.real("wind speed"), t.real("wind azimuth"))
    return kw


def _refractive(t, dist):
    t.begin("4", f"real refractive indices of distribution {dist}")
    re_ = t.reals(20, "refr_real")
    t.begin("4", f"imaginary refractive indices of distribution {dist}")
    im = t.reals(20, "refr_imag")
    return [complex(a, b) for a, b in zip(re_, im)]


def _save(t):
    t.begin("4", "save flag of the Mie results")
    if t.int("save flag") == 1:
        t.begin("4", "file name of the Mie results")
        return t.whole_line("file name")
    return None


def _aerosol_model(t, code):
    if code in AEROSOL_BY_CODE:
        return AEROSOL_BY_CODE[code]
    if code == 4:
        t.begin("4", "user aerosol mixture")
        return Mixture(*t.reals(4, "fraction"))
    if code == 8:
        t.begin("4", "log-normal radius range and count")
        r_min, r_max, n = t.real("r_min"), t.real("r_max"), t.int("n_dist")
        if not 1 <= n <= 4:
            t.fail(f"n_dist must be between 1 and 4, found {n}", "n_dist")
        modes = []
        for i in range(1, n + 1):
            t.begin("4", f"log-normal distribution {i}")
            p = t.reals(3, "log-normal parameter")
            modes.append(LogNormalMode(*p, _refractive(t, i)))
        return LogNormal(r_min, r_max, modes, save=_save(t))
    if code == 9:
        t.begin("4", "modified gamma radius range")
        r = t.reals(2, "radius")
        t.begin("4", "modified gamma parameters")
        p = t.reals(3, "modified gamma parameter")
        return ModifiedGamma(*r, *p, _refractive(t, 1), save=_save(t))
    if code == 10:
        t.begin("4", "Junge power-law radius range")
        r = t.reals(2, "radius")
        t.begin("4", "Junge power-law exponent")
        alpha = t.real("alpha")
        return Junge(*r, alpha, _refractive(t, 1), save=_save(t))
    if code == 11:
        t.begin("4", "sun-photometer table size")
        n = t.int("n_radii")
        if not 1 <= n <= 50:
            t.fail(f"n_radii must be between 1 and 50, found {n}", "n_radii")
        rows = []
        for i in range(1, n + 1):
            t.begin("4", f"sun-photometer radius {i}")
            rows.append(t.reals(2, "radius and value"))
        return SunPhotometer([r[0] for r in rows], [r[1] for r in rows], _refractive(t, 1),
                             save=_save(t))
    if code == 12:
        t.begin("4", "aerosol model file name")
        return MieFile(t.whole_line("file name"))
    t.fail(f"aer_model must be between 0 and 12, found {code}", "aer_model")


def _brdf(t):
    t.begin("12", "BRDF model")
    code = t.int("brdf_model")
    if code not in BRDF_BY_CODE:
        t.fail(f"brdf_model must be between {min(BRDF_BY_CODE)} and {max(BRDF_BY_CODE)}, found "
               f"{code}", "brdf_model")
    model = BRDF_BY_CODE[code]
    if model == "measured":
        azimuths, zeniths = BRDF_TABLE_SHAPE
        tables = []
        for which in ("for sun incidence", "toward the view direction"):
            rows = []
            for k in range(azimuths):
                t.begin("12", f"measured BRDF {which}, azimuth {360 // (azimuths - 1) * k} deg")
                rows.append(t.reals(zeniths, "BRDF value"))
            tables.append(rows)
        t.begin("12", "measured albedo")
        albedo = t.real("brdf_albedo")
        t.begin("12", "measured BRDF in the observation direction")
        obs = t.real("brdf_obs")
        return Brdf("measured", brdf_sun=tables[0], brdf_view=tables[1], brdf_albedo=albedo,
                    brdf_obs=obs)
    m = BRDF_MODELS[model]
    params = {}
    for record in m.records:
        t.begin("12", f"{model} parameters")
        for n in record:
            params[n] = t.int(n) if n in m.integers else t.real(n)
    return Brdf(model, **params)
