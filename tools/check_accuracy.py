#!/usr/bin/python3
"""Accuracy of the photo check: makes each labelled face into a photo with `kadrio-cli photo`,
checks it with `kadrio-cli check --json` and compares every check with an examiner's judgement.

Usage: tools/check_accuracy.py [--cli PATH] [--faces DIR] [--template UK] [--keep DIR] [--values]

The faces are those of --faces (by default ../shared/data/faces beside the repository) with a
labels.json (crown and chin, image pixels) and a check-labels.csv (one row per face: `y` the
examiner found it right, `n` not; `roll` in degrees; `x` or empty: not judged). Each photo is cut
at the labelled marking (--crown, --chin), so it does not depend on the head suggestion. A face
with too little room around the head is first extended by repeating its edge pixels (0.55 x the
head height above the crown, 0.45 below the chin, 0.75 either side of the chin, and 0.4 more on
every side for the turn of a straightened cut), as the photos the examiner judged were.

Per check it prints: agreed fine, agreed problem, false alarms (a warning or a failure where the
examiner saw none), misses (a pass where the examiner saw a problem), with the values, and how many
photos the check said it could not judge ("not checked": counted in neither); then
whether false alarms stay within 10 % of the fine photos and misses within 25 % of the faulty.
The rows of centring and frame_inside are shown but not counted: their labels describe the framing
of the examiner's own photos, which differ from these.
Checks the photo does not report (or labels the file does not have) are left out.
"""
import argparse
import csv
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SHARED = os.path.join(os.path.dirname(REPO), 'shared', 'data', 'faces')

# check id: (label column, how the label reads: 'ok' = y is fine, 'bad' = y is a problem,
# or a number whose size above the given limit is a problem)
CHECKS = [
    ('eyes_open', 'eyes_open', 'ok'),
    ('gaze', 'eyes_open', 'ok'),
    ('mouth_closed', 'mouth_closed', 'ok'),
    ('roll', 'roll', 3.0),
    ('yaw', 'yaw_ok', 'ok'),
    ('pitch', 'pitch_ok', 'ok'),
    ('centring', 'centred', 'ok'),
    ('frame_inside', 'frame_filled', 'ok'),
    ('background_plain', 'bg_plain', 'ok'),
    ('background_colour', 'bg_colour', 'ok'),
    ('background_shadow', 'bg_shadow', 'bad'),
    ('face_light', 'face_even', 'ok'),
    ('exposure', 'exposure', 'ok'),
    ('dynamic_range', 'dyn_ok', 'ok'),
    ('sharpness', 'sharp', 'ok'),
    ('colour_cast', 'colour', 'ok'),
    ('head_cover', 'covering', 'bad'),
    ('glasses', 'glasses', 'bad'),
]

# Their labels describe the framing of the photos the examiner judged, which differ from these
# (cut at the labelled marking), so the rows are shown, not counted.
FRAMING = {'centring', 'frame_inside'}

MAX_FALSE_ALARMS = 0.10  # of the photos judged fine
MAX_MISSES = 0.25        # of the photos judged faulty


def examiner(label, kind):
    """True: a problem; False: fine; None: not judged."""
    label = (label or '').strip().lower()
    if not label or label == 'x':
        return None
    if isinstance(kind, float):
        return abs(float(label)) > kind
    if label not in ('y', 'n'):
        return None
    return (label == 'n') if kind == 'ok' else (label == 'y')


TURN_ROOM = 0.4  # of the head height: a 35 x 45 frame turned 15 degrees reaches this far out


def strip(img, box, size):
    """The 1-pixel edge `box` of `img` stretched to `size`."""
    return img.crop(box).resize(size, Image.NEAREST)


def padded(img, crown, chin):
    """`img` extended by repeating its edge pixels so the head has the room the photo needs;
    returns the picture and the offset (dx, dy) of the original in it."""
    w, h = img.size
    height = chin[1] - crown[1]
    # Beyond the frame's own room, as much again as a turn of up to 15 degrees needs, so the
    # cut is straightened as the examiner's photos were rather than refused for want of room.
    turn = TURN_ROOM * height
    left = max(0, round(0.75 * height + turn - chin[0]))
    right = max(0, round(chin[0] + 0.75 * height + turn - w))
    top = max(0, round(0.55 * height + turn - crown[1]))
    bottom = max(0, round(chin[1] + 0.45 * height + turn - h))
    if not (left or right or top or bottom):
        return img, (0, 0)
    out = Image.new('RGB', (w + left + right, h + top + bottom))
    out.paste(img, (left, top))
    if top:
        out.paste(strip(img, (0, 0, w, 1), (w, top)), (left, 0))
    if bottom:
        out.paste(strip(img, (0, h - 1, w, h), (w, bottom)), (left, top + h))
    # The columns at the sides, corners included, from the picture extended so far.
    full_h = h + top + bottom
    if left:
        out.paste(strip(out, (left, 0, left + 1, full_h), (left, full_h)), (0, 0))
    if right:
        out.paste(strip(out, (left + w - 1, 0, left + w, full_h), (right, full_h)), (left + w, 0))
    return out, (left, top)


def read_labels(folder):
    with open(os.path.join(folder, 'labels.json')) as f:
        marks = {k: v for k, v in json.load(f).items() if not k.startswith('_')}
    with open(os.path.join(folder, 'check-labels.csv')) as f:
        judged = {row['name']: row for row in csv.DictReader(f)}
    files = {os.path.splitext(n)[0]: n for n in os.listdir(folder)}
    return [(name, os.path.join(folder, files[name]), marks[name], judged[name])
            for name in sorted(judged) if name in marks and name in files]


def make_photo(cli, settings, template, src, mark, out_dir):
    """The photo cut at the labelled marking; its path."""
    img = Image.open(src).convert('RGB')
    chin = mark['chin']
    crown = mark['crown'] or [chin[0], chin[1] - mark['H']]
    img, (dx, dy) = padded(img, crown, chin)
    stem = os.path.splitext(os.path.basename(src))[0]
    source = os.path.join(out_dir, stem + '-source.png')
    img.save(source)
    photo = os.path.join(out_dir, stem + '.jpg')
    cmd = [cli, 'photo', source, photo, '--template', template, '--settings', settings,
           '--crown', '%d,%d' % (crown[0] + dx, crown[1] + dy), '--chin', '%d' % (chin[1] + dy)]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError('%s: %s' % (' '.join(cmd), r.stderr.strip()))
    return photo


def check_photo(cli, settings, template, photo):
    r = subprocess.run([cli, 'check', photo, '--template', template, '--settings', settings, '--json'],
                       capture_output=True, text=True)
    if not r.stdout.strip():
        raise RuntimeError('check %s: %s' % (photo, r.stderr.strip()))
    return {c['id']: c for c in json.loads(r.stdout)['checks']}


def value_text(c):
    v = c.get('value')
    return '-' if v is None else ('%.3g' % v)


def table(results, verbose):
    print('%-18s %6s %8s %6s %6s %8s   %s' % ('check', 'fine', 'problem', 'false', 'miss', 'unjudged', 'within limits'))
    failing = []
    for check, column, kind in CHECKS:
        agreed_fine, agreed_problem, false_alarm, miss = [], [], [], []
        judged = unjudged = 0
        for name, labels, checks in results:
            c = checks.get(check)
            if c is None or column not in labels:
                continue
            problem = examiner(labels[column], kind)
            if problem is None:
                continue
            if c['verdict'] == 'not checked':
                unjudged += 1
                continue
            judged += 1
            alarm = c['verdict'] in ('warn', 'fail')
            cell = '%s %s %s' % (name, c['verdict'], value_text(c))
            (agreed_problem if problem and alarm else miss if problem else
             false_alarm if alarm else agreed_fine).append(cell)
        if not judged:
            continue
        fine = len(agreed_fine) + len(false_alarm)
        faulty = len(agreed_problem) + len(miss)
        ok = len(false_alarm) <= MAX_FALSE_ALARMS * fine and len(miss) <= MAX_MISSES * faulty
        if not ok and check not in FRAMING:
            failing.append(check)
        print('%-18s %6d %8d %6d %6d %8d   %s' % (check, len(agreed_fine), len(agreed_problem), len(false_alarm),
                                                  len(miss), unjudged, ('yes' if ok else 'NO') +
                                             (' (framing: not counted)' if check in FRAMING else '')))
        if false_alarm:
            print('    false alarms: ' + ', '.join(false_alarm))
        if miss:
            print('    misses:       ' + ', '.join(miss))
        if verbose:
            print('    fine:         ' + ', '.join(agreed_fine))
            print('    problem:      ' + ', '.join(agreed_problem))
    return failing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cli', default=os.path.join(REPO, 'build', 'bin', 'kadrio-cli'))
    parser.add_argument('--settings', default=os.path.join(REPO, 'resources', 'kadrio.ini'),
                        help='the Settings file (default: the shipped one, %(default)s)')
    parser.add_argument('--faces', default=SHARED, help='labelled faces (default: %(default)s)')
    parser.add_argument('--template', default='UK')
    parser.add_argument('--keep', help='write the made photos into this folder and keep them')
    parser.add_argument('--values', action='store_true', help='also list the agreed photos with their values')
    args = parser.parse_args()
    faces = read_labels(args.faces)
    if not faces:
        sys.exit('%s: no labelled faces (labels.json and check-labels.csv)' % args.faces)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        out = args.keep or tmp
        os.makedirs(out, exist_ok=True)
        for name, src, mark, labels in faces:
            photo = make_photo(args.cli, args.settings, args.template, src, mark, out)
            results.append((name, labels, check_photo(args.cli, args.settings, args.template, photo)))
    print('%d labelled faces as %s photos; a warning or a failure counts as an alarm\n' % (len(results), args.template))
    failing = table(results, args.values)
    print('\nfalse alarms at most %d %% of the fine photos, misses at most %d %% of the faulty: %s' % (
        MAX_FALSE_ALARMS * 100, MAX_MISSES * 100, 'every check' if not failing else 'not ' + ', '.join(failing)))
    return 1 if failing else 0


if __name__ == '__main__':
    sys.exit(main())
