#!/usr/bin/python3
"""Measures the plain background: the same person on several busy scenes must give the same photo.

Each portrait on a plain studio backdrop is keyed out (a smooth plate fitted to the backdrop, the
alpha from the distance to it, holes inside the person filled), set on busy scenes without faces
(the public-domain pictures of python3-skimage) and on white, and made into a photo by
`kadrio-cli photo ... --background white` with the same marking. It prints, per portrait and
over all, CIE76 Delta-E:

  between  the mean over the photo between the outputs of two scenes (every pair);
  band99   the 99th percentile in the band around the person's outline between them;
  to_white the mean between an output and the person keyed onto white (cut without --background);

and the photo check's background_plain, background_colour and background_shadow on every output.

Needs python3-numpy, python3-pil, python3-scipy and python3-skimage (apt-get install python3-skimage).

  /usr/bin/python3 tools/plain_background_check.py --cli build/bin/kadrio-cli \\
      --labels ../shared/data/faces/labels.json ../shared/data/faces/franck1.jpg ...
"""
import argparse
import itertools
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage

SCENES = ["coffee.png", "rocket.jpg", "motorcycle_left.png", "chelsea.png", "brick.png", "grass.png"]
SKIMAGE_DATA = "/usr/lib/python3/dist-packages/skimage/data"
CHECKS = ["background_plain", "background_colour", "background_shadow"]


def srgb_to_lab(rgb):
    """CIELAB (D65) of 8-bit sRGB, arrays of shape (..., 3)."""
    c = rgb.astype(np.float64) / 255
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), xyz * 24389 / 27 / 116 + 16 / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def delta_e(a, b):
    return np.linalg.norm(srgb_to_lab(a) - srgb_to_lab(b), axis=-1)


def fit_plate(img, sample):
    """A quadratic surface per channel through the backdrop's pixels (`sample` true)."""
    h, w, _ = img.shape
    yy, xx = np.mgrid[0:h, 0:w]
    x, y = xx / w, yy / h
    basis = np.stack([np.ones_like(x), x, y, x * x, x * y, y * y], -1)
    plate = np.empty_like(img)
    for c in range(3):
        coef, *_ = np.linalg.lstsq(basis[sample], img[..., c][sample], rcond=None)
        plate[..., c] = basis @ coef
    return plate


def key_out(img):
    """The alpha of the person against a plain backdrop, and the backdrop's plate."""
    h, w, _ = img.shape
    border = np.zeros((h, w), bool)
    m = max(4, int(0.05 * min(h, w)))
    border[:m, :] = True
    border[:int(0.6 * h), :m] = True
    border[:int(0.6 * h), -m:] = True
    sample = border.copy()
    for _ in range(3):  # drop what is not backdrop (hair reaching the edge, a logo)
        plate = fit_plate(img, sample)
        d = np.linalg.norm(img - plate, axis=-1)
        limit = max(6.0, 2.5 * np.median(d[sample]))
        sample = border & (d < limit)
    # A mixed pixel lies part way from the backdrop to the person's own colour there: its distance
    # is measured against the distance of the person's sure pixels nearby.
    t0 = limit
    sure = d > limit + 60
    reach = max(3, int(0.03 * min(h, w)))
    weight = ndimage.uniform_filter(sure.astype(np.float64), 2 * reach + 1)
    near = ndimage.uniform_filter(np.where(sure, d, 0.0), 2 * reach + 1) / np.maximum(weight, 1e-6)
    near = np.where(weight > 1e-3, near, limit + 60)
    alpha = np.clip((d - t0) / np.maximum(near - t0, 1.0), 0, 1)
    # Backdrop is what connects to the frame's top and sides through pixels not surely person.
    labels, _ = ndimage.label(~sure)
    outside = set(np.unique(labels[border & ~sure])) - {0}
    backdrop = np.isin(labels, list(outside))
    alpha[~backdrop] = 1
    return alpha, plate


def scene(name, h, w):
    s = Image.open(os.path.join(SKIMAGE_DATA, name)).convert("RGB")
    scale = max(w / s.width, h / s.height)
    s = s.resize((max(w, round(s.width * scale)), max(h, round(s.height * scale))), Image.LANCZOS)
    left, top = (s.width - w) // 2, (s.height - h) // 2
    return np.asarray(s.crop((left, top, left + w, top + h)), np.float64)


def run(cli, args):
    out = subprocess.run([cli] + args, capture_output=True, text=True)
    if out.returncode not in (0, 1):
        sys.exit(f"{' '.join(args)}: exit {out.returncode}: {out.stderr.strip()}")
    return out


SETTINGS = []  # the Settings file the photos are made with


def make(cli, src, dst, marking, template, background):
    args = ["photo", src, dst, "--crown", marking[0], "--chin", marking[1], "--template", template,
            "--quality", "100"] + SETTINGS
    if background:
        args += ["--background", background]
    out = run(cli, args)
    if out.returncode != 0:
        sys.exit(f"{src}: {out.stderr.strip()}")
    return np.asarray(Image.open(dst).convert("RGB"), np.float64)


def checks(cli, path, template):
    out = run(cli, ["check", path, "--template", template, "--json"] + SETTINGS)
    found = {c["id"]: c for c in json.loads(out.stdout)["checks"]}
    return {k: (found[k]["verdict"], found[k].get("value")) for k in CHECKS}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", default="build/bin/kadrio-cli")
    ap.add_argument("--labels", help="labels.json with crown and chin per picture (by file name)")
    ap.add_argument("--template", default="ICAO")
    ap.add_argument("--scenes", nargs="*", default=SCENES)
    ap.add_argument("--keep", help="a folder to keep the pictures in")
    ap.add_argument("portraits", nargs="+")
    a = ap.parse_args()
    labels = json.load(open(a.labels)) if a.labels else {}
    work = a.keep or tempfile.mkdtemp(prefix="plainbg-")
    os.makedirs(work, exist_ok=True)
    # The shipped settings without straightening: the eye line found on each scene differs by a
    # fraction of a degree, which would turn the outputs apart.
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "kadrio.ini")
    lines = [l for l in open(shipped, encoding="utf-8").read().splitlines() if not l.startswith("Straighten=")]
    lines.insert(lines.index("[Data]") + 1, "Straighten=0")
    settings = os.path.join(work, "kadrio.ini")
    open(settings, "w", encoding="utf-8").write("\n".join(lines) + "\n")
    SETTINGS[:] = ["--settings", settings]
    totals = {"between": [], "band": [], "to_white": []}
    failed = []
    for path in a.portraits:
        name = os.path.splitext(os.path.basename(path))[0]
        img = np.asarray(Image.open(path).convert("RGB"), np.float64)
        # Studio portraits end at the shoulders: the body is carried on below by repeating the
        # last rows, so the frame's bottom stays inside (the room above the head may not).
        img = np.concatenate([img, np.repeat(img[-1:], img.shape[0] // 2, axis=0)])
        h, w, _ = img.shape
        if name in labels and labels[name].get("crown"):
            crown, chin = labels[name]["crown"], labels[name]["chin"]
        else:
            found = run(a.cli, ["head", path]).stdout.split()
            crown, chin = [int(v) for v in found[2].split(",")], [0, int(found[4])]
        marking = (f"{int(crown[0])},{int(crown[1])}", str(int(chin[1])))
        alpha, plate = key_out(img)
        person = img - (1 - alpha[..., None]) * plate  # alpha * F
        files = {}
        for s in a.scenes + ["white"]:
            ground = np.full_like(img, 255.0) if s == "white" else scene(s, h, w)
            composed = np.clip(person + (1 - alpha[..., None]) * ground, 0, 255)
            files[s] = os.path.join(work, f"{name}_{os.path.splitext(s)[0]}.png")
            Image.fromarray(np.round(composed).astype(np.uint8)).save(files[s])
        alpha_file = os.path.join(work, f"{name}_alpha.png")
        Image.fromarray(np.round(alpha * 255).astype(np.uint8)).convert("RGB").save(alpha_file)
        cut_alpha = make(a.cli, alpha_file, os.path.join(work, f"{name}_alpha.jpg"), marking, a.template, None)[..., 0]
        inside = cut_alpha > 127
        reach = max(2, round(cut_alpha.shape[1] / 70))
        band = ndimage.binary_dilation(inside, iterations=reach) & ~ndimage.binary_erosion(inside, iterations=reach)
        reference = make(a.cli, files["white"], os.path.join(work, f"{name}_white_ref.jpg"), marking, a.template, None)
        outputs = {}
        for s in a.scenes:
            dst = os.path.join(work, f"{name}_{os.path.splitext(s)[0]}_out.jpg")
            outputs[s] = make(a.cli, files[s], dst, marking, a.template, "white")
            verdicts = checks(a.cli, dst, a.template)
            bad = {k: v for k, v in verdicts.items() if v[0] != "pass"}
            if bad:
                failed.append((dst, bad))
        between, band99 = [], []
        for s, t in itertools.combinations(a.scenes, 2):
            d = delta_e(outputs[s], outputs[t])
            between.append(d.mean())
            band99.append(np.percentile(d[band], 99))
        to_white = [delta_e(outputs[s], reference).mean() for s in a.scenes]
        totals["between"] += between
        totals["band"] += band99
        totals["to_white"] += to_white
        print(f"{name:12s} between mean {np.mean(between):5.2f} (worst {max(between):5.2f})  "
              f"band p99 {np.mean(band99):5.2f} (worst {max(band99):5.2f})  "
              f"to white {np.mean(to_white):5.2f} (worst {max(to_white):5.2f})")
    print(f"{'all':12s} between mean {np.mean(totals['between']):5.2f} (worst {max(totals['between']):5.2f})  "
          f"band p99 {np.mean(totals['band']):5.2f} (worst {max(totals['band']):5.2f})  "
          f"to white {np.mean(totals['to_white']):5.2f} (worst {max(totals['to_white']):5.2f})")
    for dst, bad in failed:
        print(f"check not passed: {dst}: {bad}")
    print(f"{len(failed)} of {len(a.portraits) * len(a.scenes)} outputs failed a background check; pictures in {work}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
