#!/usr/bin/env python3
"""Converts published relative spectral responses to the 2.5 nm filter tables
of data/filters (the bands selected by name on record 8, docs/bands.md).

Usage: tools/srf_convert.py SRF_DIR [REPO_DIR]

SRF_DIR holds the published tables as found (raw/acolite/*.txt) and the
per-band check tables (checks/*_check.tsv). For every sensor of SENSORS the
tool writes data/filters/<id>.txt, and it writes the catalogue of the named
bands (src/spectra/sensors/named_catalogue.inc), the check table of the tests
(tests/spectra/named_band_checks.inc), the band list of docs/bands.md
(between its two "named bands" marker lines) and that of the Python package
(python/dov/_named_bands.py). It prints, per sensor, the
bands whose centre or equivalent width on the grid departs from the published
table by more than the tolerances of the tests, and any band whose published
centre or ratio of equivalent widths (grid over published) it reads otherwise
than the check tables.

Processing of one band (standard library only):
 1. The rows are read as published: wavelengths in um (largest below 10) are
    turned into nm; a row whose wavelength is not above the one before is
    dropped, except an equal one, whose responses are averaged; negative
    responses are set to 0.
 2. Where the copy leaves out the rows of a regular grid (the zero rows of the
    Sentinel-2 tables, the rows below 0.001 of the MODIS ones, below 1e-3 of
    PACE OCI), the grid points missing between two rows are put back as 0, so
    that the interpolation does not bridge the gap.
 3. The response is divided by its largest value and interpolated linearly at
    250 + 2.5 (l - 1) nm, l = 1 .. 1501; 0 outside the published range.
 4. The bounds wl_inf, wl_sup are one step outside the first and the last step
    whose value is at least 1e-3, so that the end steps, which the band sums
    weigh by one half, carry (almost) no response; values outside are 0.
"""

import os
import re
import sys

N_STEPS = 1501
STEP_NM = 2.5
LEVEL = 1e-3
CENTRE_TOL_NM = 0.1
WIDTH_TOL = 0.005

# MODIS files number the bands by wavelength: file band k is MODIS band MODIS_ORDER[k-1].
MODIS_ORDER = (8, 9, 3, 10, 11, 12, 4, 1, 13, 14, 15, 2, 16, 5, 6, 7)


def s2_name(label):
    n = label.split()[-1]
    return "b8a" if n.upper() == "8A" else "b%02d" % int(n)


def last_word(label):
    return label.split()[-1].lower()


def plain_band(label):
    return "b" + re.search(r"band\s+(\d+)", label, re.I).group(1)


def modis_name(label):
    k = int(label.split()[-1])
    return "b%02d" % MODIS_ORDER[k - 1]


# id, title, files (with the band-name rule and the number of the first band),
# the source grid step (nm) of a copy that leaves out rows (None: keeps all),
# band order (None: as in the files), version, licence, read copy.
S2_VERSION = ("ESA COPE-GSEG-EOPG-TN-15-0007, Sentinel-2 Spectral Response Functions, issue 4.0 "
              "(2024), as tabulated by ACOLITE (QV 2024-10-11)")
S2_LICENCE = ("ESA workbook: no licence statement; the SentiWiki terms, as quoted by a third "
              "party, do not grant redistribution (not checked against the live page)")
VIIRS_ORDER = ["m%02d" % k for k in range(1, 12)] + ["i01", "i02", "i03"]
PS_CLASSIC = "Planet relative_spectral_response_median_per_ps_sat_group.xlsx (10 nm)"
PS_LICENCE = "Planet file: no licence statement in the copy found"
SENSORS = [
    ("s2a_msi", "Sentinel-2A MSI", [("S2A_MSI_V4.txt", s2_name)], 1.0, None, S2_VERSION, S2_LICENCE),
    ("s2b_msi", "Sentinel-2B MSI", [("S2B_MSI_V4.txt", s2_name)], 1.0, None, S2_VERSION, S2_LICENCE),
    ("s2c_msi", "Sentinel-2C MSI", [("S2C_MSI_V4.txt", s2_name)], 1.0, None, S2_VERSION, S2_LICENCE),
    ("l8_oli", "Landsat 8 OLI", [("L8_OLI.txt", plain_band)], None, None,
     "NASA/Ball OLI band-average RSR v1.2 (L8_Ball_BA_RSR.v1.2.xlsx; the ACOLITE copy holds the "
     "workbook's values)", "NASA/USGS data (US Government work)"),
    ("l9_oli2", "Landsat 9 OLI-2", [("L9_OLI.txt", plain_band)], None, None,
     "NASA/Ball OLI-2 prelaunch band-average RSR v1.0 (L9_OLI2_Ball_FPM_RSR.v1.0.xlsx; Barsi et "
     "al. 2019, doi:10.1117/12.2529776)", "NASA/USGS data (US Government work)"),
    ("l7_etm", "Landsat 7 ETM+", [("L7_ETM.txt", plain_band)], None, None,
     "Landsat-7 Science Data Users Handbook RSR (no version in the file)",
     "NASA data (US Government work)"),
    ("s3a_olci", "Sentinel-3A OLCI", [("S3A_OLCI.txt", last_word)], None, None,
     "ESA/EUMETSAT OLCI mean RSR S3A_OL_SRF_20160713_mean_rsr.nc4",
     "ESA/EUMETSAT file: no licence statement in the copy found"),
    ("s3b_olci", "Sentinel-3B OLCI", [("S3B_OLCI.txt", last_word)], None, None,
     "ESA/EUMETSAT OLCI mean RSR S3B_OL_SRF_0_20180109_mean_rsr.nc4",
     "ESA/EUMETSAT file: no licence statement in the copy found"),
    ("s3a_slstr", "Sentinel-3A SLSTR", [("S3A_SLSTR_native.txt", last_word)], None, None,
     "ESA SLSTR_FM02_spectral_responses (native resolution)",
     "ESA file: no licence statement in the copy found"),
    ("s3b_slstr", "Sentinel-3B SLSTR", [("S3B_SLSTR_native.txt", last_word)], None, None,
     "ESA SLSTR_B_PFM_Spectral_Responses_Netcdf (native resolution)",
     "ESA file: no licence statement in the copy found"),
    ("npp_viirs", "Suomi-NPP VIIRS", [("SUOMI-NPP_VIIRS.txt", last_word)], None, VIIRS_ORDER,
     "NG_VIIRS_NPP_RSR_filtered_Oct2011_BA (band-averaged, NASA VIIRS Characterization Support "
     "Team)", "NOAA/NASA data (US Government work)"),
    ("j1_viirs", "NOAA-20 (JPSS-1) VIIRS", [("JPSS-1_VIIRS.txt", last_word)], None, VIIRS_ORDER,
     "J1_VIIRS_RSR_DAWG_At-Launch_Public_Release_V2.1_Nov2016 (band-averaged)",
     "NOAA data (US Government work)"),
    ("j2_viirs", "NOAA-21 (JPSS-2) VIIRS", [("JPSS-2_VIIRS.txt", last_word)], None, VIIRS_ORDER,
     "J2_VIIRS_RSR_DAWG_At-Launch_Public_Release_V2_Jul2019 (band-averaged)",
     "NOAA data (US Government work)"),
    ("terra_modis", "Terra MODIS", [("Terra_MODIS.txt", modis_name)], 1.0,
     ["b%02d" % k for k in range(1, 17)],
     "OBPG terra_modis_RSR.nc (response > 0.001 kept in the copy)",
     "NASA data (US Government work)"),
    ("aqua_modis", "Aqua MODIS", [("Aqua_MODIS.txt", modis_name)], 1.0,
     ["b%02d" % k for k in range(1, 17)],
     "OBPG aqua_modis_RSR.nc (response > 0.001 kept in the copy)",
     "NASA data (US Government work)"),
    ("ps_0c", "PlanetScope Dove-Classic (PS2, 0c)", [("PlanetScope_0c.txt", plain_band)], None,
     None, PS_CLASSIC, PS_LICENCE),
    ("ps_0d05", "PlanetScope Dove-Classic (PS2, 0d05)", [("PlanetScope_0d05.txt", plain_band)],
     None, None, "Planet support CSV file (received 2018-03-27)", PS_LICENCE),
    ("ps_0d06", "PlanetScope Dove-Classic (PS2, 0d06)", [("PlanetScope_0d06.txt", plain_band)],
     None, None, "Planet support CSV file (received 2018-03-27)", PS_LICENCE),
    ("ps_0e", "PlanetScope Dove-Classic (PS2, 0e)", [("PlanetScope_0e.txt", plain_band)], None,
     None, PS_CLASSIC, PS_LICENCE),
    ("ps_0f", "PlanetScope Dove-Classic (PS2, 0f)", [("PlanetScope_0f.txt", plain_band)], None,
     None, PS_CLASSIC, PS_LICENCE),
    ("ps_22", "PlanetScope Dove-R (PS2.SD, 22xx)", [("PlanetScope_22.txt", plain_band)], None,
     None, "Planet support CSV file, 4 bands (received 2020-06-23)", PS_LICENCE),
    ("ps_sd8", "PlanetScope SuperDove (PSB.SD, 8 bands)", [("PlanetScope_SD8.txt", plain_band)],
     None, None, "Planet Superdove.csv (support attachment 360017988517)", PS_LICENCE),
    ("pace_oci", "PACE OCI", [("PACE_OCI_BLUE.txt", 1), ("PACE_OCI_RED.txt", 120),
                              ("PACE_OCI_SWIR.txt", 283)], 0.1, None,
     "PACE_OCI_L1B_LUT_RSR_baseline_1.1.1.nc (mean of both mirror sides, response > 1e-3 kept in "
     "the copy)", "NASA data (US Government work)"),
]

# The check table of each sensor in checks/ and its band names there.
CHECK_FILES = {
    "s2a_msi": "S2A_MSI", "s2b_msi": "S2B_MSI", "s2c_msi": "S2C_MSI", "l8_oli": "L8_OLI",
    "l9_oli2": "L9_OLI2", "l7_etm": "L7_ETM", "s3a_olci": "S3A_OLCI", "s3b_olci": "S3B_OLCI",
    "s3a_slstr": "S3A_SLSTR", "s3b_slstr": "S3B_SLSTR", "npp_viirs": "NPP_VIIRS",
    "j1_viirs": "J1_VIIRS", "j2_viirs": "J2_VIIRS", "terra_modis": "TERRA_MODIS",
    "aqua_modis": "AQUA_MODIS", "ps_0c": "PS_0c", "ps_0d05": "PS_0d05", "ps_0d06": "PS_0d06",
    "ps_0e": "PS_0e", "ps_0f": "PS_0f", "ps_22": "PS_22", "ps_sd8": "PS_SD8", "pace_oci": "PACE_OCI",
}


def check_key(band):
    """A band name as the check tables write it, matched without case, leading
    zeros and a descriptive suffix ("B1_CoastalBlue" -> "b1", "OCI001" -> "oci1")."""
    b = band.split("_")[0].lower()
    return re.sub(r"(?<!\d)0+(?=\d)", "", b)


def read_blocks(path):
    """The bands of a published file: (header label, [(wl, response), ...])."""
    blocks, rows, comments, label = [], None, [], ""
    with open(path, encoding="latin-1") as f:
        for line in f:
            s = line.strip()
            if not s:
                continue
            if s[0] in ";#":
                if rows is not None:
                    blocks.append((label, rows))
                    rows = None
                comments.append(s)
                continue
            if rows is None:
                named = [c for c in comments if re.search(r"band", c, re.I)]
                label = named[-1].lstrip(";# ") if named else ""
                comments, rows = [], []
            parts = s.replace(",", " ").split()
            rows.append((float(parts[0]), float(parts[1])))
    if rows is not None:
        blocks.append((label, rows))
    return blocks


def clean(rows, fill_step):
    """Steps 1 and 2: nm, increasing order, duplicates averaged, negatives 0,
    left-out grid rows put back. Also counts what was changed."""
    to_nm = 1000.0 if max(w for w, _ in rows) < 10.0 else 1.0
    out, counts, negatives, dropped = [], [], 0, 0
    for w, r in rows:
        w *= to_nm
        if r < 0.0:
            r, negatives = 0.0, negatives + 1
        if out and abs(w - out[-1][0]) < 1e-9:
            out[-1][1] += r
            counts[-1] += 1
            continue
        if out and w < out[-1][0]:
            dropped += 1
            continue
        out.append([w, r])
        counts.append(1)
    rows = [(w, r / n) for (w, r), n in zip(out, counts)]
    filled = 0
    if fill_step:
        full = [rows[0]]
        for w, r in rows[1:]:
            gap = round((w - full[-1][0]) / fill_step)
            for k in range(1, gap):
                full.append((full[-1][0] + fill_step, 0.0))
                filled += 1
            full.append((w, r))
        rows = full
    return rows, {"negatives": negatives, "dropped": dropped, "filled": filled}


def interpolate(rows, x):
    lo, hi = 0, len(rows) - 1
    if x < rows[0][0] or x > rows[-1][0]:
        return 0.0
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if rows[mid][0] <= x:
            lo = mid
        else:
            hi = mid
    (x0, y0), (x1, y1) = rows[lo], rows[hi]
    if x1 == x0:
        return y0
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def grid_nm(l):
    return 250.0 + STEP_NM * (l - 1)


def resample(rows):
    """Steps 3 and 4: the 1501 values (index 0 = step 1) and the bound steps."""
    peak = max(r for _, r in rows)
    rows = [(w, r / peak) for w, r in rows]
    values = [round(interpolate(rows, grid_nm(l)), 6) for l in range(1, N_STEPS + 1)]
    above = [l for l in range(1, N_STEPS + 1) if values[l - 1] >= LEVEL]
    first, last = max(1, above[0] - 1), min(N_STEPS, above[-1] + 1)
    cut = sum(values[:first - 1]) + sum(values[last:])
    total = sum(values)
    for l in range(1, N_STEPS + 1):
        if l < first or l > last:
            values[l - 1] = 0.0
    return rows, values, first, last, (cut / total if total else 0.0)


def source_moments(rows):
    """Centre (nm) and equivalent width (nm) of the published response (trapezoid rule)."""
    area = moment = 0.0
    for (x0, y0), (x1, y1) in zip(rows, rows[1:]):
        h = x1 - x0
        area += h * (y0 + y1) / 2.0
        moment += h * (x0 * y0 + x1 * y1) / 2.0
    return moment / area, area


def grid_moments(values, first, last):
    """Centre and equivalent width on the grid as the band sums weigh it: the
    trapezoid rule from the first to the last step of the band."""
    area = moment = 0.0
    for l in range(first, last + 1):
        w = values[l - 1] * (0.5 if l in (first, last) else 1.0)
        area += w * STEP_NM
        moment += w * STEP_NM * grid_nm(l)
    return moment / area, area


def end_loss(values, first, last):
    """Fraction of the band's weight the halved end steps remove."""
    total = sum(values[first - 1:last])
    return (values[first - 1] + values[last - 1]) / 2.0 / total


def um(step):
    """A bound (um) as written in the tables: the grid wavelength of a step."""
    return ("%.4f" % ((250.0 + STEP_NM * (step - 1)) / 1000.0)).rstrip("0").rstrip(".")


def read_checks(srf, sensor_id):
    path = os.path.join(srf, "checks", CHECK_FILES[sensor_id] + "_check.tsv")
    out = {}
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(head, line.rstrip("\n").split("\t")))
            out[check_key(row["band"])] = row
    return out


def convert(srf, sensor):
    sid, title, files, fill_step, order, version, licence = sensor
    bands = []
    for name, rule in files:
        for k, (label, rows) in enumerate(read_blocks(os.path.join(srf, "raw", "acolite", name))):
            band = "oci%03d" % (rule + k) if isinstance(rule, int) else rule(label)
            rows, counts = clean(rows, fill_step)
            rows, values, first, last, cut = resample(rows)
            src_cen, src_ew = source_moments(rows)
            cen, ew = grid_moments(values, first, last)
            bands.append({"band": band, "values": values, "first": first, "last": last,
                          "cut": cut, "src_cen": src_cen, "src_ew": src_ew, "cen": cen, "ew": ew,
                          "end_loss": end_loss(values, first, last), "file": name,
                          "colour": re.sub(r".*band\s+\S+\s*", "", label, flags=re.I), **counts})
    if order:
        by_name = {b["band"]: b for b in bands}
        bands = [by_name[n] for n in order]
    return bands


def write_table(path, sensor, bands):
    sid, title, files, _, _, version, licence = sensor
    with open(path, "w") as f:
        f.write(f"# {sid}: relative spectral response of {len(bands)} band(s) on the 2.5 nm grid "
                f"({title})\n")
        f.write("# row: step l (1..1501), wavelength 0.25 + (l-1)*0.0025 um, then one column per "
                "band in the order of the band names\n")
        f.write("# values are 0 outside the published support and outside [wl_inf, wl_sup]; "
                "made by tools/srf_convert.py\n")
        f.write(f"# source: {version}; copy read: acolite/acolite data/RSR/"
                f"{', '.join(n for n, _ in files)}\n")
        for k, b in enumerate(bands):
            f.write(f"# column {k + 3}: {sid}:{b['band']}, {um(b['first'])}-{um(b['last'])} um\n")
        for l in range(1, N_STEPS + 1):
            vals = " ".join("%.6f" % b["values"][l - 1] for b in bands)
            f.write(f"{l} {(250.0 + STEP_NM * (l - 1)) / 1000.0:.4f} {vals}\n")


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    srf = sys.argv[1]
    repo = sys.argv[2] if len(sys.argv) == 3 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    sensors, catalogue, checks, docs, python_rows = [], [], [], [], []
    for sensor in SENSORS:
        sid, title = sensor[0], sensor[1]
        bands = convert(srf, sensor)
        write_table(os.path.join(repo, "data", "filters", sid + ".txt"), sensor, bands)
        published = read_checks(srf, sid)
        sensors.append(f'    {{"{sid}", "{title}", {len(catalogue)}, {len(bands)}, {sid}_table}},')
        docs.append(f"\n### {title} (`{sid}`)\n\n{sensor[5]}; {sensor[6]}.\n\n"
                    "| name | bounds (um) | centre (nm) | equivalent width (nm) | cut % | end steps % |\n"
                    "|---|---|---|---|---|---|")
        for b in bands:
            row = published[check_key(b["band"])]
            ref_cen = float(row["cen"])
            if abs(b["src_cen"] - ref_cen) > 0.01:
                print(f"{sid}:{b['band']}: published centre read as {b['src_cen']:.3f}, "
                      f"check table {ref_cen:.3f}")
            d_cen = b["cen"] - ref_cen
            r_ew = b["ew"] / b["src_ew"]
            if abs(r_ew - float(row["ew_ratio"])) > 5e-4:
                print(f"{sid}:{b['band']}: equivalent width on the grid over the published one "
                      f"{r_ew:.4f}, check table {float(row['ew_ratio']):.4f}")
            tol_cen = max(CENTRE_TOL_NM, round(abs(d_cen) + 0.005, 2))
            tol_ew = max(WIDTH_TOL, round(abs(r_ew - 1.0) + 0.0005, 3))
            if tol_cen > CENTRE_TOL_NM or tol_ew > WIDTH_TOL:
                print(f"{sid}:{b['band']}: centre {d_cen:+.3f} nm, equivalent width "
                      f"{100 * (r_ew - 1):+.2f} %")
            catalogue.append(f'    {{"{b["band"]}", {um(b["first"])}f, {um(b["last"])}f}},')
            python_rows.append(f'    ("{sid}:{b["band"]}", {um(b["first"])}, {um(b["last"])}, "{title}"),')
            checks.append(f'    {{"{sid}:{b["band"]}", {ref_cen:.4f}, {b["src_ew"]:.5f}, '
                          f'{tol_cen:.2f}, {tol_ew:.3f}}},')
            colour = f" ({b['colour']})" if b["colour"] else ""
            bounds = "%.4f-%.4f" % (grid_nm(b["first"]) / 1000.0, grid_nm(b["last"]) / 1000.0)
            docs.append(f"| `{sid}:{b['band']}`{colour} | {bounds} | "
                        f"{b['cen']:.2f} | {b['ew']:.2f} | {100 * b['cut']:.2f} | "
                        f"{100 * b['end_loss']:.3f} |")
    write_generated(os.path.join(repo, "src", "spectra", "sensors", "named_catalogue.inc"),
                    "The sensors and bands selected by name (data/filters/<sensor>.txt): per "
                    "sensor its id, title, first band, band count and table; per band, in "
                    "table order, its name and bounds wl_inf, wl_sup (um).",
                    ["constexpr NamedSensor named_sensors[] = {"] + sensors + ["};",
                     "constexpr NamedBandEntry named_band_entries[] = {"] + catalogue + ["};"])
    write_generated(os.path.join(repo, "tests", "spectra", "named_band_checks.inc"),
                    "Per named band: the centre of the published response (checks/ tables), "
                    "its equivalent width (nm, trapezoid rule over the published rows; the grid's "
                    "over it is the ew_ratio of the check tables within 5e-4) and the "
                    "tolerances of the grid's centre (nm) and equivalent width (fraction).",
                    checks)
    replace_between(os.path.join(repo, "docs", "bands.md"), "\n".join(docs) + "\n")
    write_python(os.path.join(repo, "python", "dov", "_named_bands.py"), python_rows)


def write_generated(path, what, lines):
    with open(path, "w") as f:
        f.write(f"// Made by tools/srf_convert.py; do not edit. {what}\n")
        f.write("\n".join(lines) + "\n")


def write_python(path, rows):
    with open(path, "w") as f:
        f.write('"""The bands record 8 selects by name (docs/bands.md, "Bands by name"): name,\n'
                'wl_inf and wl_sup (um), sensor. Made by tools/srf_convert.py; do not edit."""\n\n')
        f.write("NAMED_BANDS = (\n" + "\n".join(rows) + "\n)\n")


BEGIN = "<!-- named bands: made by tools/srf_convert.py -->"
END = "<!-- end of the named bands -->"


def replace_between(path, text):
    with open(path) as f:
        doc = f.read()
    if BEGIN not in doc:
        doc = doc.rstrip("\n") + "\n\n" + BEGIN + "\n" + END + "\n"
    head, rest = doc.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n" + text + END + tail)


if __name__ == "__main__":
    main()
