"""dov.sweep and dov.lut: the grid's values are those of the single runs, runs
that fail keep their status and message (their values NaN), a LUT folder
survives an interruption and is resumed to the same Dataset, and a Dask
cluster of worker processes gives the local results."""

import hashlib
import io
import json
import os
import pickle

import numpy as np
import pytest
import xarray as xr

import dov
from dov import Scene

# Rayleigh-only monochromatic scenes take a few milliseconds each.
CHEAP = Scene(band=0.865, aerosol="none")
ANGLES = dict(solar_zenith=[0.0, 30.0, 60.0], view_zenith=[0.0, 40.0],
              relative_azimuth=[0.0, 90.0, 180.0])


def flat_result(scene):
    return dov.flatten(scene.run(report=False))


def point_values(ds, **point):
    out = {}
    for name, var in ds.data_vars.items():
        if name in ("status", "message", "exit_status"):
            continue
        v = float(var.sel(point))
        if not np.isnan(v):
            out[name] = v
    return out


@pytest.mark.parametrize("scene, axes", [
    (CHEAP, ANGLES),
    (CHEAP, dict(band=["tm3", "modis2", 0.55, (0.5, 0.6)], ground=[0.1, "vegetation"])),
    (Scene(band=0.865, aerosol="desert"), dict(aot550=[0.05, 0.2])),
], ids=["angles", "bands-grounds", "aerosol"])
def test_sweep_values_are_the_single_runs(scene, axes):
    ds = dov.sweep(scene, progress=False, workers=2, **axes)
    assert list(ds.dims) == list(axes)
    assert ds["status"].shape == tuple(len(v) for v in axes.values())
    assert (ds["status"] == "completed").all() and (ds["message"] == "").all()
    grid = np.array(np.meshgrid(*[range(len(v)) for v in axes.values()], indexing="ij"))
    for index in grid.reshape(len(axes), -1).T:
        point = {name: values[i] for (name, values), i in zip(axes.items(), index)}
        label = {name: ds[name].values[i] for name, i in zip(axes, index)}
        want = flat_result(scene.replace(**point))
        assert point_values(ds, **label) == want, point
    assert ds["results.apparent_reflectance"].dtype == np.float64
    assert "conditions.geometry.scattering_angle_deg" in ds and "conditions.band.code" in ds


# Scenes that differ only in the ground and the gas contents share one
# scattering solution: a chunk runs them as one batch.
SHARED = Scene(band=0.55, aerosol="desert", aot550=0.2, water_vapour=1.0, ozone=0.3)


@pytest.mark.parametrize("threads, report", [(1, True), (2, False)])
def test_batch_gives_each_deck_its_single_run(threads, report):
    decks = [SHARED.replace(ground=g, water_vapour=w).deck() for g in (0.05, 0.3) for w in (0.5, 3.0)]
    decks.insert(2, "not a deck\n")
    docs, stats = dov._dov.simulate_batch_json(decks, threads, report)
    assert docs == [dov._dov.simulate_json(d, threads, report) for d in decks]
    assert json.loads(docs[2])["status"] == "input_error"
    # On several threads the scenes of a solution shared by several are served
    # by one solve of their group made before them.
    if threads == 1:
        assert (stats["functions_solved"], stats["functions_reused"]) == (1, 3)
    else:
        assert (stats["groups_solved"], stats["functions_solved"]) == (1, 0)
    assert (stats["functions_solved"] + stats["functions_reused"]
            + stats["functions_from_groups"]) == 4
    assert dov._dov.simulate_batch_json([]) == ([], dict.fromkeys(stats, 0))


def test_lut_of_scenes_sharing_a_solution_is_the_single_runs(tmp_path):
    # Ground 1.5 cannot make a Scene; an optical depth of 9 is refused by the
    # library: both inside chunks whose other scenes share their solution.
    axes = dict(aot550=[0.2, 9.0], ground=[0.05, 1.5, 0.3], water_vapour=[0.5, 3.0])
    with pytest.warns(RuntimeWarning, match="8 of 12 scenes did not complete"):
        ds = dov.lut(SHARED, tmp_path / "lut", progress=False, workers=2, chunk_size=5, **axes)
    grid = np.array(np.meshgrid(*[range(len(v)) for v in axes.values()], indexing="ij"))
    for index in grid.reshape(len(axes), -1).T:
        point = {name: values[i] for (name, values), i in zip(axes.items(), index)}
        at = ds.sel(point)
        try:
            scene = SHARED.replace(**point)
        except dov.SceneError as e:
            assert (at["status"], at["message"], at["exit_status"]) == ("scene_error", str(e), 2)
            assert point_values(ds, **point) == {}
            continue
        doc = dov.run(scene.deck(), report=False, check=False, **scene.options()).to_dict()
        message = doc["error"]["message"] if "error" in doc else doc.get("message", "")
        assert (at["status"], at["message"], at["exit_status"]) == (
            doc["status"], message, doc["exit_status"]), point
        assert point_values(ds, **point) == dov.flatten(doc), point
    assert (ds["status"] == "completed").sum() == 4
    # One scene per chunk (no scene shares a batch) gives the same Dataset.
    with pytest.warns(RuntimeWarning, match="8 of 12 scenes did not complete"):
        alone = dov.sweep(SHARED, progress=False, workers=2, chunk_size=1, **axes)
    assert alone.identical(ds)


def test_coordinates_and_names():
    ds = dov.sweep(CHEAP, band=["tm3", 0.55], solar_zenith=[10, 20], progress=False)
    assert ds["band"].values.tolist() == ["tm3", "0.55"]
    assert ds["solar_zenith"].dtype == np.int64
    assert dov.quantity_name(ds, "apparent_reflectance") == "results.apparent_reflectance"
    assert dov.quantity_name(ds, "scattering_angle_deg") == "conditions.geometry.scattering_angle_deg"
    with pytest.raises(KeyError, match="ambiguous"):
        dov.quantity_name(ds, "total")
    # A value a band has and the other has not is NaN there.
    filt = ds["results.filter_integral_um"]
    assert np.isnan(filt.sel(band="0.55")).all() and not np.isnan(filt.sel(band="tm3")).any()


def test_failed_scenes_keep_their_status():
    base = Scene(band=0.865, aerosol="none", solar_azimuth=300.0)
    with pytest.warns(RuntimeWarning, match="2 of 4 scenes did not complete"):
        ds = dov.sweep(base, relative_azimuth=[0.0, 90.0], aot550=[0.0, 9.0], progress=False)
    status = ds["status"]
    assert status.sel(relative_azimuth=0.0, aot550=0.0) == "completed"
    # 390 degrees of view azimuth: refused by the Scene, never run.
    assert (status.sel(relative_azimuth=90.0) == "scene_error").all()
    assert "relative_azimuth" in str(ds["message"].sel(relative_azimuth=90.0, aot550=0.0).values)
    assert (ds["exit_status"].sel(relative_azimuth=90.0) == 2).all()
    assert np.isnan(ds["results.apparent_reflectance"].sel(relative_azimuth=90.0)).all()
    assert not np.isnan(ds["results.apparent_reflectance"].sel(relative_azimuth=0.0, aot550=0.0))

    # A depth the solvers cannot take is an input error of the library; a
    # satellite mode at night stops.
    with pytest.warns(RuntimeWarning):
        ds = dov.sweep(Scene(band=0.865, aerosol="desert", geometry="hrv", longitude=0.0, latitude=45.0,
                             universal_time=12.0), aot550=[0.1, 9.0], universal_time=[0.0, 12.0],
                       progress=False)
    at = ds["status"].sel
    assert at(aot550=0.1, universal_time=12.0) == "completed"
    assert at(aot550=0.1, universal_time=0.0) == "stopped"
    assert ds["message"].sel(aot550=0.1, universal_time=0.0) == "The sun is not raised"
    assert at(aot550=9.0, universal_time=12.0) == "input_error"
    assert "aod550 must be at most" in str(ds["message"].sel(aot550=9.0, universal_time=12.0).values)
    # A stopped run has no results; its conditions are given as far as they go.
    assert np.isnan(ds["results.apparent_reflectance"].sel(aot550=0.1, universal_time=0.0))


def test_axis_errors():
    with pytest.raises(dov.SceneError, match="unknown Scene keyword"):
        dov.sweep(CHEAP, sun_zenith=[0, 10], progress=False)
    with pytest.raises(dov.SceneError, match="sequence"):
        dov.sweep(CHEAP, solar_zenith=30, progress=False)
    with pytest.raises(dov.SceneError, match="at least one axis"):
        dov.sweep(CHEAP, progress=False)


def test_progress_bar_and_netcdf(tmp_path, capsys):
    # Two chunks (one per sun zenith) of two scenes: the bar counts scenes.
    ds = dov.sweep(CHEAP, solar_zenith=[0.0, 30.0], band=["tm3", 0.55], progress=True, workers=1)
    err = capsys.readouterr().err
    assert "scene" in err and "4/4" in err and "2/2" not in err
    ds.to_netcdf(tmp_path / "sweep.nc")
    with xr.open_dataset(tmp_path / "sweep.nc") as back:
        assert back.load().identical(ds)


class Stop(Exception):
    pass


# The axes that share a scattering solution (view zenith, band) come first:
# each sun zenith and sensor is one group of four scenes. The band and a
# sensor on a plane add variables, the latter after the former in the chunk
# order and before it in C order, where the Dataset puts them.
CHEAP_FIRST = dict(view_zenith=[0.0, 40.0], band=[0.55, "tm3"], solar_zenith=[0.0, 30.0, 60.0],
                   sensor_altitude=["satellite", 3.0])
GROUP = 4


def grid_points(axes):
    """The grid points, flat in C order."""
    grid = np.array(np.meshgrid(*[range(len(v)) for v in axes.values()], indexing="ij"))
    return [{name: values[i] for (name, values), i in zip(axes.items(), index)}
            for index in grid.reshape(len(axes), -1).T]


def record_batches(monkeypatch):
    """The deck lists of the library batches that the sweep runs."""
    batches = []
    simulate = dov._sweep._simulate_batch

    def recording(decks, *args):
        batches.append(list(decks))
        return simulate(decks, *args)

    monkeypatch.setattr(dov._sweep, "_simulate_batch", recording)
    return batches


@pytest.fixture(scope="module")
def cheap_first():
    """The Dataset of one-scene chunks: each scene its own batch."""
    return dov.sweep(CHEAP, progress=False, chunk_size=1, **CHEAP_FIRST)


@pytest.mark.parametrize("workers, chunk_size, sizes", [
    (2, None, [4] * 6),  # more groups than workers: one group a chunk
    (8, None, [2] * 12),  # fewer groups than workers: each cut in two
    (2, 10, [8] * 3),  # whole groups, as many as fit
    (2, 3, [2] * 12),  # a group bigger than the chunk: parts of about equal size
])
def test_chunks_hold_the_solution_groups(monkeypatch, cheap_first, workers, chunk_size, sizes):
    batches = record_batches(monkeypatch)
    ds = dov.sweep(CHEAP, progress=False, workers=workers, chunk_size=chunk_size, **CHEAP_FIRST)
    assert ds.identical(cheap_first)
    assert list(ds.data_vars) == list(cheap_first.data_vars) and list(ds.dims) == list(CHEAP_FIRST)
    group_of = {CHEAP.replace(**p).deck(): (p["solar_zenith"], p["sensor_altitude"])
                for p in grid_points(CHEAP_FIRST)}
    assert sorted(map(len, batches)) == sorted(sizes)
    assert sorted(d for b in batches for d in b) == sorted(group_of)
    for decks in batches:
        groups = {group_of[d] for d in decks}
        # Whole groups, or a part of one.
        assert len(decks) == GROUP * len(groups) if len(decks) >= GROUP else len(groups) == 1


def test_lut_resumes_a_flat_folder_and_a_grouped_one(tmp_path, monkeypatch, cheap_first):
    points = grid_points(CHEAP_FIRST)
    decks = [CHEAP.replace(**p).deck() for p in points]
    # A folder begun by the earlier format, whose chunks are flat ranges of
    # five scenes of the grid in C order: the first two written.
    old = tmp_path / "old"
    old.mkdir()
    flat = {v: cheap_first[v].values.reshape(-1) for v in cheap_first.data_vars}
    names = [v for v in cheap_first.data_vars if v not in ("status", "message", "exit_status")]
    chunks = {}
    for k, (s, e) in enumerate([(0, 5), (5, 10)]):
        buf = io.BytesIO()
        np.savez(buf, start=np.int64(s), stop=np.int64(e), status=flat["status"][s:e],
                 message=flat["message"][s:e], exit_status=flat["exit_status"][s:e],
                 names=np.array(names, dtype=str), values=np.array([flat[v][s:e] for v in names]))
        (old / f"chunk_{k:06d}.npz").write_bytes(buf.getvalue())
        chunks[str(k)] = {"start": s, "stop": e, "sha256": hashlib.sha256(buf.getvalue()).hexdigest()}
    manifest = {"format": "dov-lut 1", "dov_version": dov._dov.version, "scene": repr(CHEAP),
                "deck": CHEAP.deck(), "options": CHEAP.options(),
                "axes": [[n, cheap_first[n].values.tolist()] for n in CHEAP_FIRST],
                "chunk_size": 5, "size": len(points), "chunks": chunks}
    (old / "lut.json").write_text(json.dumps(manifest, indent=1))

    batches = record_batches(monkeypatch)
    ds = dov.lut(CHEAP, old, workers=2, progress=False, **CHEAP_FIRST)
    assert ds.identical(cheap_first) and list(ds.data_vars) == list(cheap_first.data_vars)
    # The missing chunks ran as the flat ranges they are, and the folder stays
    # in its format.
    assert sorted(batches) == sorted([decks[10:15], decks[15:20], decks[20:24]])
    manifest = json.loads((old / "lut.json").read_text())
    assert manifest["format"] == "dov-lut 1" and "chunking" not in manifest
    assert sorted(manifest["chunks"]) == ["0", "1", "2", "3", "4"]

    # A folder of groups, interrupted after its first chunk, is resumed with
    # its own chunking, not with that of the workers given then.
    new = tmp_path / "new"

    def stop(done, total):
        raise Stop()

    with pytest.raises(Stop):
        dov.lut(CHEAP, new, workers=1, progress=False, callback=stop, **CHEAP_FIRST)
    manifest = json.loads((new / "lut.json").read_text())
    assert manifest["format"] == "dov-lut 2" and manifest["chunk_size"] == GROUP
    assert manifest["chunking"] == {
        "order": ["solar_zenith", "sensor_altitude", "view_zenith", "band"], "group_size": GROUP}
    batches.clear()
    ds = dov.lut(CHEAP, new, workers=8, progress=False, **CHEAP_FIRST)
    assert ds.identical(cheap_first) and list(ds.data_vars) == list(cheap_first.data_vars)
    assert sorted(map(len, batches)) == [GROUP] * 5


def test_lut_resumes_after_an_interruption(tmp_path):
    path = tmp_path / "lut"
    axes = dict(solar_zenith=[0.0, 20.0, 40.0, 60.0], relative_azimuth=[0.0, 90.0, 180.0])
    calls = []

    def stop_after_two(done, total):
        calls.append((done, total))
        if done == 2:
            raise Stop()

    # The three azimuths of a sun zenith share a solution: a group of three
    # scenes, cut into chunks of one and two scenes (eight chunks).
    with pytest.raises(Stop):
        dov.lut(CHEAP, path, chunk_size=2, workers=1, progress=False, callback=stop_after_two, **axes)
    assert calls == [(1, 8), (2, 8)]
    assert sorted(p.name for p in path.iterdir()) == ["chunk_000000.npz", "chunk_000001.npz", "lut.json"]

    calls.clear()
    resumed = dov.lut(CHEAP, path, workers=2, progress=False, callback=lambda d, t: calls.append(d), **axes)
    assert sorted(calls) == [3, 4, 5, 6, 7, 8]  # only the six missing chunks ran
    whole = dov.sweep(CHEAP, progress=False, **axes)
    assert resumed.identical(whole)
    with xr.open_dataset(path / "lut.nc") as stored:
        assert stored.load().identical(whole)
    # Complete: nothing runs again.
    calls.clear()
    assert dov.lut(CHEAP, path, progress=False, callback=lambda d, t: calls.append(d), **axes).identical(whole)
    assert calls == []

    with pytest.raises(dov.LutError, match="axes differs"):
        dov.lut(CHEAP, path, progress=False, solar_zenith=[0.0, 10.0])
    with pytest.raises(dov.LutError, match="chunk_size differs"):
        dov.lut(CHEAP, path, chunk_size=3, progress=False, **axes)


def test_lut_recomputes_damaged_chunks_with_one_warning(tmp_path):
    path = tmp_path / "lut"
    axes = dict(solar_zenith=[0.0, 20.0, 40.0, 60.0], relative_azimuth=[0.0, 90.0, 180.0])
    whole = dov.lut(CHEAP, path, chunk_size=2, workers=2, progress=False, **axes)
    chunk = lambda k: path / f"chunk_{k:06d}.npz"  # noqa: E731
    (path / "lut.nc").unlink()

    chunk(2).write_bytes(chunk(1).read_bytes())  # a chunk copied over another
    chunk(3).write_bytes(b"")  # an empty file
    data = bytearray(chunk(4).read_bytes())
    data[len(data) // 2] ^= 0x40  # one bit flipped
    chunk(4).write_bytes(bytes(data))
    chunk(5).write_bytes(chunk(5).read_bytes()[:300])  # cut short

    calls = []
    with pytest.warns(RuntimeWarning, match="4 chunk file") as caught:
        again = dov.lut(CHEAP, path, progress=False, callback=lambda d, t: calls.append(d), **axes)
    assert len([w for w in caught if "chunk file" in str(w.message)]) == 1
    message = str(next(w.message for w in caught if "chunk file" in str(w.message)))
    for k in (2, 3, 4, 5):
        assert f"chunk_{k:06d}.npz" in message
    assert "chunk_000001.npz" not in message
    assert sorted(calls) == [5, 6, 7, 8]  # only the damaged chunks ran again
    assert again.identical(whole)

    # A folder whose manifest has no record of its chunks (a chunk written just
    # before an interruption) keeps every chunk that holds its own scenes.
    manifest = json.loads((path / "lut.json").read_text())
    del manifest["chunks"]
    (path / "lut.json").write_text(json.dumps(manifest))
    chunk(0).write_bytes(chunk(1).read_bytes())
    calls.clear()
    with pytest.warns(RuntimeWarning, match="1 chunk file.*chunk_000000.npz .it holds the scenes 1 .. 2"):
        again = dov.lut(CHEAP, path, progress=False, callback=lambda d, t: calls.append(d), **axes)
    assert calls == [8]
    assert again.identical(whole)


@pytest.fixture(scope="module")
def cluster_client():
    pytest.importorskip("dask.distributed")
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=40)
    client = Client(cluster)
    yield client
    client.close()
    cluster.close()


def test_dask_cluster_gives_the_local_results(cluster_client, tmp_path):
    local = dov.sweep(CHEAP, progress=False, **ANGLES)
    remote = dov.sweep(CHEAP, client=cluster_client, chunk_size=3, progress=False, **ANGLES)
    assert remote.identical(local)
    # The shared axes first, in groups on the cluster: the serial Dataset.
    serial = dov.sweep(CHEAP, workers=1, progress=False, **CHEAP_FIRST)
    remote = dov.sweep(CHEAP, client=cluster_client, progress=False, **CHEAP_FIRST)
    assert remote.identical(serial) and list(remote.data_vars) == list(serial.data_vars)
    # Workers are separate processes: the tasks ran outside this one.
    pids = set(cluster_client.run(os.getpid).values())
    assert len(pids) == 2 and os.getpid() not in pids

    # A LUT begun locally and interrupted is finished on the cluster.
    path = tmp_path / "lut"

    def stop(done, total):
        raise Stop()

    with pytest.raises(Stop):
        dov.lut(CHEAP, path, chunk_size=4, workers=1, progress=False, callback=stop, **ANGLES)
    finished = dov.lut(CHEAP, path, client=cluster_client, progress=False, **ANGLES)
    assert finished.identical(local)


def test_results_and_scenes_cross_process_boundaries():
    r = CHEAP.run()
    assert pickle.loads(pickle.dumps(r)).to_dict() == r.to_dict()
    assert pickle.loads(pickle.dumps(r.results)).apparent_reflectance == r.results.apparent_reflectance
