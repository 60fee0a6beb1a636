#!/usr/bin/env python3
"""Processor time of `kadrio-cli check` on one photo above the program's own start-up.

Runs `kadrio-cli info PHOTO` (the start-up: libraries, settings, the picture read) and
`kadrio-cli check PHOTO --template NAME` in turns, and prints the median user + system time of
each and their difference, in ms. The photo check's goal is a difference of at most 60 ms.

    bench/check_cpu.py --cli build/bin/kadrio-cli --photo out.jpg [--template UK] [--reps 15]

Without --photo, a 413 x 531 UK photo is made first from tests/data/faces/monalisa.jpg.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def cpu_ms(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "bin", "kadrio-cli"))
    parser.add_argument("--photo")
    parser.add_argument("--template", default="UK")
    parser.add_argument("--reps", type=int, default=15)
    a = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        photo = a.photo
        if not photo:
            photo = os.path.join(tmp, "photo.jpg")
            face = os.path.join(here, "..", "tests", "data", "faces", "monalisa.jpg")
            subprocess.run([a.cli, "photo", face, photo, "--template", a.template], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        info, check = [], []
        for _ in range(a.reps):
            info.append(cpu_ms([a.cli, "info", photo]))
            check.append(cpu_ms([a.cli, "check", photo, "--template", a.template]))
        i, c = statistics.median(info), statistics.median(check)
        print(f"info  {i:6.1f} ms  (median of {a.reps})")
        print(f"check {c:6.1f} ms")
        print(f"check above start-up {c - i:6.1f} ms (goal: at most 60)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
