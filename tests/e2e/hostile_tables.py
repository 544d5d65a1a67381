"""Tables for hostile_files.sh. Usage:
  hostile_tables.py records <n>          n good records on standard output, one line each
  hostile_tables.py rubbish <kind> <path>  a megabyte of random bytes (without 0x1A, which
                                         would end the table at once), of NULs ("nul"), or
                                         0x1A and then random bytes ("ctrl-z")"""
import random
import sys


def records(n):
    out = sys.stdout.buffer
    for k in range(1, int(n) + 1):
        out.write(b'X,%d,%d,1,1,1,s,"B-","0+",1950\r\n' % (k % 200, k % 320))


def rubbish(kind, path):
    rng = random.Random(20260101)
    if kind == "random":
        data = bytes(b for b in (rng.getrandbits(8) for _ in range(1 << 20)) if b != 0x1A)
    elif kind == "nul":
        data = bytes(1 << 20)
    else:
        data = b"\x1a" + bytes(rng.getrandbits(8) for _ in range(4096))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    commands = {"records": records, "rubbish": rubbish}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](*sys.argv[2:])
