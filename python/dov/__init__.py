"""DOV from Python: radiative-transfer runs of the solar spectrum (0.25-4 um).

    import dov
    r = dov.run(open("examples/01_satellite_continental.deck").read())
    r.results.apparent_reflectance          # 0.22545333
    r.results.gaseous_transmittance.ozone.upward

    scene = dov.Scene(solar_zenith=30, band="tm3", ground="vegetation")
    scene.run().results.apparent_radiance_w_m2_sr_um

    ds = dov.sweep(scene, solar_zenith=[0, 20, 40], aot550=[0.1, 0.3])
    ds["results.apparent_reflectance"]

- `run(deck, threads=1)`: one deck, its Result (attributes named as the JSON
  document of docs/json.md); a deck that cannot be read raises DeckError.
- `Scene(**keywords)`: a scene by keywords, checked (SceneError), written as a
  deck (`deck()`), run (`run()`), read back from a deck (`Scene.from_deck`).
- `sweep(scene, **axes)`, `lut(scene, path, **axes)`: the Cartesian product
  of keyword values on every core (or a Dask cluster) as an xarray.Dataset;
  `lut` keeps its chunks in a folder and resumes an interrupted run.
- `dov.plot`: spectrum, polar and LUT plots (matplotlib, imported on use).
"""

from . import _dov
from ._result import DeckError, DovError, Result, Section, Table, run
from ._values import (
    Brdf, Filter, Junge, LogNormal, LogNormalMode, MieFile, Mixture, ModifiedGamma, NadalBreon,
    Radiance, Reflectance, SceneError, Spectrum, SunPhotometer, Sunglint, UserPolarization,
)
from .scene import KEYWORDS, Scene, band_code, bands
from ._sweep import LutError, flatten, lut, quantity_name, sweep

__version__ = _dov.version
version = _dov.version

__all__ = [
    "run", "Result", "Section", "Table", "DovError", "DeckError", "SceneError",
    "Scene", "KEYWORDS", "bands", "band_code", "Mixture", "LogNormalMode", "LogNormal",
    "ModifiedGamma", "Junge", "SunPhotometer", "MieFile", "Filter", "Spectrum", "Brdf",
    "UserPolarization", "NadalBreon", "Sunglint", "Reflectance", "Radiance", "sweep", "lut",
    "LutError", "quantity_name", "flatten", "plot", "version",
]


def __getattr__(name):
    # dov.plot imports matplotlib only when it is used.
    if name == "plot":
        import importlib

        return importlib.import_module(".plot", __name__)
    raise AttributeError(f"module 'dov' has no attribute {name!r}")
