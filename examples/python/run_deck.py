"""One deck through the Python module: its results by name, and the error of a
deck that cannot be read.

    PYTHONPATH=build/python python3 examples/python/run_deck.py [DECK]
"""

import sys
from pathlib import Path

import dov

deck_path = Path(sys.argv[1]) if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[1] / "01_satellite_continental.deck"
r = dov.run(deck_path.read_text())
print(f"{deck_path.name}: {r.status}")
print(f"  apparent reflectance   {r.results.apparent_reflectance}")
print(f"  apparent radiance      {r.results.apparent_radiance_w_m2_sr_um} W/m2/sr/um")
print(f"  ozone transmittance up {r.results.gaseous_transmittance.ozone.upward}")
print(f"  aerosol depth (550 nm) {r.conditions.aerosol.get('aod550')}")

# The same scene written from keywords, changed, and run again.
scene = dov.Scene.from_deck(deck_path.read_text()).replace(ground="vegetation")
print(f"  on vegetation          {scene.run().results.apparent_reflectance}")

try:
    dov.run("0\n40 100 10 250 13 1\n")
except dov.DeckError as e:
    print(f"refused: record {e.record} ({e.record_name}), field {e.field}, line {e.deck_line}")
