"""Pictures compared pixel for pixel with the in-memory model (screen_dump's
320 x 200 PPM). Usage:
  pictures.py same <model.ppm> <shot.ppm>            the shot is the model
  pictures.py scaled <model.ppm> <picture.ppm> <s>   each model pixel an s x s block
Either way the model must not be trivially plain (the title block and the
red marker show). Exit status 1 and the first difference when they differ."""
import sys

from harness.ppm import load

RED, WHITE = b"\xff\x00\x00", b"\xff\xff\xff"


def has_red(picture):
    return any(picture[i:i + 3] == RED for i in range(0, len(picture), 3))


def differences(model, picture, places, say_first):
    """How many of `places` (model offset, picture offset, where) differ;
    say_first(where, model pixel, picture pixel) for the first that does."""
    bad = 0
    for m, p, where in places:
        if model[m:m + 3] != picture[p:p + 3]:
            if bad == 0:
                say_first(where, tuple(model[m:m + 3]), tuple(picture[p:p + 3]))
            bad += 1
    return bad


def same(model_path, shot_path):
    w1, h1, a = load(model_path)
    w2, h2, b = load(shot_path)
    assert (w1, h1) == (w2, h2) == (320, 200), (w1, h1, w2, h2)
    bad = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    if bad:
        i = bad[0]
        print(f"{len(bad)} pixels differ; first at x={i % 320} y={i // 320}: "
              f"model {tuple(a[3 * i:3 * i + 3])} window {tuple(b[3 * i:3 * i + 3])}")
        return 1
    assert has_red(a), "no red pixel"
    return 0


def scaled(model_path, picture_path, scale):
    mw, mh, model = load(model_path)
    w, h, png = load(picture_path)
    s = int(scale)
    if (mw, mh) != (320, 200) or (w, h) != (320 * s, 200 * s):
        print(f"sizes: model {mw}x{mh}, picture {w}x{h}, scale {s}")
        return 1
    places = ((3 * ((y // s) * 320 + x // s), 3 * (y * w + x), (x, y)) for y in range(h) for x in range(w))
    bad = differences(model, png, places, lambda at, m, p: print(
        f"first difference at x={at[0]} y={at[1]}: model {m} picture {p}"))
    if bad:
        print(f"{bad} pixels differ")
        return 1
    assert WHITE in model and has_red(model), "plain picture"
    return 0


if __name__ == "__main__":
    commands = {"same": same, "scaled": scaled}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    sys.exit(commands[sys.argv[1]](*sys.argv[2:]))
