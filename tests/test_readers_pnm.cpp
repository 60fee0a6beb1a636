// The portable pixmap reader: every kind (plain and raw bitmaps, grey maps and colour maps) on
// tiny hand-written files with exact pixels, files cut short, broken headers, a huge declared
// picture in a tiny file, and the shared corpus's files against GraphicsMagick's decoding.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "MagickCorpus.h"

namespace kadrio {
namespace {

using test::Pixels;

// The extension picks the reader, not the kind: P2 and P5 bytes loaded below under the default ppm
// must still open by their two opening characters.
QImage Load(const QByteArray& bytes, const std::string& extension = "ppm") {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes(extension, bytes);
}

// The message of a refusal, or "" when the file opened.
std::string Refusal(const QByteArray& bytes) {
  try {
    Load(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Raw samples contain zero bytes, at which a plain string literal would end, so they are built
// from numbers here and joined to the text header.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

TEST(PnmReader, EveryKindGivesExactPixels) {
  const uint32_t W = 0xffffff, K = 0x000000;
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* extension;
    int width, height;
    // Samples scale to 0..255 and round to nearest: 500 of 1000 is 127.5, shown as 0x80, and 1 of
    // 100 is 2.55, shown as 3. A sample above the maximum counts as the maximum. In bitmaps 1 is
    // black, and raw rows start on a byte: 10 pixels take 2 bytes, whose last 6 bits are padding.
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"P1 with a comment", "P1\n# drawn by hand\n2 2\n0 1\n1 0\n", "pbm", 2, 2, {W, K, K, W}},
      {"P1 with no blanks between pixels", "P1 3 1 010", "pbm", 3, 1, {W, K, W}},
      {"P2 maxval 1000", "P2\n3 1\n1000\n0 500 1000\n", "pgm", 3, 1, {K, 0x808080, W}},
      {"P2 sample above maxval", "P2 2 1 1 7 0\n", "pgm", 2, 1, {W, K}},
      {"P3 maxval 255", "P3 2 1 255  255 0 0  0 128 255\n", "ppm", 2, 1, {0xff0000, 0x0080ff}},
      {"P3 maxval 1, comment amid pixels", "P3 2 1 1\n1 0 1 # magenta\n0 1 1\n", "ppm", 2, 1, {0xff00ff, 0x00ffff}},
      {"P4 rows padded to bytes", "P4\n10 2\n" + Bytes({0xa0, 0x40, 0xff, 0xc0}), "pbm", 10, 2,
       {K, W, K, W, W, W, W, W, W, K, K, K, K, K, K, K, K, K, K, K}},
      {"P5 maxval 1", "P5\n3 1\n1\n" + Bytes({0, 1, 0}), "pgm", 3, 1, {K, W, K}},
      {"P5 maxval 255", "P5 2 1 255\n" + Bytes({0x12, 0xfe}), "pgm", 2, 1, {0x121212, 0xfefefe}},
      {"P5 maxval 65535, high byte first", "P5 2 1 65535\n" + Bytes({0x80, 0x00, 0xff, 0xff}), "pgm", 2, 1,
       {0x808080, W}},
      {"P6 maxval 1000 in two bytes", "P6 1 1 1000\n" + Bytes({0x01, 0xf4, 0x00, 0x00, 0x03, 0xe8}), "ppm", 1, 1,
       {0x8000ff}},
      {"P6 comments between header fields", "P6 # size\n2 1 # then the maximum\n255\n" + Bytes({1, 2, 3, 250, 251, 252}),
       "ppm", 2, 1, {0x010203, 0xfafbfc}},
      {"P6 maxval 100 scales up", "P6 1 1 100\n" + Bytes({50, 100, 1}), "ppm", 1, 1, {0x80ff03}},
      {"only the first of several pictures", "P5 1 1 255\n" + Bytes({0x10}) + "P5 1 1 255\n" + Bytes({0x20}), "pgm",
       1, 1, {0x101010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image;
    ASSERT_NO_THROW(image = Load(c.bytes, c.extension));
    // Bitmaps and grey maps too must come back in this 24-bit layout, not in a smaller one of
    // their own.
    EXPECT_EQ(image.format(), QImage::Format_BGR888);
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(Pixels(image), c.pixels);
  }
}

TEST(PnmReader, AFileCutShortShowsWhatItHoldsWithWhiteBelow) {
  const uint32_t W = 0xffffff;
  struct Case {
    const char* what;
    QByteArray bytes;
    // Raw files show whole rows only: 9 bytes at 6 a row give one row, and the complete pixel 7,
    // 8, 9 is dropped. Plain files keep whole pixels: after 9 the letter x stops the reading, yet
    // that one pixel of the first row stays.
    std::vector<uint32_t> pixels;  // 2 x 3 pictures
  } cases[] = {
      {"raw, one and a half rows", "P6 2 3 255\n" + Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), {0x010203, 0x040506, W, W, W, W}},
      {"raw 16-bit, two rows", "P5 2 3 65535\n" + Bytes({0, 0, 0, 0, 0xff, 0xff, 0, 0}), {0, 0, W, 0, W, W}},
      {"plain, cut inside a pixel", "P3 2 3 255\n1 2 3 4 5 6 7 8", {0x010203, 0x040506, W, W, W, W}},
      {"plain, garbage after the first pixel", "P2 2 3 255\n9 x 1 1", {0x090909, W, W, W, W, W}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image;
    ASSERT_NO_THROW(image = Load(c.bytes));
    ASSERT_EQ(image.size(), QSize(2, 3));
    EXPECT_EQ(Pixels(image), c.pixels);
  }
}

TEST(PnmReader, BrokenHeadersAreRefusedWithAClearMessage) {
  struct Case {
    QByteArray bytes;
    // Plain and raw kinds differ when data runs out: a raw file needs one full row, so 3 bytes of
    // a 4-byte row are refused, while a plain file with no readable pixel is reported as having no
    // pixel data.
    const char* message;
  } cases[] = {
      {"", "not a portable pixmap (it does not start with P1 to P6)"},
      {"GIF89a", "not a portable pixmap (it does not start with P1 to P6)"},
      {"P7 1 1 255\n", "not a portable pixmap (it does not start with P1 to P6)"},
      {"P61 1 255\n", "not a portable pixmap (unknown kind after the P)"},
      {"P6 2", "truncated portable pixmap header (no height)"},
      {"P6 2 # only a comment", "truncated portable pixmap header (no height)"},
      {"P6 x 1 255\n", "corrupt portable pixmap header (the width is not a number)"},
      {"P6 2 2 -1\n", "corrupt portable pixmap header (the maximum sample value is not a number)"},
      {"P6 2 2 0\n", "corrupt portable pixmap header (maximum sample value 0, not 1 to 65535)"},
      {"P5 2 2 70000\n", "corrupt portable pixmap header (maximum sample value 70000, not 1 to 65535)"},
      {"P5 0 5 255\n", "the portable pixmap has no pixels"},
      {"P5 2 2 255\n", "truncated portable pixmap (not one whole row of pixels)"},
      {"P5 4 1 255\n" + Bytes({1, 2, 3}), "truncated portable pixmap (not one whole row of pixels)"},
      {"P2 2 2 255\n", "truncated portable pixmap (no pixel data)"},
      {"P1 2 2 x", "truncated portable pixmap (no pixel data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    // A file that opens gives an empty string, which equals none of the messages, so an unexpected
    // success fails too.
    EXPECT_EQ(Refusal(c.bytes), c.message);
  }
}

TEST(PnmReader, AHugeDeclaredPictureInATinyFileIsRefusedBeforeAllocating) {
  // The tail is tiny beside what the headers claim: 12000 x 12000 at 3 bytes a pixel is
  // 432,000,000 bytes, and 15000 rows of 1875 packed bytes are 28,125,000. The last case has sides
  // beyond 32 bits, so a parser that wrapped them could report a wrong, smaller size.
  const QByteArray tail(200, '\x7f');
  struct Case {
    QByteArray bytes;
    const char* start;
  } cases[] = {
      {"P6 12000 12000 255\n" + tail, "the file holds far too little data for a picture of 12000 x 12000 pixels"},
      {"P4 15000 15000\n" + tail, "the file holds far too little data for a picture of 15000 x 15000 pixels"},
      {"P2 9000 9000 255\n" + QByteArray(2000, '1'), "the file holds far too little data"},
      {"P6 99999999999 99999999999 255\n" + tail, "the picture is too large ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.left(32).toStdString());
    const std::string message = Refusal(c.bytes);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; a
    // mismatch gives npos. The rest of the message, such as what follows the open bracket, is left
    // free.
    EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
  }
}

// Our reader replaced GraphicsMagick for these files: the corpus's samples show the same pixels
// (and the same refusals) both ways.
TEST(PnmReader, CorpusFilesMatchGraphicsMagick) {
  // GraphicsMagick drops the low byte of two-byte samples where this reader rounds them to the
  // nearer 8-bit value, so those files may differ by one step, never more.
  const int compared = test::CompareCorpusWithMagick(
      {{"ppm", "PNM"}, {"pgm", "PNM"}, {"pbm", "PNM"}},
      [](const QByteArray& bytes) { return bytes.contains("65535") ? 1 : 0; });
  if (compared < 0) GTEST_SKIP() << "no shared corpus next to the repository";
  // A corpus without a single pixmap compared is a failure, so the test cannot pass having checked
  // nothing.
  EXPECT_GT(compared, 0) << "the corpus has portable pixmaps to compare";
}

}  // namespace
}  // namespace kadrio
