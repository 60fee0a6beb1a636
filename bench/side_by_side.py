#!/usr/bin/python3
"""Runs our JPEG decode and encode beside the JPEG library's own, and the tone routines beside a
plain memcpy of the same 24 MP picture, in one run of kadrio_benchmarks (repetitions interleaved
at random, so a busy spell on the machine falls on both sides), and prints the median times and
their ratios.

    /usr/bin/python3 bench/side_by_side.py [--bench build/bench/kadrio_benchmarks] [--reps 15]
"""
import argparse
import json
import subprocess
import sys

PAIRS = [
    ("JPEG decode 24 MP", "BM_DecodeJpeg_24MP/real_time", "BM_DecodeJpeg_24MP_Library/real_time"),
    ("HEIC decode 12 MP", "BM_DecodeHeic_12MP/real_time", "BM_DecodeHeic_12MP_Library/real_time"),
    ("HEIC grid decode 12 MP", "BM_DecodeHeicGrid_12MP/real_time", "BM_DecodeHeicGrid_12MP_Library/real_time"),
    ("WebP decode 12 MP", "BM_DecodeWebp_12MP/real_time", "BM_DecodeWebp_12MP_Library/real_time"),
    ("JPEG encode 24 MP q80", "BM_EncodeJpeg_24MP_q80/real_time", "BM_EncodeJpeg_24MP_q80_Library/real_time"),
    ("Lighten 10, one thread", "BM_Lighten10_24MP/1/real_time", "BM_Memcpy_24MP/real_time"),
    ("Lighten 10, all cores", "BM_Lighten10_24MP/2/real_time", "BM_Memcpy_24MP/real_time"),
    ("Darken 10, all cores", "BM_Darken10_24MP/2/real_time", "BM_Memcpy_24MP/real_time"),
    ("Contrast 10, all cores", "BM_Contrast10_24MP/2/real_time", "BM_Memcpy_24MP/real_time"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default="build/bench/kadrio_benchmarks")
    parser.add_argument("--reps", type=int, default=15)
    args = parser.parse_args()
    names = sorted({n for _, a, b in PAIRS for n in (a, b)})
    pattern = "^(" + "|".join(n.replace("/real_time", "") + "/" for n in names) + ")"
    out = subprocess.run(
        [args.bench, "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % args.reps,
         "--benchmark_enable_random_interleaving=true", "--benchmark_format=json",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = (b["real_time"], b["cpu_time"])
    print("%-26s %12s %12s %8s %8s" % ("", "ours ms", "floor ms", "real", "cpu"))
    for label, ours, floor in PAIRS:
        if ours not in medians or floor not in medians:
            print("%-26s missing from the run" % label)
            continue
        (ro, co), (rf, cf) = medians[ours], medians[floor]
        print("%-26s %12.2f %12.2f %7.2fx %7.2fx" % (label, ro, rf, ro / rf, co / cf))
    return 0


if __name__ == "__main__":
    sys.exit(main())
