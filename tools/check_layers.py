#!/usr/bin/env python3
"""The library's folders are layers in the order of a run's flow: each may
include only itself and the layers below it. Prints every include that runs
upward or sideways between peers, and exits 1 if there is one.

    tools/check_layers.py [source root]
"""
import os
import re
import sys

# Rank of each folder of src/; folders of one rank do not include each other.
RANKS = {
    "util": 0,
    "geometry": 1, "atmosphere": 1, "spectra": 1,
    "aerosol": 2,
    "transfer": 3, "surface": 3,
    "deck": 4,
    "run": 5,
    "solution": 6,
    "scene": 7,
    "output": 8,
    "api": 9,
    "cmd": 10,
}
# Generated tables and the public interface, usable from any layer.
ANYWHERE = {"dov_data", "dov"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    src = os.path.join(root, "src")
    bad = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            bad.append(f"src/{folder}: a file outside the layers")
            continue
        if folder not in RANKS:
            bad.append(f"src/{folder}: a folder without a layer (add it to tools/check_layers.py)")
            continue
        for dirpath, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(dirpath, name)
                text = open(file, encoding="utf-8").read()
                for target in INCLUDE.findall(text):
                    if target in ANYWHERE or target == folder:
                        continue
                    rel = os.path.relpath(file, root)
                    if target not in RANKS:
                        bad.append(f"{rel}: includes {target}/, which is no layer")
                    elif RANKS[target] >= RANKS[folder]:
                        bad.append(f"{rel}: includes {target}/, not below {folder}/")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
