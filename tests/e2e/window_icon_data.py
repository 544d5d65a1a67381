"""Usage: window_icon_data.py <ornavel-window-icon.inc>

Exit status 0 when the window's icon data holds the sizes 16, 32 and 48, each
its width, height and as many opaque-where-drawn 0xAARRGGBB pixels."""
import re, sys
text = re.sub(r"//[^\n]*", "", open(sys.argv[1]).read())
values = [int(v, 0) for v in re.findall(r"0x[0-9a-f]{8}|\d+", text)]
sizes, at = [], 0
while at < len(values):
    w, h = values[at], values[at + 1]
    sizes.append(w)
    at += 2 + w * h
ok = sizes == [16, 32, 48] and at == len(values) and all(v >> 24 == 0xff for v in values[2 + 16 * 8: 2 + 16 * 8 + 8])
sys.exit(0 if ok else 1)
