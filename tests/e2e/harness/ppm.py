"""Binary PPM pictures (P6, 8-bit levels): what screen_dump writes and
ImageMagick converts screenshots into."""


def parse(data):
    """Width, height and the RGB bytes of a P6 picture held in `data`."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"not an 8-bit binary PPM: {data[:20]!r}")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def load(path):
    """Width, height and the RGB bytes of the PPM file at `path`."""
    with open(path, "rb") as f:
        return parse(f.read())
