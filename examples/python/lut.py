"""A look-up table over the sun zenith angle and the aerosol depth, kept in a
folder (lut/ in the folder given, default the current one): run it again after
an interruption and only the missing chunks are computed. Writes lut.png.

    PYTHONPATH=build/python python3 examples/python/lut.py [OUT]
"""

import sys
from pathlib import Path

import dov
import dov.plot

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
scene = dov.Scene(band=0.55, aerosol="continental", ground=0.1)
ds = dov.lut(scene, out / "lut", solar_zenith=[0, 20, 40, 60], aot550=[0.05, 0.2, 0.5],
             progress=False)
print(ds["results.apparent_reflectance"].to_pandas())
dov.plot.lut(ds, "apparent_reflectance", x="aot550", hue="solar_zenith", path=out / "lut.png")
print("wrote", out / "lut" / "lut.nc", "and", out / "lut.png")
