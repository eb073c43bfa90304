"""The package itself: no module imports one that imports it back, the type
stubs of the compiled module name what it has, the library's deck tokenizer
as Scene.from_deck reads decks through it, and the BRDF models of a Brdf as
the library reads them."""

import ast
import math
import subprocess
import sys
from pathlib import Path

import pytest

import dov
from dov import _dov

PACKAGE = Path(dov.__file__).resolve().parent


def _imports(module):
    """The package's modules that `module` imports (at any depth of its code)."""
    tree = ast.parse((PACKAGE / f"{module}.py").read_text())
    out = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.ImportFrom) and node.level == 1:
            out.update([node.module.split(".")[0]] if node.module else [a.name for a in node.names])
    return out


def test_no_import_cycle():
    modules = sorted(p.stem for p in PACKAGE.glob("*.py") if p.stem != "__init__")
    graph = {m: _imports(m) for m in modules}
    for start in modules:
        seen, todo = set(), list(graph[start])
        while todo:
            m = todo.pop()
            assert m != start, f"{start} imports itself back through {sorted(seen)}"
            if m not in seen:
                seen.add(m)
                todo += graph.get(m, ())
    # Each module imports alone in a fresh interpreter.
    code = "import importlib, sys; [importlib.import_module('dov.' + m) for m in sys.argv[1:]]"
    for m in modules:
        subprocess.run([sys.executable, "-c", code, m], check=True, capture_output=True)


def _stub_names(body):
    return {n.name if not isinstance(n, (ast.AnnAssign, ast.Assign)) else
            (n.target if isinstance(n, ast.AnnAssign) else n.targets[0]).id
            for n in body if isinstance(n, (ast.FunctionDef, ast.ClassDef, ast.AnnAssign, ast.Assign))}


def test_stubs_name_what_the_module_has():
    assert (PACKAGE / "py.typed").is_file()
    stub = ast.parse((PACKAGE / "_dov.pyi").read_text())
    public = {n for n in dir(_dov) if not n.startswith("_")}
    assert _stub_names(stub.body) == public
    (tokenizer,) = [n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "DeckTokenizer"]
    assert _stub_names(tokenizer.body) - {"__init__"} == {
        n for n in dir(_dov.DeckTokenizer) if not n.startswith("_")}


def test_tokenizer_reads_as_the_library():
    t = _dov.DeckTokenizer(b"0 extra\n\n 40,,1.5 x\r\nname of file  \r\n")
    t.begin_record("1", "geometry code")
    assert (t.read_int("geom_code"), t.line_no) == (0, 1)
    # A new record leaves what is left on the line; blank lines hold no value;
    # two commas in a row leave an empty value.
    t.begin_record("2", "geometry")
    assert [t.read_value("v") for _ in range(3)] == [b"40", b"", b"1.5"]
    assert (t.peek_value(), t.line_no) == (b"x", 3)
    assert t.read_line(6) == b"name o" and t.line_no == 4
    assert t.read_line(80) is None and t.peek_value() is None and t.at_end()
    with pytest.raises(_dov.InputError, match=r"^input error in record 3 \(visibility\) at deck "
                                              r"line 1: visibility must be a number, found \"x\""):
        bad = _dov.DeckTokenizer(b"x\n")
        bad.begin_record("3", "visibility")
        bad.read_real("visibility")


@pytest.mark.parametrize("deck, message", [
    # A file name is its line's first 80 columns up to the first blank, every
    # carriage return at the line's end dropped.
    ("0\n40 100 10 250 7 23\n0\n12\nab\r\r\n", "'ab'"),
    ("0\n40 100 10 250 7 23\n0\n12\n" + "y" * 90 + "\n", repr("y" * 80)),
])
def test_from_deck_file_name(deck, message):
    # No visibility follows: the error comes after the file name was read.
    with pytest.raises(dov.DeckError, match="record 5"):
        dov.Scene.from_deck(deck)
    scene = dov.Scene.from_deck(deck + "23\n0\n-1000\n27\n0\n0\n0\n0.25\n-1\n")
    assert repr(scene.aerosol) == f"MieFile(path={message})"


def _library_takes(kind, lo, hi, v):
    """Whether the library's reader takes `v` for a range of this kind."""
    return {"between": lambda: lo <= v <= hi, "above_at_most": lambda: lo < v <= hi,
            "above_below": lambda: lo < v < hi, "above": lambda: lo < v,
            "at_most": lambda: v <= hi, "not_negative": lambda: v >= 0.0}[kind]()


def test_brdf_models_are_the_librarys():
    from dov import _values as v

    vocabulary = _dov.brdf_vocabulary()
    assert [m["code"] for m in vocabulary] == list(range(11))
    assert list(v.BRDF_BY_CODE) == [m.code for m in v.BRDF_MODELS.values()] == list(range(11))
    # What the package holds beyond the library's table names what is there.
    assert set(v._BRDF_MODEL_NAMES) <= {m["name"] for m in vocabulary}
    fields = {(m["name"], p["field"]) for m in vocabulary for r in m["records"] for p in r["params"]}
    assert set(v._BRDF_PARAMETER_NAMES) <= {f for _, f in fields}
    for lib in vocabulary:
        name = v.BRDF_BY_CODE[lib["code"]]
        # The package's name is the library's in lower case, or one of its words.
        assert name in lib["name"].lower().split("-")
        m = v.BRDF_MODELS[name]
        given = [[p for p in r["params"] if p["fixed"] is None] for r in lib["records"]]
        assert m.records == tuple(tuple(v._BRDF_PARAMETER_NAMES.get(p["field"], p["field"])
                                        for p in r) for r in given)
        params = dict(zip(m.names, (p for r in given for p in r)))
        assert m.integers == tuple(n for n, p in params.items() if p["integer"])
        assert m.defaults == {n: p["default"][1] for n, p in params.items() if p["default"]}
        assert {p["table"] for p in params.values()} - {None} <= {v.BRDF_TABLE_SHAPE}

        # A Brdf takes a value exactly where the library's reader does, from a
        # set of values inside every range; the ranges the package leaves to
        # the run it takes whole.
        def inside(p):
            if p["table"]:
                return [[0.5] * p["table"][1]] * p["table"][0]
            if p["integer"]:
                return 1
            _, lo, hi = p["range"] or (None, None, None)
            if lo is not None and hi is not None:
                return 0.5 * (lo + hi)
            return hi if hi is not None else 0.5 if lo is None else lo + 0.5

        base = {n: inside(p) for n, p in params.items()}
        v.Brdf(name, **base)
        for n, p in params.items():
            if p["range"] is None:
                assert n not in m.ranges
                continue
            kind, lo, hi = p["range"]
            left = (lib["name"], p["field"]) in v._BRDF_RANGES_LEFT
            assert (n in m.ranges) != left
            for bound in (lo, hi):
                if bound is None:
                    continue
                for x in (math.nextafter(bound, -math.inf), bound, math.nextafter(bound, math.inf)):
                    try:
                        v.Brdf(name, **{**base, n: x})
                        taken = True
                    except dov.SceneError:
                        taken = False
                    assert taken == (left or _library_takes(kind, lo, hi, x)), (name, n, x)
