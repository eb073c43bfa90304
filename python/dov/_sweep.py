"""Grids of scenes: the Cartesian product of keyword values, run on every core
of this machine (threads of one process, each run with threads=1 and the
interpreter lock released) or on a Dask cluster, gathered into an
xarray.Dataset. The scenes of a chunk run as one batch of the library: a scene
whose scattering solution an earlier scene of its chunk solved from the same
inputs (scenes that differ only in their ground, gas contents or correction)
takes that solution instead of solving again, and every value is still that
scene's own run, bit for bit.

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
a manifest (lut.json: the scene, the axes, the chunk size) and one small file
per completed chunk of scenes (chunk_NNNNNN.npz), written as each completes.
Run again with the same scene and axes after an interruption, it computes only
the chunks that are missing and gives the same Dataset; once complete it also
writes the Dataset as path/lut.nc. The manifest records each completed chunk's
range of scenes and the SHA-256 of its file; a chunk file that does not match
(damaged, cut, empty, copied from another chunk) is computed again, with one
warning naming the files.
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
_FORMAT = "dov-lut 1"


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


def _run_chunk(base, names, values, start, stop):
    """Runs the grid points start .. stop-1 (flat, C order), each with
    threads=1: the scenes of one set of run options as one batch, in which a
    scene takes the scattering solution of an earlier one solved from the same
    inputs (each result is still that scene's own run, bit for bit). Returns
    the chunk's arrays."""
    shape = tuple(len(v) for v in values)
    count = stop - start
    status, message, exit_status, rows = ([None] * count for _ in range(4))
    batches = {}  # run options (their JSON, keys sorted) -> [(j, deck, options)]
    for j, flat in enumerate(range(start, stop)):
        idx = np.unravel_index(flat, shape)
        point = {n: values[a][i] for a, (n, i) in enumerate(zip(names, idx))}
        try:
            scene = base.replace(**point)
            deck = scene.deck()
        except SceneError as e:
            status[j] = "scene_error"
            message[j] = str(e)
            exit_status[j] = 2
            rows[j] = {}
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
            rows[j] = flatten(doc)
    var_names = []
    seen = set()
    for row in rows:
        for k in row:
            if k not in seen:
                seen.add(k)
                var_names.append(k)
    table = np.full((len(var_names), stop - start), np.nan)
    for j, row in enumerate(rows):
        for i, k in enumerate(var_names):
            if k in row:
                table[i, j] = row[k]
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


def _manifest(base, names, labels, chunk_size, size):
    doc = {"format": _FORMAT, "dov_version": _dov.version, "scene": repr(base), "deck": base.deck(),
           "options": base.options(),
           "axes": [[n, lab.tolist()] for n, lab in zip(names, labels)],
           "chunk_size": chunk_size, "size": size}
    return json.loads(json.dumps(doc))


def _write_manifest(path, manifest):
    mpath = os.path.join(path, "lut.json")
    tmp = mpath + ".tmp"
    with open(tmp, "w") as f:
        json.dump(manifest, f, indent=1)
    os.replace(tmp, mpath)


def _open_folder(path, manifest, chunk_size_given):
    """Creates the LUT folder or checks that it holds this LUT; returns its
    manifest (with the folder's chunk size and its record of the chunks done)
    and the numbers of the chunk files present."""
    os.makedirs(path, exist_ok=True)
    mpath = os.path.join(path, "lut.json")
    if os.path.exists(mpath):
        with open(mpath) as f:
            old = json.load(f)
        if not isinstance(old, dict) or old.get("format") != _FORMAT:
            raise LutError(f"{mpath} is not a dov LUT manifest")
        if chunk_size_given is None:
            manifest["chunk_size"] = old["chunk_size"]
        for key in ("scene", "deck", "options", "axes", "chunk_size", "size", "dov_version"):
            if old.get(key) != manifest.get(key):
                raise LutError(f"the folder {path} holds another LUT (its {key} differs); give "
                               f"another path, or remove the folder to start again")
        chunks = old.get("chunks")
        manifest["chunks"] = chunks if isinstance(chunks, dict) else {}
    else:
        if any(n.startswith("chunk_") for n in os.listdir(path)):
            raise LutError(f"the folder {path} holds chunks but no manifest: not a LUT folder")
        manifest["chunks"] = {}
        _write_manifest(path, manifest)
    n_chunks = math.ceil(manifest["size"] / manifest["chunk_size"])
    present = [k for k in range(n_chunks) if os.path.exists(_chunk_file(path, k))]
    return manifest, present


def _assemble(base, names, labels, chunks, size):
    import xarray as xr

    shape = tuple(len(lab) for lab in labels)
    order = sorted(chunks, key=lambda c: c["start"])
    var_names, seen = [], set()
    for c in order:
        for k in c["names"].tolist():
            if k not in seen:
                seen.add(k)
                var_names.append(k)
    data = {k: np.full(size, np.nan) for k in var_names}
    status = np.empty(size, dtype=object)
    message = np.empty(size, dtype=object)
    exit_status = np.zeros(size, dtype=np.int64)
    for c in order:
        s, e = c["start"], c["stop"]
        status[s:e] = c["status"].tolist()
        message[s:e] = c["message"].tolist()
        exit_status[s:e] = c["exit_status"]
        for i, k in enumerate(c["names"].tolist()):
            data[k][s:e] = c["values"][i]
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
    each running one scene at a time; client: a dask.distributed Client to run
    the chunks on instead; chunk_size: scenes per task (default: about eight
    tasks per worker, at most 16 scenes each, 64 on Dask); progress: a tqdm progress bar; callback(done, total):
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
    # About eight chunks per worker by default, so that the last ones leave
    # few workers idle; a Dask task of several scenes outweighs its overhead.
    cs = chunk_size or max(1, min(64 if client is not None else 16,
                                  math.ceil(size / (8 * n_workers))))

    done_chunks = {}
    manifest = None
    if path is not None:
        path = os.fspath(path)
        manifest, present = _open_folder(path, _manifest(scene, names, labels, cs, size),
                                         chunk_size)
        cs = manifest["chunk_size"]
        bad = []
        for k in present:
            start, stop = k * cs, min(size, (k + 1) * cs)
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
    n_chunks = math.ceil(size / cs)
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

    bounds = {k: (k * cs, min(size, (k + 1) * cs)) for k in todo}
    try:
        if not todo:
            pass
        elif client is not None:
            _run_dask(client, scene, names, values, bounds, finished)
        else:
            _run_threads(workers, scene, names, values, bounds, finished)
    finally:
        bar.close()

    ds = _assemble(scene, names, labels, list(done_chunks.values()), size)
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


def _run_threads(workers, scene, names, values, bounds, finished):
    from concurrent.futures import ThreadPoolExecutor, as_completed

    pool = ThreadPoolExecutor(max_workers=min(workers, len(bounds)), thread_name_prefix="dov")
    futures = {}
    try:
        futures = {pool.submit(_run_chunk, scene, names, values, s, e): k
                   for k, (s, e) in bounds.items()}
        for fut in as_completed(futures):
            finished(futures[fut], fut.result())
    finally:
        for fut in futures:
            fut.cancel()
        pool.shutdown(wait=True)


def _run_dask(client, scene, names, values, bounds, finished):
    from distributed import as_completed

    keys = list(bounds)
    futures = client.map(_run_chunk, [scene] * len(keys), [names] * len(keys),
                         [values] * len(keys), [bounds[k][0] for k in keys],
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
