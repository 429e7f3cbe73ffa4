#!/usr/bin/env python3
"""Inputs of the chaxun-query benchmark, deterministic (seeded).

  gen.py ips N FILE      N public-looking IPv4 addresses, one a line
  gen.py mobiles N FILE  N mobile numbers (13x-19x), one a line
  gen.py log MIB FILE    a web-server access log of 180-byte lines with one
                         IPv4 address each, MIB mebibytes (a 64 MiB block of
                         distinct lines, repeated)
"""
import random
import sys

rng = random.Random(20240117)


def ip():
    while True:
        a = rng.randint(1, 223)
        if a not in (10, 127, 172, 192, 169, 100):
            return f"{a}.{rng.randint(0, 255)}.{rng.randint(0, 255)}.{rng.randint(1, 254)}"


def mobile():
    return f"1{rng.choice('3456789')}{rng.randint(0, 999999999):09d}"


def log_line():
    path = f"/item/{rng.randint(1, 99999)}?ref=home"
    line = (f'{ip()} - - [17/Jan/2024:12:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d} +0800] '
            f'"GET {path} HTTP/1.1" {rng.choice((200, 200, 304, 404))} {rng.randint(100, 99999)} "-" '
            f'"Mozilla/5.0 (X11; Linux x86_64)')
    return (line + " " * 180)[:179] + "\n"


def main():
    what, count, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, "w", encoding="ascii") as out:
        if what == "ips":
            out.write("".join(ip() + "\n" for _ in range(count)))
        elif what == "mobiles":
            out.write("".join(mobile() + "\n" for _ in range(count)))
        elif what == "log":
            block_lines = (64 << 20) // 180
            block = "".join(log_line() for _ in range(block_lines))
            total = count << 20
            written = 0
            while written + len(block) <= total:
                out.write(block)
                written += len(block)
            rest = (total - written) // 180
            out.write(block[: rest * 180])
        else:
            sys.exit(__doc__)


main()
