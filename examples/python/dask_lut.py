"""The look-up table of lut.py on a Dask cluster: a LocalCluster of two worker
processes here, any dask.distributed Client elsewhere (its workers must be
able to import dov). Checks that the cluster gives the local values and
writes lut_dask.png in the folder given (default the current one).

    PYTHONPATH=build/python python3 examples/python/dask_lut.py [OUT]
"""

import sys
from pathlib import Path

from dask.distributed import Client, LocalCluster

import dov
import dov.plot

if __name__ == "__main__":  # worker processes import this file too
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
    scene = dov.Scene(band=0.55, aerosol="continental", ground=0.1)
    axes = dict(solar_zenith=[0, 20, 40, 60], aot550=[0.05, 0.2, 0.5])
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        ds = dov.sweep(scene, client=client, progress=False, **axes)
    local = dov.sweep(scene, progress=False, **axes)
    assert ds.identical(local), "the cluster's values differ from the local ones"
    dov.plot.lut(ds, "apparent_reflectance", x="solar_zenith", hue="aot550",
                 path=out / "lut_dask.png")
    print("cluster and local runs agree; wrote", out / "lut_dask.png")
