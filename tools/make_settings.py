#!/usr/bin/python3
"""Writes the shipped Settings file resources/kadrio.ini from resources/data/id-photo-requirements.tsv.

    /usr/bin/python3 tools/make_settings.py           # rewrite resources/kadrio.ini
    /usr/bin/python3 tools/make_settings.py --check   # exit 1 when the committed file is out of date
    /usr/bin/python3 tools/make_settings.py --missing # the rows left out (no head height)

One template per row that has a head height. Photo sizes given with decimals are rounded to the
nearest whole millimetre (halves upward), as the program keeps whole millimetres; the note then
gives the size as the table has it. Head heights are whole millimetres in the table already.
The table's pixels and max_kb columns, when given, become the template's Pixels and Max_KB keys;
its background and eye_line_mm columns (what the row's note states of the background colour and
of the eyes' height above the bottom edge) become Background and Eye_Line, for the photo check.
The columns background_edit, glasses, expression and head_cover hold the document's rules in the
source's own words; only words that say a rule clearly become Background_Edit, Glasses, Expression
and Head_Cover (anything else leaves the key out, which means ICAO's general rule), and
rules_source then becomes Rules_Source. The note's first line ends with the row's certainty tag.
Paper_Gap is the largest whole number of millimetres that lets every template's Cols x Rows fit a
4 x 6 in sheet with that gap between the photos and around the block, in one orientation.
Standard library only.
"""
import csv
import decimal
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "resources" / "data" / "id-photo-requirements.tsv"
OUTPUT = ROOT / "resources" / "kadrio.ini"

PAPER_NAME = "4x6in"
PAPER_MM = (101.6, 152.4)
MAX_GAP_MM = 20
MAX_NOTE = 2047  # longest value the Settings file reads back
FIRST_TEMPLATE = "ICAO"

DATA_KEYS = [("JPEG_Quality", "90"), ("No_Frame", "1"), ("Capture_Source", "1"), ("Capture_Dpi", "300")]
BACKGROUNDS = {"white", "off-white", "light grey", "cream", "light blue", "any"}


class TableError(Exception):
    pass


def whole_mm(text, what, name):
    """A size from the table as whole millimetres: nearest, halves upward."""
    try:
        value = decimal.Decimal(text.strip())
    except decimal.InvalidOperation:
        raise TableError(f"{name}: {what} '{text}' is not a number")
    if value <= 0:
        raise TableError(f"{name}: {what} '{text}' is not positive")
    return int(value.quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)), value != value.to_integral_value()


def fits(width, height, cols, rows, gap):
    """Whether cols x rows photos with `gap` between them and around the block fit the paper, either way up."""
    across = cols * width + (cols + 1) * gap
    down = rows * height + (rows + 1) * gap
    short, long = PAPER_MM
    return (across <= short and down <= long) or (across <= long and down <= short)


def escape_note(note):
    """As the program stores a note: backslash, line feed and carriage return escaped."""
    return note.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def segments(note):
    return [s.strip() for s in note.split(";") if s.strip()]


def make_note(row, rounded_size):
    parts = segments(row["note"])
    sure = re.search(r"\[(OFFICIAL-COPY|OFFICIAL|UNCONFIRMED)", row["note"])
    lines = [(parts[0] if parts else row["name"]) + (f" [{sure.group(1)}]" if sure else "")]
    background = next((s for s in parts[1:] if "background" in s.lower()), None)
    if background:
        lines.append(background[0].upper() + background[1:])
    if rounded_size:
        lines.append(f"Size {row['width_mm']} x {row['height_mm']} mm, kept as whole millimetres")
    online = []
    if row["pixels"].strip():
        online.append(f"{row['pixels'].strip()} px")
    if row["max_kb"].strip():
        online.append(f"at most {row['max_kb'].strip()} kB")
    if online:
        lines.append("Online: " + ", ".join(online))
    lines.append("Source: " + row["source_url"].strip())
    note = "\n".join(lines)
    stored = escape_note(note)
    if len(stored) > MAX_NOTE:
        raise TableError(f"{row['name']}: the note is {len(stored)} characters, more than {MAX_NOTE}")
    return stored


PIXELS = re.compile(r"(>=)?[1-9]\d{0,4}x[1-9]\d{0,4}|[1-9]\d{0,4}x[1-9]\d{0,4}-[1-9]\d{0,4}x[1-9]\d{0,4}")


def online_keys(row, name):
    """Pixels and Max_KB as the program reads them; absent when the table leaves them empty."""
    keys = {}
    pixels = row["pixels"].strip()
    if pixels:
        if not PIXELS.fullmatch(pixels):
            raise TableError(f"{name}: pixels '{pixels}' is not WxH, WxH-WxH or >=WxH")
        keys["Pixels"] = pixels
    max_kb = row["max_kb"].strip()
    if max_kb:
        if not re.fullmatch(r"\d{1,7}", max_kb):
            raise TableError(f"{name}: max_kb '{max_kb}' is not a whole number of kB")
        keys["Max_KB"] = str(int(max_kb))
    return keys


def check_keys(row, name):
    """Background (colour names, or any) and Eye_Line (A-B mm); absent when the table leaves them empty."""
    keys = {}
    background = row.get("background", "").strip()
    if background:
        colours = [c.strip() for c in background.split(",")]
        if any(c not in BACKGROUNDS for c in colours) or ("any" in colours and len(colours) > 1):
            raise TableError(f"{name}: background '{background}' is not 'any' or colours from {sorted(BACKGROUNDS)}")
        keys["Background"] = ",".join(colours)
    eye_line = row.get("eye_line_mm", "").strip()
    if eye_line:
        m = re.fullmatch(r"(\d+(?:\.\d+)?)-(\d+(?:\.\d+)?)", eye_line)
        if not m or not 0 < float(m.group(1)) <= float(m.group(2)) <= float(row["height_mm"]):
            raise TableError(f"{name}: eye_line_mm '{eye_line}' is not A-B millimetres within the photo")
        keys["Eye_Line"] = eye_line
    return keys


def unstated(cell):
    return cell.strip().lower() in ("", "unstated")


def background_edit_word(cell):
    """refused or allowed when the cell begins so; anything else says nothing clear."""
    m = re.match(r"(refused|allowed)\b", cell.strip().lower())
    return m.group(1) if m else None


def glasses_word(cell):
    """forbidden when glasses as such are; "no glare" when glasses are allowed or only their glare
    or reflection is refused. A cell about sunglasses or tint alone says nothing of clear glasses."""
    c = cell.strip().lower()
    if unstated(c):
        return None
    if re.match(r"(forbidden|no (eye)?glasses|glasses (forbidden|refused|off))\b", c):
        return "forbidden"
    if re.search(r"\b(glare|reflections?)\b", c):
        return "no glare"
    return None


def expression_word(cell):
    """smile where a smile is allowed; neutral where the expression must be neutral or unsmiling.
    Words such as "natural" or "friendly" beside it say nothing clear."""
    c = cell.strip().lower()
    if unstated(c):
        return None
    if re.search(r"(natural smile|smile[^;]*\ballowed)", c) and not re.search(r"\bno smil|non-smiling", c):
        return "smile"
    if re.search(r"\bno smil|non-smiling|nor smiling", c):
        return "neutral"
    if re.search(r"\b(neutral|plain expression)\b", c) and not re.search(r"\b(natural|friendly)", c):
        return "neutral"
    return None


def head_cover_word(cell):
    """religious where a religious head cover is allowed; forbidden where a cover is refused with
    no exception given."""
    c = cell.strip().lower()
    if unstated(c):
        return None
    if re.search(r"\breligio", c):
        return "religious"
    if re.match(r"(forbidden|no head ?(dress|cover)|bare head)", c):
        return "forbidden"
    return None


RULE_WORDS = [("Background_Edit", "background_edit", background_edit_word), ("Glasses", "glasses", glasses_word),
              ("Expression", "expression", expression_word), ("Head_Cover", "head_cover", head_cover_word)]


def rule_keys(row, name):
    """The document's rules the table states clearly, and where they come from."""
    keys = {}
    for key, column, word in RULE_WORDS:
        value = word(row.get(column, ""))
        if value:
            keys[key] = value
    if keys:
        source = row.get("rules_source", "").strip()
        if not source:
            raise TableError(f"{name}: rules are given without a rules_source")
        keys["Rules_Source"] = source
    return keys


def read_table():
    with open(TABLE, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    templates, missing, names = [], [], set()
    for row in rows:
        name = row["name"].strip()
        if not re.fullmatch(r"[A-Za-z0-9._-]+", name) or name.lower() == "data":
            raise TableError(f"'{name}' cannot be a template name")
        if name.lower() in names:
            raise TableError(f"'{name}' is listed twice")
        names.add(name.lower())
        if not row["head_min_mm"].strip() or not row["head_max_mm"].strip():
            missing.append(row)
            continue
        width, w_rounded = whole_mm(row["width_mm"], "width_mm", name)
        height, h_rounded = whole_mm(row["height_mm"], "height_mm", name)
        head = []
        for key in ("head_min_mm", "head_max_mm"):
            if not re.fullmatch(r"\d+", row[key].strip()):
                raise TableError(f"{name}: {key} '{row[key]}' is not whole millimetres")
            head.append(int(row[key]))
        cols, rows_ = int(row["cols"]), int(row["rows"])
        if cols < 1 or rows_ < 1:
            raise TableError(f"{name}: cols and rows must be 1 or more")
        templates.append({
            "name": name, "FramWidth": width, "FramHeight": height, "Min": head[0], "Max": head[1],
            "Cols": cols, "Rows": rows_, "Additional": make_note(row, w_rounded or h_rounded),
            **online_keys(row, name), **check_keys(row, name), **rule_keys(row, name)})
    return templates, missing


def paper_gap(templates):
    for gap in range(MAX_GAP_MM, -1, -1):
        if all(fits(t["FramWidth"], t["FramHeight"], t["Cols"], t["Rows"], gap) for t in templates):
            return gap
    bad = [t["name"] for t in templates if not fits(t["FramWidth"], t["FramHeight"], t["Cols"], t["Rows"], 0)]
    raise TableError("these templates do not fit 4 x 6 in paper: " + ", ".join(bad))


def render():
    templates, _ = read_table()
    if not any(t["name"] == FIRST_TEMPLATE for t in templates):
        raise TableError(f"the first template {FIRST_TEMPLATE} is not in the table")
    gap = paper_gap(templates)
    out = [
        "; Kadrio Settings file as shipped. Generated by tools/make_settings.py from",
        "; resources/data/id-photo-requirements.tsv: edit the table and run the script again.",
        "[Data]",
    ]
    out += [f"{k}={v}" for k, v in DATA_KEYS]
    out += [f"Paper_Size={PAPER_NAME}", f"Paper_Gap={gap}", "Cut_Lines=1", "Suggest_Head=1", "Main_Window=auto", f"Save_Country={FIRST_TEMPLATE}", "Straighten=1", "Replace_Background=0"]
    for t in templates:
        out.append("")
        out.append(f"[{t['name']}]")
        out += [f"{k}={t[k]}" for k in ("FramWidth", "FramHeight", "Min", "Max", "Cols", "Rows", "Additional")]
        out += [f"{k}={t[k]}" for k in ("Pixels", "Max_KB", "Background", "Eye_Line", "Background_Edit", "Glasses",
                                        "Expression", "Head_Cover", "Rules_Source") if k in t]
    return "\n".join(out) + "\n"


def main(argv):
    try:
        if "--missing" in argv:
            for row in read_table()[1]:
                print(f"{row['name']}\t{row['width_mm']} x {row['height_mm']} mm\t{row['source_url']}")
            return 0
        text = render()
    except (TableError, KeyError, ValueError) as e:
        print(f"make_settings: {e}", file=sys.stderr)
        return 1
    if "--check" in argv:
        current = OUTPUT.read_text(encoding="utf-8") if OUTPUT.exists() else ""
        if current != text:
            print(f"make_settings: {OUTPUT} is not what the table gives; run tools/make_settings.py", file=sys.stderr)
            return 1
        return check_readme_example(text)
    OUTPUT.write_text(text, encoding="utf-8")
    return 0


def check_readme_example(text):
    """Each template the README shows whole, indented by four spaces, is that section as shipped."""
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    for match in re.finditer(r"^    \[([^\]\n]+)\]\n((?:    [^\n]*\n)+)", readme, re.M):
        name = match.group(1)
        shown = [line[4:] for line in match.group(2).splitlines()]
        shipped = section_lines(text, name)
        if shipped is None or name == "Data":
            continue  # a hand-made template, or a few of the global keys
        if shown != shipped:
            print(f"make_settings: the README's [{name}] example is not the shipped section:\n"
                  + "\n".join(shipped), file=sys.stderr)
            return 1
    return 0


def section_lines(text, name):
    lines = text.splitlines()
    try:
        start = lines.index(f"[{name}]") + 1
    except ValueError:
        return None
    end = start
    while end < len(lines) and lines[end] and not lines[end].startswith("["):
        end += 1
    return lines[start:end]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
