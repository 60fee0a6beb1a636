#!/usr/bin/python3
"""Opening a large PNG: ours beside Pillow and libvips, in one run, rounds interleaved at random.

Two comparisons, each side timed the same way:
  in-process     kadrio-bench png-decode (the file's bytes in memory, decoded to the working
                 24-bit picture) beside Pillow's Image.open(BytesIO(bytes)).load() in this process,
                 the same number of repetitions in each round;
  whole process  kadrio-cli info FILE beside vips avg FILE (start, read, decode, exit).

    /usr/bin/python3 bench/png_side_by_side.py --build build [--rounds 9] [FILE.png ...]

Without files, a 6000x4000 photo-like picture is saved by Pillow at its default compression.
Needs python3-pil and libvips-tools. Prints medians and the ratios ours / peer (at most 1: ours is
as fast or faster).
"""
import argparse
import io
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_pillow import photo_like  # noqa: E402


def ours_in_process(bench, path, out, reps):
    env = dict(os.environ, KBENCH_REPS=str(reps))
    proc = subprocess.run([bench, "png-decode", path, out], env=env, capture_output=True, text=True, check=True)
    return [float(line.split("=", 1)[1]) for line in proc.stdout.splitlines() if line.startswith("time_ms=")]


def pillow_in_process(data, reps):
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        im = Image.open(io.BytesIO(data))
        im.load()
        times.append((time.perf_counter() - start) * 1000.0)
    return times


def whole_process(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="build folder holding bench/kadrio-bench and bin/kadrio-cli")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--reps", type=int, default=3, help="in-process repetitions per round (default 3)")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "kadrio-bench")
    cli = os.path.join(args.build, "bin", "kadrio-cli")
    workdir = tempfile.mkdtemp(prefix="kadrio-png-")
    files = args.files
    if not files:
        files = [os.path.join(workdir, "p6000x4000.png")]
        photo_like(6000, 4000, 1).save(files[0], "PNG")
    out = os.path.join(workdir, "out.bmp")

    print("%-22s %10s %10s %6s %10s %10s %6s" % ("file", "ours ms", "Pillow ms", "ratio", "cli ms", "vips ms", "ratio"))
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        with Image.open(io.BytesIO(data)) as im:
            if im.mode != "RGB":
                print(f"{path}: {im.mode}, not RGB; left out")
                continue
        times = {"ours": [], "pillow": [], "cli": [], "vips": []}
        runs = {
            "ours": lambda: ours_in_process(bench, path, out, args.reps),
            "pillow": lambda: pillow_in_process(data, args.reps),
            "cli": lambda: [whole_process([cli, "info", path])],
            "vips": lambda: [whole_process(["vips", "avg", path])],
        }
        for _ in range(args.rounds):
            order = list(runs)
            random.shuffle(order)
            for name in order:
                times[name] += runs[name]()
        m = {k: statistics.median(v) for k, v in times.items()}
        print("%-22s %10.1f %10.1f %6.2f %10.1f %10.1f %6.2f" % (
            os.path.basename(path)[:22], m["ours"], m["pillow"], m["ours"] / m["pillow"],
            m["cli"], m["vips"], m["cli"] / m["vips"]), flush=True)
    print(f"\n{args.rounds} rounds; {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
