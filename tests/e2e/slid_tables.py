"""The shipped table with one comma too many in line 3129 (comma.csv) and with
one field too few in line 5 (few.csv), written into the directory given.
Usage: slid_tables.py <elements.csv> <directory>"""
import sys

lines = open(sys.argv[1], "rb").read().split(b"\r\n")
comma = list(lines)
comma[3128] = comma[3128].replace(b",", b",,", 1)
with open(sys.argv[2] + "/comma.csv", "wb") as f:
    f.write(b"\r\n".join(comma))
few = list(lines)
few[4] = few[4].rsplit(b",", 1)[0]
with open(sys.argv[2] + "/few.csv", "wb") as f:
    f.write(b"\r\n".join(few))
