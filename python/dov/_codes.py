"""The codes of the deck's records and the names a Scene gives them: the
geometry (record 1) with the values of each satellite mode (record 2), the
atmosphere (3), the aerosol models (4), the library ground spectra (11) and
the built-in bands (8, by their names in _bands). The Scene writes decks with
them and _deck reads decks back with them."""

import re

from . import _bands, _named_bands

GEOMETRIES = {"user": 0, "meteosat": 1, "goes_east": 2, "goes_west": 3, "avhrr_am": 4,
              "avhrr_pm": 5, "hrv": 6, "tm": 7}
GEOMETRY_BY_CODE = {v: k for k, v in GEOMETRIES.items()}
# The values of record 2 of each satellite mode, in deck order after the date.
MODE_KEYS = {1: ("universal_time", "column", "line"), 2: ("universal_time", "column", "line"),
             3: ("universal_time", "column", "line"),
             4: ("universal_time", "column", "node_longitude", "node_time"),
             5: ("universal_time", "column", "node_longitude", "node_time"),
             6: ("universal_time", "longitude", "latitude"),
             7: ("universal_time", "longitude", "latitude")}
ATMOSPHERES = {"none": 0, "tropical": 1, "midlatitude_summer": 2, "midlatitude_winter": 3,
               "subarctic_summer": 4, "subarctic_winter": 5, "us62": 6}
ATMOSPHERE_BY_CODE = {v: k for k, v in ATMOSPHERES.items()}
AEROSOLS = {"none": 0, "continental": 1, "maritime": 2, "urban": 3, "desert": 5, "biomass": 6,
            "stratospheric": 7}
AEROSOL_BY_CODE = {v: k for k, v in AEROSOLS.items()}
GROUNDS = {"vegetation": 1, "clear_water": 2, "sand": 3, "lake_water": 4}
GROUND_BY_CODE = {v: k for k, v in GROUNDS.items()}


def band_key(name):
    """A band name as it is matched: lower case, without blanks, underscores,
    hyphens and parentheses."""
    return "".join(c for c in name.lower() if c not in " _-()")


# The rows of _bands.BANDS by matched name and by code.
BAND_BY_KEY = {band_key(b[1]): b for b in _bands.BANDS}
BAND_BY_CODE = {b[0]: b for b in _bands.BANDS}


def named_key(name):
    """A band name "sensor:band" as it is matched: lower case, a band number
    without its leading zeros ("S2A_MSI:B4" is "s2a_msi:b04")."""
    sensor, _, band = name.lower().partition(":")
    return sensor + ":" + re.sub(r"(?<!\d)0+(?=\d)", "", band)


# The bands selected by name (_named_bands.NAMED_BANDS rows) by matched name.
NAMED_BY_KEY = {named_key(b[0]): b for b in _named_bands.NAMED_BANDS}
