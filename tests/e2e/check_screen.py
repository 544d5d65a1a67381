"""Usage: check_screen.py <glyph_dump> <model.ppm> <shot.ppm> ROW=TEXT ...
Rows named ROW=TEXT must show TEXT from column 1 in the text colour on black
("█" is the input cursor: a whole cell in the text colour), and from the end
of TEXT on the same pixels as the model; ROW=* is not looked at; every other
row must equal the model. The model is the picture at the prompt before any
key, so row 21 is always named (the model has the input cursor there)."""
import subprocess
import sys

from harness.ppm import load as load_picture

WIDTH, HEIGHT, COLUMNS = 320, 200, 40
TEXT = b"\xff\xff\xff"   # palette entry 63, the text colour: full white
BLACK = b"\x00\x00\x00"
CURSOR = "\u2588"

def load_font(tool):
    """Code -> its 64 pixels, '#' lit, as the program's font draws them."""
    lines = subprocess.run([tool], capture_output=True, text=True, check=True).stdout.split()
    assert len(lines) == 256 * 9, f"{tool}: {len(lines)} lines, expected 256 glyphs of 9"
    return {int(lines[i]): "".join(lines[i + 1:i + 9]) for i in range(0, len(lines), 9)}

def load_ppm(path):
    width, height, pixels = load_picture(path)
    assert (width, height) == (WIDTH, HEIGHT), path
    return pixels

def cell(picture, row, column):
    """The 64 pixels of a text cell (rows and columns from 1), row by row."""
    out = []
    for y in range(8 * (row - 1), 8 * row):
        start = 3 * (y * WIDTH + 8 * (column - 1))
        out += [picture[start + 3 * x:start + 3 * x + 3] for x in range(8)]
    return out

def drawn(font, char):
    if char == CURSOR:
        return [TEXT] * 64
    return [TEXT if bit == "#" else BLACK for bit in font[ord(char)]]

def read_row(font, picture, model, row):
    """The row as text, for messages: '.' a cell as in the model, '?' unknown."""
    known = {tuple(drawn(font, chr(c))): chr(c) for c in range(32, 127) if c in font}
    known[tuple([TEXT] * 64)] = CURSOR
    text = ""
    for column in range(1, COLUMNS + 1):
        seen = tuple(cell(picture, row, column))
        if seen in known:
            text += known[seen]
        else:
            text += "." if list(seen) == cell(model, row, column) else "?"
    return text.rstrip(" ")

font = load_font(sys.argv[1])
model, shot = load_ppm(sys.argv[2]), load_ppm(sys.argv[3])
wanted = dict(arg.split("=", 1) for arg in sys.argv[4:])
problems = []
for row in range(1, 26):
    text = wanted.get(str(row), "")
    if text == "*":
        continue
    for column in range(1, COLUMNS + 1):
        want = drawn(font, text[column - 1]) if column <= len(text) else cell(model, row, column)
        if cell(shot, row, column) != want:
            problems.append(f"row {row}: expected {text!r} from column 1, then the model's cells;"
                            f" seen {read_row(font, shot, model, row)!r}"
                            f" (first difference in column {column})")
            break
if problems:
    print("\n".join(problems))
    sys.exit(1)
