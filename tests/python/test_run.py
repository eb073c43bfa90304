"""dov.run and its Result: every member of the JSON document is an attribute of
the same name (objects as sections, lists of objects as tables of numpy
arrays, numbers as Python floats), to_dict() is the document, an unreadable
deck raises DeckError with the error's fields, and a run releases the
interpreter lock while it computes."""

import json
import sys
import threading

import numpy as np
import pytest

import dov
from conftest import SOURCE_DIR


def example(name):
    return (SOURCE_DIR / "examples" / name).read_text()


def check_members(section, data, path="r"):
    """Every member of `data` is reachable by attribute on `section`, with its value."""
    for key, value in data.items():
        got = getattr(section, key)
        where = f"{path}.{key}"
        if isinstance(value, dict):
            assert isinstance(got, dov.Section), where
            check_members(got, value, where)
        elif isinstance(value, list) and value and isinstance(value[0], dict):
            assert isinstance(got, dov.Table) and len(got) == len(value), where
            for column in value[0]:
                cells = [row[column] for row in value]
                array = getattr(got, column)
                assert isinstance(array, np.ndarray), where + "." + column
                if isinstance(cells[0], str):
                    assert array.tolist() == cells, where + "." + column
                else:
                    np.testing.assert_array_equal(array, np.array(cells, dtype=float), where + "." + column)
        else:
            assert got == value and type(got) is type(value), where


# Decks with a step table, a user profile, an aerosol profile, a Mie model and
# BRDF tables: every kind of member.
@pytest.mark.parametrize("deck", [
    "01_satellite_continental.deck", "03_user_profile_monochromatic.deck",
    "05_aerosol_profile_ground_sensor_ocean.deck", "06_mie_lognormal_hapke_step_table.deck",
    "09_first_order_measured_brdf.deck",
])
def test_every_member_of_the_document_is_an_attribute(deck):
    r = dov.run(example(deck))
    doc = r.to_dict()
    assert doc["status"] == "completed" and r.status == "completed" and r.completed
    check_members(r, doc)
    assert r.to_dict() is not doc and r.to_dict() == doc  # a copy each time
    assert isinstance(r.results.apparent_reflectance, float)
    assert r.report.startswith("\n") and "integrated values of" in r.report


def test_to_dict_is_the_json_document_of_the_command_line():
    r = dov.run(example("01_satellite_continental.deck"))
    assert r.to_dict() == json.loads((SOURCE_DIR / "examples/01_satellite_continental.json").read_text())
    assert r.results.gaseous_transmittance.ozone.upward == 0.9814903
    assert r.conditions.aerosol.aod550 == 0.31596538
    assert r.results["optical_depth"]["aerosol"] == r.results.optical_depth.aerosol


def test_step_table_columns_are_arrays():
    r = dov.run(example("06_mie_lognormal_hapke_step_table.deck"))
    steps = r.steps
    assert steps.columns[0] == "wavelength_um" and len(steps) == 5
    np.testing.assert_allclose(steps.wavelength_um, [0.55, 0.5525, 0.555, 0.5575, 0.56])
    assert steps[2].apparent_reflectance == steps.apparent_reflectance[2]
    assert set(steps.to_dict()) == set(steps.columns)


def test_absent_members():
    stopped = dov.run("6\n6 21 0.0 0.0 45.0\n")  # HRV at midnight: the sun is not up
    assert stopped.status == "stopped" and stopped.exit_status == 0
    assert stopped.message == "The sun is not raised" and stopped.messages == ["The sun is not raised"]
    assert stopped.results is None and stopped.steps is None and stopped.correction is None
    r = dov.run(example("10_stratospheric_sunglint_polarization.deck"))  # one wavelength
    assert r.steps is None and r.correction is None and r.error is None
    assert "filter_integral_um" not in r.results and r.results.get("filter_integral_um") is None
    with pytest.raises(AttributeError, match="not a member"):
        r.results.filter_integral_um
    assert r.results.solar_irradiance_w_m2_um > 0


STANDARD = (SOURCE_DIR / "bench/decks/standard_scene.deck").read_text()


# deck, record, record_name, deck_line, field
@pytest.mark.parametrize("deck, record, record_name, deck_line, field", [
    ("", "1", "geometry code", 0, "geom_code"),
    ("0\n40 100 10 250 13 1\n", "2", "user geometry", 2, "month"),
    ("0\n40 100 10 250 7 23\n9\n", "3", "atmospheric model", 3, "atm_model"),
    (STANDARD.replace("-1000", "-1000x"), "7", "sensor altitude", 7, "sensor_altitude"),
    (STANDARD + "4\n", "14", "surface polarization", 14, "surf_pol_code"),
    (STANDARD.replace("\n27\n", "\n3\n"), "8", "band code", 8, "band_code"),  # no measured response
    # -300 meant as 300 m: above the top of the atmosphere (100 km).
    (STANDARD.replace("23.0\n0\n", "23.0\n-300\n"), "6", "target altitude", 6, "target_altitude"),
])
def test_deck_error_fields(deck, record, record_name, deck_line, field):
    with pytest.raises(dov.DeckError) as caught:
        dov.run(deck)
    e = caught.value
    assert isinstance(e, ValueError)
    assert (e.record, e.record_name, e.deck_line, e.field) == (record, record_name, deck_line, field)
    assert str(e) == e.message and e.message.startswith(f"input error in record {record} ")
    assert e.result.status == "input_error" and e.result.exit_status == 2
    r = dov.run(deck, check=False)
    assert r.status == "input_error" and r.error.message == e.message


def test_run_arguments():
    with pytest.raises(TypeError):
        dov.run(b"0\n")
    with pytest.raises(ValueError):
        dov.run(STANDARD, threads=-1)
    with pytest.raises(TypeError, match="unknown run option"):
        dov.run(STANDARD, speed="fast")
    # The library's precision option: "standard" is always a value.
    assert dov._dov.simulate_json("", 1, False, "standard")
    with pytest.raises(ValueError, match="precision"):
        dov._dov.simulate_json("", 1, False, "sloppy")


def test_results_do_not_depend_on_threads():
    deck = dov.Scene(band=(0.55, 0.6), aerosol="none").deck()
    assert dov.run(deck, threads=1).to_dict() == dov.run(deck, threads=0).to_dict()


def test_the_interpreter_lock_is_released_while_a_run_computes():
    # The worker counts how often this thread spun during its call. With a
    # long switch interval a thread holding the lock keeps it until it blocks:
    # a call that held it through the run would see (almost) no spins.
    deck = dov.Scene(band=0.865, aerosol="desert").deck()  # about 0.1 s
    spins = [0]
    seen = {}
    done = threading.Event()

    def work():
        before = spins[0]
        seen["json"] = dov._dov.simulate_json(deck, 1, False)
        seen["spins"] = spins[0] - before
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.5)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while not done.is_set():
            spins[0] += 1
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert json.loads(seen["json"])["status"] == "completed"
    assert seen["spins"] > 1000


def test_a_run_option_goes_from_a_scene_to_the_library(monkeypatch):
    """A Scene keyword of the run options table reaches dov::Options through
    the binding: here the library's precision option, as the table will hold
    it (the binding takes "standard" from any library, "precise" only from one
    with that mode)."""
    from dov import scene as scene_module

    built = dov._dov.run_options  # what this build of the library has
    monkeypatch.setitem(scene_module._OPTIONS, "precision",
                        ("standard", lambda v: scene_module._choice(("standard", "precise"), "precision", v)))
    monkeypatch.setattr(dov._dov, "run_options", ("threads", "precision"))
    plain = dov.Scene(band=0.865, aerosol="none")
    standard = plain.replace(precision="standard")
    assert standard.deck() == plain.deck() and standard.options() == {"precision": "standard"}
    assert standard != plain.replace(precision="precise")
    assert standard.run().to_dict() == plain.run().to_dict()
    ds = dov.sweep(standard, solar_zenith=[0.0, 30.0], progress=False)
    assert (ds["status"] == "completed").all()
    with pytest.raises(dov.SceneError, match="precision"):
        dov.Scene(precision="exact")
    precise = plain.replace(precision="precise")
    if "precision" in built:
        assert precise.run().completed
    else:
        with pytest.raises(ValueError, match="precision"):
            precise.run()


def test_deck_warnings_are_messages_of_the_result():
    # A decimal comma: the visibility is 23 and ",5" is not read.
    r = dov.run(STANDARD.replace("23.0\n", "23,5\n"))
    assert r.status == "completed"
    assert r.messages == ['warning: deck line 5: ",5" after the values of record 5 (visibility) is '
                          'not read (a comma separates two values; a decimal number takes a point)']
    assert r.report == dov.run(STANDARD).report
