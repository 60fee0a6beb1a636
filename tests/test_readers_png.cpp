// The PNG reader gives the same pixels whatever path a file takes through it: the PngSuite
// files (every colour type and depth, palettes, transparency, interlacing, broken files) whole
// and cut short are pinned by digests of their decoded pixels, and pictures written here in
// each layout must come back exactly as they were written.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "formats/PngDirect.h"

namespace kadrio {
namespace {

QImage LoadPng(const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes("png", bytes);
}

// What a picture shows, independent of its memory layout: its size and a digest of its
// pixels as 0xffRRGGBB values.
std::string OutcomeOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int y = 0; y < rgb.height(); ++y) {
    std::vector<uint32_t> row(size_t(rgb.width()));
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) row[size_t(x)] = 0xff000000u | line[x];
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(row.data()), qsizetype(row.size() * 4)));
  }
  return std::to_string(rgb.width()) + "x" + std::to_string(rgb.height()) + ":" +
         hash.result().toHex().left(16).toStdString();
}

// What a decode shows: "refused" for an error, else OutcomeOf the picture.
std::string Outcome(const QByteArray& bytes) {
  try {
    return OutcomeOf(LoadPng(bytes));
  } catch (const Error&) {
    return "refused";
  }
}

QByteArray Read(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

struct Pinned {
  const char* file;
  const char* whole;  // the outcome of the whole file
  const char* cuts;   // digest of the outcomes of the file cut to 1/8 .. 7/8 of its length
};

// Digest of the outcomes of the file cut at seven lengths, so that the rows a short file
// shows (and the white below them) are pinned too.
std::string CutsOutcome(const QByteArray& bytes, std::string* listing) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int k = 1; k < 8; ++k) {
    const qsizetype length = bytes.size() * k / 8;
    const std::string outcome = Outcome(bytes.left(length));
    *listing += " " + std::to_string(length) + "=" + outcome;
    hash.addData(QByteArrayView(outcome.data(), qsizetype(outcome.size())));
    hash.addData(QByteArrayView("\n", 1));
  }
  return hash.result().toHex().left(16).toStdString();
}

TEST(PngReader, PngSuiteFilesDecodeToThePinnedPixels) {
  // Every cut of a single-chunk file is refused: its one compressed block is broken.
  const char* const kAllCutsRefused = "f29f5294b70af526";
  const Pinned table[] = {
      {"basi3p08.png", "32x32:698dda75d2544030", kAllCutsRefused},
      {"basn0g01.png", "32x32:1f7519d79f1101a5", kAllCutsRefused},
      {"basn0g16.png", "32x32:c034a962e56a747e", kAllCutsRefused},
      {"basn2c16.png", "32x32:72c5836a2e81b3cf", kAllCutsRefused},
      {"basn3p04.png", "32x32:26758175d4f6ddc2", kAllCutsRefused},
      {"basn4a08.png", "32x32:36ad214cad43db04", "43b4793dc71f0302"},
      {"basn6a16.png", "32x32:0802735666428614", kAllCutsRefused},
      {"s01i3p01.png", "1x1:7d7bf12831b5627b", kAllCutsRefused},
      {"tbbn3p08.png", "32x32:805af3a43ca4aa65", kAllCutsRefused},
      {"tbrn2c08.png", "32x32:d2a4ff1b93131238", kAllCutsRefused},
      {"xc1n0g08.png", "refused", kAllCutsRefused},
      {"xcsn0g01.png", "refused", kAllCutsRefused},
      {"xd0n2c08.png", "refused", kAllCutsRefused},
      {"xhdn0g08.png", "refused", kAllCutsRefused},
      {"xs1n0g01.png", "refused", kAllCutsRefused},
  };
  const QDir dir(QStringLiteral(KADRIO_TEST_DATA "/pngsuite"));
  ASSERT_EQ(dir.entryList({QStringLiteral("*.png")}, QDir::Files).size(), qsizetype(std::size(table)));
  for (const Pinned& p : table) {
    const QByteArray bytes = Read(dir.filePath(QString::fromUtf8(p.file)));
    ASSERT_FALSE(bytes.isEmpty()) << p.file;
    EXPECT_EQ(Outcome(bytes), p.whole) << p.file;
    std::string listing;
    EXPECT_EQ(CutsOutcome(bytes, &listing), p.cuts) << p.file << ":" << listing;
  }
}

// Noise, so that every row is different and the compressed data spans many chunks.
QImage Noise(int width, int height, QImage::Format format, uint32_t seed) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = seed >> 8 | (seed & 0xff) << 24;
    }
  }
  if (format == QImage::Format_Indexed8) {
    QList<QRgb> palette;
    for (int i = 0; i < 200; ++i) palette << qRgb(i, 255 - i, (i * 7) & 0xff);
    return image.convertToFormat(format, palette, Qt::ThresholdDither);
  }
  return image.convertToFormat(format);
}

QByteArray AsPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return bytes;
}

// The source as the program shows it: transparency composed over white.
QImage OverWhite(const QImage& source) {
  QImage expected = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < expected.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
    for (int x = 0; x < expected.width(); ++x)
      row[x] = formats::BlendOverWhite(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]));
  }
  return expected.convertToFormat(QImage::Format_RGB32);
}

bool SameRow(const QImage& a, const QImage& b, int y) {
  return std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) == 0;
}

struct Layout {
  const char* name;
  QImage::Format format;
};

const Layout kLayouts[] = {
    {"RGB", QImage::Format_RGB888},      {"grey", QImage::Format_Grayscale8},
    {"palette", QImage::Format_Indexed8}, {"RGB with alpha", QImage::Format_ARGB32},
};

TEST(PngReader, PicturesComeBackAsTheyWereWritten) {
  for (const Layout& layout : kLayouts) {
    const QImage source = Noise(301, 97, layout.format, 7);
    const QImage shown = LoadPng(AsPng(source)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, OverWhite(source)) << layout.name;
  }
}

// A file cut short shows the rows it holds exactly and white below them.
TEST(PngReader, ShortFileShowsItsRowsAndWhiteBelow) {
  for (const Layout& layout : kLayouts) {
    const QImage source = Noise(301, 97, layout.format, 11);
    const QImage expected = OverWhite(source);
    const QByteArray bytes = AsPng(source);
    const QImage shown = LoadPng(bytes.left(bytes.size() / 2)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), source.size()) << layout.name;
    int held = 0;
    while (held < shown.height() && SameRow(shown, expected, held)) ++held;
    EXPECT_GT(held, 10) << layout.name;
    EXPECT_LT(held, shown.height()) << layout.name;
    QImage white(shown.width(), 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (int y = held; y < shown.height(); ++y)
      ASSERT_EQ(shown.copy(0, y, shown.width(), 1), white) << layout.name << " row " << y;
  }
}

// --- Files built here, byte by byte, for the fast way through 8-bit RGB files -------------

uint32_t Crc(const QByteArray& bytes) {
  uint32_t crc = 0xffffffffu;
  for (const char ch : bytes) {
    crc ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void AppendBe32(QByteArray& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char(v >> shift & 0xff));
}

QByteArray Chunk(const char* type, const QByteArray& body, bool rightCrc = true) {
  QByteArray out;
  AppendBe32(out, uint32_t(body.size()));
  const QByteArray typed = QByteArray(type, 4) + body;
  out += typed;
  AppendBe32(out, Crc(typed) ^ (rightCrc ? 0u : 1u));
  return out;
}

// Red, green, blue rows of noise.
std::vector<QByteArray> RgbRows(int width, int height, uint32_t seed) {
  std::vector<QByteArray> rows;
  for (int y = 0; y < height; ++y) {
    QByteArray row(width * 3, '\0');
    for (char& b : row) {
      seed = seed * 1664525u + 1013904223u;
      b = char(seed >> 24);
    }
    rows.push_back(row);
  }
  return rows;
}

int Predict(int filter, int a, int b, int c) {
  switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: {
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default: return 0;
  }
}

// The compressed image data with row y filtered by filters[y % size].
QByteArray FilteredStream(const std::vector<QByteArray>& rows, const std::vector<int>& filters, int tail = 0) {
  QByteArray raw;
  for (size_t y = 0; y < rows.size(); ++y) {
    const int filter = filters[y % filters.size()];
    raw.append(char(filter));
    const QByteArray& row = rows[y];
    for (qsizetype i = 0; i < row.size(); ++i) {
      const int a = i >= 3 ? uint8_t(row[i - 3]) : 0;
      const int b = y > 0 ? uint8_t(rows[y - 1][i]) : 0;
      const int c = y > 0 && i >= 3 ? uint8_t(rows[y - 1][i - 3]) : 0;
      raw.append(char(uint8_t(row[i]) - Predict(filter, a, b, c)));
    }
  }
  raw.append(QByteArray(tail, '\0'));
  return qCompress(raw).mid(4);  // a zlib stream after Qt's four-byte length
}

struct RgbFile {
  int width = 0, height = 0;
  std::vector<QByteArray> rows;
  QByteArray ihdr, stream;
  QByteArray Idats(int pieces) const {
    QByteArray out;
    const qsizetype step = (stream.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < stream.size(); at += step) out += Chunk("IDAT", stream.mid(at, step));
    return out;
  }
};

RgbFile MakeRgb(int width, int height, const std::vector<int>& filters, uint32_t seed) {
  RgbFile f;
  f.width = width;
  f.height = height;
  f.rows = RgbRows(width, height, seed);
  QByteArray ihdr;
  AppendBe32(ihdr, uint32_t(width));
  AppendBe32(ihdr, uint32_t(height));
  ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
  f.ihdr = Chunk("IHDR", ihdr);
  f.stream = FilteredStream(f.rows, filters);
  return f;
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

QImage Expected(const RgbFile& f) {
  QImage image(f.width, f.height, QImage::Format_RGB32);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const QByteArray& row = f.rows[size_t(y)];
      image.setPixel(x, y, qRgb(uint8_t(row[3 * x]), uint8_t(row[3 * x + 1]), uint8_t(row[3 * x + 2])));
    }
  return image;
}

TEST(PngReader, RgbRowsOfEveryFilterAndWidthComeBackExactly) {
  // Widths whose rows need 0, 1, 2 and 3 bytes of padding; the first row takes each filter in turn.
  for (int width : {1, 2, 3, 4, 5, 7, 8, 33, 250}) {
    for (int first = 0; first < 5; ++first) {
      std::vector<int> filters;
      for (int k = 0; k < 5; ++k) filters.push_back((first + k) % 5);
      const RgbFile f = MakeRgb(width, 11, filters, uint32_t(width * 5 + first));
      const QByteArray bytes = kSignature + f.ihdr + f.Idats(3) + Chunk("IEND", {});
      const QImage shown = LoadPng(bytes);
      const std::string what = "width " + std::to_string(width) + ", first filter " + std::to_string(first);
      EXPECT_EQ(shown.format(), QImage::Format_BGR888) << what;  // already the working layout
      EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), Expected(f)) << what;
    }
  }
}

// However a file strays from the plain layout, it shows what libpng alone makes of it.
TEST(PngReader, UnusualRgbFilesShowWhatLibpngMakesOfThem) {
  const RgbFile f = MakeRgb(37, 23, {0, 1, 2, 3, 4}, 5);
  const QByteArray end = Chunk("IEND", {});
  const QByteArray idats = f.Idats(4);
  QByteArray transparent;  // the first pixel's colour, 16 bits a sample
  for (int k = 0; k < 3; ++k) transparent += QByteArray(1, '\0') + f.rows[0].mid(k, 1);
  QByteArray badIdat = idats;
  badIdat[badIdat.size() - 1] = char(badIdat[badIdat.size() - 1] ^ 1);
  std::vector<int> wrongFilter(23, 1);
  wrongFilter[9] = 5;
  struct Case {
    const char* name;
    QByteArray bytes;
    bool plain;  // expected to take the fast way
  };
  const Case cases[] = {
      {"plain", kSignature + f.ihdr + idats + end, true},
      {"text before and after the data", kSignature + f.ihdr + Chunk("tEXt", "a\0b") + idats + Chunk("tEXt", "c") + end, true},
      {"one IDAT", kSignature + f.ihdr + f.Idats(1) + end, true},
      {"empty IDAT among them", kSignature + f.ihdr + Chunk("IDAT", {}) + idats + end, true},
      {"transparent colour", kSignature + f.ihdr + Chunk("tRNS", transparent) + idats + end, false},
      {"suggested palette", kSignature + f.ihdr + Chunk("PLTE", QByteArray(6, 'x')) + idats + end, false},
      {"ancillary chunk with a wrong CRC", kSignature + f.ihdr + Chunk("tEXt", "a", false) + idats + end, false},
      {"data chunk with a wrong CRC", kSignature + f.ihdr + badIdat + end, false},
      {"IHDR with a wrong CRC", kSignature + Chunk("IHDR", f.ihdr.mid(8, 13), false) + idats + end, false},
      {"unknown critical chunk", kSignature + f.ihdr + Chunk("ABCD", "x") + idats + end, false},
      {"text between data chunks", kSignature + f.ihdr + f.Idats(1) + Chunk("tEXt", "a") + Chunk("IDAT", {}) + end, false},
      {"rows missing", kSignature + f.ihdr + Chunk("IDAT", qCompress(QByteArray(100, '\0')).mid(4)) + end, false},
      {"data past the rows", kSignature + f.ihdr + Chunk("IDAT", FilteredStream(f.rows, {1}, 40)) + end, false},
      {"bytes past the compressed stream", kSignature + f.ihdr + Chunk("IDAT", f.stream + "xyz") + end, false},
      {"filter type 5", kSignature + f.ihdr + Chunk("IDAT", FilteredStream(f.rows, wrongFilter)) + end, false},
      {"no IEND", kSignature + f.ihdr + idats, false},
      {"IEND cut short", kSignature + f.ihdr + idats + end.left(8), false},
      {"no data", kSignature + f.ihdr + end, false},
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.constData());
    EXPECT_EQ(!formats::ReadPlainRgbPng(data, size_t(c.bytes.size())).isNull(), c.plain) << c.name;
    std::string libpng;
    try {
      libpng = OutcomeOf(formats::ReadPngWithLibpng(c.bytes));
    } catch (const Error&) {
      libpng = "refused";
    }
    EXPECT_EQ(Outcome(c.bytes), libpng) << c.name;
  }
  EXPECT_EQ(Outcome(cases[0].bytes), OutcomeOf(Expected(f)));
}

}  // namespace
}  // namespace kadrio
