// The picture readers on real files copied into tests/data and on small files
// built here: pixel values, orientation, tiny headers declaring huge pictures,
// raw fax streams, metafile bitmaps and EPS previews.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTransform>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "test_readers_samples.h"

namespace kadrio {
namespace {

using namespace kadrio::test;

// A file that cannot be opened is recorded as a failure, but the function goes on and returns an
// empty array, because gtest's ASSERT macros cannot be used in a function that returns a value.
// The reader's own error may then follow in the log.
QByteArray Data(const char* name) {
  QFile f(QStringLiteral(KADRIO_TEST_DATA "/") + QString::fromUtf8(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// Registers the readers on every call so that a test can run alone or in any order; registration
// therefore has to stand being repeated. Errors from the reader pass through to the caller.
QImage Load(const std::string& extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes(extension, bytes);
}

// Returns an empty string when the picture opens, so a test expecting a refusal fails on the
// comparison. Exceptions other than Error are not caught.
std::string MessageOf(const std::string& extension, const QByteArray& bytes) {
  try {
    Load(extension, bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------- pixel values

struct PixelCase {
  const char* file;
  // Passed to the registry in place of the file's own ending, so one file can be tried under
  // several: bw.pcx is also opened as scr, and rgba.psd as pdd.
  const char* extension;
  int width, height;
  int x, y;
  QRgb expected;
  // Largest difference allowed in each channel. It is 0 except for the JPEG, the JPEG 2000 and the
  // 16-bit PGM samples, where decoding or reduction to 8 bits may round differently.
  int tolerance;
};

// Expected colours were read with an independent decoder (GraphicsMagick's
// command-line tool) where one reads the format, else from the file's bytes.
TEST(ReaderPixels, RealFilesGiveTheirColours) {
  const PixelCase cases[] = {
      {"basn3p04.png", "png", 32, 32, 0, 0, qRgb(255, 0, 0), 0},            // 4-bit palette
      {"basn3p04.png", "png", 32, 32, 31, 31, qRgb(255, 0, 187), 0},
      {"tbrn2c08.png", "png", 32, 32, 0, 0, qRgb(255, 255, 255), 0},        // transparent colour
      {"tbrn2c08.png", "png", 32, 32, 16, 16, qRgb(158, 158, 158), 0},
      {"pal4rle.bmp", "bmp", 127, 64, 0, 0, qRgb(255, 0, 0), 0},            // RLE4
      {"pal4rle.bmp", "bmp", 127, 64, 64, 32, qRgb(255, 255, 255), 0},
      {"pal8rle.rle", "rle", 127, 64, 10, 10, qRgb(255, 85, 102), 0},       // RLE8
      {"testorig.jpg", "jpg", 227, 149, 100, 70, qRgb(216, 51, 55), 2},
      {"transparent.gif", "gif", 200, 150, 0, 0, qRgb(255, 255, 255), 0},   // transparent index
      {"transparent.gif", "gif", 200, 150, 100, 75, qRgb(134, 60, 60), 0},
      {"200x32_p_bl_rle.tga", "tga", 200, 32, 150, 20, qRgb(141, 144, 250), 0},
      {"200x32_p_bl_rle.tga", "tga", 200, 32, 5, 5, qRgb(9, 50, 1), 0},
      {"hopper_g4.tif", "tif", 128, 128, 0, 0, qRgb(0, 0, 0), 0},          // CCITT G4
      {"hopper_g4.tif", "tif", 128, 128, 64, 64, qRgb(255, 255, 255), 0},
      {"multipage.tiff", "tiff", 10, 10, 5, 5, qRgb(0, 128, 0), 0},         // first page
      {"hopper.ico", "ico", 16, 16, 8, 8, qRgb(196, 67, 35), 0},
      {"ZIN.CEL", "cel", 6, 6, 0, 0, qRgb(186, 186, 255), 0},               // 6-bit palette
      {"ZIN.CEL", "pic", 6, 6, 3, 2, qRgb(0, 0, 0), 0},
      {"L-BULLET.CEL", "cel", 15, 15, 7, 7, qRgb(200, 200, 200), 0},        // Animator Pro FLIC cel
      {"rgb-gimp-2.8.10-rle.rgb", "rgb", 32, 32, 16, 16, qRgb(193, 179, 140), 0},
      {"rgb-gimp-2.8.10-rle.rgb", "sgi", 32, 32, 5, 25, qRgb(255, 255, 255), 0},
      {"bw.pcx", "pcx", 32, 32, 16, 5, qRgb(2, 2, 2), 0},
      {"bw.pcx", "scr", 32, 32, 0, 0, qRgb(255, 255, 255), 0},
      {"16_bit_binary.pgm", "pgm", 20, 100, 10, 50, qRgb(126, 126, 126), 1},
      {"drawing.wmf", "wmf", 83, 83, 41, 41, qRgb(255, 0, 0), 0},
      {"rgba.psd", "psd", 100, 100, 0, 0, qRgb(255, 255, 255), 0},          // transparent corner
      {"rgba.psd", "pdd", 100, 100, 50, 50, qRgb(255, 0, 0), 0},
      {"9bit.j2k", "j2k", 128, 128, 64, 64, qRgb(222, 222, 222), 2},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as ." + c.extension);
    QImage image;
    ASSERT_NO_THROW(image = Load(c.extension, Data(c.file)));
    // Transparent sources must come back already flattened, which is why the see-through corner of
    // rgba.psd is expected to be white.
    EXPECT_FALSE(image.hasAlphaChannel());
    // Fatal on purpose: with a wrong size the probe below could lie outside the picture.
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    const QRgb got = image.pixel(c.x, c.y);
    EXPECT_NEAR(qRed(got), qRed(c.expected), c.tolerance);
    EXPECT_NEAR(qGreen(got), qGreen(c.expected), c.tolerance);
    EXPECT_NEAR(qBlue(got), qBlue(c.expected), c.tolerance);
  }
}

TEST(ReaderPixels, EpsShowsItsTiffPreviewAtTheBoundingBoxSize) {
  const QImage image = Load("eps", Data("1.eps"));
  EXPECT_EQ(image.size(), QSize(72, 48));  // %%BoundingBox: 0 0 72 48
  // Counts the dark pixels of the 72 x 48 = 3456. Requiring more than 100 dark and more than 100
  // light ones rules out a blank page and a solid black one without fixing the exact scaling.
  int black = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) black += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(black, 100);                   // the 1-bit preview has content
  EXPECT_LT(black, 72 * 48 - 100);
}

TEST(ReaderPixels, PlainPostScriptAndVectorMetafilesAreRefusedClearly) {
  // The bytes start straight with the PostScript text, with no binary header that could point to a
  // preview.
  EXPECT_EQ(MessageOf("eps", QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n")),
            "the EPS file has no preview picture (PostScript itself is not interpreted)");
  EXPECT_EQ(MessageOf("emf", Data("drawing.emf")),
            "the enhanced metafile holds nothing that can be shown (only vector drawing records)");
}

// ---------------------------------------------------------------- orientation

TEST(ReaderOrientation, JpegExifOrientationTurnsThePictureUpright) {
  const QByteArray jpeg = Data("testorig.jpg");
  // The reference is the file as it stands, so the comparisons below test the turning and not the
  // JPEG decoding.
  const QImage stored = Load("jpg", jpeg);
  ASSERT_EQ(stored.size(), QSize(227, 149));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II"));
      // The Exif segment goes right after the two-byte start-of-image marker, ahead of the file's
      // other segments. The rest of the JPEG is untouched, so the decoded pixels stay the same.
      QByteArray tagged = jpeg.left(2) + ExifSegment(orientation, bigEndian) + jpeg.mid(2);
      const QImage shown = Load("jpeg", tagged);
      const QImage expected = Expected(stored, orientation);
      ASSERT_EQ(shown.size(), expected.size());
      // QImage's == also compares the pixel format, so the expected picture is converted first; a
      // difference in format alone would otherwise fail the test.
      EXPECT_TRUE(shown == expected.convertToFormat(shown.format()));
    }
  }
}

TEST(ReaderOrientation, ExifParserIgnoresMalformedBlocks) {
  const QByteArray good = ExifSegment(6, false).mid(4);  // payload after marker and length
  // The parser gets a bare pointer and a length, so it has to check each offset it reads from the
  // block against that length. A result of 0 means that no usable orientation was found.
  auto orientationOf = [](const QByteArray& b) {
    return formats::ExifOrientation(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
  };
  EXPECT_EQ(orientationOf(good), 6);
  EXPECT_EQ(orientationOf(ExifSegment(3, true).mid(4)), 3);
  // Cut anywhere before the end of the orientation entry (6 + 8 + 2 + 12 bytes).
  for (int cut = 0; cut < 28; ++cut) EXPECT_EQ(orientationOf(good.left(cut)), 0) << cut;
  QByteArray farOffset = good;
  // Byte 10 is the low byte of the little-endian offset: 6 bytes of Exif signature, then 4 of byte
  // order and magic number. It becomes 255 in a block that needs 28 bytes.
  farOffset[10] = char(0xff);  // IFD offset far past the end
  EXPECT_EQ(orientationOf(farOffset), 0);
  QByteArray manyEntries = good;
  // The count becomes 65535 and the tag's low byte 0x12 becomes 0, turning 0x0112 (orientation)
  // into 0x0100. The parser must pass this entry, run out of data while looking for the next and
  // stop there.
  manyEntries[14] = char(0xff);  // entry count runs past the end, and the entry is another tag
  manyEntries[15] = char(0xff);
  manyEntries[16] = char(0x00);
  EXPECT_EQ(orientationOf(manyEntries), 0);
  // Orientations run from 1 to 8, so 9 is treated as if the entry were missing.
  EXPECT_EQ(orientationOf(ExifSegment(9, false).mid(4)), 0);  // not an orientation
  // A valid TIFF header follows, but the signature is not Exif. The length 14 is given because the
  // text contains zero bytes.
  EXPECT_EQ(orientationOf(QByteArray("JFIF\0\0II*\0\x08\0\0\0", 14)), 0);
}

TEST(ReaderOrientation, TiffOrientationFieldTurnsThePictureUpright) {
  // Six different colours in a 3 x 2 picture, so the eight orientations give eight different
  // results and none can pass for another.
  const uint8_t pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255,     // red green blue
                              255, 255, 0, 0, 255, 255, 40, 40, 40};  // yellow cyan grey
  const QImage stored = Load("tif", SmallTiff(1, pixels));
  ASSERT_EQ(stored.size(), QSize(3, 2));
  EXPECT_EQ(stored.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(stored.pixel(2, 0), qRgb(0, 0, 255));
  EXPECT_EQ(stored.pixel(2, 1), qRgb(40, 40, 40));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const QImage shown = Load("tiff", SmallTiff(orientation, pixels));
    const QImage expected = Expected(stored, orientation).convertToFormat(shown.format());
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
  }
  // Orientation 6: the stored first row becomes the right-hand column, read downwards.
  const QImage six = Load("tif", SmallTiff(6, pixels));
  ASSERT_EQ(six.size(), QSize(2, 3));
  // Written out as coordinates, so this check does not depend on the Expected() helper that the
  // loop relies on.
  EXPECT_EQ(six.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(six.pixel(1, 2), qRgb(0, 0, 255));
  EXPECT_EQ(six.pixel(0, 0), qRgb(255, 255, 0));
}

// ---------------------------------------------------------------- size limits

uint32_t Crc32(const QByteArray& bytes) {
  uint32_t crc = 0xffffffffu;
  for (char ch : bytes) {
    // Without the cast a negative char would be sign-extended and flip the upper 24 bits of the
    // sum.
    crc ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

// Declares 10,000,000,000 pixels, a count that does not fit in 32 bits. The chunks are well formed
// with correct CRCs, so a reader cannot turn the file down as damaged before it looks at the size.
QByteArray HugePng() {
  QByteArray b("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR", 4);
  Append32BE(ihdr, 100000);
  Append32BE(ihdr, 100000);
  // Bit depth 8, colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing.
  ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
  Append32BE(b, 13);
  b.append(ihdr);
  Append32BE(b, Crc32(ihdr));
  QByteArray idat("IDAT", 4);
  // The IDAT chunk is empty: its length is 0 and its CRC covers the type alone.
  Append32BE(b, 0);
  b.append(idat);
  Append32BE(b, Crc32(idat));
  QByteArray iend("IEND", 4);
  Append32BE(b, 0);
  b.append(iend);
  Append32BE(b, Crc32(iend));
  return b;
}

QByteArray HugeJpeg() {  // 65500 x 65500, the largest libjpeg accepts
  QByteArray b("\xff\xd8\xff\xc0", 4);
  // The frame header's length counts itself: 2 + 1 for the precision + 4 for the sides + 1 for the
  // component count + 3 * 3 for the components = 17.
  Append16BE(b, 17);
  b.append(char(8));
  Append16BE(b, 65500);
  Append16BE(b, 65500);
  b.append(char(3));
  for (int c = 1; c <= 3; ++c) b.append(char(c)).append(char(0x11)).append(char(0));
  b.append("\xff\xda", 2);
  // Counted the same way: 2 + 1 + 3 * 2 + 3 = 12. No quantisation or Huffman tables are written,
  // so the size has to be judged from the frame header, before decoding.
  Append16BE(b, 12);
  b.append(char(3));
  for (int c = 1; c <= 3; ++c) b.append(char(c)).append(char(0));
  b.append(char(0)).append(char(63)).append(char(0));
  b.append(QByteArray(16, 0)).append("\xff\xd9", 2);
  return b;
}

QByteArray HugeGif() {  // 65535 x 65535 screen and frame
  QByteArray b("GIF89a", 6);
  Append16(b, 65535);
  Append16(b, 65535);
  b.append(char(0)).append(char(0)).append(char(0));
  b.append(',');
  Append16(b, 0);
  Append16(b, 0);
  Append16(b, 65535);
  Append16(b, 65535);
  // No local colour table, LZW minimum code size 8, one data block holding a single byte, the
  // block terminator, and the end of the file.
  b.append(char(0)).append(char(8)).append(char(1)).append(char(0)).append(char(0)).append(';');
  return b;
}

QByteArray HugeTiff() {
  QByteArray b("II*\0", 4);
  Append32(b, 8);
  Append16(b, 6);
  // Writes a 12-byte directory entry with a count of 1. A 16-bit value (type 3) may be written as
  // 32 bits because in little-endian order its bytes come first in the field.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    Append16(b, tag);
    Append16(b, type);
    Append32(b, 1);
    Append32(b, value);
  };
  // Width, height, photometric, strip offset, rows per strip and strip length, in the ascending
  // order TIFF asks for. Bits per sample is left out and defaults to 1, yet the picture would
  // still take 1.25 GB packed.
  entry(256, 4, 100000);
  entry(257, 4, 100000);
  entry(262, 3, 1);
  entry(273, 4, 8);
  entry(278, 4, 100000);
  entry(279, 4, 10);
  Append32(b, 0);
  return b;
}

QByteArray HugeBmp() {
  QByteArray b("BM", 2);
  // The file ends with its headers: 14 bytes of file header plus 40 of info header make 54, which
  // is both the file's size and the offset of pixels that are not there.
  Append32(b, 54);
  Append32(b, 0);
  Append32(b, 54);
  Append32(b, 40);
  Append32(b, 100000);
  Append32(b, 100000);
  Append16(b, 1);
  Append16(b, 24);
  for (int i = 0; i < 6; ++i) Append32(b, 0);
  return b;
}

QByteArray HugeTga() {  // 65535 x 65535, the largest a Targa header can declare
  QByteArray b(18, 0);
  // Type 2 is uncompressed true colour. Bytes 12 to 15 are the width and height, and byte 16 the
  // bits per pixel; a single pixel of 3 bytes follows the header.
  b[2] = 2;
  b[12] = b[13] = b[14] = b[15] = char(0xff);
  b[16] = 24;
  return b.append(QByteArray(3, 0));
}

TEST(ReaderLimits, HugeDeclaredSizesAreRefusedFromTheHeader) {
  struct Case {
    const char* extension;
    QByteArray bytes;
  } cases[] = {
      {"png", HugePng()}, {"jpg", HugeJpeg()}, {"gif", HugeGif()},
      {"tif", HugeTiff()}, {"bmp", HugeBmp()}, {"tga", HugeTga()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string message = MessageOf(c.extension, c.bytes);
    // Searches for the common phrase because the rest of the message depends on the declared size.
    // These files hold next to no pixel data, so a reader that decoded first would stop with
    // another message.
    EXPECT_NE(message.find("the picture is too large"), std::string::npos) << message;
  }
}

// ---------------------------------------------------------------- GIF records

// A 2x1 GIF (black, white) with `extensions` comment blocks before its first
// frame and `frames` frames in all.
QByteArray ManyRecordGif(int extensions, int frames) {
  QByteArray b("GIF89a", 6);
  Append16(b, 2);
  Append16(b, 1);
  b.append(char(0x80)).append(char(0)).append(char(0));  // global table of 2 colours
  b.append(QByteArray("\0\0\0\xff\xff\xff", 6));
  // A comment block: introducer, label, a length of 1, the letter x and the terminator. The
  // explicit 5 keeps that final zero byte, which a plain string append would drop.
  for (int i = 0; i < extensions; ++i) b.append("!\xfe\x01x\0", 5);
  for (int i = 0; i < frames; ++i) {
    b.append(',');
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, 2);
    Append16(b, 1);
    b.append(char(0));
    // LZW, minimum code size 2: clear, 0, 1, end.
    b.append(char(2)).append(char(2)).append(char(0x44)).append(char(0x0a)).append(char(0));
  }
  return b.append(';');
}

TEST(ReaderGif, OnlyTheFirstFrameIsReadAndRecordsBeforeItAreBounded) {
  // 5000 frames are accepted where 5000 comments below are refused: the bound applies to what
  // comes before the first picture, and the later frames do not count.
  const QImage first = Load("gif", ManyRecordGif(10, 5000));
  ASSERT_EQ(first.size(), QSize(2, 1));
  EXPECT_EQ(first.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(first.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(MessageOf("gif", ManyRecordGif(5000, 1)), "the GIF file has too many records before its first picture");
  EXPECT_EQ(MessageOf("gif", ManyRecordGif(3, 0)), "the GIF file holds no picture");
}

// ---------------------------------------------------------------- raw fax

TEST(ReaderFax, RawGroup3StreamsAreMeasuredAndDecoded) {
  // The extension says nothing about the bit order, so the reader has to find it from the data and
  // give the same picture for both.
  for (bool lsbFirst : {false, true}) {
    SCOPED_TRACE(lsbFirst ? "least significant bit first" : "most significant bit first");
    const QImage image = Load("fax", FaxStream(8, lsbFirst));
    // A raw stream carries no header, so the width comes from adding up a line's runs and the
    // height from counting lines.
    ASSERT_EQ(image.size(), QSize(40, 8));  // odd lines are all white (a single 40-pixel run)
    EXPECT_EQ(image.pixel(5, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 0), qRgb(0, 0, 0));
    // Columns 29 and 30 sit on either side of the end of the black run, so a run length wrong by
    // one shows here.
    EXPECT_EQ(image.pixel(29, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(30, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 1), qRgb(255, 255, 255));
  }
  // 0x5a is 01011010, the same in both bit orders, and repeated it has at most two zeros in a row.
  // The end-of-line code needs eleven, so neither order finds a line.
  EXPECT_EQ(MessageOf("fax", QByteArray(64, char(0x5a))), "not a readable Group 3 fax stream (no coded lines found)");
  // A fax file that is really a TIFF is read as one.
  EXPECT_EQ(Load("fax", Data("hopper_g4.tif")).size(), QSize(128, 128));
}

// ---------------------------------------------------------------- metafile bitmaps

TEST(ReaderMetafile, EmfBitmapRecordsAreDrawnOnAWhiteFrame) {
  const QImage image = Load("emf", RasterEmf());
  ASSERT_EQ(image.size(), QSize(100, 100));
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
  };
  EXPECT_TRUE(near(image.pixel(5, 5), qRgb(255, 255, 255)));
  EXPECT_TRUE(near(image.pixel(80, 80), qRgb(255, 255, 255)));
  // The 2 x 2 bitmap covers columns 10 to 29 and rows 20 to 39. Probing its outermost corners
  // catches a picture that is flipped, shifted or a pixel short; the white corner alone would
  // prove little against the white frame.
  EXPECT_TRUE(near(image.pixel(10, 20), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(image.pixel(29, 20), qRgb(255, 255, 255)));
  EXPECT_TRUE(near(image.pixel(10, 39), qRgb(0, 0, 255)));
  EXPECT_TRUE(near(image.pixel(29, 39), qRgb(0, 255, 0)));
  // The same file with its bitmap record's pixels cut away has nothing to show.
  QByteArray cut = RasterEmf();
  // Keeps the 88-byte header and the first 100 bytes of what follows, so the record claims more
  // than the file holds. It has to be passed over, ending in the same refusal as a file with
  // vector records alone.
  cut.truncate(88 + 100);
  EXPECT_NE(MessageOf("emf", cut).find("nothing that can be shown"), std::string::npos);
}

}  // namespace
}  // namespace kadrio
