"""The apparent reflectance over the view hemisphere: a sweep over view zenith
and relative azimuth at 0.865 um above a desert aerosol, drawn as a polar
plot (polar.png in the folder given, default the current one).

    PYTHONPATH=build/python python3 examples/python/polar.py [OUT]
"""

import sys
from pathlib import Path

import dov
import dov.plot

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
scene = dov.Scene(solar_zenith=40, solar_azimuth=0, aerosol="desert", aot550=0.3, band=0.865,
                  ground=0.3)
ds = dov.sweep(scene, view_zenith=[0, 10, 20, 30, 40, 50, 60],
               relative_azimuth=[0, 30, 60, 90, 120, 150, 180], progress=False)
# A Lambertian ground under the sun: the other half mirrors this one.
ax = dov.plot.polar(ds, "apparent_reflectance", mirror=True)
ax.set_title("apparent reflectance at 0.865 um, sun at 40 degrees\n"
             "(radius: view zenith; angle: relative azimuth)", fontsize=10)
ax.figure.savefig(out / "polar.png", dpi=80, bbox_inches="tight")
print("wrote", out / "polar.png")
