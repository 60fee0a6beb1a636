#!/usr/bin/python3
"""Side-by-side timing of Kadrio's imaging routines and Pillow's equivalents.

Needs Debian's Pillow for Python 3, which only this script uses (not the build):
    apt-get install python3-pil
and Debian's own interpreter, /usr/bin/python3, which is the one that sees that package.

Usage:
    /usr/bin/python3 bench/compare_pillow.py --bench BUILD/bench/kadrio-bench [--reps 7] [--workdir DIR]

The script makes its test pictures (photo-like BMPs of 6000x4000, 4000x3000 and 362x466 pixels
and a 24-megapixel JPEG and PNG), then for each operation runs kadrio-bench (KBENCH_REPS repetitions in
one process, on every core and again on one thread) and the same work in Pillow in this process,
the same number of times, on the same machine in the same run. Only the operation itself is
timed on both sides: loading the input and writing the output are outside the clock. Medians
are printed with the ratio Pillow / Kadrio (above 1: Kadrio is faster).
"""

import argparse
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from PIL import Image, ImageDraw, ImageFilter
except ImportError:  # pragma: no cover
    sys.exit("Pillow is missing: apt-get install python3-pil")


def photo_like(width, height, seed):
    """Smooth shading, a few soft shapes and fine grain: something like a photo."""
    r = Image.linear_gradient("L").resize((width, height))
    g = Image.radial_gradient("L").resize((width, height))
    b = Image.linear_gradient("L").rotate(90).resize((width, height))
    img = Image.merge("RGB", (r, g, b))
    draw = ImageDraw.Draw(img)
    step = max(width, height) // 6
    for i in range(8):
        x = (seed * 97 + i * 211) % width
        y = (seed * 57 + i * 131) % height
        colour = ((i * 53) % 256, (i * 97 + 40) % 256, (i * 29 + 90) % 256)
        draw.ellipse([x - step // 2, y - step // 3, x + step // 2, y + step // 3], fill=colour)
    img = img.filter(ImageFilter.GaussianBlur(max(1, min(width, height) // 200)))
    noise = Image.effect_noise((width, height), 24).convert("RGB")
    return Image.blend(img, noise, 0.12)


def lighten_table():
    """The same table as Kadrio's Lighten(10): c + (255 - c) * 25 // 255 for each channel."""
    amount = int(10 / 100 * 255)  # 25
    lut = [min(255, c + (255 - c) * amount // 255) for c in range(256)]
    return lut * 3


# Sharpen of strength 2: 2c - 0.2 * (c + four neighbours).
SHARPEN_KERNEL = ImageFilter.Kernel((3, 3), [0, -0.2, 0, -0.2, 1.8, -0.2, 0, -0.2, 0], scale=1, offset=0)


def pillow_tile(img, cols, rows):
    w, h = img.size
    sheet = Image.new("RGB", (w * cols, h * rows))
    for r in range(rows):
        for c in range(cols):
            sheet.paste(img, (c * w, r * h))
    return sheet


def time_pillow(fn, reps):
    times = []
    result = None
    for _ in range(reps):
        start = time.perf_counter()
        result = fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return times, result


def time_kadrio(bench, op, src, out, args, reps, threads=None):
    env = dict(os.environ, KBENCH_REPS=str(reps))
    env.pop("KBENCH_THREADS", None)
    if threads is not None:
        env["KBENCH_THREADS"] = str(threads)
    proc = subprocess.run([bench, op, src, out] + [str(a) for a in args], env=env, capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"kadrio-bench {op} failed ({proc.returncode}): {proc.stderr.strip()}")
    times = [float(line.split("=", 1)[1]) for line in proc.stdout.splitlines() if line.startswith("time_ms=")]
    if len(times) != reps:
        raise RuntimeError(f"kadrio-bench {op} printed {len(times)} times, expected {reps}")
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", required=True, help="path of the built kadrio-bench")
    parser.add_argument("--reps", type=int, default=7, help="repetitions of each operation (default 7)")
    parser.add_argument("--workdir", help="folder for the test pictures (default: a temporary folder)")
    parser.add_argument("--pillow-blocks", type=int, default=0,
                        help="let Pillow keep this many freed 16 MB memory blocks for reuse (Pillow's default is 0: "
                             "every new picture gets fresh memory, and so pays its page faults)")
    opts = parser.parse_args()
    if opts.pillow_blocks:
        Image.core.set_blocks_max(opts.pillow_blocks)

    workdir = opts.workdir or tempfile.mkdtemp(prefix="kadrio-compare-")
    os.makedirs(workdir, exist_ok=True)
    path = lambda name: os.path.join(workdir, name)

    print(f"Making test pictures in {workdir} ...", flush=True)
    pictures = {
        "24mp": (photo_like(6000, 4000, 1), "p6000x4000.bmp"),
        "12mp": (photo_like(4000, 3000, 2), "p4000x3000.bmp"),
        "small": (photo_like(362, 466, 3), "p362x466.bmp"),
    }
    for img, name in pictures.values():
        img.save(path(name), "BMP")
    pictures["24mp"][0].save(path("p6000x4000.jpg"), "JPEG", quality=90)
    with open(path("p6000x4000.jpg"), "rb") as f:
        jpeg_bytes = f.read()
    pictures["24mp"][0].save(path("p6000x4000.png"), "PNG")  # Pillow's default compression
    with open(path("p6000x4000.png"), "rb") as f:
        png_bytes = f.read()

    # Both sides start from the same decoded files.
    loaded = {}
    for key, (_, name) in pictures.items():
        im = Image.open(path(name))
        im.load()
        loaded[key] = im

    big, mid, small = loaded["24mp"], loaded["12mp"], loaded["small"]
    lut = lighten_table()

    def decode():
        im = Image.open(io.BytesIO(jpeg_bytes))
        im.load()
        return im

    def decode_png():
        im = Image.open(io.BytesIO(png_bytes))
        im.load()
        return im

    def encode():
        buf = io.BytesIO()
        big.save(buf, "JPEG", quality=80)
        return buf

    cases = [
        ("Lanczos3 6000x4000 -> 600x400", "resize", "p6000x4000.bmp", (600, 400, "lanczos3"), (600, 400),
         lambda: big.resize((600, 400), Image.Resampling.LANCZOS)),
        ("Lanczos3 4000x3000 -> 413x531", "resize", "p4000x3000.bmp", (413, 531, "lanczos3"), (413, 531),
         lambda: mid.resize((413, 531), Image.Resampling.LANCZOS)),
        ("Lanczos3 362x466 -> 413x531", "resize", "p362x466.bmp", (413, 531, "lanczos3"), (413, 531),
         lambda: small.resize((413, 531), Image.Resampling.LANCZOS)),
        ("Lighten 10 % 24 MP (point)", "lighten", "p6000x4000.bmp", (10,), (6000, 4000), lambda: big.point(lut)),
        ("Sharpen 2 24 MP (3x3 kernel)", "sharpen", "p6000x4000.bmp", (2,), (6000, 4000),
         lambda: big.filter(SHARPEN_KERNEL)),
        ("JPEG decode 24 MP", "jpeg-decode", "p6000x4000.jpg", (), (6000, 4000), decode),
        ("PNG decode 24 MP", "png-decode", "p6000x4000.png", (), (6000, 4000), decode_png),
        ("JPEG encode q80 24 MP", "jpeg-encode", "p6000x4000.bmp", (80,), (6000, 4000), encode),
        ("Tile 4x2 of 362x466", "tile", "p362x466.bmp", (4, 2), (1448, 932), lambda: pillow_tile(small, 4, 2)),
    ]

    header = f"{'operation':32} {'Pillow ms':>10} {'Kadrio ms':>10} {'ratio':>7} {'Kadrio 1 thr':>13} {'ratio':>7}"
    print(f"\nmedians of {opts.reps} repetitions; ratio = Pillow / Kadrio (above 1: Kadrio is faster)")
    print(header)
    print("-" * len(header))
    for title, op, src, args, size, pillow_fn in cases:
        out = path(f"out-{op}.jpg" if op == "jpeg-encode" else f"out-{op}.bmp")
        kadrio_all = statistics.median(time_kadrio(opts.bench, op, path(src), out, args, opts.reps))
        with Image.open(out) as check:
            if check.size != size:
                raise RuntimeError(f"kadrio-bench {op} wrote {check.size}, expected {size}")
        kadrio_one = statistics.median(time_kadrio(opts.bench, op, path(src), out, args, opts.reps, threads=1))
        pillow_times, result = time_pillow(pillow_fn, opts.reps)
        if isinstance(result, Image.Image) and result.size != size:
            raise RuntimeError(f"Pillow {op} gave {result.size}, expected {size}")
        pillow = statistics.median(pillow_times)
        print(f"{title:32} {pillow:10.2f} {kadrio_all:10.2f} {pillow / kadrio_all:7.2f} "
              f"{kadrio_one:13.2f} {pillow / kadrio_one:7.2f}", flush=True)

    print(f"\nPillow {Image.__version__} (memory blocks kept for reuse: {opts.pillow_blocks}), "
          f"Python {sys.version.split()[0]}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
