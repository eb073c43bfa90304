"""The result of one run, built from its JSON document (docs/json.md).

Every member of the document is an attribute of the same name: an object is a
`Section` (attribute access to its members), a list of objects is a `Table`
(one numpy array per column, e.g. the step table of band code -2), a list of
strings stays a list, numbers stay Python floats (integers for the codes, the
month, the day). `Result.to_dict()` is the document as `json.loads` reads it.
"""

from __future__ import annotations

import copy
import json
from typing import Any, Dict, Iterator, KeysView, List, Optional, Tuple, Union

import numpy as np

from . import _dov

__all__ = ["Result", "Section", "Table", "DovError", "DeckError", "run"]


class DovError(Exception):
    """Base of the errors of the module dov."""


class DeckError(DovError, ValueError):
    """A deck that cannot be read or holds a value without physical meaning.

    `record` ("2", "4b", ...), `record_name`, `deck_line` and `field` say
    where, as far as the error knows it (None otherwise); `message` is the
    library's one line; `result` the whole Result of the run.
    """

    def __init__(self, message: str, record: Optional[str] = None,
                 record_name: Optional[str] = None, deck_line: Optional[int] = None,
                 field: Optional[str] = None, result: Optional[Result] = None) -> None:
        super().__init__(message)
        self.message = message
        self.record = record
        self.record_name = record_name
        self.deck_line = deck_line
        self.field = field
        self.result = result


def _wrap(value):
    if isinstance(value, dict):
        return Section(value)
    if isinstance(value, list):
        if value and all(isinstance(v, dict) for v in value):
            return Table(value)
        return list(value)
    return value


class Section:
    """An object of the JSON document: its members as attributes.

    `section.name` or `section["name"]` gives a member (a missing one raises
    AttributeError / KeyError: the document leaves out what the report has no
    line for), `section.get(name, default)` a member that may be absent;
    `keys()`, `items()`, `in` and iteration work as on a dict.
    """

    __slots__ = ("_data", "_cache")

    def __init__(self, data: Dict[str, Any]) -> None:
        object.__setattr__(self, "_data", data)
        object.__setattr__(self, "_cache", {})

    def __getattr__(self, name: str) -> Any:
        try:
            return self[name]
        except KeyError:
            raise AttributeError(
                f"{name!r} is not a member of this section (members: {', '.join(self._data)})"
            ) from None

    def __setattr__(self, name, value):
        raise AttributeError("the members of a result are read-only")

    def __getitem__(self, name: str) -> Any:
        cache = self._cache
        if name not in cache:
            cache[name] = _wrap(self._data[name])
        return cache[name]

    def get(self, name: str, default: Any = None) -> Any:
        return self[name] if name in self._data else default

    def keys(self) -> KeysView[str]:
        return self._data.keys()

    def items(self) -> List[Tuple[str, Any]]:
        return [(k, self[k]) for k in self._data]

    def __contains__(self, name: object) -> bool:
        return name in self._data

    def __iter__(self) -> Iterator[str]:
        return iter(self._data)

    def __len__(self) -> int:
        return len(self._data)

    def __dir__(self):
        return list(self._data) + ["get", "keys", "items", "to_dict"]

    def __eq__(self, other):
        if isinstance(other, Section):
            return self._data == other._data
        return NotImplemented

    def __getstate__(self):
        return self._data

    def __setstate__(self, data):
        object.__setattr__(self, "_data", data)
        object.__setattr__(self, "_cache", {})

    def to_dict(self) -> Dict[str, Any]:
        """The members as the JSON document holds them (a copy)."""
        return copy.deepcopy(self._data)

    def __repr__(self):
        inner = ", ".join(f"{k}={_short(v)}" for k, v in self._data.items())
        return f"Section({inner})"


def _short(v):
    if isinstance(v, dict):
        return "{...}"
    if isinstance(v, list):
        return f"[{len(v)} items]"
    return repr(v)


class Table:
    """A list of objects of the JSON document (the step table, a profile):
    one numpy array per member, e.g. `steps.wavelength_um`; `len(table)` rows,
    `table.columns` the members, `table[i]` row i as a Section."""

    __slots__ = ("_rows", "_columns")
    _rows: List[Dict[str, Any]]
    _columns: Dict[str, np.ndarray]

    def __init__(self, rows: List[Dict[str, Any]]) -> None:
        object.__setattr__(self, "_rows", rows)
        names: Dict[str, None] = {}
        for row in rows:
            for k in row:
                names.setdefault(k, None)
        columns = {}
        for name in names:
            values = [row.get(name) for row in rows]
            if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values):
                columns[name] = np.array(values, dtype=float)
            elif all(isinstance(v, bool) for v in values):
                columns[name] = np.array(values, dtype=bool)
            else:
                columns[name] = np.array(["" if v is None else str(v) for v in values])
        object.__setattr__(self, "_columns", columns)

    @property
    def columns(self) -> List[str]:
        return list(self._columns)

    def __getattr__(self, name: str) -> np.ndarray:
        try:
            return self._columns[name]
        except KeyError:
            raise AttributeError(
                f"{name!r} is not a column of this table (columns: {', '.join(self._columns)})"
            ) from None

    def __setattr__(self, name, value):
        raise AttributeError("the members of a result are read-only")

    def __getitem__(self, key: Union[str, int]) -> Any:
        if isinstance(key, str):
            return self._columns[key]
        return Section(self._rows[key])

    def __len__(self) -> int:
        return len(self._rows)

    def __dir__(self):
        return list(self._columns) + ["columns", "to_dict", "to_list"]

    def __getstate__(self):
        return self._rows

    def __setstate__(self, rows):
        self.__init__(rows)

    def to_dict(self) -> Dict[str, np.ndarray]:
        """The columns: a dict of numpy arrays (copies)."""
        return {k: v.copy() for k, v in self._columns.items()}

    def to_list(self) -> List[Dict[str, Any]]:
        """The rows as the JSON document holds them (a copy)."""
        return copy.deepcopy(self._rows)

    def __repr__(self):
        return f"Table({len(self)} rows: {', '.join(self._columns)})"


class Result(Section):
    """The result of one run: every member of its JSON document (docs/json.md)
    as an attribute. `status` ("completed", "stopped", "input_error",
    "internal_error", "solver_divergence"), `exit_status`, `messages` and
    `report` are always there; `conditions`, `results`, `steps`,
    `correction`, `error` and `message` are None when the run has none."""

    __slots__ = ()

    _OPTIONAL = ("conditions", "results", "steps", "correction", "error", "message")

    def __getattr__(self, name: str) -> Any:
        if name in Result._OPTIONAL and name not in self._data:
            return None
        if name == "report" and name not in self._data:
            return None
        return Section.__getattr__(self, name)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(Result._OPTIONAL) | {"report"})

    @property
    def completed(self) -> bool:
        """True when the run completed (its `results` are there)."""
        return self._data.get("status") == "completed"

    def to_json(self, indent: Optional[int] = None) -> str:
        """The document as JSON text."""
        return json.dumps(self._data, indent=indent)

    def __repr__(self):
        extra = ""
        if self.completed and "results" in self._data:
            extra = f", apparent_reflectance={self._data['results']['apparent_reflectance']!r}"
        elif "error" in self._data:
            extra = f", error={self._data['error'].get('message')!r}"
        elif "message" in self._data:
            extra = f", message={self._data['message']!r}"
        return f"Result(status={self._data.get('status')!r}{extra})"


def _deck_error(result):
    err = result.to_dict().get("error", {}) if "error" in result else {}
    return DeckError(err.get("message", "input error"), record=err.get("record"),
                     record_name=err.get("record_name"), deck_line=err.get("deck_line"),
                     field=err.get("field"), result=result)


def _simulate(deck, threads=1, report=True, options=None):
    """One run of `deck`: the parsed JSON document (a dict)."""
    kwargs = dict(options or {})
    text = _dov.simulate_json(deck, threads, report, **kwargs)
    return json.loads(text)


def _simulate_batch(decks, threads=1, report=True, options=None):
    """The decks run as one batch (one options for all): the parsed JSON
    document of each, each the one `_simulate` gives for that deck alone,
    parsed one at a time as the caller takes them (a batch of thousands of
    scenes holds only their texts)."""
    kwargs = dict(options or {})
    texts, _ = _dov.simulate_batch_json(list(decks), threads, report, **kwargs)
    return (json.loads(text) for text in texts)


def run(deck: str, threads: int = 1, report: bool = True, check: bool = True,
        **options: Any) -> Result:
    """Runs one deck (the text `dov` reads on standard input) and returns its Result.

    `threads`: threads inside the run (1 by default, 0 for every core); the
    results do not depend on it. `report=False` leaves the report text out.
    A deck that cannot be read raises DeckError (with `check=False` the
    Result is returned instead, its status "input_error"); a run that stops
    or fails otherwise is returned with its status. The interpreter lock is
    released while the run computes, so that threads may run decks side by
    side. Further keywords are run options of the library (`_dov.run_options`).
    """
    if not isinstance(deck, str):
        raise TypeError(f"the deck must be a str, found {type(deck).__name__}")
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 0:
        raise ValueError(f"threads must be an integer, 0 (every core) or more, found {threads!r}")
    unknown = set(options) - set(_dov.run_options)
    if unknown:
        raise TypeError(f"unknown run option(s) {', '.join(sorted(unknown))}; "
                        f"this build has {', '.join(_dov.run_options)}")
    result = Result(_simulate(deck, threads, report, options))
    if check and result.status == "input_error":
        raise _deck_error(result)
    return result
