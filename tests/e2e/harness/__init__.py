"""The end-to-end tests' one harness. Run it with /usr/bin/python3 (Debian's,
which sees python3-xlib) and tests/e2e on PYTHONPATH; the scripts' shell side
is tests/e2e/lib.sh.

- xserver: XServer(screen), a private Xvfb whose display number stays reserved
  until release() (or the end of its `with` block), also after the server was
  killed; `python3 -m harness.xserver -- command` in place of xvfb-run.
- xwin: find_window(pid, name), title, geometry, close_button(wid, net=),
  destroy, screenshot(wid, sample=), xdotool(...), through python3-xlib.
- run: Program(argv, stdin=pipe|closed|terminal|..., stdout=file|terminal|...,
  limits=...), Terminal (a pseudo-terminal, its mode and output), describe().
- judge: Failed, run()/main(): rows of a stress test, several runs at once
  beside busy loops, outcomes counted per row and kind.
- ppm: load(path), parse(bytes).
- report: Report, the failures of a script of cases and its exit status.
"""
