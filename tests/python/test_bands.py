"""Bands by name ("s2a_msi:b04"), Gaussian bands and filters read from a file."""

import math

import numpy as np
import pytest

import dov


def test_bands_lists_the_named_bands_with_their_bounds():
    b = dov.bands()
    assert b["s2a_msi:b04"] == (None, "s2a_msi:b04", 0.645, 0.685)
    assert b["l8_oli:b5"][2:] == (0.835, 0.8925)
    assert b["tm3"][0] == 27
    named = [k for k, v in b.items() if v[0] is None]
    assert len(named) == 515
    assert sum(k.startswith("pace_oci:") for k in named) == 291


@pytest.mark.parametrize("given, name", [
    ("s2a_msi:b04", "s2a_msi:b04"), ("S2A_MSI:B4", "s2a_msi:b04"), ("l8_oli:b05", "l8_oli:b5"),
    ("pace_oci:oci1", "pace_oci:oci001"),
])
def test_a_named_band_runs_under_its_name(given, name):
    scene = dov.Scene(band=given, ground=0.2)
    assert scene.band == name
    assert name in scene.deck().splitlines()
    r = scene.run()
    assert r.conditions.band.name == name
    assert r.conditions.band.code == 1
    lo, hi = dov.bands()[name][2:]
    assert (r.conditions.band.wl_inf_um, r.conditions.band.wl_sup_um) == pytest.approx((lo, hi))
    assert f"           {name} " in r.report
    assert dov.Scene.from_deck(scene.deck()) == scene


def test_an_unknown_name_is_refused_with_the_close_names():
    with pytest.raises(dov.SceneError, match=r"unknown band name 'l8_oil:b5'; close names: l8_oli:b5"):
        dov.Scene(band="l8_oil:b5")
    with pytest.raises(dov.DeckError, match=r"record 8 .*close names: s2a_msi:b04"):
        dov.run(dov.Scene(band="s2a_msi:b04").deck().replace("s2a_msi:b04", "s2a_msi:b4x"))


def test_a_gaussian_band_keeps_its_centre_and_width_and_runs_as_the_deck_writes_it():
    g = dov.Filter.gaussian(0.865, 0.02)
    wl = np.round(np.arange(len(g.values)) * 0.0025 + g.wl_inf, 4)
    v = np.array(g.values)
    w = np.where((np.arange(len(v)) == 0) | (np.arange(len(v)) == len(v) - 1), 0.5, 1.0) * v
    assert np.sum(w * wl) / np.sum(w) == pytest.approx(0.865, abs=2e-5)
    assert np.sum(w) * 0.0025 == pytest.approx(0.02 * math.sqrt(math.pi / (4 * math.log(2))), rel=5e-3)
    scene = dov.Scene(band=g, ground=0.2)
    assert scene.deck().splitlines()[7:9] == ["gaussian", "0.865 0.02"]
    assert dov.Scene.from_deck(scene.deck()) == scene
    r = scene.run()
    assert r.conditions.band.name == "gaussian 0.8650 um, fwhm 0.0200 um"
    assert (r.conditions.band.wl_inf_um, r.conditions.band.wl_sup_um) == pytest.approx(
        (g.wl_inf, g.wl_sup))
    # The same filter as a user filter gives the same band values.
    user = dov.Scene(band=dov.Filter(g.wl_inf, g.wl_sup, g.values), ground=0.2).run()
    assert user.results.apparent_reflectance == pytest.approx(r.results.apparent_reflectance,
                                                             rel=1e-6)
    with pytest.raises(dov.SceneError, match="fwhm"):
        dov.Filter.gaussian(0.865, 0.002)


def test_a_filter_from_a_file_is_resampled_as_the_tables(tmp_path):
    # A published band at 1 nm, in nm with a header, and again at 0.5 nm in um:
    # both give the built-in table where the grid falls on its rows.
    table = [(float(w), max(0.0, 1.0 - abs(w - 660.0) / 20.0)) for w in range(630, 691)]
    nm = tmp_path / "band_nm.txt"
    nm.write_text("# wavelength (nm), response\n" + "\n".join(f"{w}, {r * 50}" for w, r in table))
    f = dov.Filter.from_file(nm)
    assert (f.wl_inf, f.wl_sup) == (0.64, 0.68)
    assert f.values[0] == 0.0 and f.values[-1] == 0.0
    assert max(f.values) == 1.0
    assert f.values[8] == pytest.approx(1.0) and f.values[4] == pytest.approx(0.5)
    um = tmp_path / "band_um.txt"
    um.write_text("\n".join(f"{w / 1000}\t{max(0.0, 1.0 - abs(w - 660.0) / 20.0)}"
                            for w in np.arange(630, 690.5, 0.5)))
    assert dov.Filter.from_file(um) == f
    r = dov.Scene(band=f, ground=0.2).run()
    assert r.messages == []
    bad = tmp_path / "bad.txt"
    bad.write_text("0.60 1\n0.59 1\n")
    with pytest.raises(dov.SceneError, match="wavelengths must increase"):
        dov.Filter.from_file(bad)


def test_a_user_filter_cut_at_its_bounds_is_warned_of_with_the_fraction_lost():
    r = dov.Scene(band=dov.Filter(0.60, 0.62, [1.0] * 9), ground=0.2).run()
    # Nine equal steps, the two halved ends: 1 of 9 is lost.
    assert r.messages == [
        "warning: deck line 10: the user filter's first and last steps (0.6000 and 0.6200 um) "
        "carry response: the band sums weigh the first and the last step by one half, which "
        "leaves out 11.1 % of the filter's weight (a 0 at each bound keeps it whole)"]
    assert dov.Scene(band=dov.Filter(0.60, 0.62, [0.0] + [1.0] * 7 + [0.0]), ground=0.2).run(
    ).messages == []
