#!/usr/bin/env python3
"""Every JSON document dov writes is valid against docs/result.schema.json.

    json_schema_test.py DOV SOURCE_DIR

Runs `dov --json` on every deck of examples/ and tests/golden/, on a few decks
that end in an input error or at a stop point, on a missing file, and once on
three files (JSON Lines). Each document must parse as strict JSON (no NaN, no
repeated member), validate against the schema with integers written as
integers, write every other number as the shortest decimal of a 32-bit float,
and agree with the exit status; error documents carry their "error" object.
Besides, the schema must reject a few broken copies of a real document, the
report member of a golden deck must be its golden report, and
examples/01_satellite_continental.json must be the current document of its
deck. Exits 1 with the list of failures.
"""

import concurrent.futures
import copy
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema

if len(sys.argv) != 3:
    sys.exit("usage: json_schema_test.py DOV SOURCE_DIR")
DOV = str(Path(sys.argv[1]).resolve())
SRC = Path(sys.argv[2]).resolve()

failures = []


def fail(what):
    failures.append(what)


# ------------------------------------------------------------- parsing

def no_repeats(pairs):
    obj = {}
    for key, value in pairs:
        if key in obj:
            raise ValueError(f'member "{key}" appears twice')
        obj[key] = value
    return obj


def no_constant(name):
    raise ValueError(f"{name} is not JSON")


def parse(text):
    return json.loads(text, object_pairs_hook=no_repeats, parse_constant=no_constant)


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def shortest_float32(x):
    """The shortest decimal that reads back to the 32-bit float nearest x."""
    f = float32(x)
    for digits in range(1, 10):
        d = float("%.*g" % (digits, f))
        if float32(d) == f:
            return d
    return f


def number_faults(node, path="$"):
    """Members written as something else than a 32-bit value's shortest decimal."""
    out = []
    if isinstance(node, dict):
        for k, v in node.items():
            out += number_faults(v, f"{path}.{k}")
    elif isinstance(node, list):
        for i, v in enumerate(node):
            out += number_faults(v, f"{path}[{i}]")
    elif isinstance(node, float):
        try:
            if not math.isfinite(node) or shortest_float32(node) != node:
                out.append(f"{path} = {node!r}")
        except OverflowError:
            out.append(f"{path} = {node!r} (beyond a 32-bit float)")
    return out


# ---------------------------------------------------------- the schema

SCHEMA = json.loads((SRC / "docs/result.schema.json").read_text())
jsonschema.Draft202012Validator.check_schema(SCHEMA)
# An integer member must be written as one ("2", not "2.0"): Python's json
# gives int only for the first.
strict_types = jsonschema.Draft202012Validator.TYPE_CHECKER.redefine(
    "integer", lambda _, x: isinstance(x, int) and not isinstance(x, bool))
Validator = jsonschema.validators.extend(jsonschema.Draft202012Validator, type_checker=strict_types)
VALIDATOR = Validator(SCHEMA)


def schema_errors(doc):
    return [f"{e.json_path}: {e.message[:300]}" for e in VALIDATOR.iter_errors(doc)]


def check_document(name, doc, exit_status):
    """The checks every document passes; False if it cannot be used further."""
    errors = schema_errors(doc)
    for e in errors[:5]:
        fail(f"{name}: not valid against the schema: {e}")
    for e in number_faults(doc)[:5]:
        fail(f"{name}: not the shortest decimal of a 32-bit value: {e}")
    if doc.get("exit_status") != exit_status:
        fail(f"{name}: exit_status {doc.get('exit_status')} but dov ended with {exit_status}")
    if exit_status != 0:
        message = doc.get("error", {}).get("message")
        if not isinstance(message, str) or not message:
            fail(f"{name}: exit status {exit_status} without an error message")
    return not errors


# ------------------------------------------------------------ running dov

def run(args, cwd):
    p = subprocess.run([DOV, *args], cwd=cwd, capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def run_json(deck, cwd, *options):
    """dov --json on one deck: (exit status, document or None, standard error)."""
    status, out, err = run(["--json", "--threads", "1", *options, str(deck)], cwd)
    try:
        return status, parse(out), err
    except ValueError as e:
        fail(f"{deck}: the output is not one JSON document: {e}")
        return status, None, err


# Decks that read the ".mie" file another deck writes, run after it in its folder.
READS_FILE_OF = {"mie_file_read": "mie_lognormal_save"}


def corpus_groups():
    decks = sorted((SRC / "examples").glob("*.deck")) + sorted((SRC / "tests/golden").glob("*.deck"))
    by_stem = {d.stem: d for d in decks if d.parent.name == "golden"}
    groups, grouped = [], set()
    for reader, writer in READS_FILE_OF.items():
        groups.append([by_stem[writer], by_stem[reader]])
        grouped |= {by_stem[writer], by_stem[reader]}
    groups += [[d] for d in decks if d not in grouped]
    return groups


def run_group(group, scratch):
    folder = Path(tempfile.mkdtemp(dir=scratch))
    return [(deck, *run_json(deck, folder)) for deck in group]


def check_corpus(scratch):
    groups = corpus_groups()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        runs = [r for rs in pool.map(lambda g: run_group(g, scratch), groups) for r in rs]
    documents = {}
    for deck, status, doc, err in runs:
        name = str(deck.relative_to(SRC))
        if doc is None:
            continue
        check_document(name, doc, status)
        if status != 0 or doc.get("status") != "completed":
            fail(f"{name}: {doc.get('status')} with exit status {status}: {err.strip()}")
        if err:
            fail(f"{name}: writes on standard error: {err.strip()}")
        golden = deck.with_suffix(".report")
        if golden.exists() and doc.get("report") != golden.read_text():
            fail(f"{name}: the report member is not tests/golden/{golden.name}")
        documents[name] = doc
    return documents


# ----------------------------------------------------- error and stop cases

# A satellite mode (HRV) at midnight: the run stops in the geometry.
SUN_NOT_RAISED = "6\n6 21 0.0 0.0 45.0\n"


def check_ends(scratch):
    folder = Path(scratch)
    decks = {
        # (text, status, exit status, record the error names)
        "bad_month.deck": ("0\n40 100 10 250 13 23\n", "input_error", 2, "2"),
        "empty.deck": ("", "input_error", 2, "1"),
        "sun_not_raised.deck": (SUN_NOT_RAISED, "stopped", 0, None),
    }
    for file, (text, status_name, exit_status, record) in decks.items():
        (folder / file).write_text(text)
        status, doc, err = run_json(file, folder)
        if doc is None:
            continue
        check_document(file, doc, status)
        if (doc.get("status"), status) != (status_name, exit_status):
            fail(f"{file}: {doc.get('status')} with exit status {status}, "
                 f"expected {status_name} with {exit_status}")
        if record is not None:
            error = doc.get("error", {})
            if error.get("record") != record:
                fail(f"{file}: the error names record {error.get('record')!r}, expected {record!r}")
            if err != f"dov: {error.get('message')}\n":
                fail(f"{file}: standard error is not the error message on one line: {err!r}")
        else:
            if doc.get("message") != "The sun is not raised" or doc.get("messages") != [doc.get("message")]:
                fail(f"{file}: the stop message is {doc.get('message')!r}, messages {doc.get('messages')}")
            if "conditions" in doc or err:
                fail(f"{file}: a run stopped in the geometry has conditions or writes on standard error")

    # A depth of 0 once gave an infinite visibility, written as null.
    depth_zero = SRC / "tests/decks/depth_zero_restated_as_depth.deck"
    status, doc, err = run_json(str(depth_zero), folder)
    if doc is not None:
        check_document(depth_zero.name, doc, status)
        if doc.get("status") != "completed" or status != 0:
            fail(f"{depth_zero.name}: {doc.get('status')} with exit status {status}")

    # The precise numerics say so in the conditions.
    first = SRC / "examples/01_satellite_continental.deck"
    status, doc, err = run_json(str(first), folder, "--precise")
    if doc is not None:
        check_document("precise " + first.name, doc, status)
        if doc.get("conditions", {}).get("precision") != "precise":
            fail(f"--precise: the conditions say {doc.get('conditions', {}).get('precision')!r}")

    status, doc, err = run_json("no_such.deck", folder)
    if doc is not None:
        check_document("no_such.deck", doc, status)
        error = doc.get("error", {})
        if status != 2 or doc.get("status") != "input_error":
            fail(f"a missing file: {doc.get('status')} with exit status {status}")
        if "no_such.deck" not in error.get("message", "") or "record" in error:
            fail(f"a missing file: the error is {error}")


def check_json_lines(scratch, documents):
    first = SRC / "examples/01_satellite_continental.deck"
    files = [str(first), "no_such.deck", "stop.deck"]
    (Path(scratch) / "stop.deck").write_text(SUN_NOT_RAISED)
    status, out, err = run(["--no-report", "--jobs", "3", *files], scratch)
    if status != 2:
        fail(f"JSON Lines: exit status {status}, expected 2 (the first non-zero, the missing file's)")
    lines = out.split("\n")
    if len(lines) != 4 or lines[-1] != "":
        fail(f"JSON Lines: {len(lines) - 1} lines for 3 files")
        return
    expected = [("completed", 0), ("input_error", 2), ("stopped", 0)]
    for i, (line, file) in enumerate(zip(lines, files)):
        try:
            doc = parse(line)
        except ValueError as e:
            fail(f"JSON Lines, line {i + 1}: not one JSON document: {e}")
            continue
        check_document(f"JSON Lines, line {i + 1}", doc, expected[i][1])
        if next(iter(doc), None) != "file" or doc["file"] != file:
            fail(f"JSON Lines, line {i + 1}: does not start with \"file\": {file!r}")
        if doc.get("status") != expected[i][0]:
            fail(f"JSON Lines, line {i + 1}: status {doc.get('status')}, expected {expected[i][0]}")
        if "report" in doc:
            fail(f"JSON Lines, line {i + 1}: a report member despite --no-report")
        if i == 0:
            single = dict(documents.get("examples/01_satellite_continental.deck", {}))
            single.pop("report", None)
            line_doc = {k: v for k, v in doc.items() if k != "file"}
            if line_doc != single:
                fail("JSON Lines: the line of examples/01 differs from its --json document")


# ------------------------------------------------ the schema's own strictness

def check_schema_rejects(documents):
    """A schema that lets anything through would pass every check above."""
    base = documents.get("examples/06_mie_lognormal_hapke_step_table.deck")
    if base is None:
        fail("no document of examples/06 to check the schema's strictness on")
        return

    def broken(what, change):
        doc = copy.deepcopy(base)
        change(doc)
        if not schema_errors(doc):
            fail(f"the schema accepts a document with {what}")

    broken("an unknown member in results", lambda d: d["results"].update(extra=1.0))
    broken("a missing ozone transmittance",
           lambda d: d["results"]["gaseous_transmittance"].pop("ozone"))
    broken("null for a number (a NaN)",
           lambda d: d["results"]["optical_depth"].update(aerosol=None))
    broken("2.0 for an integer", lambda d: d["conditions"]["band"].update(code=-2.0))
    broken("status completed with exit status 2", lambda d: d.update(exit_status=2))
    broken("an error object with exit status 0", lambda d: d.update(error={"message": "x"}))
    broken("results of a stopped run",
           lambda d: d.update(status="stopped", message="The sun is not raised"))
    broken("no step table for band code -2", lambda d: d.pop("steps"))
    broken("a Hapke BRDF with a Roujean parameter",
           lambda d: d["conditions"]["ground"]["brdf"]["parameters"].update(k0=0.1))
    broken("an unknown sensor", lambda d: d["conditions"]["elevation"].update(sensor="drone"))
    broken("a log-normal distribution without modes",
           lambda d: d["conditions"]["aerosol"]["size_distribution"].pop("modes"))


def check_example_document(documents):
    kept = SRC / "examples/01_satellite_continental.json"
    doc = documents.get("examples/01_satellite_continental.deck")
    if doc is not None and parse(kept.read_text()) != doc:
        fail("examples/01_satellite_continental.json is not the current document of its deck "
             "(rewrite it with dov --json examples/01_satellite_continental.deck)")


def main():
    scratch = tempfile.mkdtemp(prefix="dov_json_schema_")
    try:
        documents = check_corpus(scratch)
        check_ends(scratch)
        check_json_lines(scratch, documents)
        check_schema_rejects(documents)
        check_example_document(documents)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s):")
        for f in failures:
            print("  " + f)
        return 1
    print(f"{len(documents) + 7} documents valid against docs/result.schema.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
