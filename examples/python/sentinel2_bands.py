"""A Sentinel-2A scene in its 13 bands, selected by name ("s2a_msi:b01" ...
"s2a_msi:b12"): a table of the apparent reflectance, the gaseous and the
scattering transmittances and the atmosphere's own reflectance, band by band.

    PYTHONPATH=build/python python3 examples/python/sentinel2_bands.py
"""

import dov

names = [n for n in dov.bands() if n.startswith("s2a_msi:")]
scene = dov.Scene(solar_zenith=35, solar_azimuth=150, view_zenith=5, view_azimuth=100, month=7,
                  day=15, atmosphere="midlatitude_summer", aerosol="continental", aot550=0.15,
                  band=names[0], ground="vegetation")
print(f"{'band':12} {'centre um':>9} {'app. refl':>9} {'T gas':>6} {'T scat down':>11} "
      f"{'T scat up':>9} {'atm. refl':>9}")
for name in names:
    r = scene.replace(band=name).run()
    res = r.results
    t_gas = getattr(res.gaseous_transmittance, "global").total  # all gases, sun to sensor
    print(f"{name:12} {r.conditions.band.equivalent_wavelength_um:9.4f} "
          f"{res.apparent_reflectance:9.4f} {t_gas:6.3f} "
          f"{res.scattering_transmittance.total.downward:11.3f} "
          f"{res.scattering_transmittance.total.upward:9.3f} {res.atmospheric_reflectance:9.4f}")
