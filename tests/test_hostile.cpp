// Hostile picture files: samples garbled in runs of bytes, headers declaring
// huge pictures in the readers we wrote ourselves, a GIF of thousands of
// frames, TIFF directory chains that loop, EPS files without a usable
// preview, and paths that are not regular files. Each must give a picture or
// a clear message (kadrio::Error), without a crash, a hang or a large
// allocation. Cuts and single flipped bits of the samples, and huge sizes in
// PNG, JPEG, GIF, TIFF, BMP and Targa headers, are covered by the reader tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "test_readers_samples.h"

namespace kadrio {
namespace {

using test::Append16;
using test::Append16BE;
using test::Append32;
using test::Append32BE;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outcome of one load: the picture, or the message.
struct Outcome {
  QImage image;
  std::string message;
  bool failedClearly = false;
};

Outcome Load(const std::string& extension, const QByteArray& bytes) {
  Outcome o;
  try {
    o.image = PictureRegistry::Instance().LoadFromBytes(extension, bytes);
  } catch (const Error& e) {
    o.message = e.what();
    o.failedClearly = o.message.size() > 5;
  }
  return o;
}

// ---------------------------------------------------------------- garbled samples

// A small deterministic generator, so every run garbles the same bytes.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

uint32_t SeedOf(const QString& name) {
  uint32_t h = 2166136261u;
  for (QChar c : name) h = (h ^ c.unicode()) * 16777619u;
  return h;
}

TEST(HostileFiles, SamplesGarbledInRunsOfBytesFailClearlyOrGiveAPicture) {
  RegisterStandardReaders();
  const QDir data(QStringLiteral(KADRIO_TEST_DATA));
  int samples = 0;
  for (const QFileInfo& file : data.entryInfoList(QDir::Files, QDir::Name)) {
    const std::string extension = file.suffix().toLower().toStdString();
    if (extension == "md") continue;
    const QByteArray original = ReadAll(file.filePath());
    ASSERT_FALSE(original.isEmpty()) << file.fileName().toStdString();
    ++samples;
    Lcg rng{SeedOf(file.fileName())};
    const uint32_t n = uint32_t(original.size());
    // Runs land in the first 128 bytes three times out of four: headers hold
    // the sizes, counts and offsets a reader trusts.
    static const uint8_t kFills[] = {0x00, 0xff, 0x7f, 0x80};
    for (int round = 0; round < 24; ++round) {
      QByteArray garbled = original;
      const int runs = 1 + int(rng.Below(3));
      std::string what = file.fileName().toStdString();
      for (int r = 0; r < runs; ++r) {
        const uint32_t at = rng.Below(4) ? rng.Below(std::min<uint32_t>(n, 128)) : rng.Below(n);
        const uint32_t length = 1 + rng.Below(8);
        const int fill = int(rng.Below(5));  // 4 = random bytes
        for (uint32_t i = at; i < std::min(n, at + length); ++i)
          garbled[i] = char(fill < 4 ? kFills[fill] : uint8_t(rng.Next()));
        what += " run@" + std::to_string(at) + "+" + std::to_string(length) + "/" + std::to_string(fill);
      }
      // Every third variant is also cut short.
      if (round % 3 == 2) {
        const uint32_t keep = n / 2 + rng.Below(n / 2);
        garbled.truncate(keep);
        what += " cut to " + std::to_string(keep);
      }
      const Outcome o = Load(extension, garbled);
      if (o.image.isNull()) {
        EXPECT_TRUE(o.failedClearly) << what << ": " << o.message;
      } else {
        EXPECT_FALSE(o.image.hasAlphaChannel()) << what;
      }
    }
  }
  EXPECT_GE(samples, 15);
}

// ---------------------------------------------------------------- huge declared sizes

QByteArray HugePsd() {  // 100,000 x 100,000 RGB, a large-document header
  QByteArray b("8BPS", 4);
  Append16BE(b, 2);
  b.append(QByteArray(6, 0));
  Append16BE(b, 3);
  Append32BE(b, 100000);
  Append32BE(b, 100000);
  Append16BE(b, 8);
  Append16BE(b, 3);
  for (int i = 0; i < 2; ++i) Append32BE(b, 0);  // colour mode data, image resources
  b.append(QByteArray(8, 0));                   // layer and mask information
  Append16BE(b, 0);                             // raw pixels follow, but none are there
  return b;
}

QByteArray HugeSgi() {  // 65,535 x 65,535 x 3 channels, the most the header holds
  QByteArray b(512, 0);
  b[0] = char(0x01);
  b[1] = char(0xda);
  b[3] = 1;  // one byte a channel
  b[5] = 3;
  b[6] = b[7] = b[8] = b[9] = char(0xff);
  b[11] = 3;
  b[19] = char(0xff);  // pixel maximum 255
  return b;
}

QByteArray HugeCel() {  // an Animator cel of 65,535 x 65,535
  QByteArray b;
  Append16(b, 0x9119);
  Append16(b, 65535);
  Append16(b, 65535);
  Append16(b, 0);
  Append16(b, 0);
  b.append(char(8)).append(char(0));
  Append32(b, 65535u * 65535u);
  b.append(QByteArray(16, 0));
  return b;
}

QByteArray HugeJ2k() {  // a JPEG 2000 codestream of 100,000 x 100,000 in one tile
  QByteArray b("\xff\x4f\xff\x51", 4);
  Append16BE(b, 41);
  Append16BE(b, 0);
  for (uint32_t v : {100000u, 100000u, 0u, 0u, 100000u, 100000u, 0u, 0u}) Append32BE(b, v);
  Append16BE(b, 1);
  b.append(char(7)).append(char(1)).append(char(1));
  b.append("\xff\x52", 2);  // COD
  Append16BE(b, 12);
  b.append(char(0)).append(char(0));
  Append16BE(b, 1);
  b.append(char(0)).append(char(5)).append(char(4)).append(char(4)).append(char(0)).append(char(1));
  b.append("\xff\x5c", 2);  // QCD: no quantisation, one exponent for each of the 16 sub-bands
  Append16BE(b, 19);
  b.append(char(0x40)).append(QByteArray(16, char(0x40)));
  b.append("\xff\x90", 2);  // SOT of tile 0, then SOD and the end
  Append16BE(b, 10);
  Append16BE(b, 0);
  Append32BE(b, 0);
  b.append(char(0)).append(char(1));
  b.append("\xff\x93\xff\xd9", 4);
  return b;
}

uint32_t Crc32(const QByteArray& bytes) {
  uint32_t crc = 0xffffffffu;
  for (char ch : bytes) {
    crc ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

QByteArray HugeIcoPng() {  // an icon entry holding a PNG of 100,000 x 100,000
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  Append32BE(png, 13);
  QByteArray ihdr("IHDR", 4);
  Append32BE(ihdr, 100000);
  Append32BE(ihdr, 100000);
  ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
  png.append(ihdr);
  Append32BE(png, Crc32(ihdr));
  for (const char* type : {"IDAT", "IEND"}) {
    Append32BE(png, 0);
    png.append(type, 4);
    Append32BE(png, Crc32(QByteArray(type, 4)));
  }
  QByteArray b;
  Append16(b, 0);
  Append16(b, 1);
  Append16(b, 1);
  b.append(char(0)).append(char(0)).append(char(0)).append(char(0));
  Append16(b, 1);
  Append16(b, 32);
  Append32(b, uint32_t(png.size()));
  Append32(b, 22);
  return b + png;
}

QByteArray TopDownBmp(int32_t width, int32_t height) {  // negative height: rows stored top first
  QByteArray b("BM", 2);
  Append32(b, 58);
  Append32(b, 0);
  Append32(b, 54);
  Append32(b, 40);
  Append32(b, uint32_t(width));
  Append32(b, uint32_t(height));
  Append16(b, 1);
  Append16(b, 24);
  for (int i = 0; i < 6; ++i) Append32(b, 0);
  return b.append(QByteArray(4, 0));
}

TEST(HostileFiles, HugeDeclaredSizesAreRefusedFromTheHeader) {
  RegisterStandardReaders();
  struct Case {
    const char* what;
    const char* extension;
    QByteArray bytes;
  } cases[] = {
      {"Photoshop 100000 x 100000", "psd", HugePsd()},
      {"SGI 65535 x 65535", "sgi", HugeSgi()},
      {"Animator cel 65535 x 65535", "cel", HugeCel()},
      {"JPEG 2000 codestream 100000 x 100000", "j2k", HugeJ2k()},
      {"icon holding a PNG of 100000 x 100000", "ico", HugeIcoPng()},
      {"top-down BMP 100000 x -100000", "bmp", TopDownBmp(100000, -100000)},
      {"BMP 2147483647 x 1", "bmp", TopDownBmp(0x7fffffff, 1)},
      {"top-down BMP of the lowest height", "bmp", TopDownBmp(1, int32_t(0x80000000u))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Load(c.extension, c.bytes);
    ASSERT_TRUE(o.image.isNull()) << o.image.width() << " x " << o.image.height();
    EXPECT_TRUE(o.failedClearly) << o.message;
    EXPECT_EQ(o.message.rfind("the picture is too large (", 0), 0u) << o.message;
  }
}

// ---------------------------------------------------------------- GIF of many frames

// A 1 x 1 GIF whose first frame is red and whose `frames - 1` later frames are
// blue; the last one stops in the middle of its data.
QByteArray ManyFrameGif(int frames) {
  QByteArray b("GIF89a", 6);
  Append16(b, 1);
  Append16(b, 1);
  b.append(char(0x80)).append(char(0)).append(char(0));  // global table of 2 colours
  b.append("\xff\x00\x00\x00\x00\xff", 6);                 // red, blue
  auto frame = [&b](char index) {
    b.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);  // 1/10 s a frame, no transparency
    b.append(',');
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, 1);
    Append16(b, 1);
    b.append(char(0)).append(char(2)).append(char(2)).append(index ? char(0x4c) : char(0x44)).append(char(1));
    b.append(char(0));
  };
  frame(0);
  for (int i = 1; i < frames; ++i) frame(1);
  b.append(",\x00\x00", 3);  // the last frame is cut off
  return b;
}

TEST(HostileFiles, AGifOfThousandsOfFramesShowsItsFirstFrame) {
  RegisterStandardReaders();
  const QByteArray gif = ManyFrameGif(5000);
  ASSERT_GT(gif.size(), 100000);
  const Outcome o = Load("gif", gif);
  ASSERT_FALSE(o.image.isNull()) << o.message;
  EXPECT_EQ(o.image.size(), QSize(1, 1));
  EXPECT_EQ(o.image.pixel(0, 0), qRgb(255, 0, 0));
}

// ---------------------------------------------------------------- TIFF directory loops

TEST(HostileFiles, TiffDirectoryChainsThatLoopShowTheFirstPicture) {
  RegisterStandardReaders();
  const uint8_t pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 40, 40, 40};
  const QByteArray base = test::SmallTiff(1, pixels);
  constexpr int kNextOffset = 8 + 2 + 11 * 12;  // where the first directory's link to the next stands
  auto link = [](QByteArray& b, int at, uint32_t to) {
    for (int k = 0; k < 4; ++k) b[at + k] = char((to >> (8 * k)) & 0xff);
  };
  // The first directory names itself as the next one.
  QByteArray self = base;
  link(self, kNextOffset, 8);
  // Two directories naming each other: a copy of the first is put at the end.
  QByteArray pair = base;
  const uint32_t second = uint32_t(pair.size());
  pair.append(base.mid(8, 2 + 11 * 12 + 4));
  link(pair, kNextOffset, second);
  link(pair, int(second) + 2 + 11 * 12, 8);
  // A next-directory offset far beyond the end of the file.
  QByteArray beyond = base;
  link(beyond, kNextOffset, 0xfffffff0u);

  for (const auto& [what, bytes] : {std::pair{"self", self}, std::pair{"pair", pair}, std::pair{"beyond", beyond}}) {
    SCOPED_TRACE(what);
    const Outcome o = Load("tif", bytes);
    ASSERT_FALSE(o.image.isNull()) << o.message;
    EXPECT_EQ(o.image.size(), QSize(3, 2));
    EXPECT_EQ(o.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(o.image.pixel(2, 1), qRgb(40, 40, 40));
  }
}

// ---------------------------------------------------------------- EPS without a preview

QByteArray DosEps(uint32_t wmfStart, uint32_t wmfLength, uint32_t tiffStart, uint32_t tiffLength) {
  const QByteArray ps("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\nshowpage\n");
  QByteArray b;
  Append32(b, 0xc6d3d0c5u);
  Append32(b, 30);
  Append32(b, uint32_t(ps.size()));
  Append32(b, wmfStart);
  Append32(b, wmfLength);
  Append32(b, tiffStart);
  Append32(b, tiffLength);
  Append16(b, 0xffff);
  return b + ps;
}

TEST(HostileFiles, EpsFilesWithoutAUsablePreviewAreRefusedClearly) {
  RegisterStandardReaders();
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"no preview at all", DosEps(0, 0, 0, 0),
       "the EPS file has no preview picture (PostScript itself is not interpreted)"},
      {"preview beyond the end", DosEps(0, 0, 40, 0xffffff00u),
       "the EPS file has no preview picture (PostScript itself is not interpreted)"},
      {"every section beyond the end", DosEps(0, 0, 0, 0).left(28) + QByteArray(2, 0) + QByteArray(),
       "corrupt EPS file (its sections lie outside the file)"},
      {"preview that is not a TIFF", DosEps(0, 0, 30, 20), nullptr},
  };
  // The last case points the preview at the PostScript text itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Load("eps", c.bytes);
    ASSERT_TRUE(o.image.isNull());
    EXPECT_TRUE(o.failedClearly) << o.message;
    if (c.message) {
      EXPECT_EQ(o.message, c.message);
    }
  }
}

// ---------------------------------------------------------------- paths that are not files

TEST(HostileFiles, PathsThatAreNotRegularFilesAreRefusedWithoutReading) {
  RegisterStandardReaders();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A named pipe with no writer: opening it to read would wait for ever.
  const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // An endless device behind a picture's name.
  const QString zero = dir.filePath(QStringLiteral("zero.jpg"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  // A link that leads to itself, and one that leads nowhere.
  const QString loop = dir.filePath(QStringLiteral("loop.bmp"));
  ASSERT_EQ(symlink("loop.bmp", QFile::encodeName(loop).constData()), 0);
  const QString dangling = dir.filePath(QStringLiteral("gone.gif"));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing.gif")), dangling));

  struct Case {
    QString path;
    std::string message;
  } cases[] = {
      {pipe, "Cannot open 'pipe.png': it is not a regular file"},
      {zero, "Cannot open 'zero.jpg': it is not a regular file"},
      {loop, "Cannot open 'loop.bmp': Too many levels of symbolic links"},
      {dangling, "Cannot open 'gone.gif': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    try {
      PictureRegistry::Instance().LoadFromFile(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace kadrio
