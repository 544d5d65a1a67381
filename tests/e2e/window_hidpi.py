"""The window's first size on screens of several resolutions; the cases are
described in window_hidpi.sh. Each case starts an X server of its own.
Usage: window_hidpi.py <ornavel> <work>"""
import os
import subprocess
import sys
import time

from harness import xwin
from harness.ppm import load as load_ppm
from harness.report import Report
from harness.run import Program, describe
from harness.xserver import XServer

ornavel, work = sys.argv[1:3]
report = Report("window_hidpi")
mw, mh, model = load_ppm(os.path.join(work, "model.ppm"))


def case(screen, dpi, want, extra_env=None, args=()):
    extra_env = extra_env or {}
    what = " ".join(([f"Xft.dpi {dpi}"] if dpi else []) + [f"{k}={v}" for k, v in extra_env.items()]
                    + list(args)) or "nothing said"

    def fail(text):
        report.fail(what, text)

    # -noreset: the resources stay after xrdb, the server's only client until then, has gone.
    with XServer(screen=f"{screen}x24", extra=("-noreset",)) as server:
        env = server.env()
        if dpi:
            done = subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi:\t{dpi}\n", text=True, env=env)
            if done.returncode != 0:
                fail(f"xrdb: exit status {done.returncode}")
                return
        env.update(SDL_RENDER_DRIVER="software", **extra_env)
        p = Program([ornavel, *args], cwd=work, env=env, stdout="null")
        wid = xwin.find_window(pid=p.pid, display=server.display, timeout=20, alive=p.proc)
        if wid is None:
            fail(f"no window ({describe(p.poll())}); stderr: {p.err()!r}")
        else:
            time.sleep(0.5)
            x0, y0, w, h = xwin.geometry(wid, display=server.display)
            print(f"{what}: window {w} x {h}")
            if (w, h) != want:
                fail(f"window {w} x {h}, expected {want[0]} x {want[1]}")
            else:
                f = w // 320
                shot = xwin.screenshot(wid, display=server.display)
                if shot is None:
                    fail("no screenshot")
                else:
                    sw, sh, pixels = shot
                    bad = 0
                    for y in range(sh):
                        for x in range(0, sw, 7 if f > 3 else 1):  # every block, several of its columns
                            s, m = 3 * (y * sw + x), 3 * ((y // f) * 320 + x // f)
                            if pixels[s:s + 3] != model[m:m + 3]:
                                bad += 1
                    if bad:
                        fail(f"{bad} screen pixels differ from the picture at {f}x")
        p.write(b"\n")
        p.close_keys()
        code = p.wait(10)
        if code != 0:
            fail(f"{describe(code)}; stderr: {p.err()[-300:]!r}")
        p.end()  # the program has gone before its server does


case("3840x2160", 192, (1920, 1200))
case("3840x2160", 192, (640, 400), args=("--scale", "2"))
case("1920x1080", None, (1600, 1000), extra_env={"GDK_SCALE": "2"})
case("1280x1024", None, (960, 600))
sys.exit(report.status())
