"""Grids of scenes: the Cartesian product of keyword values, run on every core
of this machine (threads of one process, each run with threads=1 and the
interpreter lock released) or on a Dask cluster, gathered into an
xarray.Dataset. The scenes of a chunk run as one batch of the library: a scene
whose scattering solution an earlier scene of its chunk solved from the same
inputs takes that solution instead of solving again, and every value is still
that scene's own run, bit for bit. The chunks follow the solution groups:
scenes whose keywords differ only in those of SHARED_SOLUTION_KEYWORDS (the
view direction, the gas contents, the band, the ground and the correction) are
one group, and a chunk holds whole groups (see "Chunks" below).

    ds = dov.sweep(dov.Scene(band=0.55), solar_zenith=[0, 30, 60],
                   view_zenith=[0, 10, 20], relative_azimuth=[0, 90, 180])
    ds["results.apparent_reflectance"].sel(solar_zenith=30)

The Dataset has one dimension per axis, in the order given, with the axis
values as its coordinate (numbers as numbers, band names and other strings as
strings, structured values such as Brdf(...) or a band range as their text).
Its variables:

- one per scalar number of the result document (docs/json.md), named by its
  path in the document: "results.apparent_reflectance",
  "results.gaseous_transmittance.ozone.upward", "conditions.aerosol.aod550",
  "conditions.geometry.scattering_angle_deg", "correction.lambertian_reflectance",
  ... (float64; integers and booleans of the document as numbers too); a
  value the run did not give (a failed run, a member absent for that scene)
  is NaN. Lists (the step table, profiles) and strings are left out.
- "status": the run's status ("completed", "stopped", "input_error", ...,
  or "scene_error" for a grid point whose keywords do not make a Scene),
  "message": its error or stop message ("" for a completed run),
  "exit_status": the command line's exit status (2 for a scene_error).

`dov.quantity_name(ds, "apparent_reflectance")` finds the variable of a short
name. A grid point that does not complete warns once per call (its values are
NaN, its status and message say why).

`lut(scene, path, ...)` is `sweep` that keeps its work in the folder `path`:
a manifest (lut.json: the scene, the axes, the chunk size and the chunk order)
and one small file per completed chunk of scenes (chunk_NNNNNN.npz), written as
each completes. Run again with the same scene and axes after an interruption,
it computes only the chunks that are missing and gives the same Dataset; once
complete it also writes the Dataset as path/lut.nc. The manifest records each
completed chunk's range of scenes (in the folder's chunk order) and the
SHA-256 of its file; a chunk file that does not match (damaged, cut, empty,
copied from another chunk) is computed again, with one warning naming the
files.

Chunks. The scenes are put in the chunk order: the grid with the axes of the
keywords that enter the scattering solution outer (in their given order) and
the axes of SHARED_SOLUTION_KEYWORDS inner, so that the scenes of one solution
group (the same values on the outer axes) follow one another. The chunks cut
that order: with a chunk size (scenes per chunk) at least the group's size, a
chunk holds as many whole groups as fit; a group bigger than the chunk size is
cut into ceil(group / chunk size) parts of about equal size. Each result is
put back at its own grid point, so the Dataset does not depend on the
chunking. The default chunk size, for W workers (threads, or the Dask
cluster's threads), G scenes per group and N groups: with N >= W, whole groups,
as many as fit in about size / (8 W) scenes (at most 16 scenes, 64 on Dask),
at least one; with N < W, each group cut into ceil(W / N) parts, so that every
worker has work; and by default never above 8192 scenes per chunk (a bigger
group is cut), which bounds a chunk's memory. A LUT folder keeps the chunking
it was begun with (lut.json's "chunking": the chunk order's axes, outer first,
and the group size); a folder of the earlier format ("dov-lut 1", without it)
is resumed with its flat chunks of the grid in C order.
"""

from __future__ import annotations

import hashlib
import io
import json
import math
import os
import warnings
from typing import TYPE_CHECKING, Any, Callable, Dict, Hashable, Mapping, Optional, Union

import numpy as np

from . import _dov
from ._result import DovError, _simulate_batch
from ._values import SceneError, is_integer, is_real
from .scene import KEYWORDS, Scene

if TYPE_CHECKING:
    import xarray as xr

    from ._result import Result

__all__ = ["sweep", "lut", "LutError", "quantity_name", "flatten"]

_SECTIONS = ("conditions", "results", "correction")
_FORMAT = "dov-lut 2"
# The earlier format: chunks are flat ranges of the grid in C order (no
# "chunking" in the manifest). Its folders are still resumed.
_FLAT_FORMAT = "dov-lut 1"
# The default chunk size never goes above this (a bigger group is cut): a
# chunk's documents and values stay a few tens of MB.
_MAX_CHUNK = 8192

# The Scene keywords that do not enter the scattering solution: scenes that
# differ only in these share one solution group in a batch of the library (the
# view direction is an output direction of the solution, the gas contents are
# a transmittance apart from it, the band is integrated from the solution at
# its discrete wavelengths, the ground and the correction are coupled after
# it). Every other keyword and every run option (precision, ...) is part of
# the group's key. Only the chunking reads this list: a scene the library
# cannot finish from a group's solution is solved on its own, with the same
# result, so a keyword listed here by mistake costs time, never a value.
SHARED_SOLUTION_KEYWORDS = (
    "view_zenith", "view_azimuth", "relative_azimuth",  # the view direction
    "water_vapour", "ozone", "plane_water_vapour", "plane_ozone",  # gas contents
    "band", "step_table",  # the band
    "ground", "environment", "target_radius", "surface_polarization",  # the ground
    "correction",  # the correction
)


class LutError(DovError, ValueError):
    """A LUT folder that does not hold the LUT asked for."""


def flatten(doc: Union[Result, Mapping[str, Any]]) -> Dict[str, float]:
    """The scalar numbers of a result (a Result or its document) by their
    dotted paths, as a sweep's variables name them."""
    if hasattr(doc, "to_dict"):
        doc = doc.to_dict()
    out = {}

    def walk(prefix, value):
        if isinstance(value, dict):
            for k, v in value.items():
                walk(f"{prefix}.{k}", v)
        elif isinstance(value, bool):
            out[prefix] = 1.0 if value else 0.0
        elif isinstance(value, (int, float)):
            out[prefix] = float(value)

    for section in _SECTIONS:
        if section in doc:
            walk(section, doc[section])
    return out


def _grid(axes):
    if not axes:
        raise SceneError(None, "a sweep needs at least one axis (a Scene keyword and its values)")
    names, values = [], []
    for name, vals in axes.items():
        if name not in KEYWORDS:
            raise SceneError(name, f"unknown Scene keyword as an axis; the keywords are {', '.join(KEYWORDS)}")
        if isinstance(vals, (str, bytes, dict)) or not hasattr(vals, "__iter__"):
            raise SceneError(name, f"the values of an axis are a sequence (a list, an array), found {vals!r}")
        vals = list(vals.tolist() if isinstance(vals, np.ndarray) else vals)
        if not vals:
            raise SceneError(name, "an axis needs at least one value")
        names.append(name)
        values.append(vals)
    return names, values


def _labels(vals):
    """The coordinate of an axis: numbers, strings, or the text of other values."""
    if all(is_integer(v) for v in vals):
        return np.array([int(v) for v in vals], dtype=np.int64)
    if all(is_real(v) for v in vals):
        return np.array([float(v) for v in vals], dtype=float)
    if all(isinstance(v, str) for v in vals):
        return np.array(vals, dtype=str)
    return np.array([v if isinstance(v, str) else repr(v) for v in vals], dtype=str)


def _chunking(names, shape):
    """The chunk order of a grid (the axes' numbers, outer first: the axes of
    keywords that enter the scattering solution, then those of
    SHARED_SOLUTION_KEYWORDS) and the number of scenes of one solution group
    (the product of the lengths of the latter)."""
    outer = [a for a, n in enumerate(names) if n not in SHARED_SOLUTION_KEYWORDS]
    inner = [a for a, n in enumerate(names) if n in SHARED_SOLUTION_KEYWORDS]
    return outer + inner, int(np.prod([shape[a] for a in inner], dtype=np.int64))


def _flat_indices(shape, order, start, stop):
    """The grid points (flat indices, C order) of the places start .. stop-1
    of the chunk order `order` (the axes' numbers, outer first)."""
    index = np.unravel_index(np.arange(start, stop, dtype=np.int64), [shape[a] for a in order])
    grid = [None] * len(shape)
    for a, i in zip(order, index):
        grid[a] = i
    return np.ravel_multi_index(grid, shape)


def _chunk_bounds(size, group, chunk_size):
    """The chunks' places (start, stop) in the chunk order: whole groups of
    `group` scenes, as many as fit in `chunk_size` (at least one); a group
    bigger than the chunk size cut into ceil(group / chunk_size) parts of
    about equal size. A group of 1 gives flat ranges of `chunk_size`."""
    if group <= chunk_size:
        step = (chunk_size // group) * group
        return [(s, min(size, s + step)) for s in range(0, size, step)]
    parts = -(-group // chunk_size)
    return [(g + p * group // parts, g + (p + 1) * group // parts)
            for g in range(0, size, group) for p in range(parts)]


def _default_chunk_size(size, group, n_workers, dask):
    """The chunk size when none is given (the rule is in the module's
    documentation): about eight chunks per worker, of whole groups while there
    are at least as many groups as workers, else each group cut so that every
    worker has a part."""
    # At most 16 scenes a chunk (64 on Dask, whose task of several scenes
    # outweighs its overhead) so that the last chunks leave few workers idle.
    target = max(1, min(64 if dask else 16, math.ceil(size / (8 * n_workers))))
    groups = size // group
    if groups >= n_workers:
        cs = group * max(1, target // group)
    else:
        cs = -(-group // -(-n_workers // groups))
    if cs > _MAX_CHUNK:
        cs = -(-group // -(-group // _MAX_CHUNK))
    return cs


def _run_chunk(base, names, values, order, start, stop):
    """Runs the scenes at the places start .. stop-1 of the chunk order
    `order`, each with threads=1: the scenes of one set of run options as one
    batch, in which a scene takes the scattering solution of an earlier one
    solved from the same inputs (each result is still that scene's own run,
    bit for bit). Returns the chunk's arrays, in the chunk order; its variable
    names in the order of their first grid point (C order), and in that
    point's document order, as a flat chunking of the grid gives them."""
    shape = tuple(len(v) for v in values)
    flats = _flat_indices(shape, order, start, stop)
    count = stop - start
    status, message, exit_status = ([None] * count for _ in range(3))
    columns = {}  # variable -> its values over the chunk
    first = {}  # variable -> (grid point, place in its document) where first met
    batches = {}  # run options (their JSON, keys sorted) -> [(j, deck, options)]
    for j, flat in enumerate(flats.tolist()):
        idx = np.unravel_index(flat, shape)
        point = {n: values[a][i] for a, (n, i) in enumerate(zip(names, idx))}
        try:
            scene = base.replace(**point)
            deck = scene.deck()
        except SceneError as e:
            status[j] = "scene_error"
            message[j] = str(e)
            exit_status[j] = 2
            continue
        options = scene.options()
        key = json.dumps(options, sort_keys=True, default=repr)
        batches.setdefault(key, []).append((j, deck, options))
    for scenes in batches.values():
        docs = _simulate_batch([deck for _, deck, _ in scenes], 1, False, scenes[0][2])
        for (j, _, _), doc in zip(scenes, docs):
            status[j] = doc["status"]
            exit_status[j] = int(doc["exit_status"])
            if "error" in doc:
                message[j] = doc["error"].get("message", "")
            else:
                message[j] = doc.get("message", "")
            at = int(flats[j])
            for place, (k, v) in enumerate(flatten(doc).items()):
                column = columns.get(k)
                if column is None:
                    column = columns[k] = np.full(count, np.nan)
                column[j] = v
                if k not in first or (at, place) < first[k]:
                    first[k] = (at, place)
    var_names = sorted(columns, key=first.__getitem__)
    table = np.empty((len(var_names), count))
    for i, k in enumerate(var_names):
        table[i] = columns[k]
    return {"start": start, "stop": stop, "status": np.array(status, dtype=str),
            "message": np.array(message, dtype=str), "exit_status": np.array(exit_status, dtype=np.int64),
            "names": np.array(var_names, dtype=str), "values": table}


def _chunk_file(path, k):
    return os.path.join(path, f"chunk_{k:06d}.npz")


def _write_chunk(path, k, chunk):
    """Writes chunk k in place (whole or not at all) and returns the SHA-256
    of its bytes, which the manifest keeps."""
    buf = io.BytesIO()
    np.savez(buf, start=np.int64(chunk["start"]), stop=np.int64(chunk["stop"]),
             status=chunk["status"], message=chunk["message"], exit_status=chunk["exit_status"],
             names=chunk["names"], values=chunk["values"])
    data = buf.getvalue()
    final = _chunk_file(path, k)
    tmp = final + f".{os.getpid()}.tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, final)
    return hashlib.sha256(data).hexdigest()


def _load_chunk(data):
    with np.load(io.BytesIO(data), allow_pickle=False) as z:
        return {"start": int(z["start"]), "stop": int(z["stop"]), "status": z["status"],
                "message": z["message"], "exit_status": z["exit_status"], "names": z["names"],
                "values": z["values"]}


def _checked_chunk(path, k, start, stop, entry):
    """Chunk k of the folder as (chunk, None) if it is the chunk of the scenes
    start .. stop-1 that the manifest's `entry` (its range and checksum, or
    None for a chunk written just before an interruption) describes, else
    (None, why)."""
    with open(_chunk_file(path, k), "rb") as f:
        data = f.read()
    digest = hashlib.sha256(data).hexdigest()
    if entry is not None and (entry.get("sha256") != digest or entry.get("start") != start
                              or entry.get("stop") != stop):
        return None, "its checksum differs from the manifest's"
    try:
        chunk = _load_chunk(data)
    except Exception:  # any damage: an empty, cut or altered file
        return None, "it cannot be read"
    n = stop - start
    if (chunk["start"], chunk["stop"]) != (start, stop):
        return None, f"it holds the scenes {chunk['start']} .. {chunk['stop'] - 1}"
    if (chunk["status"].shape != (n,) or chunk["message"].shape != (n,)
            or chunk["exit_status"].shape != (n,)
            or chunk["values"].shape != (len(chunk["names"]), n)):
        return None, "its arrays do not hold its scenes"
    chunk["sha256"] = digest
    return chunk, None


def _default_workers():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _manifest(base, names, labels, chunk_size, size, order, group):
    doc = {"format": _FORMAT, "dov_version": _dov.version, "scene": repr(base), "deck": base.deck(),
           "options": base.options(),
           "axes": [[n, lab.tolist()] for n, lab in zip(names, labels)],
           "chunk_size": chunk_size, "size": size,
           "chunking": {"order": [names[a] for a in order], "group_size": group}}
    return json.loads(json.dumps(doc))


def _folder_chunking(mpath, manifest, names):
    """The chunk order (the axes' numbers) and group size of a folder's
    manifest: its "chunking", or the flat C order of the earlier format."""
    if manifest["format"] == _FLAT_FORMAT:
        return list(range(len(names))), 1
    chunking = manifest.get("chunking")
    order = chunking.get("order") if isinstance(chunking, dict) else None
    group = chunking.get("group_size") if isinstance(chunking, dict) else None
    if (not isinstance(order, list) or sorted(map(str, order)) != sorted(names)
            or len(set(order)) != len(names) or isinstance(group, bool)
            or not isinstance(group, int) or group < 1 or manifest["size"] % group):
        raise LutError(f"{mpath} has no valid chunking ({chunking!r}): not a dov LUT manifest")
    return [names.index(n) for n in order], group


def _write_manifest(path, manifest):
    mpath = os.path.join(path, "lut.json")
    tmp = mpath + ".tmp"
    with open(tmp, "w") as f:
        json.dump(manifest, f, indent=1)
    os.replace(tmp, mpath)


def _open_folder(path, manifest, chunk_size_given, names):
    """Creates the LUT folder or checks that it holds this LUT; returns its
    manifest (with the folder's chunk size, chunking and format, and its
    record of the chunks done) and the folder's chunk order and group size."""
    os.makedirs(path, exist_ok=True)
    mpath = os.path.join(path, "lut.json")
    if os.path.exists(mpath):
        with open(mpath) as f:
            old = json.load(f)
        if not isinstance(old, dict) or old.get("format") not in (_FORMAT, _FLAT_FORMAT):
            raise LutError(f"{mpath} is not a dov LUT manifest")
        if chunk_size_given is None:
            manifest["chunk_size"] = old["chunk_size"]
        for key in ("scene", "deck", "options", "axes", "chunk_size", "size", "dov_version"):
            if old.get(key) != manifest.get(key):
                raise LutError(f"the folder {path} holds another LUT (its {key} differs); give "
                               f"another path, or remove the folder to start again")
        # The folder keeps the format and chunking it was begun with.
        manifest["format"] = old["format"]
        manifest.pop("chunking")
        if "chunking" in old:
            manifest["chunking"] = old["chunking"]
        chunks = old.get("chunks")
        manifest["chunks"] = chunks if isinstance(chunks, dict) else {}
    else:
        if any(n.startswith("chunk_") for n in os.listdir(path)):
            raise LutError(f"the folder {path} holds chunks but no manifest: not a LUT folder")
        manifest["chunks"] = {}
        _write_manifest(path, manifest)
    order, group = _folder_chunking(mpath, manifest, names)
    return manifest, order, group


def _assemble(base, names, labels, chunks, size, order):
    """The Dataset of the chunks (places in the chunk order `order`), each
    value put back at its grid point; the variables in the order of the grid
    point (C order) where each is first given, then of its place in that
    point's document: the same Dataset whatever the chunking."""
    import xarray as xr

    shape = tuple(len(lab) for lab in labels)
    chunks = sorted(chunks, key=lambda c: c["start"])
    points = [_flat_indices(shape, order, c["start"], c["stop"]) for c in chunks]
    first = {}
    for c, flats in zip(chunks, points):
        # Each variable's first grid point in the chunk (size: none).
        where = np.where(np.isnan(c["values"]), size, flats[None, :]).min(axis=1, initial=size)
        for i, (k, f) in enumerate(zip(c["names"].tolist(), where.tolist())):
            at = (f, 0, i) if f < size else (size, c["start"], i)
            if k not in first or at < first[k]:
                first[k] = at
    var_names = sorted(first, key=first.__getitem__)
    data = {k: np.full(size, np.nan) for k in var_names}
    status = np.empty(size, dtype=object)
    message = np.empty(size, dtype=object)
    exit_status = np.zeros(size, dtype=np.int64)
    for c, flats in zip(chunks, points):
        status[flats] = c["status"].tolist()
        message[flats] = c["message"].tolist()
        exit_status[flats] = c["exit_status"]
        for i, k in enumerate(c["names"].tolist()):
            data[k][flats] = c["values"][i]
    coords = {n: (n, lab) for n, lab in zip(names, labels)}
    variables = {k: (names, v.reshape(shape)) for k, v in data.items()}
    variables["status"] = (names, np.array(status.tolist(), dtype=str).reshape(shape))
    variables["message"] = (names, np.array(message.tolist(), dtype=str).reshape(shape))
    variables["exit_status"] = (names, exit_status.reshape(shape))
    attrs = {"dov_version": _dov.version, "scene": repr(base), "deck": base.deck(),
             "axes": " ".join(names)}
    return xr.Dataset(variables, coords=coords, attrs=attrs)


def sweep(scene: Scene, axes: Optional[Mapping[str, Any]] = None, *, workers: Optional[int] = None,
          client: Any = None, chunk_size: Optional[int] = None, progress: bool = True,
          callback: Optional[Callable[[int, int], Any]] = None, **more_axes: Any) -> xr.Dataset:
    """The Dataset of `scene` over the Cartesian product of the axes (Scene
    keywords with lists of values, as keywords or as the dict `axes`).

    workers: threads of this process (default: every core it may run on),
    each running one chunk at a time; client: a dask.distributed Client to run
    the chunks on instead; chunk_size: the most scenes of a chunk (one task, one
    batch of the library); a chunk holds whole solution groups (scenes that
    differ only in SHARED_SOLUTION_KEYWORDS), as many as fit, and a group
    bigger than the chunk size is cut into about equal parts. The default, for
    W workers and N groups: with N >= W, whole groups, as many as fit in about
    size / (8 W) scenes (at most 16, 64 on Dask), at least one group; with
    N < W, each group cut into ceil(W / N) parts; never above 8192 scenes.
    progress: a tqdm progress bar counting scenes; callback(done, total):
    called after each chunk (done and total count chunks), e.g. to stop early
    by raising."""
    return lut(scene, None, axes, workers=workers, client=client, chunk_size=chunk_size,
               progress=progress, callback=callback, **more_axes)


def lut(scene: Scene, path: Union[str, os.PathLike, None] = None,
        axes: Optional[Mapping[str, Any]] = None, *, workers: Optional[int] = None, client: Any = None,
        chunk_size: Optional[int] = None, progress: bool = True,
        callback: Optional[Callable[[int, int], Any]] = None, **more_axes: Any) -> xr.Dataset:
    """`sweep`, keeping the completed chunks in the folder `path` (None: in
    memory only): an interrupted run given the same scene and axes again
    computes only the missing chunks and returns the same Dataset."""
    if not isinstance(scene, Scene):
        raise TypeError(f"the first argument of a sweep is a dov.Scene, found {type(scene).__name__}")
    all_axes = dict(axes or {})
    for name, v in more_axes.items():
        if name in all_axes:
            raise SceneError(name, "is given twice as an axis")
        all_axes[name] = v
    names, values = _grid(all_axes)
    labels = [_labels(v) for v in values]
    size = int(np.prod([len(v) for v in values]))

    if client is not None:
        n_workers = max(1, sum(client.nthreads().values()))
    else:
        if workers is None:
            workers = _default_workers()
        if isinstance(workers, bool) or not isinstance(workers, int) or workers < 1:
            raise ValueError(f"workers must be an integer, 1 or more, found {workers!r}")
        n_workers = workers
    if chunk_size is not None and (isinstance(chunk_size, bool) or not isinstance(chunk_size, int)
                                   or chunk_size < 1):
        raise ValueError(f"chunk_size must be an integer, 1 or more, found {chunk_size!r}")
    shape = tuple(len(v) for v in values)
    order, group = _chunking(names, shape)
    cs = chunk_size or _default_chunk_size(size, group, n_workers, client is not None)

    done_chunks = {}
    manifest = None
    if path is not None:
        path = os.fspath(path)
        manifest, order, group = _open_folder(
            path, _manifest(scene, names, labels, cs, size, order, group), chunk_size, names)
        cs = manifest["chunk_size"]
    all_bounds = _chunk_bounds(size, group, cs)
    n_chunks = len(all_bounds)
    if manifest is not None:
        bad = []
        for k in [k for k in range(n_chunks) if os.path.exists(_chunk_file(path, k))]:
            start, stop = all_bounds[k]
            chunk, why = _checked_chunk(path, k, start, stop, manifest["chunks"].get(str(k)))
            if chunk is None:
                bad.append(f"{os.path.basename(_chunk_file(path, k))} ({why})")
                manifest["chunks"].pop(str(k), None)
            else:
                done_chunks[k] = chunk
                manifest["chunks"][str(k)] = {"start": start, "stop": stop,
                                              "sha256": chunk.pop("sha256")}
        if bad:
            warnings.warn(f"{len(bad)} chunk file(s) of the LUT folder {path} do not match its "
                          f"manifest and are computed again: {', '.join(bad)}", RuntimeWarning,
                          stacklevel=2)
    todo = [k for k in range(n_chunks) if k not in done_chunks]

    from tqdm.auto import tqdm

    bar = tqdm(total=size, initial=sum(c["stop"] - c["start"] for c in done_chunks.values()),
               disable=not progress, unit="scene", desc="dov")

    def finished(k, chunk):
        if path is not None:
            digest = _write_chunk(path, k, chunk)
            manifest["chunks"][str(k)] = {"start": chunk["start"], "stop": chunk["stop"],
                                          "sha256": digest}
            _write_manifest(path, manifest)
        done_chunks[k] = chunk
        bar.update(chunk["stop"] - chunk["start"])
        if callback is not None:
            callback(len(done_chunks), n_chunks)

    bounds = {k: all_bounds[k] for k in todo}
    try:
        if not todo:
            pass
        elif client is not None:
            _run_dask(client, scene, names, values, order, bounds, finished)
        else:
            _run_threads(workers, scene, names, values, order, bounds, finished)
    finally:
        bar.close()

    ds = _assemble(scene, names, labels, list(done_chunks.values()), size, order)
    failed = int((ds["status"] != "completed").sum())
    if failed:
        warnings.warn(f"{failed} of {size} scenes did not complete; their values are NaN "
                      f"(see the variables status and message)", RuntimeWarning, stacklevel=2)
    if path is not None:
        target = os.path.join(path, "lut.nc")
        if not os.path.exists(target):
            tmp = target + ".tmp"
            ds.to_netcdf(tmp)
            os.replace(tmp, target)
    return ds


def _run_threads(workers, scene, names, values, order, bounds, finished):
    from concurrent.futures import ThreadPoolExecutor, as_completed

    pool = ThreadPoolExecutor(max_workers=min(workers, len(bounds)), thread_name_prefix="dov")
    futures = {}
    try:
        futures = {pool.submit(_run_chunk, scene, names, values, order, s, e): k
                   for k, (s, e) in bounds.items()}
        for fut in as_completed(futures):
            finished(futures[fut], fut.result())
    finally:
        for fut in futures:
            fut.cancel()
        pool.shutdown(wait=True)


def _run_dask(client, scene, names, values, order, bounds, finished):
    from distributed import as_completed

    keys = list(bounds)
    futures = client.map(_run_chunk, [scene] * len(keys), [names] * len(keys),
                         [values] * len(keys), [order] * len(keys), [bounds[k][0] for k in keys],
                         [bounds[k][1] for k in keys], pure=False)
    index = {f.key: k for f, k in zip(futures, keys)}
    try:
        for fut in as_completed(futures):
            finished(index[fut.key], fut.result())
    finally:
        client.cancel(futures)


def quantity_name(ds: xr.Dataset, name: str) -> Hashable:
    """The variable of `ds` that `name` means: the name itself, "results." +
    name, or the one variable whose path ends with "." + name."""
    if name in ds.data_vars:
        return name
    if "results." + name in ds.data_vars:
        return "results." + name
    ends = [v for v in ds.data_vars if str(v).endswith("." + name)]
    if len(ends) == 1:
        return ends[0]
    if ends:
        raise KeyError(f"{name!r} is ambiguous: {', '.join(map(str, ends))}")
    raise KeyError(f"no variable {name!r} in the Dataset")
