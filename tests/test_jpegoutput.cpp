// JPEG output: the sheet density, the JFIF density patch, the encoder settings and
// the safe replacement of the file on disk. Files are read back with libjpeg and by bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <csetjmp>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <stdio.h>

#include <jpeglib.h>

#include "output/JpegOutput.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// A picture with colour blocks and a gradient, so channel order and quality both show.
QImage TestPicture(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      int r = (x * 255) / std::max(1, width - 1);
      int g = (y * 255) / std::max(1, height - 1);
      int b = ((x / 7 + y / 5) % 2) ? 200 : 40;
      if (x < width / 3) {  // a pure red block on the left
        r = 230;
        g = 10;
        b = 10;
      }
      row[3 * x + 0] = static_cast<uchar>(b);
      row[3 * x + 1] = static_cast<uchar>(g);
      row[3 * x + 2] = static_cast<uchar>(r);
    }
  }
  return image;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// What libjpeg itself reads back from a file.
struct JpegInfo {
  bool ok = false;
  bool sawJfif = false;
  int units = -1, xDensity = -1, yDensity = -1;
  int width = 0, height = 0, components = 0;
  bool progressive = true;
  int lumaQuant0 = 0, lumaQuant63 = 0;
  QImage decoded;  // RGB888
};

struct TestJpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

extern "C" void TestJpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TestJpegError*>(cinfo->err)->jump, 1);
}

bool DecodeInto(const QByteArray& bytes, JpegInfo& info, QImage& out) {
  jpeg_decompress_struct cinfo;
  TestJpegError jerr;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = TestJpegErrorExit;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  info.sawJfif = cinfo.saw_JFIF_marker;
  info.units = cinfo.density_unit;
  info.xDensity = cinfo.X_density;
  info.yDensity = cinfo.Y_density;
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.components = cinfo.num_components;
  info.progressive = cinfo.progressive_mode;
  if (cinfo.quant_tbl_ptrs[0]) {
    info.lumaQuant0 = cinfo.quant_tbl_ptrs[0]->quantval[0];
    info.lumaQuant63 = cinfo.quant_tbl_ptrs[0]->quantval[63];
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

JpegInfo ReadJpeg(const QByteArray& bytes) {
  JpegInfo info;
  // The size is read first so the decoder writes into a picture of the right size.
  jpeg_decompress_struct probe;
  TestJpegError jerr;
  std::memset(&probe, 0, sizeof probe);
  probe.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = TestJpegErrorExit;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&probe);
    return info;
  }
  jpeg_create_decompress(&probe);
  jpeg_mem_src(&probe, reinterpret_cast<const unsigned char*>(bytes.constData()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&probe, TRUE);
  const int w = static_cast<int>(probe.image_width), h = static_cast<int>(probe.image_height);
  jpeg_destroy_decompress(&probe);

  QImage out(w, h, QImage::Format_RGB888);
  info.ok = DecodeInto(bytes, info, out);
  info.decoded = out;
  return info;
}

// The IJG quality scaling of the standard luminance table: what a given quality must
// put in the file (baseline, so clamped to 1..255).
int ExpectedQuant(int base, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  int v = (base * scale + 50) / 100;
  return v < 1 ? 1 : (v > 255 ? 255 : v);
}

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

std::string Reason(int err) { return std::system_category().message(err); }

// Runs the scope with the effective user "nobody" when the test runs as root, so
// that file permissions apply to it.
class Unprivileged {
 public:
  Unprivileged() {
    if (::geteuid() == 0) {
      dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
      usable_ = dropped_;
    }
  }
  ~Unprivileged() {
    if (dropped_) {
      (void)!::seteuid(0);
      (void)!::setegid(0);
    }
  }
  bool usable() const { return usable_; }

 private:
  bool dropped_ = false;
  bool usable_ = true;
};

QStringList EntriesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---------------------------------------------------------------------------------

struct DpiCase {
  int32_t width, cols, framWidth, dpi;
};

TEST(SheetDpi, GivesTheDensityAtWhichTheWidthSpansColsPhotos) {
  const DpiCase cases[] = {
      {1652, 4, 35, 300},  // 299.72
      {413, 4, 35, 75},    // a single photo before tiling still spans four
      {1000, 4, 35, 181},  // 181.43
      {413, 1, 35, 300},   // 299.72 again, one photo across
      {2480, 6, 35, 300},  // 299.95
      {0, 4, 35, 0},
      {413, 0, 35, 0},     // no sheet width: no density
      {413, 4, -35, 0},
      {1652, -4, -35, 300},  // the product is what counts: 140 mm
  };
  for (const DpiCase& c : cases)
    EXPECT_EQ(SheetDpi(c.width, c.cols, c.framWidth), c.dpi)
        << c.width << " px, " << c.cols << " x " << c.framWidth << " mm";
  // The product is a 32-bit product: 65536 x 65536 wraps to 0, which gives no density.
  EXPECT_EQ(SheetDpi(1000, 65536, 65536), 0);
  // A density beyond the 32-bit range saturates instead of overflowing.
  EXPECT_EQ(SheetDpi(std::numeric_limits<int32_t>::max(), 1, 1), std::numeric_limits<int32_t>::max());
}

TEST(JpegQualityFromSetting, TakesTheLowByteAndKeepsItWithin1To100) {
  const std::pair<int32_t, int> cases[] = {{80, 80},   {1, 1},     {100, 100}, {0, 1},   {300, 44},
                                           {356, 100}, {256, 1},   {101, 100}, {255, 100}, {-1, 100},
                                           {-176, 80}, {512 + 75, 75}};
  for (const auto& [setting, quality] : cases) EXPECT_EQ(JpegQualityFromSetting(setting), quality) << setting;
}

// ---------------------------------------------------------------------------------

class JpegSave : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString PathOf(const QString& name) const { return dir.filePath(name); }
};

struct SaveCase {
  int width, height, cols, framWidth, dpi;
};

TEST_F(JpegSave, WritesUnitsAndEqualDensitiesFromTheWidth) {
  const SaveCase cases[] = {
      {1652, 1062, 4, 35, 300},  // a sheet of 4 x 2 photos
      {1652, 3000, 4, 35, 300},  // the height never changes the density
      {1652, 17, 4, 35, 300},
      {413, 531, 4, 35, 75},     // one photo saved before tiling
      {1000, 700, 4, 35, 181},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const QString path = PathOf(QStringLiteral("sheet.jpg"));
    const QImage picture = TestPicture(c.width, c.height);
    const SaveJpegResult result = SaveJpeg(picture, path, 80, c.cols, c.framWidth);
    EXPECT_TRUE(result.densityWritten);
    EXPECT_TRUE(result.notice.isEmpty()) << result.notice.toStdString();

    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 20);
    // The JFIF header first: SOI, APP0 of length 16, "JFIF\0", version, then the patch.
    const QByteArray head = QByteArray::fromHex("FFD8FFE000104A46494600");
    EXPECT_EQ(bytes.left(11), head);
    const QByteArray density = Bytes({1, c.dpi >> 8, c.dpi & 0xFF, c.dpi >> 8, c.dpi & 0xFF});
    EXPECT_EQ(bytes.mid(13, 5).toHex().toStdString(), density.toHex().toStdString());

    const JpegInfo info = ReadJpeg(bytes);
    ASSERT_TRUE(info.ok);
    EXPECT_TRUE(info.sawJfif);
    EXPECT_EQ(info.units, 1);
    EXPECT_EQ(info.xDensity, c.dpi);
    EXPECT_EQ(info.yDensity, c.dpi);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.components, 3);
    EXPECT_FALSE(info.progressive);
  }
}

TEST_F(JpegSave, ThreeHundredDpiIsTheBytes01012C012C) {
  const QString path = PathOf(QStringLiteral("300.jpg"));
  SaveJpeg(TestPicture(1652, 1062), path, 80, 4, 35);
  EXPECT_EQ(ReadAll(path).mid(13, 5).toHex().toStdString(), "01012c012c");
}

TEST_F(JpegSave, KeepsColoursAndChannelOrder) {
  // Blocks of red, green, blue and grey aligned to the encoder's 16-pixel units, so
  // colour subsampling cannot blur them.
  struct Block {
    int r, g, b;
  };
  const Block blocks[] = {{220, 20, 30}, {25, 210, 40}, {30, 35, 225}, {128, 128, 128}};
  QImage picture(256, 64, QImage::Format_BGR888);
  for (int y = 0; y < picture.height(); ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      const Block& c = blocks[x / 64];
      row[3 * x + 0] = static_cast<uchar>(c.b);
      row[3 * x + 1] = static_cast<uchar>(c.g);
      row[3 * x + 2] = static_cast<uchar>(c.r);
    }
  }
  const QString path = PathOf(QStringLiteral("colours.jpg"));
  SaveJpeg(picture, path, 100, 1, 35);
  const JpegInfo info = ReadJpeg(ReadAll(path));
  ASSERT_TRUE(info.ok);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (int y : {0, 31, 63}) {
      for (int x : {i * 64 + 4, i * 64 + 32, i * 64 + 59}) {  // off the edges, where chroma is interpolated
        const uchar* px = info.decoded.constScanLine(y) + 3 * x;  // decoded as R, G, B
        EXPECT_NEAR(px[0], blocks[i].r, 3) << x << "," << y;
        EXPECT_NEAR(px[1], blocks[i].g, 3) << x << "," << y;
        EXPECT_NEAR(px[2], blocks[i].b, 3) << x << "," << y;
      }
    }
  }
}

TEST_F(JpegSave, FileEqualsEncodeWriteAndPatch) {
  const QImage picture = TestPicture(1000, 300);
  const QString saved = PathOf(QStringLiteral("saved.jpg"));
  const QString manual = PathOf(QStringLiteral("manual.jpg"));
  SaveJpeg(picture, saved, 80, 4, 35);

  QByteArray encoded;
  EncodeJpeg(picture, 80, encoded);
  WriteAll(manual, encoded);
  PatchJfifDensity(manual, SheetDpi(1000, 4, 35), SheetDpi(1000, 4, 35));
  const QByteArray a = ReadAll(saved), b = ReadAll(manual);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
  // Only the five density bytes differ from what the encoder wrote.
  ASSERT_EQ(encoded.size(), a.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (i < 13 || i > 17) {
      ASSERT_EQ(a[i], encoded[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(encoded.mid(13, 5).toHex().toStdString(), "0000010001");  // the encoder's own fields
}

TEST_F(JpegSave, EncodesOtherFormatsAsTheirBgrConversion) {
  const QImage bgr = TestPicture(97, 61);  // odd width: rows are padded
  QByteArray expected;
  EncodeJpeg(bgr, 80, expected);
  for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
    QByteArray got;
    EncodeJpeg(bgr.convertToFormat(f), 80, got);
    EXPECT_TRUE(got == expected) << "format " << int(f);
  }
  QByteArray none;
  EXPECT_THROW(EncodeJpeg(QImage(), 80, none), Error);
}

TEST_F(JpegSave, AnEncoderRefusalThrowsAndLeavesTheOldFile) {
  // libjpeg takes at most 65500 pixels a side.
  const QString path = PathOf(QStringLiteral("wide.jpg"));
  const QByteArray old("the old photo");
  WriteAll(path, old);
  QImage wide(65501, 2, QImage::Format_BGR888);
  wide.fill(Qt::darkGreen);
  try {
    SaveJpeg(wide, path, 80, 4, 35);
    FAIL() << "a picture too wide for JPEG was saved";
  } catch (const FileError&) {
    FAIL() << "reported as a file error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("65500"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(ReadAll(path) == old);
  EXPECT_EQ(EntriesIn(dir.path()), QStringList{QStringLiteral("wide.jpg")});
}

TEST_F(JpegSave, OverwritesAnExistingFileWholly) {
  const QString path = PathOf(QStringLiteral("old.jpg"));
  WriteAll(path, QByteArray(2'000'000, 'x'));
  ::chmod(QFile::encodeName(path).constData(), 0640);
  const QImage picture = TestPicture(413, 531);
  SaveJpeg(picture, path, 80, 4, 35);
  QByteArray expected;
  EncodeJpeg(picture, 80, expected);
  PatchJfifDensityBytes(expected, 75, 75);
  EXPECT_TRUE(ReadAll(path) == expected);
  // No temporary file is left beside it, and the old file's permissions are kept.
  EXPECT_EQ(EntriesIn(dir.path()), QStringList{QStringLiteral("old.jpg")});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(JpegSave, AnUnwritableFolderNamesTheFileAndKeepsTheOldOne) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);  // "nobody" may enter
  const QString folder = PathOf(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + QStringLiteral("/photo.jpg");
  const QByteArray old("the old photo");
  WriteAll(path, old);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  ::chmod(QFile::encodeName(path).constData(), 0666);  // the file itself is writable
  {
    Unprivileged guard;
    if (!guard.usable()) GTEST_SKIP() << "cannot drop root privileges to test permissions";
    try {
      SaveJpeg(TestPicture(413, 531), path, 80, 4, 35);
      ADD_FAILURE() << "saving into a read-only folder succeeded";
    } catch (const FileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
      EXPECT_NE(message.find(Reason(EACCES)), std::string::npos) << message;
    }
  }
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_TRUE(ReadAll(path) == old);
  EXPECT_EQ(EntriesIn(folder), QStringList{QStringLiteral("photo.jpg")});
}

TEST_F(JpegSave, AReadOnlyFileIsNotReplaced) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
  const QString path = PathOf(QStringLiteral("readonly.jpg"));
  const QByteArray old("keep me");
  WriteAll(path, old);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  {
    Unprivileged guard;
    if (!guard.usable()) GTEST_SKIP() << "cannot drop root privileges to test permissions";
    try {
      SaveJpeg(TestPicture(64, 64), path, 80, 4, 35);
      ADD_FAILURE() << "a read-only file was replaced";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(Reason(EACCES)), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(ReadAll(path) == old);
}

TEST_F(JpegSave, AMissingFolderGivesTheSystemsReason) {
  const QString path = PathOf(QStringLiteral("no/such/folder/photo.jpg"));
  try {
    SaveJpeg(TestPicture(64, 64), path, 80, 4, 35);
    FAIL() << "saved into a missing folder";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path.toStdString() + "\". " + Reason(ENOENT));
  }
  EXPECT_THROW(SaveJpeg(TestPicture(8, 8), QString(), 80, 4, 35), FileError);
}

TEST_F(JpegSave, ALongFileNameIsSavedInPlace) {
  // The temporary file's name must not grow past the folder's limit on name length.
  const QString name = QString(250, QLatin1Char('p')) + QStringLiteral(".jpg");
  const QString path = PathOf(name);
  SaveJpeg(TestPicture(64, 64), path, 80, 1, 35);
  EXPECT_EQ(EntriesIn(dir.path()), QStringList{name});
  EXPECT_EQ(ReadAll(path).left(2).toHex().toStdString(), "ffd8");
}

TEST_F(JpegSave, QualitySettingReachesTheQuantisationTables) {
  struct Case {
    int32_t setting;
    int quality;
  };
  // Out-of-range settings: low byte 0 -> 1; 300 has low byte 44; 356 has low byte 100.
  const Case cases[] = {{80, 80}, {10, 10}, {95, 95}, {0, 1}, {300, 44}, {356, 100}, {-1, 100}};
  const QImage picture = TestPicture(160, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const QString path = PathOf(QStringLiteral("q.jpg"));
    SaveJpeg(picture, path, c.setting, 4, 35);
    const JpegInfo info = ReadJpeg(ReadAll(path));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.lumaQuant0, ExpectedQuant(16, c.quality));
    EXPECT_EQ(info.lumaQuant63, ExpectedQuant(99, c.quality));
    EXPECT_EQ(info.units, 1);
  }
  // And the file size follows the quality.
  QByteArray low, high;
  EncodeJpeg(picture, 10, low);
  EncodeJpeg(picture, 95, high);
  EXPECT_LT(low.size() * 2, high.size());
}

TEST_F(JpegSave, DensityThatCannotBeWrittenLeavesTheEncodersFields) {
  struct Case {
    int width, cols, framWidth;
    const char* why;  // a word the notice must contain
  };
  const Case cases[] = {
      {413, 0, 35, "0 mm"},         // no sheet width
      {413, 4, -35, "-140 mm"},     // a negative sheet width
      {1, 4, 35, "0 dots per inch"},   // 0.18 dpi rounds to 0
      {2581, 1, 1, "65557 dots per inch"},  // more than 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QString path = PathOf(QStringLiteral("nodensity.jpg"));
    QFile::remove(path);
    const SaveJpegResult result = SaveJpeg(TestPicture(c.width, 8), path, 80, c.cols, c.framWidth);
    EXPECT_FALSE(result.densityWritten);
    EXPECT_TRUE(result.notice.contains(QString::fromLatin1(c.why))) << result.notice.toStdString();
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.mid(13, 5).toHex().toStdString(), "0000010001");
    const JpegInfo info = ReadJpeg(bytes);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, c.width);
  }
}

// ---------------------------------------------------------------------------------

struct PatchCase {
  const char* name;
  QByteArray before;
  int32_t x, y;
  QByteArray after;
};

std::vector<PatchCase> PatchCases() {
  const QByteArray jfif("JFIF", 5);  // with its zero byte
  std::vector<PatchCase> cases;
  {
    // The identifier at another offset: 20 bytes of filler before it.
    QByteArray before = QByteArray(20, 'a') + jfif + QByteArray(40, 'b');
    QByteArray after = before;
    after.replace(27, 5, Bytes({1, 0x01, 0x2C, 0x00, 0xB5}));
    cases.push_back({"offset 20", before, 300, 181, after});
  }
  {
    // Only the low 16 bits of each density are written, high byte first.
    QByteArray before = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}) + jfif + QByteArray(40, 'c');
    QByteArray after = before;
    after.replace(13, 5, Bytes({1, 0x23, 0x45, 0xFF, 0xFF}));
    cases.push_back({"low 16 bits", before, 0x12345, -1, after});
  }
  {
    // The first of two identifiers is the one patched.
    QByteArray before = QByteArray(3, 'd') + jfif + QByteArray(5, 'e') + jfif + QByteArray(30, 'f');
    QByteArray after = before;
    after.replace(10, 5, Bytes({1, 0, 75, 0, 75}));
    cases.push_back({"first of two", before, 75, 75, after});
  }
  {
    // A file shorter than 50 bytes is searched as far as it goes.
    QByteArray before = QByteArray(2, 'g') + jfif + QByteArray(15, 'h');
    QByteArray after = before;
    after.replace(9, 5, Bytes({1, 0, 96, 0, 72}));
    cases.push_back({"short file", before, 96, 72, after});
  }
  {
    // The identifier ending at byte 50 is found; one starting at byte 46 would not fit.
    QByteArray before = QByteArray(45, 'i') + jfif + QByteArray(20, 'j');
    QByteArray after = before;
    after.replace(52, 5, Bytes({1, 0, 1, 0, 2}));
    cases.push_back({"at the edge", before, 1, 2, after});
  }
  {
    QByteArray before = QByteArray(46, 'k') + jfif + QByteArray(20, 'l');
    cases.push_back({"beyond byte 50", before, 300, 300, before});
  }
  {
    QByteArray before = QByteArray(200, 'm');
    cases.push_back({"no identifier", before, 300, 300, before});
  }
  {
    cases.push_back({"empty file", QByteArray(), 300, 300, QByteArray()});
  }
  {
    // The density bytes lie past the end of a file that stops right after the
    // identifier: they are written there, the gap filled with zero bytes.
    QByteArray before = QByteArray(2, 'n') + jfif;
    QByteArray after = before + Bytes({0, 0, 1, 0, 50, 0, 60});
    cases.push_back({"past the end", before, 50, 60, after});
  }
  return cases;
}

TEST_F(JpegSave, PatchRewritesOnlyTheDensityAfterTheFirstIdentifier) {
  for (const PatchCase& c : PatchCases()) {
    SCOPED_TRACE(c.name);
    const QString path = PathOf(QStringLiteral("patch.bin"));
    WriteAll(path, c.before);
    PatchJfifDensity(path, c.x, c.y);
    EXPECT_EQ(ReadAll(path).toHex().toStdString(), c.after.toHex().toStdString());
    // The in-memory patch gives the same bytes and says whether it found the identifier.
    QByteArray memory = c.before;
    const bool found = PatchJfifDensityBytes(memory, c.x, c.y);
    EXPECT_EQ(memory.toHex().toStdString(), c.after.toHex().toStdString());
    EXPECT_EQ(found, c.before != c.after);
  }
}

TEST_F(JpegSave, PatchOfAMissingFileThrowsAndCreatesNothing) {
  const QString path = PathOf(QStringLiteral("missing.jpg"));
  try {
    PatchJfifDensity(path, 300, 300);
    FAIL() << "no error for a missing file";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path.toStdString() + "\". " + Reason(ENOENT));
  }
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(JpegSave, PatchOfAReadOnlyFileThrowsAndChangesNothing) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QString path = PathOf(QStringLiteral("ro.jpg"));
  QByteArray before = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}) + QByteArray("JFIF", 5) + QByteArray(20, 'z');
  WriteAll(path, before);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  {
    Unprivileged guard;
    if (!guard.usable()) GTEST_SKIP() << "cannot drop root privileges to test permissions";
    EXPECT_THROW(PatchJfifDensity(path, 300, 300), FileError);
  }
  EXPECT_TRUE(ReadAll(path) == before);
}

}  // namespace
}  // namespace kadrio
