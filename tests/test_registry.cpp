// The picture-format registry: extension rules, unknown extensions, folders,
// letter case, latest registration, failures that leave the caller's picture,
// the opaque result, and the size limits.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// KADRIO_TEST_DATA has to expand to a string literal, since it is joined to "/" by literal
// concatenation inside QStringLiteral.
QString DataFile(const QString& name) { return QStringLiteral(KADRIO_TEST_DATA "/") + name; }

// Returns void because ASSERT_* leaves the enclosing function with a plain return. A failure
// therefore ends this helper and marks the test failed, but the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Uses EXPECT rather than ASSERT because the function returns a value. If the file does not open,
// the failure is recorded and the caller gets an empty array, so later checks in the same test may
// fail too.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// The message of the Error that `load` throws, or "" when it throws none.
template <typename F>
std::string MessageOf(F load) {
  // Only Error and types derived from it are turned into text. Any other exception leaves the
  // helper and fails the test in GoogleTest.
  try {
    load();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

class RegistryTest : public ::testing::Test {
 protected:
  // Runs before each TEST_F, so every test here can run alone or in a different order without
  // depending on another one to register the readers.
  void SetUp() override {
    RegisterStandardReaders();
    ASSERT_TRUE(dir_.isValid());
  }
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by the next. The folder is deleted with the object.
  QTemporaryDir dir_;
};

struct ExtensionCase {
  const char* path;
  const char* extension;
};

TEST(ExtensionOfTest, TakesTheTextAfterTheLastDotOfTheFileName) {
  const ExtensionCase cases[] = {
      {"photo.jpg", "jpg"},
      {"/home/me/PHOTO.JPG", "JPG"},
      {"/home/me/archive.tar.gz", "gz"},
      {"/home/my.photos/portrait", ""},   // the dot is in a folder, not the file name
      {"/home/my.photos/", ""},
      {"C:\\Users\\me.x\\scan.tif", "tif"},
      {"C:\\Users\\me.x\\scan", ""},
      {"name.", ""},
      {".png", "png"},
      {"", ""},
  };
  for (const ExtensionCase& c : cases) EXPECT_EQ(ExtensionOf(QString::fromUtf8(c.path)), c.extension) << c.path;
}

TEST_F(RegistryTest, RefusesUnknownExtensionsMissingExtensionsAndFolders) {
  WriteFile(Path("notes.txt"), "just text");
  WriteFile(Path("README"), "no extension");
  QDir(dir_.path()).mkdir("album");
  // The expected message shows an empty extension, so a folder's name is not searched for one even
  // when it ends in .jpg.
  QDir(dir_.path()).mkdir("holiday.jpg");  // a folder named like a picture
  struct Case {
    QString path;
    std::string message;
  } cases[] = {
      {Path("notes.txt"), "Unknown picture file extension (.txt)"},
      {Path("README"), "Unknown picture file extension (.)"},
      {Path("album"), "Unknown picture file extension (.)"},
      {Path("holiday.jpg"), "Unknown picture file extension (.)"},
      {Path("missing.xyz"), "Unknown picture file extension (.xyz)"},
  };
  // missing.xyz does not exist, yet its message is about the extension: that check comes before
  // any attempt to open the file.
  for (const Case& c : cases)
    EXPECT_EQ(MessageOf([&] { PictureRegistry::Instance().LoadFromFile(c.path); }), c.message)
        << c.path.toStdString();
  EXPECT_EQ(MessageOf([] { PictureRegistry::Instance().LoadFromBytes("txt", QByteArray("x")); }),
            "Unknown picture file extension (.txt)");
}

TEST_F(RegistryTest, ExtensionLetterCaseDoesNotMatter) {
  const QByteArray jpeg = ReadFile(DataFile("testorig.jpg"));
  WriteFile(Path("PHOTO.JPG"), jpeg);
  WriteFile(Path("photo.jpg"), jpeg);
  WriteFile(Path("Photo.JpEg"), jpeg);
  std::string upperName, lowerName;
  const QImage upper = PictureRegistry::Instance().LoadFromFile(Path("PHOTO.JPG"), &upperName);
  const QImage lower = PictureRegistry::Instance().LoadFromFile(Path("photo.jpg"), &lowerName);
  const QImage mixed = PictureRegistry::Instance().LoadFromFile(Path("Photo.JpEg"));
  EXPECT_EQ(upperName, "JPEG");
  EXPECT_EQ(lowerName, "JPEG");
  EXPECT_EQ(upper.size(), QSize(227, 149));
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(mixed, lower);
  EXPECT_NE(PictureRegistry::Instance().Find("JPG"), nullptr);
  // Compares the pointers, so both spellings must lead to the same entry, not to two equal ones.
  EXPECT_EQ(PictureRegistry::Instance().Find("JPG"), PictureRegistry::Instance().Find("jpg"));
}

TEST_F(RegistryTest, LatestRegistrationWins) {
  auto& registry = PictureRegistry::Instance();
  // The extension is made up for this test, so no standard reader is replaced in the shared
  // registry. Both readers ignore their input and differ in size and colour, which shows which one
  // ran.
  registry.Register("kadriotest", "First", [](const QByteArray&) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  registry.Register("KADRIOTEST", "Second", [](const QByteArray&) {
    QImage image(2, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
  });
  ASSERT_NE(registry.Find("kadriotest"), nullptr);
  EXPECT_EQ(registry.Find("kadriotest")->name, "Second");
  WriteFile(Path("x.KadrioTest"), "anything");
  std::string name;
  const QImage image = registry.LoadFromFile(Path("x.KadrioTest"), &name);
  EXPECT_EQ(name, "Second");
  EXPECT_EQ(image.size(), QSize(2, 3));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(RegistryTest, StandardReadersCoverEveryListedExtensionAndMayBeRegisteredTwice) {
  // SetUp has already registered the readers once, so these are the second and third rounds.
  RegisterStandardReaders();
  RegisterStandardReaders();
  const char* extensions[] = {"bmp", "dib", "rle", "ico", "wmf", "emf", "jpg", "jpeg", "jpe", "jfif", "png",
                              "gif", "jp2", "j2k", "jpc", "tif", "tiff", "fax", "tga", "vst", "vda", "icb",
                              "win", "pcx", "pcc", "scr", "psd", "pdd", "psp", "sgi", "rgb", "rgba", "bw",
                              "ppm", "pgm", "pbm", "cel", "pic", "pcd", "cut", "rla", "rpf", "eps", "heic",
                              "heif", "hif", "avif", "webp"};
  for (const char* e : extensions) {
    const PictureFormat* format = PictureRegistry::Instance().Find(e);
    // ASSERT, because the next lines dereference the pointer.
    ASSERT_NE(format, nullptr) << e;
    EXPECT_FALSE(format->name.empty()) << e;
    EXPECT_TRUE(bool(format->read)) << e;
  }
  EXPECT_EQ(PictureRegistry::Instance().Find("txt"), nullptr);
  EXPECT_EQ(PictureRegistry::Instance().Find(""), nullptr);
}

TEST_F(RegistryTest, FailedDecodeLeavesThePreviousPictureAndNamesTheFile) {
  WriteFile(Path("good.png"), ReadFile(DataFile("basn3p04.png")));
  QByteArray broken = ReadFile(DataFile("basn3p04.png"));
  // The 8-byte signature, chunk length and chunk type fill bytes 0 to 15 and the width bytes 16 to
  // 19, so byte 20 is the top byte of the height. Flipping 0x40 turns 32 into 1,073,741,856, yet
  // the expected message names the CRC, not the size.
  broken[20] = char(broken[20] ^ 0x40);  // inside IHDR: its CRC no longer matches
  WriteFile(Path("x.png"), broken);

  QImage shown = PictureRegistry::Instance().LoadFromFile(Path("good.png"));
  const QImage before = shown;
  // The assignment happens only if the load returns, so a throw leaves the old picture in place.
  const std::string message = MessageOf([&] { shown = PictureRegistry::Instance().LoadFromFile(Path("x.png")); });
  EXPECT_EQ(message, "Cannot read 'x.png': corrupt PNG data (IHDR: CRC error)");
  EXPECT_EQ(shown, before);
  EXPECT_EQ(shown.size(), QSize(32, 32));
}

TEST_F(RegistryTest, UnreadableFilesGiveTheSystemReason) {
  // The extension is a known one, so the load gets past the extension check and fails on opening.
  EXPECT_EQ(MessageOf([&] { PictureRegistry::Instance().LoadFromFile(Path("absent.png")); }),
            "Cannot open 'absent.png': No such file or directory");
  try {
    // MessageOf accepts any Error; this second call pins the type to FileError. Another exception
    // type would escape and fail the test.
    PictureRegistry::Instance().LoadFromFile(Path("absent.png"));
    ADD_FAILURE() << "no error";
  } catch (const FileError&) {
  }
  // A sparse file just over the limit is refused before it is read.
  const QString big = Path("huge.bmp");
  {
    // The inner block closes the file before the registry opens it.
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxPictureFileBytes + 1));
  }
  EXPECT_EQ(MessageOf([&] { PictureRegistry::Instance().LoadFromFile(big); }),
            "Cannot read 'huge.bmp': the file is larger than 1024 MB");
  WriteFile(Path("empty.png"), QByteArray());
  const std::string empty = MessageOf([&] { PictureRegistry::Instance().LoadFromFile(Path("empty.png")); });
  // rfind with position 0 tests for a prefix. The reason after it is left open.
  EXPECT_EQ(empty.rfind("Cannot read 'empty.png': ", 0), 0u) << empty;
}

TEST_F(RegistryTest, TransparencyIsComposedOverWhite) {
  QImage source(2, 1, QImage::Format_ARGB32);
  // Over white, red gives 128 + 127 = 255, while green and blue give 0 + 127 = 127.
  source.setPixel(0, 0, qRgba(255, 0, 0, 128));  // half-transparent red
  // The stored blue must not show through: with alpha 0 the result is pure white.
  source.setPixel(1, 0, qRgba(0, 0, 255, 0));    // fully transparent
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(source.save(&buffer, "PNG"));
  const QImage image = PictureRegistry::Instance().LoadFromBytes("png", png);
  EXPECT_FALSE(image.hasAlphaChannel());
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 127, 127));
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
}

// The rows sit on both sides of each limit: 65535 x 3906 is 255,979,710 pixels and passes, 65535 x
// 3907 is 256,045,245 and does not.
TEST(PictureSizeTest, RefusesPicturesBeyondTheLimits) {
  struct Case {
    // 64 bits, because products such as 65535 x 65535 = 4,294,836,225 do not fit in 32.
    int64_t width, height;
    int bytesPerPixel;
    bool ok;
  } cases[] = {
      {1, 1, 4, true},
      {65535, 1, 4, true},
      {65536, 1, 4, false},
      {1, 65536, 4, false},
      {16000, 16000, 4, true},      // exactly the budget of 256,000,000 pixels
      {4000, 64000, 4, true},       // the budget again, on a long side
      {65535, 3906, 4, true},       // the longest side at its most
      {5213, 49108, 4, false},      // 256,000,004 pixels: no two sides come nearer above the budget
      {16000, 16001, 4, false},
      {65535, 3907, 4, false},
      {65535, 65535, 1, false},
      {16000, 16000, 8, true},      // 2,048,000,000 bytes of planes
      {16000, 16000, 9, false},     // above 2 GB of planes
      {0, 10, 4, false},
      {10, -1, 4, false},
      {100000, 100000, 4, false},
  };
  for (const Case& c : cases) {
    // An empty message means that nothing was thrown, so the size was accepted.
    const std::string message = MessageOf([&] { CheckPictureSize(c.width, c.height, c.bytesPerPixel); });
    EXPECT_EQ(message.empty(), c.ok) << c.width << "x" << c.height << ": " << message;
  }
  // Only 200,000 pixels, so the side limit alone refuses it and the message gives no megapixel
  // count.
  EXPECT_EQ(MessageOf([] { CheckPictureSize(100000, 2); }),
            "the picture is too large (100000 x 2 pixels; at most 65535 pixels a side and 256 megapixels can "
            "be opened)");
  // Both sides are within 65535 here; the 400,000,000 pixels break the budget, so the message adds
  // the count in megapixels.
  EXPECT_EQ(MessageOf([] { CheckPictureSize(20000, 20000); }),
            "the picture is too large (20000 x 20000 pixels (400 megapixels); at most 65535 pixels a side and 256 "
            "megapixels can be opened)");
}

}  // namespace
}  // namespace kadrio
