#!/usr/bin/env python3
"""Turns the NUBASE2020 evaluation (nubase_4.mas20.txt) into the chart's table.

Usage: nubase_to_csv.py SOURCE [OUTPUT]

OUTPUT defaults to data/elements.csv in the repository. One record per ground
state, the free neutron included, in order of Z then N. The source must be in
the NUBASE2020 fixed-column layout: its header has to list the expected
columns and every data line has to have the expected shape. Anything else is
refused with a message on stderr and a non-zero exit code, and then no output
file is created or changed (the table is written to a temporary file in the
output's directory and renamed over OUTPUT only when complete).

Source: F.G. Kondev, M. Wang, W.J. Huang, S. Naimi and G. Audi, "The NUBASE2020
evaluation of nuclear physics properties", Chinese Physics C 45, 030001 (2021).
"""

import os
import re
import sys
import tempfile

PROGRAM = "nubase_to_csv"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "data", "elements.csv")

HEADER = ("nuclide", "row", "column", "z", "n", "half_life", "unit",
          "decay_modes", "spin_parity", "discovered")

# The column table of the NUBASE2020 header: (first, last column, 1-based,
# inclusive) and quantity name. A source whose header lists other columns is
# in some other layout.
LAYOUT = (
    (1, 3, "AAA"), (5, 8, "ZZZi"), (12, 16, "A El"), (17, 17, "s"),
    (19, 31, "Mass #"), (32, 42, "dMass #"), (43, 54, "Exc #"), (55, 65, "dE #"),
    (66, 67, "Orig"), (68, 68, "Isom.Unc"), (69, 69, "Isom.Inv"),
    (70, 78, "T #"), (79, 80, "unit T"), (82, 88, "dT"), (89, 102, "Jpi */#/T="),
    (103, 104, "Ensdf year"), (115, 118, "Discovery"), (120, 209, "BR"),
)
COLUMN_ROW = re.compile(r"#\s+(\d+):\s*(\d+)\s+(\S+(?: \S+)*)\s{2,}[af]\d+(?:\.\d+)?\s")


def span(first, last):
    """Python slice of a 1-based inclusive column range."""
    return slice(first - 1, last)


MASS = span(1, 3)
ZZZ = span(5, 7)
STATE = span(8, 8)
NAME = span(12, 16)
HALF_LIFE = span(70, 78)
UNIT = span(79, 80)
SPIN = span(89, 102)
DISCOVERY = span(115, 118)
DECAY_MODES_FIRST = 120
LAST_COLUMN = 209
# Columns that are blank on every data line: the gaps around the identity columns.
BLANK = (span(4, 4), span(9, 11), span(18, 18))
GROUND_BLANK = (span(17, 17), span(81, 81), span(105, 114), span(119, 119))

IDENTITY = re.compile(r"\d{3} \d{4}   ")
PRINTABLE = re.compile(r"[\x20-\x7e]*")
NUCLIDE = re.compile(r"(\d{1,3})(n|[A-Z][a-z]{0,2}) *")
NUMBER = re.compile(r"([<>~]?)(\d+(?:\.\d+)?)(#?)")
YEAR = re.compile(r"(\d{4})?")

# Half-life units the chart reads as they are.
TIME_UNITS = {"ys", "zs", "as", "fs", "ps", "ns", "us", "ms", "s", "m", "h", "d", "y"}
# Multiples of the year: written as years with the power of ten in the value.
YEAR_MULTIPLES = {"ky": 3, "My": 6, "Gy": 9, "Ty": 12, "Py": 15, "Ey": 18, "Zy": 21, "Yy": 24}
# The chart keeps durations as 32-bit floats; a larger one would stop its reading.
LARGEST_DURATION = 3.4028234e38


# What each field may hold so that the chart's reader cuts it as meant: commas
# and line ends end unquoted fields, a space ends a numeric one (fields 2-5),
# field 6 is read as a number (or the dash) and quoted fields end at a quote.
READER_SAFE = (
    re.compile(r"\d+(n|[A-Z][a-z]*)"),
    re.compile(r"-?\d+"), re.compile(r"-?\d+"), re.compile(r"\d+"), re.compile(r"\d+"),
    re.compile(r"-|\d+(\.\d+)?(e\d+)?"),
    re.compile("|".join(sorted(TIME_UNITS | {"st", "un"}))),
    re.compile(r'"[^"\r\n\x00\x1a]*"'), re.compile(r'"[^"\r\n\x00\x1a]*"'),
    re.compile(r"(\d{4})?"),
)
HEADER_SAFE = re.compile(r"[a-z_]+")


class LayoutError(Exception):
    """The source is not in the NUBASE2020 layout; line 0 means the header."""

    def __init__(self, line, detail):
        super().__init__(detail)
        self.line = line
        self.detail = detail


def check_header(header):
    """Requires the header's column table to be exactly that of NUBASE2020."""
    listed = {}
    for text in header:
        match = COLUMN_ROW.match(text)
        if match:
            listed[match.group(3)] = (int(match.group(1)), int(match.group(2)))
    if not listed:
        raise LayoutError(0, "no column table in the header")
    for first, last, quantity in LAYOUT:
        if listed.get(quantity) != (first, last):
            raise LayoutError(0, f"the header does not list '{quantity}' at columns {first}-{last}")
    if len(listed) != len(LAYOUT):
        extra = sorted(set(listed) - {quantity for _, _, quantity in LAYOUT})
        raise LayoutError(0, f"the header lists unexpected columns: {', '.join(extra)}")


def scaled_value(digits, power):
    """The decimal text `digits` times 10**power, keeping the source's digits."""
    return digits if power == 0 else f"{digits}e{power}"


def half_life(line_no, field, unit):
    """Fields 6 and 7 and the markers for field 8, from the T and unit columns."""
    text = field.strip()
    unit = unit.strip()
    if text in ("", "stbl", "p-unst"):
        if unit:
            raise LayoutError(line_no, f"half-life '{text}' with a unit '{unit}'")
        return "-", ("st" if text == "stbl" else "un"), ""
    match = NUMBER.fullmatch(text)
    if not match:
        raise LayoutError(line_no, f"half-life '{text}' is not a number")
    before, digits, systematics = match.groups()
    if unit in TIME_UNITS:
        value, code = digits, unit
    elif unit in YEAR_MULTIPLES:
        value, code = scaled_value(digits, YEAR_MULTIPLES[unit]), "y"
    else:
        raise LayoutError(line_no, f"unknown half-life unit '{unit}'")
    if float(value) > LARGEST_DURATION:
        raise LayoutError(line_no, f"half-life {text} {unit} is too large for the chart")
    return value, code, before + systematics


def quoted_text(line_no, text, what):
    """A text for a quoted field, which ends at the next double quote."""
    if '"' in text:
        raise LayoutError(line_no, f"double quote in the {what}")
    return '"' + text + '"'


def check_shape(line_no, line):
    """The columns every data line shares: mass line_no, Z, state and name."""
    if len(line) < NAME.stop or not IDENTITY.match(line) or any(line[gap].strip() for gap in BLANK):
        raise LayoutError(line_no, "not a data line")
    if not PRINTABLE.fullmatch(line):
        raise LayoutError(line_no, "control character in a data line")
    if line[LAST_COLUMN:].strip():
        raise LayoutError(line_no, f"text beyond column {LAST_COLUMN}")
    name = NUCLIDE.fullmatch(line[NAME])
    if not name or int(name.group(1)) != int(line[MASS]):
        raise LayoutError(line_no, f"nuclide '{line[NAME].strip()}' does not match A={int(line[MASS])}")
    z = int(line[ZZZ])
    if z > int(line[MASS]):
        raise LayoutError(line_no, f"Z={z} is larger than A={int(line[MASS])}")
    if (z == 0) != (name.group(2) == "n"):
        raise LayoutError(line_no, f"element '{name.group(2)}' does not match Z={z}")


def ground_state(line_no, line):
    """The ten fields of a ground-state line (isomer digit 0)."""
    if len(line) < DECAY_MODES_FIRST or any(line[gap].strip() for gap in GROUND_BLANK):
        raise LayoutError(line_no, "ground-state line cut short or out of its columns")
    mass = int(line[MASS])
    z = int(line[ZZZ])
    n = mass - z
    value, code, markers = half_life(line_no, line[HALF_LIFE], line[UNIT])
    modes = line[DECAY_MODES_FIRST - 1:].strip()
    if not modes:
        raise LayoutError(line_no, "ground state without decay modes")
    year = line[DISCOVERY].strip()
    if not YEAR.fullmatch(year):
        raise LayoutError(line_no, f"discovery year '{year}' is not a year")
    decay = markers + " " + modes if markers else modes
    return (z, n), [
        line[NAME].strip(),
        str(190 - z),
        str(70 + n),
        str(z),
        str(n),
        value,
        code,
        quoted_text(line_no, decay, "decay modes"),
        quoted_text(line_no, line[SPIN].strip(), "spin and parity"),
        year,
    ]


def convert(text):
    """The table's text (CR LF line ends) from the source's text."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    header_end = 0
    while header_end < len(lines) and lines[header_end].startswith("#"):
        header_end += 1
    check_header(lines[:header_end])

    records = {}
    symbols = {}
    for line_no, line in enumerate(lines[header_end:], start=header_end + 1):
        check_shape(line_no, line)
        symbol = NUCLIDE.fullmatch(line[NAME]).group(2)
        known = symbols.setdefault(int(line[ZZZ]), symbol)
        if known != symbol:
            raise LayoutError(line_no, f"element '{symbol}' where Z={int(line[ZZZ])} is '{known}'")
        if line[STATE] != "0":
            continue
        key, fields = ground_state(line_no, line)
        if key in records:
            raise LayoutError(line_no, f"second ground state of {fields[0]}")
        records[key] = fields
    if not records:
        raise LayoutError(0, "no ground states in the data")
    ordered = [records[key] for key in sorted(records)]
    check_fields(HEADER, ordered)
    rows = [",".join(HEADER)] + [",".join(fields) for fields in ordered]
    return "".join(row + "\r\n" for row in rows), len(ordered)


def check_fields(header, records):
    """Guards the table against fields the chart's reader would cut otherwise."""
    if len(header) != 10 or not all(HEADER_SAFE.fullmatch(name) for name in header):
        raise RuntimeError(f"unreadable header {header}")
    for fields in records:
        if len(fields) != 10 or not all(map(re.Pattern.fullmatch, READER_SAFE, fields)):
            raise RuntimeError(f"unreadable record {fields}")


def write_atomically(path, data):
    """Writes `data` to `path` through a temporary file in the same directory."""
    directory = os.path.dirname(os.path.abspath(path))
    try:
        handle, temporary = tempfile.mkstemp(prefix=".elements-", suffix=".tmp", dir=directory)
    except OSError as error:
        raise OSError(error.errno, error.strerror, path) from None
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) not in (2, 3):
        print(f"usage: {PROGRAM}.py SOURCE [OUTPUT]", file=sys.stderr)
        return 2
    source = argv[1]
    output = argv[2] if len(argv) == 3 else DEFAULT_OUTPUT
    try:
        with open(source, "rb") as file:
            raw = file.read()
        try:
            text = raw.decode("ascii")
        except UnicodeDecodeError as error:
            line = raw.count(b"\n", 0, error.start) + 1
            raise LayoutError(line, "byte outside ASCII") from None
        table, count = convert(text)
        write_atomically(output, table.encode("ascii"))
    except LayoutError as error:
        where = f"{source}:{error.line}" if error.line else source
        print(f"{PROGRAM}: {where}: not in the NUBASE2020 layout: {error.detail}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{PROGRAM}: {error.filename or source}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"{PROGRAM}: {count} nuclides written to {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
