#!/usr/bin/python3
"""Accuracy of the head suggestion: runs `kadrio-cli head` on labelled faces and on pictures
without a face, and prints the errors in % of the labelled head height (crown to chin).

Usage: tools/head_accuracy.py [--cli PATH] [--keep DIR] [--faces DIR]

The labelled set is a folder of faces with a labels.json (--faces, by default ../shared/data/faces
beside the repository when it is there) plus tests/data/faces (labels in its README.md); a face
in both is counted once. The faces of tests/data/faces are also measured mirrored, enlarged into
a 4000 x 3000 frame, halved and recompressed, and set at half size in a frame of its own size;
and those with a labelled crown against busy backgrounds: everything above the chin outside an
ellipse around the head (its top at the crown) replaced by a made texture (blobs, planks, rings,
leaves, strokes like hair).
The chin's signed error is negative where the suggested chin lies above the labelled one.
The pictures without a face come from Debian's python3-skimage data when it is installed,
read where they are installed; a few plain pictures are made here.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

import random

from PIL import Image, ImageDraw, ImageFilter, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
FACES = os.path.join(REPO, 'tests', 'data', 'faces')
SHARED = os.path.join(os.path.dirname(REPO), 'shared', 'data', 'faces')

# file: (crown x, crown y or None when not labelled, chin x, chin y, top of the head for the
# height when the crown is not labelled)
LABELS = {
    'astronaut.jpg': (230, 16, 228, 180, 16),
    'hopper.jpg': (265, None, 265, 328, 28),
    'monalisa.jpg': (370, 87, 345, 406, 87),
}

SKIMAGE = '/usr/lib/python3/dist-packages/skimage/data'
NO_FACE = ['chelsea.png', 'coffee.png', 'coins.png', 'horse.png', 'hubble_deep_field.jpg', 'moon.png',
           'page.png', 'rocket.jpg', 'text.png', 'brick.png', 'grass.png', 'gravel.png', 'color.png',
           'logo.png', 'retina.jpg', 'ihc.png', 'motorcycle_left.png', 'clock_motion.png', 'phantom.png',
           'cell.png', 'microaneurysms.png', 'chessboard_RGB.png']


class Case:
    def __init__(self, path, crown_y, chin_y, top_y):
        self.path, self.crown_y, self.chin_y, self.top_y = path, crown_y, chin_y, top_y


def variants(out):
    """The labelled faces and their variants, written into `out`."""
    cases = []
    for name, (cx, cy, _, chin, top) in sorted(LABELS.items()):
        src = os.path.join(FACES, name)
        img = Image.open(src).convert('RGB')
        w, h = img.size
        base = os.path.splitext(name)[0]
        mirrored = os.path.join(out, base + '-mirrored.png')
        ImageOps.mirror(img).save(mirrored)
        cases.append(Case(mirrored, cy, chin, top))

        k = 2900 / h  # enlarged to nearly the frame's height, off centre
        big = Image.new('RGB', (4000, 3000), (118, 124, 110))
        big.paste(img.resize((round(w * k), round(h * k)), Image.LANCZOS), (2800 - round(w * k) // 2, 40))
        path = os.path.join(out, base + '-4000x3000.jpg')
        big.save(path, quality=90)
        cases.append(Case(path, None if cy is None else 40 + cy * k, 40 + chin * k, 40 + top * k))

        half = os.path.join(out, base + '-half.jpg')
        img.resize((w // 2, h // 2), Image.LANCZOS).save(half, quality=70)
        cases.append(Case(half, None if cy is None else cy / 2, chin / 2, top / 2))

        k = 0.5  # small in a frame of the picture's size: the face about 1/10 of its width
        wide = Image.new('RGB', (w, h), (200, 200, 200))
        wide.paste(img.resize((round(w * k), round(h * k)), Image.LANCZOS), (w // 4, h // 3))
        path = os.path.join(out, base + '-small.png')
        wide.save(path)
        cases.append(Case(path, None if cy is None else h // 3 + cy * k, h // 3 + chin * k, h // 3 + top * k))
    return cases


TEXTURES = ('blobs', 'planks', 'rings', 'leaves', 'strokes')


def texture(kind, w, h, seed):
    """A busy background of `kind`, the same for the same seed."""
    r = random.Random(seed)
    s = max(w, h)
    if kind == 'leaves':
        img = Image.new('RGB', (w, h), (30, 50, 20))
    elif kind == 'strokes':
        img = Image.new('RGB', (w, h), (70, 50, 35))
    else:
        img = Image.new('RGB', (w, h), (120, 100, 80))
    d = ImageDraw.Draw(img)
    if kind == 'blobs':
        for _ in range(900):
            x, y, a = r.uniform(0, w), r.uniform(0, h), r.uniform(s / 120, s / 25)
            g = r.randint(40, 220)
            d.ellipse([x - a, y - a * r.uniform(.4, 1), x + a, y + a * r.uniform(.4, 1)],
                      fill=(r.randint(30, g), g, r.randint(20, g)))
    elif kind == 'planks':
        width = max(4, s // 18)
        for i in range(-h, w, width):
            c = r.randint(90, 190)
            d.polygon([(i, 0), (i + width, 0), (i + width + h, h), (i + h, h)], fill=(c, int(c * .6), int(c * .35)))
    elif kind == 'rings':
        for _ in range(12):
            x, y, a = r.uniform(0, w), r.uniform(0, h), r.uniform(s / 10, s / 4)
            d.ellipse([x - a, y - a, x + a, y + a], fill=(r.randint(150, 255), r.randint(120, 240), r.randint(80, 220)),
                      outline=(60, 30, 10), width=max(2, s // 80))
    elif kind == 'leaves':
        for _ in range(2500):
            x, y, a = r.uniform(0, w), r.uniform(0, h), r.uniform(s / 150, s / 50)
            g = r.randint(50, 160)
            d.ellipse([x - a, y - a / 2, x + a, y + a / 2], fill=(r.randint(20, g // 2), g, r.randint(10, g // 3)))
        img = img.filter(ImageFilter.GaussianBlur(s / 800))
    elif kind == 'strokes':
        for _ in range(1500):
            x, y, l = r.uniform(0, w), r.uniform(0, h), r.uniform(s / 30, s / 8)
            c = r.randint(30, 140)
            d.line([x, y, x + r.uniform(-l, l), y + r.uniform(-l, l)], fill=(c, int(c * .75), int(c * .5)), width=2)
    return img


def busy(img, crown, chin, kind, seed, half_width):
    """`img` with everything above the chin outside an ellipse around the head replaced by a texture.
    The ellipse's top is the crown; it is `half_width` x the head height either side."""
    w, h = img.size
    (cx, cy), (hx, hy) = crown, chin
    height = hy - cy
    mask = Image.new('L', (w, h), 255)
    d = ImageDraw.Draw(mask)
    mx = (cx + hx) / 2
    d.ellipse([mx - half_width * height, cy - 1, mx + half_width * height, hy + 0.1 * height], fill=0)
    d.rectangle([0, hy, w, h], fill=0)
    return Image.composite(texture(kind, w, h, seed), img, mask.filter(ImageFilter.GaussianBlur(1.0)))


def busy_variants(out):
    """The faces of tests/data/faces with a labelled crown, against busy backgrounds."""
    cases = []
    for name, (cx, cy, hx, chin, top) in sorted(LABELS.items()):
        if cy is None:
            continue
        img = Image.open(os.path.join(FACES, name)).convert('RGB')
        base = os.path.splitext(name)[0]
        for kind in TEXTURES:
            for seed in (1, 2):
                for half_width in (0.38, 0.45):
                    path = os.path.join(out, '%s-%s%d-%d.jpg' % (base, kind, seed, round(half_width * 100)))
                    busy(img, (cx, cy), (hx, chin), kind, seed, half_width).save(path, quality=92)
                    cases.append(Case(path, cy, chin, top))
    return cases


def labelled_set(folder):
    """The faces of `folder`/labels.json plus those of tests/data/faces not among them."""
    cases, names = [], set()
    labels_file = os.path.join(folder, 'labels.json') if folder else ''
    if labels_file and os.path.exists(labels_file):
        with open(labels_file) as f:
            labels = json.load(f)
        files = {os.path.splitext(n)[0]: n for n in os.listdir(folder)}
        for stem, label in sorted(labels.items()):
            if stem.startswith('_') or stem not in files:
                continue
            chin = label['chin'][1]
            crown = label['crown'][1] if label.get('crown') else None
            top = crown if crown is not None else chin - label['H']
            cases.append(Case(os.path.join(folder, files[stem]), crown, chin, top))
            names.add(stem)
    for name, (_, cy, _, chin, top) in sorted(LABELS.items()):
        if os.path.splitext(name)[0] not in names:
            cases.append(Case(os.path.join(FACES, name), cy, chin, top))
    return cases


def no_face_pictures(out):
    paths = [os.path.join(SKIMAGE, n) for n in NO_FACE if os.path.exists(os.path.join(SKIMAGE, n))]
    for name, colour in (('white', (255, 255, 255)), ('skin', (224, 172, 140)), ('black', (0, 0, 0))):
        path = os.path.join(out, name + '.png')
        Image.new('RGB', (640, 480), colour).save(path)
        paths.append(path)
    noise = os.path.join(out, 'noise.png')
    Image.effect_noise((640, 480), 80).convert('RGB').save(noise)
    paths.append(noise)
    return paths


def run_head(cli, paths):
    """{path: (crown x, crown y, chin y) or None}"""
    r = subprocess.run([cli, 'head'] + paths, capture_output=True, text=True)
    found = {p: None for p in paths}
    for line in r.stdout.splitlines():
        path, rest = line.rsplit(': crown ', 1)
        crown, chin = rest.split(' chin ')
        x, y = crown.split(',')
        if found.get(path) is None:  # the marked face comes first
            found[path] = (float(x), float(y), float(chin.split()[0]))
    return found


def summary(name, values):
    if not values:
        return '%-12s no values' % name
    s = sorted(values)
    p90 = s[min(len(s) - 1, max(0, -(-9 * len(s) // 10) - 1))]
    return '%-12s median %5.1f %%   90th percentile %5.1f %%   worst %5.1f %%   (%d faces)' % (
        name, statistics.median(s), p90, s[-1], len(s))


def measure(title, cases, found):
    """Prints one line per face and the summary; returns the faces missed."""
    crown, chin, signed, height, missed = [], [], [], [], []
    print('%s\n%-44s %8s %8s %8s' % (title, 'face', 'crown', 'chin', 'height'))
    for c in cases:
        got = found[c.path]
        if got is None:
            missed.append(c.path)
            print('%-44s   MISSED' % os.path.basename(c.path))
            continue
        h = c.chin_y - c.top_y
        e_signed = 100 * (got[2] - c.chin_y) / h
        chin.append(abs(e_signed))
        signed.append(e_signed)
        cells = ['%7s ' % '-', '%+7.1f%%' % e_signed, '%7s ' % '-']
        if c.crown_y is not None:
            e_crown = 100 * (got[1] - c.crown_y) / h
            e_height = 100 * abs((got[2] - got[1]) - h) / h
            crown.append(abs(e_crown))
            height.append(e_height)
            cells[0], cells[2] = '%+7.1f%%' % e_crown, '%7.1f%%' % e_height
        print('%-44s %s %s %s' % (os.path.basename(c.path), *cells))
    print()
    print(summary('crown', crown))
    print(summary('chin', chin))
    print(summary('head height', height))
    if signed:
        print('chin bias    mean %+5.2f %%   above the labelled chin in %d of %d' % (
            statistics.mean(signed), sum(1 for e in signed if e < 0), len(signed)))
    print('faces missed: %d of %d\n' % (len(missed), len(cases)))
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cli', default=os.path.join(REPO, 'build', 'bin', 'kadrio-cli'))
    parser.add_argument('--faces', default=SHARED if os.path.isdir(SHARED) else None,
                        help='a folder of faces with a labels.json (default: %(default)s)')
    parser.add_argument('--keep', help='write the made pictures into this folder and keep them')
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        out = args.keep or tmp
        os.makedirs(out, exist_ok=True)
        labelled = labelled_set(args.faces)
        made = variants(out)
        crowded = busy_variants(out)
        negatives = no_face_pictures(out)
        found = run_head(args.cli, [c.path for c in labelled + made + crowded] + negatives)

    missed = measure('the labelled set', labelled, found)
    missed += measure('variants of tests/data/faces', made, found)
    missed += measure('tests/data/faces against busy backgrounds', crowded, found)
    false_found = [p for p in negatives if found[p] is not None]
    print('pictures without a face: %d, a face reported in %d%s' % (
        len(negatives), len(false_found), (' (' + ', '.join(map(os.path.basename, false_found)) + ')') if false_found else ''))
    return 1 if missed or false_found else 0


if __name__ == '__main__':
    sys.exit(main())
