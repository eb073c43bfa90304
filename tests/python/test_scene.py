"""dov.Scene: the keywords of every example deck, the deck text a Scene writes
(it runs to the example's results, byte for byte), the deck reader
Scene.from_deck, the band names of docs/bands.md, and the errors of keywords
that are unknown, of the wrong type, out of range or at odds."""

import pickle
import re
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import dov
from dov import (Brdf, Filter, LogNormal, LogNormalMode, Mixture, NadalBreon, Radiance,
                 Reflectance, Scene, SceneError, Spectrum, Sunglint, UserPolarization)
from conftest import SOURCE_DIR, example_decks


def deck_text(name):
    return (SOURCE_DIR / "examples" / name).read_text()


def user_profile():
    # Example 3's 34 levels: a copy of the US 1962 atmosphere.
    return np.loadtxt(deck_text("03_user_profile_monochromatic.deck").splitlines()[3:37])


MEASURED = [[0.30, 0.30, 0.31, 0.31, 0.32, 0.33, 0.35, 0.37, 0.40, 0.42]] * 13

# Every example deck as Scene keywords.
EXAMPLE_SCENES = {
    "01_satellite_continental.deck": lambda: Scene(
        solar_zenith=40, solar_azimuth=100, view_zenith=10, view_azimuth=250, month=7, day=23,
        atmosphere="midlatitude_summer", aerosol="continental", visibility=15, band="tm3",
        ground=0.25),
    "02_meteosat_maritime.deck": lambda: Scene(
        geometry="meteosat", month=3, day=21, universal_time=12.0, column=2500, line=1250,
        atmosphere="tropical", aerosol="maritime", aot550=0.3, band="meteosat", ground="clear_water"),
    "03_user_profile_monochromatic.deck": lambda: Scene(
        solar_zenith=30, solar_azimuth=0, view_zenith=0, view_azimuth=0, month=1, day=15,
        atmosphere=user_profile(), aerosol="urban", aot550=0.4, target_altitude=0.5, band=0.67,
        ground="vegetation"),
    "04_user_contents_plane_correction.deck": lambda: Scene(
        solar_zenith=35, solar_azimuth=120, view_zenith=25, view_azimuth=300, month=9, day=2,
        water_vapour=2.5, ozone=0.30, aerosol=Mixture(0.4, 0.4, 0.1, 0.1), visibility=20,
        sensor_altitude=3.5, plane_water_vapour=1.5, plane_ozone=0.03, plane_aot550=0.15,
        band=(0.5, 0.6), ground="vegetation", environment="clear_water", target_radius=0.5,
        correction=0.12),
    "05_aerosol_profile_ground_sensor_ocean.deck": lambda: Scene(
        solar_zenith=50, solar_azimuth=0, view_zenith=0, view_azimuth=0, month=4, day=10,
        atmosphere="us62", aerosol="maritime", aerosol_profile=[(0.5, 0.15), (1.0, 0.10), (2.0, 0.05)],
        sensor_altitude="ground", band=Filter(0.5475, 0.5725, [0, 0.2, 0.5, 0.8, 1, 1, 1, 0.8, 0.5, 0.2, 0]),
        ground=Brdf("ocean", wind_speed=6.0, wind_azimuth=30.0, salinity=34.3, pigment=0.5)),
    "06_mie_lognormal_hapke_step_table.deck": lambda: Scene(
        solar_zenith=45, solar_azimuth=30, view_zenith=15, view_azimuth=60, month=3, day=20,
        atmosphere="us62",
        aerosol=LogNormal(0.005, 5.0, [LogNormalMode(0.1, 2.0, 1.0, 1.53 + 0.005j)],
                          save="lognormal_example"),
        visibility=25, band=(0.55, 0.56), step_table=True,
        ground=Brdf("hapke", om=0.101, af=0.051, s0=0.4, h=0.2), correction=Radiance(80.0),
        surface_polarization=UserPolarization(0.01, 0.005)),
    "07_noaa_desert_kuusk.deck": lambda: Scene(
        geometry="avhrr_am", month=6, day=15, universal_time=9.5, column=1024,
        node_longitude=-100.0, node_time=8.5, atmosphere="midlatitude_winter", aerosol="desert",
        visibility=10, band="avhrr1_noaa6",
        ground=Brdf("kuusk", lai=2.0, eps=0.95, thm=45, sl=0.3, cab=40, cw=0.015, n=1.5, cn=1.0,
                    rsl1=0.2)),
    "08_spot_biomass_minnaert_target_altitude.deck": lambda: Scene(
        geometry="hrv", month=5, day=10, universal_time=10.5, longitude=1.44, latitude=43.6,
        atmosphere="subarctic_summer", aerosol="biomass", aot550=0.8, target_altitude=1.2,
        band="hrv1_1", ground=Brdf("minnaert", par1=0.6, par2=0.3),
        surface_polarization=NadalBreon(0.5)),
    "09_first_order_measured_brdf.deck": lambda: Scene(
        max_order=1, solar_zenith=20, solar_azimuth=0, view_zenith=30, view_azimuth=90, month=5,
        day=5, atmosphere="none", aerosol="none", band=(0.6, 0.7),
        ground=Brdf("measured", brdf_sun=MEASURED, brdf_view=MEASURED, brdf_albedo=0.32,
                    brdf_obs=0.31)),
    "10_stratospheric_sunglint_polarization.deck": lambda: Scene(
        solar_zenith=25, solar_azimuth=150, view_zenith=30, view_azimuth=10, month=8, day=1,
        atmosphere="subarctic_winter", aerosol="stratospheric", visibility=15, band=0.865,
        ground="lake_water", surface_polarization=Sunglint(7.5, 45.0)),
    "11_roujean_correction.deck": lambda: Scene(
        solar_zenith=35, solar_azimuth=120, view_zenith=20, view_azimuth=300, month=6, day=15,
        visibility=30, band="tm4", ground=Brdf("roujean", k0=0.037, k1=0.0, k2=0.133),
        correction=0.15),
    "12_walthall_backscatter.deck": lambda: Scene(
        solar_zenith=45, solar_azimuth=0, view_zenith=30, relative_azimuth=0, month=8, day=1,
        atmosphere="us62", aerosol="maritime", visibility=20, band=0.65,
        ground=Brdf("walthall", a=-0.0004, ap=0.0001, b=0.0002, om=0.1)),
    "13_rahman_urban.deck": lambda: Scene(
        solar_zenith=30, solar_azimuth=90, view_zenith=40, view_azimuth=270, month=9, day=20,
        atmosphere="midlatitude_winter", aerosol="urban", visibility=10, band=(0.62, 0.67),
        ground=Brdf("rahman", rho0=0.044, af=-0.081, xk=0.699)),
    "14_modis_kernels_plane.deck": lambda: Scene(
        solar_zenith=55, solar_azimuth=150, view_zenith=10, view_azimuth=90, month=4, day=5,
        atmosphere="tropical", aerosol="desert", aot550=0.4, sensor_altitude=2.0, band="modis2",
        ground=Brdf("modis", p1=0.12, p2=0.05, p3=0.02), correction=Radiance(80.0)),
    "15_pinty_verstraete_canopy.deck": lambda: Scene(
        solar_zenith=40, solar_azimuth=135, view_zenith=25, view_azimuth=315, month=6, day=10,
        visibility=25, band="modis2",
        ground=Brdf("verstraete", kappa_option=1, phase_option=1, scattering_option=1, lad=1.5,
                    rad=0.2, kpa1=0.1, kpa2=0.0, om=0.9, assym=0.1, beta2=0.0)),
    "16_iaquinta_pinty_hot_spot.deck": lambda: Scene(
        solar_zenith=30, solar_azimuth=0, view_zenith=30, view_azimuth=0, month=7, day=1,
        atmosphere="subarctic_summer", aerosol="maritime", visibility=30, band=(0.84, 0.87),
        step_table=True,
        ground=Brdf("iaquinta", leaf_distribution=1, hot_spot_flag=1, lai=2.5, hot_spot=0.2,
                    rl=0.45, tl=0.4, rs=0.1)),
    "17_landsat9_correction.deck": lambda: Scene(
        solar_zenith=32.5, solar_azimuth=145, view_zenith=3, view_azimuth=100, month=6, day=14,
        aerosol="continental", aot550=0.12, band="l9_oli2:b4", ground=0.1,
        correction=Reflectance(0.09)),
}


def test_every_example_has_a_scene():
    assert sorted(EXAMPLE_SCENES) == [p.name for p in example_decks()]


def test_example_scenes_run_to_the_examples_results():
    """The Scene of each example, and the one Scene.from_deck reads, both write
    a deck that runs to the example deck's document, report included."""
    jobs = []
    for name, make in sorted(EXAMPLE_SCENES.items()):
        scene = make()
        read = Scene.from_deck(deck_text(name))
        assert read == scene and read.deck() == scene.deck(), name
        assert Scene.from_deck(scene.deck()) == scene, name
        jobs.append((name, deck_text(name), scene.deck()))

    def both(job):
        name, original, written = job
        return name, dov.run(original).to_dict(), dov.run(written).to_dict()

    with ThreadPoolExecutor(max_workers=4) as pool:
        for name, want, got in pool.map(both, jobs):
            assert want["status"] == "completed", name
            assert got == want, name


def test_default_scene_is_the_standard_scene():
    assert Scene().deck() == (SOURCE_DIR / "bench/decks/standard_scene.deck").read_text()
    assert Scene().keywords == {} and Scene().band == "tm3" and Scene().relative_azimuth == 150.0


# keywords -> the deck lines they write (the whole deck of a changed standard scene)
@pytest.mark.parametrize("keywords, records", [
    (dict(max_order=2), {1: "-25"}),
    (dict(relative_azimuth=-30), {2: "40.0 100.0 10.0 70.0 7 23"}),
    (dict(geometry="tm", universal_time=10.5, longitude=-2.5, latitude=48.0), {1: "7", 2: "7 23 10.5 -2.5 48.0"}),
    (dict(geometry="goes_east", universal_time=14.0, column=6498, line=8665), {1: "2", 2: "7 23 14.0 6498 8665"}),
    (dict(aot550=0.2), {5: "0", 6: "0.2"}),
    (dict(aerosol="none"), {4: "0", 5: "-1.0"}),
    (dict(target_altitude=1.5, sensor_altitude=2.0), {6: "-1.5", 7: "-2.0", 8: "-1 -1", 9: "-1"}),
    (dict(sensor_altitude="ground"), {7: "0"}),
    (dict(band="TM 4"), {8: "28"}),
    (dict(band=28), {8: "28"}),
    (dict(band=0.55), {8: "-1", 9: "0.55"}),
    (dict(band=(0.5, 0.6), step_table=True), {8: "-2", 9: "0.5 0.6"}),
    (dict(band=0.55, ground=[0.2]), {12: "-1", 13: "0.55 0.55", 14: "0.2"}),
    (dict(ground="sand"), {9: "0", 10: "0", 11: "3"}),
    (dict(environment=0.1, target_radius=1.0), {9: "1", 10: "0 0 1.0", 11: "0.25", 12: "0.1", 13: "-1"}),
    (dict(correction=Radiance(50.0), surface_polarization=NadalBreon(0.3)), {13: "0", 14: "50.0", 15: "2", 16: "0.3"}),
])
def test_deck_records(keywords, records):
    lines = Scene(**keywords).deck().splitlines()
    for number, text in records.items():
        assert lines[number - 1] == text, (number, lines)


# What a keyword accepts: the keywords (or a callable making the Scene), the
# keyword the error names, and words of its message.
BAD = [
    (dict(solar_zenth=30), "solar_zenth", "unknown Scene keyword"),
    (dict(solar_zenith=90), "solar_zenith", "below 90"),
    (dict(solar_zenith=-1), "solar_zenith", "at least 0"),
    (dict(solar_zenith="30"), "solar_zenith", "must be a number"),
    (dict(solar_zenith=True), "solar_zenith", "must be a number"),
    (dict(view_zenith=float("nan")), "view_zenith", "finite"),
    (dict(view_azimuth=400), "view_azimuth", "between -360 and 360"),
    (dict(view_azimuth=10, relative_azimuth=20), "relative_azimuth", "view_azimuth"),
    (dict(solar_azimuth=300, relative_azimuth=90), "relative_azimuth", "outside -360 .. 360"),
    (dict(month=13), "month", "between 1 and 12"),
    (dict(month=4, day=31), "day", "between 1 and 30 in month 4"),
    (dict(day=1.5), "day", "integer"),
    (dict(max_order=0), "max_order", "1 or above"),
    (dict(geometry="landsat"), "geometry", "unknown value"),
    (dict(geometry="meteosat", column=1, line=1), "universal_time", "needed by the meteosat mode"),
    (dict(geometry="meteosat", universal_time=12.0, column=6000, line=1), "column", "between 1 and 5000"),
    (dict(geometry="hrv", universal_time=10.0, longitude=0.0, latitude=45.0, solar_zenith=30), "solar_zenith", "user angles"),
    (dict(geometry="hrv", universal_time=10.0, longitude=0.0, latitude=45.0, column=3), "column", "not a value of the hrv mode"),
    (dict(universal_time=10.0), "universal_time", "satellite mode"),
    (dict(atmosphere="tropic"), "atmosphere", "unknown value"),
    (dict(atmosphere=np.zeros((33, 5))), "atmosphere", "34 levels"),
    (dict(water_vapour=2.0), "ozone", "needed with water_vapour"),
    (dict(water_vapour=25.0, ozone=0.3), "water_vapour", "between 0 and 20"),
    (dict(water_vapour=2.0, ozone=0.3, atmosphere="tropical"), "water_vapour", "atmosphere"),
    (dict(aerosol="dust"), "aerosol", "unknown value"),
    (dict(aerosol=4), "aerosol", "model name"),
    (lambda: Mixture(0, 0, 0, 0), "aerosol", "all 0"),
    (lambda: LogNormal(1.0, 0.5, [LogNormalMode(0.1, 2.0, 1.0, 1.5)]), "aerosol", "r_min must be below r_max"),
    (lambda: LogNormalMode(0.1, 2.0, 1.0, 1.5 + 11j), "aerosol", "imaginary part"),
    (lambda: LogNormalMode(0.1, 1.0, 1.0, 1.5), "aerosol", "(std_deviation): must be above 1"),
    (lambda: LogNormalMode(0.1, 2.0, -10, 1.5), "aerosol", "between 0 and 1e+30"),
    (lambda: Mixture(0, 3.4e38, 0, 0), "aerosol", "between 0 and 1e+30"),
    (dict(visibility=0), "visibility", "aot550"),
    (dict(visibility=10, aot550=0.2), "aot550", "visibility"),
    (dict(aot550=-0.1), "aot550", "0 or above"),
    (dict(aerosol_profile=[(1.0, 0.1, 1)]), "aerosol_profile", "(thickness km, aod550)"),
    (dict(aerosol_profile=[(1.0, 0.1)], aerosol="none"), "aerosol_profile", "aerosol model"),
    (dict(target_altitude=-1), "target_altitude", "0 or above"),
    (dict(sensor_altitude=150), "sensor_altitude", "below 100"),
    (dict(sensor_altitude=1e-30), "sensor_altitude", "at least 0.001 and below 100"),
    (dict(geometry="meteosat", universal_time=1e38, column=2500, line=1250), "universal_time", "between 0 and 24"),
    (dict(target_altitude=9000), "target_altitude", "must be below the top of the atmosphere (100 km)"),
    (dict(target_altitude=100), "target_altitude", "must be below the top of the atmosphere (100 km)"),
    (dict(target_altitude=10, sensor_altitude=95), "sensor_altitude", "above the top of the atmosphere (100 km)"),
    (dict(sensor_altitude="plane"), "sensor_altitude", "unknown value"),
    (dict(plane_aot550=0.1), "plane_aot550", "plane sensor"),
    (dict(sensor_altitude=2.0, plane_water_vapour=1.0), "plane_ozone", "needed"),
    (dict(band="tm8"), "band", "unknown band name"),
    (dict(band="goes_east"), "band", "no measured response"),
    (dict(band=1), "band", "built-in band code, 2 .. 165"),
    (dict(band=5.0), "band", "between 0.25 and 4"),
    (dict(band=(0.6, 0.5)), "band", "not be below wl_inf"),
    (lambda: Filter(0.55, 0.57, [1.0, 1.0, 1.0]), "band", "give 9 values"),
    (lambda: Filter(0.55, 0.56, [0, 0, 0, 0, 0]), "band", "positive somewhere"),
    (dict(step_table=True), "step_table", "band range"),
    (dict(ground=1.5), "ground", "between 0 and 1"),
    (dict(ground="grass"), "ground", "unknown value"),
    (dict(ground=[0.1, 0.2, 0.3]), "ground", "give 65 values"),
    (lambda: Spectrum(0.5, 0.51, [0.1, 0.2, 0.3, 0.4, 1.2]), "ground", "between 0 and 1"),
    (dict(environment=0.1), "target_radius", "go together"),
    (dict(environment=0.1, target_radius=1.0, ground=Brdf("roujean", k0=0.1, k1=0, k2=0)), "environment", "Brdf"),
    (lambda: Brdf("lambert"), "ground", "unknown BRDF model"),
    (lambda: Brdf("hapke", om=0.1), "ground", "needs its parameter af"),
    (lambda: Brdf("hapke", om=2.0, af=0.0, s0=0.0, h=0.1), "ground", "parameter om): must be above 0 and at most 1"),
    (lambda: Brdf("rahman", rho0=0.1, af=0.0, xk=0.5, k=1), "ground", "unknown parameter(s) k"),
    (dict(surface_polarization="sunglint"), "surface_polarization", "Sunglint(wind_speed, wind_azimuth)"),
    (lambda: Sunglint(0.0, 10.0), "surface_polarization", "above 0"),
    (dict(correction=0), "correction", "above 0"),
    (dict(correction="0.1"), "correction", "apparent reflectance"),
    (lambda: Radiance(-1.0), "correction", "0 or above"),
]


@pytest.mark.parametrize("bad, keyword, words", BAD, ids=[f"{b[1]}-{i}" for i, b in enumerate(BAD)])
def test_bad_keywords(bad, keyword, words):
    with pytest.raises(SceneError) as caught:
        bad() if callable(bad) else Scene(**bad)
    e = caught.value
    assert isinstance(e, ValueError) and isinstance(e, TypeError)
    assert e.keyword == keyword
    assert words in str(e) and str(e).startswith(keyword)


def test_replace_drops_the_keywords_it_replaces():
    s = Scene(view_azimuth=200, visibility=10, water_vapour=2.0, ozone=0.3)
    t = s.replace(relative_azimuth=45, aot550=0.2, atmosphere="tropical")
    assert t.keywords == {"relative_azimuth": 45.0, "aot550": 0.2, "atmosphere": "tropical"}
    assert t.view_azimuth == 145.0 and t.visibility is None
    assert s.replace(visibility=None).visibility == 23.0  # back to the default
    with pytest.raises(AttributeError):
        s.solar_zenith = 10


def test_scenes_pickle():
    scene = EXAMPLE_SCENES["06_mie_lognormal_hapke_step_table.deck"]()
    for s in (scene, EXAMPLE_SCENES["03_user_profile_monochromatic.deck"](),
              EXAMPLE_SCENES["09_first_order_measured_brdf.deck"]()):
        copy = pickle.loads(pickle.dumps(s))
        assert copy == s and copy.deck() == s.deck() and repr(copy) == repr(s)


def test_from_deck_errors_name_the_record():
    with pytest.raises(dov.DeckError) as caught:
        Scene.from_deck("0\n40 x 10 250 7 23\n")
    assert (caught.value.record, caught.value.field, caught.value.deck_line) == ("2", "solar_azimuth", 2)
    with pytest.raises(dov.DeckError) as caught:
        Scene.from_deck("0\n40 100 10 250 7 23\n2\n")
    assert caught.value.record == "4"
    with pytest.raises(SceneError, match="month"):
        Scene.from_deck(Scene().deck().replace(" 7 23\n", " 13 23\n"))
    # Record 14 codes without a meaning, as the run refuses them.
    with pytest.raises(dov.DeckError) as caught:
        Scene.from_deck(Scene().deck() + "4\n")
    assert (caught.value.record, caught.value.field) == ("14", "surf_pol_code")
    assert dov.run(Scene().deck() + "4\n", check=False).status == "input_error"


def band_table():
    rows = []
    for text in (SOURCE_DIR / "docs/bands.md").read_text().splitlines():
        m = re.match(r"\| (\d+) \| (.+?) \| ([\d.]+) - ([\d.]+) \| (.+?) \|", text)
        if m:
            rows.append((int(m[1]), m[2], float(m[3]), float(m[4]), "none" not in m[5]))
    return rows


def test_band_names_follow_docs_bands():
    rows = band_table()
    assert [r[0] for r in rows] == list(range(2, 166))
    # The bands by name follow the coded ones, without a code.
    coded = lambda d: {k: v for k, v in d.items() if v[0] is not None}  # noqa: E731
    every = coded(dov.bands(measured_only=False))
    measured = coded(dov.bands())
    assert len(every) == 164 and len(measured) == 164 - 41
    key = lambda s: re.sub(r"[\s_()]", "", s.lower())  # noqa: E731
    for (code, report_name, lo, hi, has_response), (name, entry) in zip(rows, every.items()):
        assert entry == (code, report_name, lo, hi)
        assert key(name) == key(report_name)
        assert dov.band_code(name) == code and dov.band_code(report_name) == code
        if has_response:
            assert name in measured and Scene(band=name).deck().splitlines()[7] == str(code)
        else:
            assert name not in measured
            with pytest.raises(SceneError, match="no measured response"):
                Scene(band=name)
    named = [(m[1], float(m[2]), float(m[3])) for m in re.finditer(
        r"^\| `([a-z0-9_]+:[a-z0-9]+)`[^|]* \| ([\d.]+)-([\d.]+) \|",
        (SOURCE_DIR / "docs/bands.md").read_text(), re.M)]
    assert len(named) == 515
    assert [(k, v[2], v[3]) for k, v in dov.bands().items() if v[0] is None] == named


# Scenes of the records the examples do not write: each is accepted by the
# library and read back by Scene.from_deck as itself.
OTHER_SCENES = {
    "junge_saved": lambda: Scene(aerosol=dov.Junge(0.01, 2.0, 3.5, 1.5 + 0.01j, save="junge"), band=0.55),
    "junge_read": lambda: Scene(aerosol=dov.MieFile("junge.mie"), band=0.55),
    "modified_gamma": lambda: Scene(aerosol=dov.ModifiedGamma(0.01, 2.0, 1.0, 2.0, 0.5, 1.5 + 0.01j), band=0.55),
    "sun_photometer": lambda: Scene(
        aerosol=dov.SunPhotometer([0.05, 0.1, 0.2, 0.5, 1.0], [0.01, 0.05, 0.1, 0.05, 0.02],
                                  [1.45 + 0.003j] * 10 + [1.44 + 0.004j] * 10), band=0.55),
    "mixture_profile": lambda: Scene(aerosol=Mixture(0.5, 0.5, 0, 0), aerosol_profile=[(1.0, 0.1), (2.0, 0.05)],
                                     band=0.55),
    "goes_west": lambda: Scene(geometry="goes_west", month=6, day=15, universal_time=20.0, column=6498,
                               line=8665, band=0.55, aerosol="none"),
    "plane_columns": lambda: Scene(sensor_altitude=3.0, plane_water_vapour=1.0, plane_ozone=0.01,
                                   target_altitude=0.3, band=0.55, aerosol="none"),
    "steps_in_environment": lambda: Scene(band=(0.5, 0.51), ground=[0.1, 0.1, 0.2, 0.2, 0.3],
                                          environment=[0.2] * 5, target_radius=0.3, aerosol="none"),
    "spectrum": lambda: Scene(band=0.55, ground=Spectrum(0.5, 0.6, np.linspace(0.1, 0.3, 41)),
                              aerosol="none"),
}


def test_other_records_run_and_read_back():
    for name, make in OTHER_SCENES.items():  # in order: the saved ".mie" file is read next
        scene = make()
        assert Scene.from_deck(scene.deck()) == scene, name
        r = scene.run()
        assert r.completed, (name, r.status, r.message)
    assert r.conditions.ground.target.code == -1
