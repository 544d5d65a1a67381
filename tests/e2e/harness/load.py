"""Load for proving the tests stable: `python3 -m harness.load [--busy N]
[--servers M]` keeps N busy loops (every processor, by default) and M threads
of X servers starting and stopping (Xvfb -displayfd, which takes the lowest
free number, killed 0-500 ms later by SIGKILL or SIGTERM, and xvfb-run -a) until
it is ended by SIGTERM or SIGINT."""
import argparse
import os
import random
import signal
import subprocess
import threading
import time

from .judge import busy_loops, stop

done = threading.Event()


def churn(rng):
    while not done.is_set():
        if rng.random() < 0.7:
            server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.5))
            server.send_signal(rng.choice((signal.SIGKILL, signal.SIGTERM)))
            server.wait()
        else:
            subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 640x480x24", "sleep", str(rng.uniform(0, 0.5))],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busy", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--servers", type=int, default=4)
    args = parser.parse_args()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *a: done.set())
    loops = busy_loops(args.busy)
    threads = [threading.Thread(target=churn, args=(random.Random(k),)) for k in range(args.servers)]
    for t in threads:
        t.start()
    try:
        while not done.is_set():
            done.wait(1)
    finally:
        for t in threads:
            t.join()
        stop(loops)


if __name__ == "__main__":
    main()
