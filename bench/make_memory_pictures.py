#!/usr/bin/env python3
"""Writes the pictures bench/reader_memory.sh opens: a 24-megapixel photo-like picture
(6000 x 4000, 8-bit RGB) as PNG, TIFF, BMP, PPM, PCX and Alias/Wavefront RLA, its red as a
Dr. Halo CUT, a 12-megapixel one (4000 x 3000) as PNG for the phone formats, and the hand-made 20000 x 20000 black PNG (zlib level 9, about 1.1 MB) that declares
1.2 GB of pixels. The run-length formats are written with literal runs only, so they are as
large as their pixels, as photos are.

    make_memory_pictures.py FOLDER
"""
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 6000, 4000


def rows(width, height):
    """Rows of 8-bit RGB: smooth gradients with fine texture, so the files compress like photos."""
    period = 251
    base = bytearray()
    for x in range(width + period):
        base += bytes(((x * 7) & 0xFF, (x * 3 + (x * x >> 5)) & 0xFF, (x >> 4) & 0xFF))
    for y in range(height):
        start = (y % period) * 3
        row = bytearray(base[start:start + width * 3])
        row[0::3] = bytes(((v + y) & 0xFF) for v in row[0::3]) if y % 16 == 0 else row[0::3]
        yield bytes(row)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, width, height, row_source, level=6):
    z = zlib.compressobj(level)
    parts = []
    for row in row_source:
        parts.append(z.compress(b"\0" + row))
    parts.append(z.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(parts)) +
                     png_chunk(b"IEND", b""))


def write_black_png(path, width, height):
    z = zlib.compressobj(9)
    row = bytes(width * 3 + 1)
    with path.open("wb") as f:
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header))
        data = b"".join(z.compress(row) for _ in range(height)) + z.flush()
        f.write(png_chunk(b"IDAT", data) + png_chunk(b"IEND", b""))


def write_bmp(path, width, height, all_rows):
    stride = (width * 3 + 3) // 4 * 4
    pad = bytes(stride - width * 3)
    pixels = bytearray()
    for row in reversed(all_rows):  # bottom-up, BGR
        bgr = bytearray(row)
        bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
        pixels += bgr + pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


def write_tiff(path, width, height, all_rows):
    """Baseline TIFF: uncompressed RGB, one strip per 16 rows."""
    rows_per_strip = 16
    strips = [b"".join(all_rows[y:y + rows_per_strip]) for y in range(0, height, rows_per_strip)]
    entries = 10
    ifd_size = 2 + entries * 12 + 4
    offsets_at = 8 + ifd_size
    counts_at = offsets_at + 4 * len(strips)
    bits_at = counts_at + 4 * len(strips)
    data_at = bits_at + 6
    offsets, pos = [], data_at
    for s in strips:
        offsets.append(pos)
        pos += len(s)

    def entry(tag, kind, count, value):
        if kind == 3 and count == 1:
            return struct.pack("<HHIHH", tag, kind, count, value, 0)
        return struct.pack("<HHII", tag, kind, count, value)

    ifd = struct.pack("<H", entries) + b"".join([
        entry(256, 4, 1, width), entry(257, 4, 1, height), entry(258, 3, 3, bits_at), entry(259, 3, 1, 1),
        entry(262, 3, 1, 2), entry(273, 4, len(strips), offsets_at), entry(277, 3, 1, 3),
        entry(278, 4, 1, rows_per_strip), entry(279, 4, len(strips), counts_at), entry(284, 3, 1, 1),
    ]) + struct.pack("<I", 0)
    with path.open("wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + ifd)
        f.write(struct.pack("<%dI" % len(strips), *offsets))
        f.write(struct.pack("<%dI" % len(strips), *(len(s) for s in strips)))
        f.write(struct.pack("<HHH", 8, 8, 8))
        for s in strips:
            f.write(s)


def write_pcx(path, width, height, all_rows):
    """24-bit PCX: three planes a row. Bytes of 0xC0 and above would need a run of one each, so
    the samples are scaled into 0..191 and every byte stands for itself."""
    low = bytes(v * 3 // 4 for v in range(256))
    header = bytearray(128)
    header[0:4] = bytes((0x0A, 5, 1, 8))
    header[4:12] = struct.pack("<4H", 0, 0, width - 1, height - 1)
    header[65] = 3
    header[66:68] = struct.pack("<H", width)
    with path.open("wb") as f:
        f.write(header)
        for row in all_rows:
            f.write(row[0::3].translate(low) + row[1::3].translate(low) + row[2::3].translate(low))


def literal_runs(data, longest, count_byte):
    return b"".join(count_byte(len(data[i:i + longest])) + data[i:i + longest] for i in range(0, len(data), longest))


def write_cut(path, width, height, all_rows):
    """Dr. Halo CUT of the red samples: each row its byte count, literal runs of up to 127, a zero."""
    with path.open("wb") as f:
        f.write(struct.pack("<3H", width, height, 0))
        for row in all_rows:
            body = literal_runs(row[0::3], 127, lambda n: bytes((n,))) + b"\0"
            f.write(struct.pack("<H", len(body)) + body)


def write_rla(path, width, height, all_rows):
    """Alias/Wavefront RLA, 8-bit RGB: rows bottom first, each channel in literal runs of up to 128."""
    header = bytearray(740)
    window = struct.pack(">4h", 0, width - 1, 0, height - 1)
    header[0:16] = window + window
    header[16:28] = struct.pack(">6h", 1, 0, 3, 0, 0, -2)
    header[580:583] = b"rgb"
    header[658:660] = struct.pack(">h", 8)
    encoded = []
    for row in reversed(all_rows):
        encoded.append(b"".join(struct.pack(">H", len(c)) + c for c in (
            literal_runs(row[k::3], 128, lambda n: struct.pack("b", -n)) for k in range(3))))
    offsets, pos = [], 740 + 4 * height
    for e in encoded:
        offsets.append(pos)
        pos += len(e)
    with path.open("wb") as f:
        f.write(header + struct.pack(">%dI" % height, *offsets))
        for e in encoded:
            f.write(e)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    all_rows = list(rows(WIDTH, HEIGHT))
    write_png(folder / "photo-24mp.png", WIDTH, HEIGHT, all_rows)
    write_tiff(folder / "photo-24mp.tif", WIDTH, HEIGHT, all_rows)
    write_bmp(folder / "photo-24mp.bmp", WIDTH, HEIGHT, all_rows)
    (folder / "photo-24mp.ppm").write_bytes(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + b"".join(all_rows))
    write_pcx(folder / "photo-24mp.pcx", WIDTH, HEIGHT, all_rows)
    write_cut(folder / "photo-24mp.cut", WIDTH, HEIGHT, all_rows)
    write_rla(folder / "photo-24mp.rla", WIDTH, HEIGHT, all_rows)
    write_png(folder / "photo-12mp.png", 4000, 3000, rows(4000, 3000))
    write_black_png(folder / "black-20000x20000.png", 20000, 20000)


if __name__ == "__main__":
    main()
