"""`cmake --install <build> --component python --prefix P` installs a package
that imports and runs from P alone, without the build tree."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import BUILD_DIR, SOURCE_DIR


@pytest.mark.skipif(shutil.which("cmake") is None or not (BUILD_DIR / "CMakeCache.txt").exists(),
                    reason="needs cmake and the build folder")
def test_installed_package_runs(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--component", "python", "--prefix",
                    str(prefix)], check=True, capture_output=True)
    packages = sorted(prefix.glob("lib/python3*/site-packages/dov"))
    assert len(packages) == 1, sorted(prefix.rglob("*"))
    site = packages[0].parent
    assert sorted(p.name for p in packages[0].glob("_dov*.so"))
    # A typed package: the compiled module's stubs and the marker beside it.
    assert (packages[0] / "_dov.pyi").is_file() and (packages[0] / "py.typed").is_file()
    code = ("import dov, sys; "
            "r = dov.run(open(sys.argv[1]).read()); "
            "print(dov.__file__); print(r.results.apparent_reflectance)")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    done = subprocess.run([sys.executable, "-c", code,
                           str(SOURCE_DIR / "examples/01_satellite_continental.deck")],
                          cwd=tmp_path, env=env, capture_output=True, text=True, check=True)
    where, value = done.stdout.split()
    assert where.startswith(str(site)) and float(value) == 0.22545333
