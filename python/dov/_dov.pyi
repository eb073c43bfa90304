"""The compiled core of the module dov (python/src/dov_module.cpp)."""

from typing import Any, Dict, List, Optional, Tuple

version: str
# The run options this build of the library takes ("threads", and
# "precision" once dov::Options has it).
run_options: Tuple[str, ...]

def simulate_json(deck: str, threads: int = 1, with_report: bool = True,
                  precision: Optional[str] = None) -> bytes:
    """Runs one deck and returns its JSON document (UTF-8 bytes)."""

def simulate_batch_json(decks: List[str], threads: int = 1, with_report: bool = True,
                        precision: Optional[str] = None) -> Tuple[List[bytes], Dict[str, int]]:
    """Runs the decks as one batch and returns (documents, stats): each deck's
    JSON document (UTF-8 bytes) exactly as simulate_json gives it for that deck
    alone, and the counts functions_solved, functions_reused, groups_solved,
    functions_from_groups, skies_solved and skies_reused of the scattering
    solutions the batch solved and reused (dov::BatchStats)."""

def brdf_vocabulary() -> List[Dict[str, Any]]:
    """The BRDF models of record 12 as the library reads them, by code: each a
    dict of code (int), name (str), records and end_checks (the fields checked
    once all are read, in order). A record is a dict of label (str) and params,
    each a dict of field (str), unit (str, "" for none), integer (bool), range
    ((kind, lo, hi), a bound None where the kind has none; None for no range),
    check_at ("read" or "end"), default ((below, value): a value below `below`
    takes `value`; or None), fixed (the value the deck does not give, or None)
    and table ((azimuths, zenith angles) of a measured table, or None)."""

class InputError(ValueError):
    """A deck the tokenizer refuses; the message names the record and the line."""

class DeckTokenizer:
    """The library's free-format deck tokenizer over a deck (UTF-8 bytes)."""

    def __init__(self, deck: bytes) -> None: ...
    def begin_record(self, id: str, name: str) -> None: ...
    def at_end(self) -> bool: ...
    def peek_value(self) -> Optional[bytes]: ...
    def read_value(self, what: str) -> bytes: ...
    def next_value(self, what: str) -> Optional[bytes]: ...
    def read_int(self, what: str) -> int: ...
    def read_real(self, what: str) -> float: ...
    def read_line(self, columns: int) -> Optional[bytes]: ...
    @property
    def line_no(self) -> int: ...
    @property
    def record_label(self) -> str: ...
    @property
    def warnings(self) -> List[str]: ...
