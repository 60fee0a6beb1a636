#!/usr/bin/python3
"""How the photos Kadrio frames by itself fare against its own photo check: makes photos with
suggested markings (`kadrio-cli batch`, the same steps as `kadrio-cli photo`) from many faces
and from made phone-size scenes, on several templates, and prints the share that passes.

Usage: tools/photo_framing.py [--cli PATH] [--keep DIR] [--faces DIR] [--templates UK,ICAO,...]
                              [--jobs N] [--list]

The faces: every picture of ../shared/data/faces and ../shared/data/photos beside the repository
(when they are there) and of tests/data/faces, once each. Each face is used as it is (PNG), with
room made around it by repeating its edge pixels, and pasted into a phone-size scene of 3024 x 4032 (a lit wall, the face at a size and place that
differ from face to face, a few of them near an edge), saved in turn as HEIC, AVIF, WebP and a
sideways JPEG that its EXIF orientation sets upright (HEIC and AVIF need heif-enc, WebP cwebp;
a format whose encoder is missing is left out).

Every picture is first held below pure white (each channel at most 240), so that a pure-white
pixel in a photo made from it can only be the white the cut puts where it runs past the photo's
edge or where straightening turned it past. Blank: pixels of all channels >= 250 reached from
the photo's border, more than 0.1 % of the photo.

Figures, per template and over all (as the issue's "Done when" lists them):
  head_height passes; eye_line passes where the template states Eye_Line (the others: the share
  within ICAO's 50-70 %); centring passes on frontal faces (|yaw| <= 8 degrees by the check);
  photos with a blank corner or band; eye_distance failing on a print template (one without
  Pixels). --list prints every photo with its figures.
Needs python3-pil and python3-numpy.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(REPO), 'shared', 'data')
FACE_FOLDERS = [os.path.join(SHARED, 'faces'), os.path.join(SHARED, 'photos'), os.path.join(REPO, 'tests', 'data', 'faces')]
PICTURES = ('.png', '.jpg', '.jpeg')
TEMPLATES = 'UK,ICAO,USA,USA-DV,Italy'
CEILING = 240        # every input channel is held at or below this
BLANK_LEVEL = 250    # a made photo's pixel at or above this in every channel reads as blank
BLANK_SHARE = 0.001  # more than this share of the photo blank: a blank corner or band
FRONTAL_YAW = 8      # degrees


def faces(folders):
    """{stem: path}, the first folder naming a stem winning."""
    found = {}
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            stem, ext = os.path.splitext(name)
            if ext.lower() in PICTURES and stem not in found:
                found[stem] = os.path.join(folder, name)
    return found


def below_white(img):
    a = np.asarray(img.convert('RGB'), dtype=np.uint8)
    return Image.fromarray(np.minimum(a, CEILING))


def wall(w, h, seed):
    """A lit wall: a soft gradient of one light colour, a little grain."""
    rng = np.random.default_rng(seed)
    base = np.array([[205, 200, 190], [190, 198, 205], [200, 200, 200], [215, 205, 185]][seed % 4], dtype=float)
    y = np.linspace(-1, 1, h)[:, None, None]
    x = np.linspace(-1, 1, w)[None, :, None]
    light = 1 + 0.06 * x - 0.05 * y - 0.04 * (x * x + y * y)
    small = rng.normal(0, 3, (h // 8 + 1, w // 8 + 1, 1))
    grain = np.kron(small, np.ones((8, 8, 1)))[:h, :w]
    return Image.fromarray(np.clip(base * light + grain, 0, CEILING).astype(np.uint8))


def scene(img, index):
    """The face pasted into a 3024 x 4032 scene, its picture's height a share of the scene's that
    differs from face to face, and its place too (every fifth near the left or the right edge)."""
    w, h = 3024, 4032
    out = wall(w, h, index)
    share = (0.30, 0.38, 0.46, 0.34, 0.42)[index % 5]
    k = share * h / img.height
    face = img.resize((max(1, round(img.width * k)), max(1, round(img.height * k))), Image.LANCZOS)
    if index % 5 == 4:
        left = (30 if index % 2 else w - face.width - 30)
    else:
        left = (w - face.width) // 2 + (-1) ** index * (index % 3) * w // 12
    top = int(h * (0.18 + 0.04 * (index % 4)))
    left = max(0, min(w - face.width, left))
    # Feathered edges, so the pasted picture's border is no straight edge for the mask.
    mask = Image.new('L', face.size, 0)
    inset = max(2, min(face.size) // 40)
    ImageDraw.Draw(mask).rectangle([inset, inset, face.width - inset, face.height - inset], fill=255)
    mask = mask.filter(ImageFilter.GaussianBlur(inset / 2))
    out.paste(face, (left, top), mask)
    return below_white(out)


def padded(img):
    """The face with room around it, made by repeating its edge pixels (streaks in the
    background, as an examiner's extended copy has): half its height above and below, 0.6 of
    its width to each side."""
    a = np.asarray(img)
    h, w = a.shape[:2]
    return Image.fromarray(np.pad(a, ((h // 2, h // 2), (w * 3 // 5, w * 3 // 5), (0, 0)), mode='edge'))


def encoders():
    return {'heic': shutil.which('heif-enc'), 'webp': shutil.which('cwebp')}


def save_scene(img, base, kind, tools):
    """Writes `img` as `kind`; returns the path, or None when its encoder is missing."""
    png = base + '.png'
    if kind == 'heic' or kind == 'avif':
        if not tools['heic']:
            return None
        img.save(png)
        path = base + '.' + kind
        args = [tools['heic'], '-q', '70', '-o', path, png]
        if kind == 'avif':
            args.insert(1, '-A')
        subprocess.run(args, check=True, capture_output=True)
        os.remove(png)
        return path
    if kind == 'webp':
        if not tools['webp']:
            return None
        img.save(png)
        path = base + '.webp'
        subprocess.run([tools['webp'], '-q', '80', png, '-o', path], check=True, capture_output=True)
        os.remove(png)
        return path
    # Sideways: stored turned a quarter, with the EXIF orientation that sets it upright.
    path = base + '.jpg'
    exif = Image.Exif()
    exif[0x0112] = 6  # the stored picture is shown turned 90 degrees clockwise
    img.transpose(Image.Transpose.ROTATE_90).save(path, quality=92, exif=exif)
    return path


def inputs(out, folders):
    """Writes the pictures into `out`/faces and `out`/scenes; returns {path: kind}."""
    tools = encoders()
    made = {}
    os.makedirs(os.path.join(out, 'faces'), exist_ok=True)
    os.makedirs(os.path.join(out, 'scenes'), exist_ok=True)
    os.makedirs(os.path.join(out, 'padded'), exist_ok=True)
    kinds = ['heic', 'avif', 'webp', 'jpeg']
    for index, (stem, src) in enumerate(sorted(faces(folders).items())):
        img = Image.open(src)
        img.load()
        img = below_white(img)
        path = os.path.join(out, 'faces', stem + '.png')
        img.save(path)
        made[path] = 'face'
        path = os.path.join(out, 'padded', stem + '-padded.png')
        padded(img).save(path)
        made[path] = 'padded'
        kind = kinds[index % len(kinds)]
        path = save_scene(scene(img, index), os.path.join(out, 'scenes', stem + '-scene'), kind, tools)
        if path:
            made[path] = 'scene ' + kind
    return made


def blank_share(path):
    """The share of the photo that is near pure white and reached from its border."""
    a = np.asarray(Image.open(path).convert('RGB'))
    white = np.all(a >= BLANK_LEVEL, axis=2)
    if not white.any():
        return 0.0
    reached = np.zeros_like(white)
    reached[0, :] = white[0, :]
    reached[-1, :] = white[-1, :]
    reached[:, 0] |= white[:, 0]
    reached[:, -1] |= white[:, -1]
    # Grow the region through white pixels until it stops changing.
    while True:
        grown = reached.copy()
        grown[1:, :] |= reached[:-1, :]
        grown[:-1, :] |= reached[1:, :]
        grown[:, 1:] |= reached[:, :-1]
        grown[:, :-1] |= reached[:, 1:]
        grown &= white
        if (grown == reached).all():
            break
        reached = grown
    return float(reached.mean())


def run_batch(cli, folder, template, settings, out, jobs):
    os.makedirs(out, exist_ok=True)
    subprocess.run([cli, 'batch', folder, '--template', template, '--out', out, '--settings', settings,
                    '--jobs', str(jobs), '--overwrite'], capture_output=True, text=True)
    with open(os.path.join(out, 'report.json')) as f:
        return json.load(f)['rows']


def check_of(row, name):
    for c in row.get('checks') or []:
        if c.get('id') == name:
            return c
    return None


def template_facts(settings_path, names):
    """{name: (has Eye_Line, has Pixels)} from the Settings file."""
    facts, section = {}, None
    keys = {}
    with open(settings_path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line.startswith('[') and line.endswith(']'):
                section = line[1:-1]
                keys[section] = {}
            elif section and '=' in line:
                k, v = line.split('=', 1)
                keys[section][k.strip()] = v.strip()
    for n in names:
        k = keys.get(n, {})
        facts[n] = (bool(k.get('Eye_Line')), bool(k.get('Pixels')))
    return facts


class Tally:
    def __init__(self):
        self.n = 0
        self.passed = 0

    def add(self, ok):
        self.n += 1
        self.passed += 1 if ok else 0

    def text(self):
        if not self.n:
            return '     -'
        return '%3d/%-3d %5.1f %%' % (self.passed, self.n, 100.0 * self.passed / self.n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cli', default=os.path.join(REPO, 'build', 'bin', 'kadrio-cli'))
    parser.add_argument('--settings', default=os.path.join(REPO, 'resources', 'kadrio.ini'))
    parser.add_argument('--faces', action='append', help='a folder of faces (default: %s)' % ', '.join(FACE_FOLDERS))
    parser.add_argument('--templates', default=TEMPLATES)
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--keep', help='write the pictures and photos into this folder and keep them')
    parser.add_argument('--list', action='store_true', help='print every photo with its figures')
    args = parser.parse_args()
    templates = args.templates.split(',')
    facts = template_facts(args.settings, templates)

    with tempfile.TemporaryDirectory() as tmp:
        out = args.keep or tmp
        os.makedirs(out, exist_ok=True)
        made = inputs(out, args.faces or FACE_FOLDERS)
        settings = os.path.join(out, 'kadrio.ini')
        shutil.copyfile(args.settings, settings)
        rows = {}
        for t in templates:
            for folder in ('faces', 'padded', 'scenes'):
                rows[(t, folder)] = run_batch(args.cli, os.path.join(out, folder), t, settings,
                                              os.path.join(out, 'made', t, folder), args.jobs)

        columns = ['made', 'head_height', 'eye_line', 'eye_line (50-70 %)', 'centring (frontal)',
                   'no blank', 'eye_distance not failing (print)', 'not straightened']
        total = {c: Tally() for c in columns}
        per = {}
        messages = {}
        for (t, folder), trows in sorted(rows.items()):
            has_eye_line, online = facts[t]
            tally = per.setdefault(t, {c: Tally() for c in columns})
            for row in trows:
                written = row.get('status') in ('written', 'not written')
                for target in (tally, total):
                    target['made'].add(written)
                if not written:
                    key = (row.get('message') or row.get('status') or '').split('\n')[0]
                    messages[key] = messages.get(key, 0) + 1
                    if args.list:
                        print('%-8s %-34s %s' % (t, os.path.basename(row['file']), key))
                    continue
                head = check_of(row, 'head_height')
                eye = check_of(row, 'eye_line')
                centre = check_of(row, 'centring')
                yaw = check_of(row, 'yaw')
                ied = check_of(row, 'eye_distance')
                blank = blank_share(row['output'])
                frontal = yaw is not None and yaw.get('value') is not None and abs(yaw['value']) <= FRONTAL_YAW
                not_straight = 'Not straightened' in (row.get('message') or '')
                for target in (tally, total):
                    target['head_height'].add(head is not None and head.get('verdict') == 'pass')
                    if has_eye_line:
                        target['eye_line'].add(eye is not None and eye.get('verdict') == 'pass')
                    else:
                        target['eye_line (50-70 %)'].add(eye is not None and eye.get('verdict') == 'pass')
                    if frontal:
                        target['centring (frontal)'].add(centre is not None and centre.get('verdict') == 'pass')
                    target['no blank'].add(blank <= BLANK_SHARE)
                    if not online:
                        target['eye_distance not failing (print)'].add(ied is None or ied.get('verdict') != 'fail')
                    target['not straightened'].add(not_straight)
                if args.list:
                    def v(c):
                        if not c or c.get('value') is None:
                            return '-'
                        return '%s %.1f%s' % (c['verdict'][0], c['value'], c.get('unit', ''))
                    print('%-8s %-34s head %-12s eyes %-12s centre %-10s ied %-10s blank %.2f %% %s' % (
                        t, os.path.basename(row['file']), v(head), v(eye), v(centre), v(ied), 100 * blank,
                        (row.get('message') or '').replace('\n', '; ')))
        if args.list:
            print()
        print('photos made from %d pictures (%d faces as they are, as many with room made around them, %d scenes) on %s' % (
            len(made), sum(1 for k in made.values() if k == 'face'), sum(1 for k in made.values() if k.startswith('scene')),
            ', '.join(templates)))
        print('%-36s' % '' + ''.join('%-16s' % t for t in templates) + 'all')
        for c in columns:
            print('%-36s' % c + ''.join('%-16s' % per[t][c].text() for t in templates) + total[c].text())
        if messages:
            print('\nnot made:')
            for m, n in sorted(messages.items(), key=lambda kv: -kv[1]):
                print('  %3d  %s' % (n, m))
    return 0


if __name__ == '__main__':
    sys.exit(main())
