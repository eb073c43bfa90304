"""dov.plot writes its figures (spectrum from a step table and from band
sweeps, polar over the view angles, LUT lines), refuses data it cannot draw,
and the example scripts of examples/python run and write their PNG files."""

import os
import subprocess
import sys

import matplotlib
import pytest

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import dov  # noqa: E402
import dov.plot  # noqa: E402
from conftest import SOURCE_DIR  # noqa: E402

CHEAP = dov.Scene(aerosol="none", band=0.865)


def is_png(path):
    data = path.read_bytes()
    return len(data) > 2000 and data.startswith(b"\x89PNG\r\n\x1a\n")


@pytest.fixture(autouse=True)
def _close_figures():
    yield
    plt.close("all")


def test_plots_are_written(tmp_path):
    steps = CHEAP.replace(band=(0.4, 0.7), step_table=True).run()
    bands = dov.sweep(CHEAP, band=[0.45, 0.55, 0.65, 0.865], ground=[0.1, "vegetation"], progress=False)
    names = dov.sweep(CHEAP, band=["tm1", "tm2", "tm3", "tm4"], progress=False)
    angles = dov.sweep(CHEAP, view_zenith=[0, 20, 40, 60], relative_azimuth=[0, 60, 120, 180],
                       progress=False)
    lut = dov.sweep(CHEAP, solar_zenith=[0, 30, 60], ground=[0.1, 0.3], progress=False)
    drawn = {
        "steps.png": lambda p: dov.plot.spectrum(steps, "apparent_reflectance", path=p),
        "bands.png": lambda p: dov.plot.spectrum(bands, hue="ground", path=p),
        "names.png": lambda p: dov.plot.spectrum(names, "results.atmospheric_reflectance", path=p),
        "polar.png": lambda p: dov.plot.polar(angles, "apparent_reflectance", path=p),
        "mirrored.png": lambda p: dov.plot.polar(angles, "pixel_reflectance", mirror=True, path=p),
        "lut.png": lambda p: dov.plot.lut(lut, "apparent_radiance_w_m2_sr_um", x="solar_zenith",
                                          hue="ground", path=p),
        "lut_names.png": lambda p: dov.plot.lut(names, x="band", path=p),
    }
    for name, draw in drawn.items():
        ax = draw(tmp_path / name)
        assert ax.has_data(), name
        assert is_png(tmp_path / name), name


def test_plots_refuse_what_they_cannot_draw():
    angles = dov.sweep(CHEAP, view_zenith=[0, 30], relative_azimuth=[0, 90], solar_zenith=[10, 20],
                       progress=False)
    with pytest.raises(ValueError, match=r"select one value of solar_zenith"):
        dov.plot.polar(angles)
    dov.plot.polar(angles.sel(solar_zenith=10))
    with pytest.raises(ValueError, match="sweep over band"):
        dov.plot.spectrum(angles)
    with pytest.raises(ValueError, match="no step table"):
        dov.plot.spectrum(CHEAP.run())
    with pytest.raises(ValueError, match="x must be an axis"):
        dov.plot.lut(angles, x="band")
    with pytest.raises(KeyError, match="no variable"):
        dov.plot.lut(angles.sel(solar_zenith=10, view_zenith=0), "nonsense", x="relative_azimuth")


@pytest.mark.parametrize("script, pictures", [
    ("run_deck.py", []),
    ("spectrum.py", ["spectrum_steps.png", "spectrum_sweep.png"]),
    ("polar.py", ["polar.png"]),
    ("lut.py", ["lut.png"]),
    ("dask_lut.py", ["lut_dask.png"]),
    ("sentinel2_bands.py", []),
    ("pace_oci_spectrum.py", ["pace_oci_spectrum.png"]),
])
def test_example_scripts(tmp_path, script, pictures):
    args = [] if script in ("run_deck.py", "sentinel2_bands.py") else [str(tmp_path)]
    done = subprocess.run([sys.executable, str(SOURCE_DIR / "examples/python" / script)] + args,
                          cwd=tmp_path, env=dict(os.environ, MPLBACKEND="Agg"),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    for name in pictures:
        assert is_png(tmp_path / name), name
    if script == "lut.py":
        assert (tmp_path / "lut" / "lut.nc").exists()
