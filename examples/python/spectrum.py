"""Spectra: the step table of one run over 0.4-2.4 um (band code -2), and a
sweep over wavelengths and grounds. Writes spectrum_steps.png and
spectrum_sweep.png into the folder given (default: the current one).

    PYTHONPATH=build/python python3 examples/python/spectrum.py [OUT]
"""

import sys
from pathlib import Path

import dov
import dov.plot

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
scene = dov.Scene(solar_zenith=30, relative_azimuth=120, aerosol="maritime", aot550=0.1,
                  band=(0.4, 2.4), step_table=True, ground="vegetation")
result = scene.run(threads=0)  # every core on the wavelengths of this one run
ax = dov.plot.spectrum(result, "apparent_reflectance", label="apparent")
dov.plot.spectrum(result, "ground_reflectance", ax=ax, label="ground")
ax.legend()
ax.set_ylabel("reflectance")
ax.set_title("vegetation under a maritime aerosol (step table)")
ax.figure.savefig(out / "spectrum_steps.png", dpi=100, bbox_inches="tight")

ds = dov.sweep(scene.replace(step_table=False, band=0.55), band=[0.45, 0.55, 0.67, 0.865, 1.65, 2.2],
               ground=["vegetation", "sand"], progress=False)
dov.plot.spectrum(ds, "apparent_reflectance", hue="ground", path=out / "spectrum_sweep.png")
print("wrote", out / "spectrum_steps.png", "and", out / "spectrum_sweep.png")
