// Our JPEG reader and encoder against the JPEG library called the plain way: one row at a time,
// every step spelled out. Whatever shortcuts the program's code takes, the decoded pixels
// (padding byte included) and the encoded file bytes must be exactly these.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <stdio.h>

#include <jpeglib.h>

#include "ImagingTestSupport.h"
#include "test_readers_samples.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

struct Failure {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

extern "C" void FailJump(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1); }
extern "C" void Quiet(j_common_ptr, int) {}

// How a test file is stored.
struct Layout {
  const char* name;
  int width, height;
  J_COLOR_SPACE stored;  // JCS_YCbCr, JCS_GRAYSCALE, JCS_RGB, JCS_CMYK or JCS_YCCK
  int hSample, vSample;  // of the first component
  bool progressive;
  bool arithmetic;
  int restartRows;
  bool adobe;  // CMYK and YCCK only: whether the Adobe marker (inverted ink) is written
};

// Sample bytes for every component of pixel (x, y): smooth ramps with a fine checker.
uint8_t SampleAt(int x, int y, int c, int w, int h) {
  switch (c) {
    case 0: return static_cast<uint8_t>((x * 255) / std::max(1, w - 1));
    case 1: return static_cast<uint8_t>((y * 255) / std::max(1, h - 1));
    case 2: return static_cast<uint8_t>(((x / 3 + y / 5) % 2) ? 220 : 30);
    default: return static_cast<uint8_t>((x + 2 * y) & 0xFF);
  }
}

// `flat` makes every sample mid-grey: the picture a Huffman coder packs tightest.
QByteArray MakeJpeg(const Layout& l, bool flat = false) {
  const int components = l.stored == JCS_GRAYSCALE ? 1 : (l.stored == JCS_CMYK || l.stored == JCS_YCCK) ? 4 : 3;
  jpeg_compress_struct cinfo;
  Failure err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = FailJump;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(data);
    ADD_FAILURE() << "test file " << l.name << " could not be made";
    return QByteArray();
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = static_cast<JDIMENSION>(l.width);
  cinfo.image_height = static_cast<JDIMENSION>(l.height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, l.stored);
  jpeg_set_quality(&cinfo, 85, TRUE);
  cinfo.comp_info[0].h_samp_factor = l.hSample;
  cinfo.comp_info[0].v_samp_factor = l.vSample;
  cinfo.arith_code = l.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = l.restartRows;
  if (components == 4) cinfo.write_Adobe_marker = l.adobe ? TRUE : FALSE;
  if (l.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(l.width * components));
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < l.width; ++x)
      for (int c = 0; c < components; ++c) row[size_t(x * components + c)] = flat ? 128 : SampleAt(x, y, c, l.width, l.height);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::free(data);
  return bytes;
}

// The plain decode: 32-bit blue-green-red-pad rows read one at a time with the pad set to 0xFF
// by hand; CMYK through the row buffer with ink multiplied out (inverted when there is no Adobe
// marker). Warnings (a file cut short) leave the rows the library gives.
QImage PlainDecode(const QByteArray& bytes) {
  jpeg_decompress_struct cinfo;
  Failure err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = FailJump;
  err.pub.emit_message = Quiet;
  QImage* image = new QImage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete image;
    ADD_FAILURE() << "the plain decode failed";
    return QImage();
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  *image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                  QImage::Format_RGB32);
  std::vector<JSAMPLE> ink(size_t{4} * cinfo.output_width);
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* dst = image->scanLine(static_cast<int>(cinfo.output_scanline));
    JSAMPROW row = cmyk ? ink.data() : dst;
    jpeg_read_scanlines(&cinfo, &row, 1);
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
      if (cmyk) {
        unsigned c = ink[4 * x], m = ink[4 * x + 1], y = ink[4 * x + 2], k = ink[4 * x + 3];
        if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
        dst[4 * x] = uint8_t((y * k + 127) / 255);
        dst[4 * x + 1] = uint8_t((m * k + 127) / 255);
        dst[4 * x + 2] = uint8_t((c * k + 127) / 255);
      }
      dst[4 * x + 3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  QImage result = *image;
  delete image;
  return result;
}

// Every byte of every row, the fourth (pad) byte of each pixel included.
void ExpectSameBytes(const QImage& ours, const QImage& plain) {
  ASSERT_EQ(ours.format(), QImage::Format_RGB32);
  ASSERT_EQ(ours.size(), plain.size());
  for (int y = 0; y < ours.height(); ++y)
    ASSERT_EQ(std::memcmp(ours.constScanLine(y), plain.constScanLine(y), size_t(ours.width()) * 4), 0) << "row " << y;
}

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"4:2:0", 67, 35, JCS_YCbCr, 2, 2, false, false, 0, false},
      {"4:2:2", 64, 48, JCS_YCbCr, 2, 1, false, false, 0, false},
      {"4:4:4", 33, 17, JCS_YCbCr, 1, 1, false, false, 0, false},
      {"4:4:0", 21, 40, JCS_YCbCr, 1, 2, false, false, 0, false},
      {"grey", 50, 31, JCS_GRAYSCALE, 1, 1, false, false, 0, false},
      {"stored as RGB", 29, 30, JCS_RGB, 1, 1, false, false, 0, false},
      {"progressive 4:2:0", 101, 77, JCS_YCbCr, 2, 2, true, false, 0, false},
      {"arithmetic", 40, 40, JCS_YCbCr, 2, 2, false, true, 0, false},
      {"restart markers", 90, 70, JCS_YCbCr, 2, 2, false, false, 1, false},
      {"one pixel", 1, 1, JCS_YCbCr, 2, 2, false, false, 0, false},
      {"one row", 300, 1, JCS_YCbCr, 2, 2, false, false, 0, false},
      {"one column", 1, 300, JCS_YCbCr, 2, 2, false, false, 0, false},
      {"large", 1203, 801, JCS_YCbCr, 2, 2, false, false, 0, false},
      {"CMYK Adobe", 35, 27, JCS_CMYK, 1, 1, false, false, 0, true},
      {"CMYK plain", 35, 27, JCS_CMYK, 1, 1, false, false, 0, false},
      {"YCCK", 44, 19, JCS_YCCK, 2, 2, false, false, 0, true},
  };
  return layouts;
}

TEST(JpegCodec, DecodedPixelsEqualThePlainLibraryDecode) {
  RegisterStandardReaders();
  for (const Layout& l : Layouts()) {
    SCOPED_TRACE(l.name);
    const QByteArray bytes = MakeJpeg(l);
    ASSERT_FALSE(bytes.isEmpty());
    const QImage ours = PictureRegistry::Instance().LoadFromBytes("jpg", bytes);
    const QImage plain = PlainDecode(bytes);
    ASSERT_EQ(ours.size(), QSize(l.width, l.height));
    ExpectSameBytes(ours, plain);
  }
}

// A file cut short decodes as far as its data goes; the rest is what the library makes of
// the missing data, the same however many rows are asked for at a time.
TEST(JpegCodec, FilesCutShortEqualThePlainLibraryDecode) {
  RegisterStandardReaders();
  for (const Layout& l : {Layouts()[0], Layouts()[6], Layouts()[12]}) {
    const QByteArray whole = MakeJpeg(l);
    for (const double part : {0.6, 0.8, 0.97}) {
      SCOPED_TRACE(std::string(l.name) + " cut at " + std::to_string(part));
      const QByteArray cut = whole.left(static_cast<qsizetype>(whole.size() * part));
      ExpectSameBytes(PictureRegistry::Instance().LoadFromBytes("jpg", cut), PlainDecode(cut));
    }
  }
}

// A turned photo is laid upright as it is decoded: each layout under each EXIF orientation
// gives the plain decode turned by Qt's transforms. The large layout has many bands of rows and
// a last band cut short.
TEST(JpegCodec, TurnedFilesEqualThePlainDecodeTurned) {
  RegisterStandardReaders();
  for (const Layout& l : Layouts()) {
    const std::string name = l.name;
    if (name != "4:2:0" && name != "progressive 4:2:0" && name != "one column" && name != "large" &&
        name != "CMYK Adobe" && name != "YCCK")
      continue;
    const QByteArray whole = MakeJpeg(l);
    const QImage plain = PlainDecode(whole);
    for (int orientation = 2; orientation <= 8; ++orientation) {
      SCOPED_TRACE(name + " orientation " + std::to_string(orientation));
      const QByteArray turned = whole.left(2) + test::ExifSegment(orientation, orientation % 2 == 0) + whole.mid(2);
      const QImage ours = PictureRegistry::Instance().LoadFromBytes("jpg", turned);
      const QImage expected = test::Expected(plain, orientation);
      ASSERT_EQ(ours.size(), expected.size());
      EXPECT_TRUE(ours == expected.convertToFormat(ours.format()));
    }
  }
}

// Where the first scan's data starts: after the first SOS segment.
qsizetype ScanDataStart(const QByteArray& jpeg) {
  const qsizetype sos = jpeg.indexOf(QByteArray("\xff\xda", 2));
  if (sos < 0) return -1;
  return sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
}

// A whole file codes each 8 x 8 block of its largest component in at least one bit. Flat
// pictures, the tightest a Huffman coder packs, open at any size; the same files cut to less data
// than a bit a block are refused before the picture is made, and open again at one byte more.
TEST(JpegCodec, AFileWithLessThanABitPerBlockIsRefused) {
  RegisterStandardReaders();
  const struct {
    Layout layout;
    int64_t blocks;  // of the largest component
  } cases[] = {
      {{"flat 4:2:0", 2048, 1536, JCS_YCbCr, 2, 2, false, false, 0, false}, 256 * 192},
      {{"flat progressive 4:2:0", 2001, 1499, JCS_YCbCr, 2, 2, true, false, 0, false}, 251 * 188},
      {{"flat progressive 4:4:4", 1000, 1000, JCS_YCbCr, 1, 1, true, false, 0, false}, 125 * 125},
      {{"flat grey progressive", 1500, 999, JCS_GRAYSCALE, 1, 1, true, false, 0, false}, 188 * 125},
      {{"flat restart markers", 640, 480, JCS_YCbCr, 2, 2, false, false, 1, false}, 80 * 60},
  };
  for (const auto& c : cases) {
    const Layout& l = c.layout;
    SCOPED_TRACE(l.name);
    const QByteArray whole = MakeJpeg(l, true);
    const qsizetype data = ScanDataStart(whole);
    ASSERT_GT(data, 0);
    const qsizetype floor = qsizetype((c.blocks + 7) / 8);
    ASSERT_GT(whole.size(), data + floor);
    EXPECT_EQ(PictureRegistry::Instance().LoadFromBytes("jpg", whole).size(), QSize(l.width, l.height));
    EXPECT_EQ(PictureRegistry::Instance().LoadFromBytes("jpg", whole.left(data + floor)).size(),
              QSize(l.width, l.height));
    try {
      PictureRegistry::Instance().LoadFromBytes("jpg", whole.left(data + floor - 1));
      ADD_FAILURE() << "a file one byte short of a bit a block was opened";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("far too little data for a picture of " + std::to_string(l.width) +
                                           " x " + std::to_string(l.height)),
                std::string::npos)
          << e.what();
    }
  }
}

// The plain encode: the picture converted to 24-bit blue-green-red as Qt converts it, default
// settings and the quality, one row at a time into the library's memory destination.
QByteArray PlainEncode(const QImage& picture, int quality) {
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  jpeg_compress_struct cinfo;
  Failure err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = FailJump;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(data);
    ADD_FAILURE() << "the plain encode failed";
    return QByteArray();
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = static_cast<JDIMENSION>(bgr.width());
  cinfo.image_height = static_cast<JDIMENSION>(bgr.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bgr.constScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::free(data);
  return bytes;
}

TEST(JpegCodec, EncodedBytesEqualThePlainLibraryEncode) {
  const QImage photo = test::PhotoLikePicture(413, 531);
  const QImage noise = test::NoisePicture(97, 61, 3);
  QImage argb = test::NoisePicture(40, 30, 4).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)  // some see-through pixels
    for (int x = 0; x < argb.width(); x += 3) argb.setPixel(x, y, qRgba(200, 100, 50, (x * 7 + y) & 0xFF));
  const struct {
    const char* name;
    QImage picture;
  } pictures[] = {
      {"photo", photo},
      {"noise", noise},
      {"one pixel", test::FlatPicture(1, 1, 10, 200, 30)},
      {"large", test::PhotoLikePicture(2001, 1333)},
      // Noise at high quality outgrows the encoder's first guess at the file size several times.
      {"large noise", test::NoisePicture(600, 400, 5)},
      {"RGB32", noise.convertToFormat(QImage::Format_RGB32)},
      {"RGB32 wider than its rows", photo.copy(0, 0, 401, 50).convertToFormat(QImage::Format_RGB32)},
      {"ARGB32", argb},
      {"ARGB32 premultiplied", argb.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
      {"grey", photo.convertToFormat(QImage::Format_Grayscale8)},
      {"RGB888", photo.convertToFormat(QImage::Format_RGB888)},
  };
  for (const auto& p : pictures) {
    for (int quality : {1, 44, 80, 100}) {
      SCOPED_TRACE(std::string(p.name) + " at quality " + std::to_string(quality));
      QByteArray ours;
      EncodeJpeg(p.picture, quality, ours);
      const QByteArray plain = PlainEncode(p.picture, quality);
      ASSERT_FALSE(plain.isEmpty());
      EXPECT_EQ(ours.size(), plain.size());
      EXPECT_TRUE(ours == plain);
    }
  }
}

// Encoding into a byte array that already holds something replaces all of it; its memory is
// reused only when nothing else shares it.
TEST(JpegCodec, EncodingReplacesWhatTheOutputHeld) {
  const QImage photo = test::PhotoLikePicture(120, 90);
  const QByteArray plain = PlainEncode(photo, 80);
  for (qsizetype held : {0, 10, 100000}) {
    QByteArray out(held, 'x');
    EncodeJpeg(photo, 80, out);
    EXPECT_TRUE(out == plain) << held;
  }
  QByteArray out(100000, 'x');
  const QByteArray other = out;  // shares the bytes
  EncodeJpeg(photo, 80, out);
  EXPECT_TRUE(out == plain);
  EXPECT_TRUE(other == QByteArray(100000, 'x'));

  // Wider than a JPEG file can be: the encoder refuses, and the output is left empty.
  QImage tooWide(70000, 1, QImage::Format_BGR888);
  tooWide.fill(Qt::gray);
  EXPECT_THROW(EncodeJpeg(tooWide, 80, out), Error);
  EXPECT_TRUE(out.isEmpty());
}

// One byte array used again and again for files larger and smaller than the one before.
TEST(JpegCodec, OneOutputForManyEncodes) {
  const QImage small = test::PhotoLikePicture(50, 40);
  const QImage noise = test::NoisePicture(500, 300, 9);  // outgrows the first guess at quality 100
  const QImage photo = test::PhotoLikePicture(413, 531);
  QByteArray out;
  const struct {
    const QImage* picture;
    int quality;
  } runs[] = {{&small, 80}, {&noise, 100}, {&small, 10}, {&photo, 80}, {&noise, 100}, {&small, 80}};
  for (const auto& r : runs) {
    EncodeJpeg(*r.picture, r.quality, out);
    EXPECT_TRUE(out == PlainEncode(*r.picture, r.quality)) << r.picture->width() << " at " << r.quality;
  }
}

}  // namespace
}  // namespace kadrio
