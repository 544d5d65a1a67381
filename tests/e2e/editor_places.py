"""Runs the program over tables with mistakes, gathers what it says, and has
vim and the editors' patterns read it (see editor_places.sh)."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ornavel, root, vim = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


# Emacs's compilation-mode pattern "gnu" (compile.el), in Python's syntax:
# group 1 the file, 2 the line, 3 the column.
EMACS_GNU = re.compile(
    r"^(?:[A-Za-z][-A-Za-z0-9.]+: ?|[ \t]+(?:in |from ))?"
    r"([0-9]*[^0-9\n](?:[^\n :]| [^-/\n]|:[^ \n])*?): ?"
    r"([0-9]+)(?:[.:]([0-9]+))?"
    r"(?:-([0-9]+)?(?:\.([0-9]+))?)?:"
    r"(?: *((?:Future|Runtime)?[Ww]arning|W:)|"
    r" *([Ii]nfo(?:\b|rmationa?l?)|I:|instantiated from|[Nn]ote)|"
    r" *[Ee]rror|[0-9]?(?:[^0-9\n]|$)|[0-9][0-9][0-9])")
# The gcc problem matcher of VS Code ($gcc): file, line, column, severity, message.
GCC = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")

work = tempfile.mkdtemp()
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}


def run(args, cwd):
    return subprocess.run([ornavel] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


# The tables: the check's fixtures, and the shipped table with the common
# mistakes (a comma too many, a field too few, LF line ends, too many records).
fixtures = os.path.join(root, "tests", "fixtures", "check")
for name in sorted(os.listdir(fixtures)):
    if name.endswith(".csv"):
        shutil.copy(os.path.join(fixtures, name), work)
shipped = open(os.path.join(root, "data", "elements.csv"), "rb").read()
lines = shipped.split(b"\r\n")
comma = list(lines)
comma[3128] = comma[3128].replace(b",", b",,", 1)
open(os.path.join(work, "comma.csv"), "wb").write(b"\r\n".join(comma))
few = list(lines)
few[4] = few[4].rsplit(b",", 1)[0]
open(os.path.join(work, "few.csv"), "wb").write(b"\r\n".join(few))
open(os.path.join(work, "lf.csv"), "wb").write(shipped.replace(b"\r\n", b"\n"))
# LF line ends that still read (the slid chart is drawn): said as a warning.
rows = ["a,b,c,d,e,f,g,h,i,j"] + ["x,%d,%d,1,1,1,s,,,1950" % (100 + k, 50 + k) for k in range(10)]
open(os.path.join(work, "lf_reads.csv"), "w").write("\n".join(rows) + "\n")
big = "a,b,c,d,e,f,g,h,i,j\r\n" + "".join("x,%d,%d,0,0,1,s,,,\r\n" % (i // 320, i % 320) for i in range(5001))
open(os.path.join(work, "big.csv"), "w").write(big)
os.mkdir(os.path.join(work, "sub"))
shutil.copy(os.path.join(work, "comma.csv"), os.path.join(work, "sub", "nested.csv"))
tables = sorted(n for n in os.listdir(work) if n.endswith(".csv")) + ["sub/nested.csv"]

# Each message with the table it is about; "located" when it must name a place.
messages = []  # (text, table or None)
for table in tables:
    check = run(["--check", "--all", table], work)
    report = check.stdout.decode().splitlines()
    if check.stderr:
        fail(f"--check {table}: standard error {check.stderr!r}")
    for i, line in enumerate(report):
        messages.append((line, table if i < len(report) - 1 else None))  # the last line: the summary
    chart = run(["--export", os.path.join(work, "out.png"), table], work)
    for line in chart.stderr.decode().splitlines():
        messages.append((line, None if line.startswith("ornavel: ") else table))
for args in (["--export", "out.png"], ["--export", "out.png", "missing.csv"], ["--check", "missing.csv"]):
    done = run(args, os.path.join(work, "sub"))
    for line in (done.stdout + done.stderr).decode().splitlines():
        messages.append((line, None))

located = [m for m in messages if m[1] is not None]
if len(located) < 100 or not any("began inside line" in m[0] for m in located) or \
        not any("LF alone" in m[0] for m in located) or not any(": error: " in m[0] for m in located):
    fail(f"too few located messages to judge ({len(located)})")

# What the message itself says of its place, for the table it is about.
places = []
for text, table in messages:
    if table is None:
        places.append(None)
        continue
    m = re.match(re.escape(table) + r":(\d+):(\d+): (error|warning): ", text)
    if not m:
        fail(f"not in the form FILE:LINE:COLUMN: error|warning: ...: {text!r}")
        places.append(None)
        continue
    places.append((table, int(m.group(1)), int(m.group(2)), m.group(3)))
    # The place exists: a line of the table (or the one below its last), a
    # column at most one past the line's end.
    data = open(os.path.join(work, table), "rb").read()
    table_lines = re.split(rb"\r\n|\r|\n", data)
    line, column = int(m.group(1)), int(m.group(2))
    if not (1 <= line <= len(table_lines) and 1 <= column <= len(table_lines[line - 1]) + 1):
        fail(f"no such place in {table}: {text!r}")

listing = os.path.join(work, "messages.txt")
open(listing, "w").write("".join(text + "\n" for text, _ in messages))

# vim, with its defaults ('errorformat' as compiled in), reads the listing
# into its quickfix list and writes the entries out.
qf = os.path.join(work, "qf.json")
script = ("call writefile([json_encode(map(getqflist(), "
          "{_, e -> {'file': bufname(e.bufnr), 'lnum': e.lnum, 'col': e.col, 'valid': e.valid}}))], '%s')" % qf)
subprocess.run([vim, "-es", "-u", "NONE", "-i", "NONE", "-N", "-c", "set errorformat&", "-c", "cgetfile " + listing,
                "-c", script, "-c", "qa!"], cwd=work, stdin=subprocess.DEVNULL, timeout=120, check=False)
entries = json.load(open(qf)) if os.path.exists(qf) else []
if len(entries) != len(messages):
    fail(f"vim's quickfix list has {len(entries)} entries for {len(messages)} lines")
    entries = entries + [None] * (len(messages) - len(entries))

for (text, _), place, entry in zip(messages, places, entries):
    if entry is None:
        continue
    same = lambda f, name: os.path.realpath(os.path.join(work, f)) == os.path.realpath(os.path.join(work, name))
    if place is None:
        if entry["valid"]:
            fail(f"vim takes a place from a line that names none: {text!r} -> {entry}")
        if GCC.match(text):
            fail(f"the gcc matcher takes a place from a line that names none: {text!r}")
        if EMACS_GNU.match(text):
            fail(f"Emacs takes a place from a line that names none: {text!r}")
        continue
    table, line, column, severity = place
    if not (entry["valid"] and same(entry["file"], table) and entry["lnum"] == line and entry["col"] == column):
        fail(f"vim reads {text!r} as {entry}")
    g = GCC.match(text)
    if not (g and same(g.group(1), table) and int(g.group(2)) == line and int(g.group(3)) == column
            and g.group(4) == severity):
        fail(f"the gcc matcher reads {text!r} as {g.groups() if g else None}")
    e = EMACS_GNU.match(text)
    if not (e and same(e.group(1), table) and int(e.group(2)) == line and int(e.group(3)) == column):
        fail(f"Emacs reads {text!r} as {e.groups() if e else None}")

shutil.rmtree(work)
print(f"editor_places: {len(located)} located messages and {len(messages) - len(located)} others read")
if failures:
    sys.exit(1)
print("editor_places: all checks passed")
