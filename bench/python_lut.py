#!/usr/bin/env python3
"""Scenes per second of a LUT of the standard scene through the Python module.

The standard scene (bench/decks/standard_scene.deck: midlatitude summer,
continental aerosol at 23 km, Landsat TM band 3, Lambertian ground of 0.25)
is the default dov.Scene(); the LUT is its Cartesian product over the sun
zenith, the view zenith and the relative azimuth (10 x 10 x 10 = 1000 scenes
by default). It runs two ways, each scene with threads=1:

  threads   dov.lut in this process, on a pool of W threads (the runs release
            the interpreter lock)
  dask      dov.lut on a dask.distributed LocalCluster of W worker processes
            of one thread each (the cluster's start-up is not timed)

and checks that both give the same Dataset. For comparison it also times a
few scenes one after another through dov.run (the per-scene cost without a
pool). Build first:

    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOV_PYTHON=ON && cmake --build build -j

Usage: PYTHONPATH=build/python python3 bench/python_lut.py [-n SIDE] [-w WORKERS]
       [--no-dask] [--serial N]
  SIDE     values per axis (default 10: SIDE**3 scenes)
  WORKERS  threads, and Dask worker processes (default: every core this
           process may run on)
  N        scenes of the serial reference (default 8; 0 to skip it)
"""

import argparse
import os
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

try:
    import dov
except ImportError:
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "build" / "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        p for p in (sys.path[0], os.environ.get("PYTHONPATH")) if p)
    import dov


def axes(side):
    return dict(solar_zenith=np.linspace(0.0, 70.0, side).tolist(),
                view_zenith=np.linspace(0.0, 60.0, side).tolist(),
                relative_azimuth=np.linspace(0.0, 180.0, side).tolist())


def cpu_seconds():
    t = os.times()
    return t.user + t.system + t.children_user + t.children_system


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-n", type=int, default=10, dest="side")
    parser.add_argument("-w", type=int, default=len(os.sched_getaffinity(0)), dest="workers")
    parser.add_argument("--no-dask", action="store_true")
    parser.add_argument("--serial", type=int, default=8)
    args = parser.parse_args()

    scene = dov.Scene()
    grid = axes(args.side)
    scenes = args.side ** 3
    assert scene.deck() == (Path(__file__).with_name("decks") / "standard_scene.deck").read_text()
    print(f"standard scene, {scenes} scenes, {args.workers} workers, dov {dov.version}")
    print(f"{'way':<10} {'wall s':>8} {'scenes/s':>10} {'CPU s/scene':>12}")

    if args.serial:
        points = [scene.replace(solar_zenith=z) for z in np.linspace(0.0, 70.0, args.serial)]
        c0, t0 = cpu_seconds(), time.perf_counter()
        for s in points:
            s.run(report=False)
        wall, cpu = time.perf_counter() - t0, cpu_seconds() - c0
        print(f"{'serial':<10} {wall:8.2f} {args.serial / wall:10.2f} {cpu / args.serial:12.3f}")

    with tempfile.TemporaryDirectory() as tmp:
        c0, t0 = cpu_seconds(), time.perf_counter()
        local = dov.lut(scene, Path(tmp) / "threads", workers=args.workers, progress=False, **grid)
        wall, cpu = time.perf_counter() - t0, cpu_seconds() - c0
        print(f"{'threads':<10} {wall:8.2f} {scenes / wall:10.2f} {cpu / scenes:12.3f}")
        assert (local["status"] == "completed").all()

        if not args.no_dask:
            from dask.distributed import Client, LocalCluster

            with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                              dashboard_address=None, silence_logs=40) as cluster, \
                    Client(cluster) as client:
                client.run(lambda: __import__("dov").version)  # workers up, module imported
                workers_cpu = lambda: sum(client.run(cpu_seconds).values())  # noqa: E731
                c0, w0, t0 = cpu_seconds(), workers_cpu(), time.perf_counter()
                remote = dov.lut(scene, Path(tmp) / "dask", client=client, progress=False, **grid)
                wall = time.perf_counter() - t0
                cpu = cpu_seconds() - c0 + workers_cpu() - w0
            print(f"{'dask':<10} {wall:8.2f} {scenes / wall:10.2f} {cpu / scenes:12.3f}")
            assert remote.identical(local), "the cluster's Dataset differs from the local one"
            print("the Dask Dataset is identical to the local one")


if __name__ == "__main__":
    main()
