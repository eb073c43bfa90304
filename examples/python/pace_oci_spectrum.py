"""A PACE OCI spectrum from 400 to 900 nm: the apparent reflectance of a
vegetated ground under a maritime aerosol in each OCI band (oci037 to oci282,
selected by name), plotted against the band's equivalent wavelength into
pace_oci_spectrum.png in the folder given (default: the current one). Without
matplotlib the spectrum is printed instead. The 246 runs take a few seconds on
every core (dov.sweep); --every N runs every N-th band only.

    PYTHONPATH=build/python python3 examples/python/pace_oci_spectrum.py [OUT] [--every N]
"""

import sys
from pathlib import Path

import dov

args = sys.argv[1:]
every = 1
if "--every" in args:
    k = args.index("--every")
    every = int(args[k + 1])
    del args[k:k + 2]
out = Path(args[0]) if args else Path(".")

oci = [n for n in dov.bands() if n.startswith("pace_oci:")]
names = oci[36:282:every]  # oci037 (400 nm) to oci282 (895 nm)
scene = dov.Scene(solar_zenith=30, relative_azimuth=120, aerosol="maritime", aot550=0.1,
                  band=names[0], ground="vegetation")
ds = dov.sweep(scene, band=names, progress=False)
wl = ds["conditions.band.equivalent_wavelength_um"].values * 1000.0
rho = ds["results.apparent_reflectance"].values
inside = (wl >= 400.0) & (wl <= 900.0)

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    print("matplotlib is not installed: the spectrum as a table")
    for name, w, r in zip(names, wl, rho):
        if 400.0 <= w <= 900.0:
            print(f"{name:16} {w:7.2f} nm {r:.4f}")
    sys.exit(0)

fig, ax = plt.subplots(figsize=(8, 4))
ax.plot(wl[inside], rho[inside], ".-", ms=3)
ax.set_xlim(400, 900)
ax.set_xlabel("equivalent wavelength (nm)")
ax.set_ylabel("apparent reflectance")
ax.set_title("PACE OCI bands: vegetation under a maritime aerosol (aot550 0.1)")
fig.savefig(out / "pace_oci_spectrum.png", dpi=100, bbox_inches="tight")
print("wrote", out / "pace_oci_spectrum.png", f"({int(inside.sum())} bands)")
