// Every file of the shared corpus of third-party pictures through the registry:
// the decodable ones at their listed size, the broken ones to a clear message or
// a partial picture. The corpus is not in the repository; without it these skip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

struct Row {
  QString path;
  int width = -1, height = -1;
  bool decode = false;
};

QString CorpusDir() { return QStringLiteral(KADRIO_SHARED_DIR "/corpus"); }

std::vector<Row> Manifest() {
  std::vector<Row> rows;
  QFile file(CorpusDir() + "/MANIFEST.tsv");
  if (!file.open(QIODevice::ReadOnly)) return rows;
  QTextStream in(&file);
  in.readLine();  // header
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split('\t');
    if (f.size() < 4) continue;
    Row r;
    r.path = f[0];
    bool ok = false;
    r.width = f[1].toInt(&ok);
    if (!ok) r.width = -1;
    r.height = f[2].toInt(&ok);
    if (!ok) r.height = -1;
    r.decode = f[3] == "decode";
    rows.push_back(r);
  }
  return rows;
}

// Files listed as decodable that this program refuses on purpose, with the
// words their message must contain.
const std::map<QString, std::string>& KnownRefusals() {
  static const std::map<QString, std::string> refusals = {
      // libjpeg-turbo 2.1 reads 8-bit DCT files only.
      {"jpg/monkey12.jpg", "Unsupported JPEG data precision 12"},
      {"jpg/jpeg_lossless_sel1.jpg", "Unsupported JPEG process: SOF type 0xc3"},
      // PostScript is never interpreted; these carry no preview to show.
      {"eps/rgb-gimp-2.8.10.eps", "no preview"},
      {"eps/input.eps", "no preview"},
      // Metafiles drawn only with vector records.
      {"emf/drawing.emf", "nothing that can be shown"},
      {"emf/test-023.emf", "nothing that can be shown"},
      {"emf/test-030.emf", "nothing that can be shown"},
      // Its one EMR_BITBLT carries no bitmap (a no-op raster operation); the drawing is in EMF+ comments.
      {"emf/test-184.emf", "nothing that can be shown"},
  };
  return refusals;
}

// A metafile or EPS has no pixel size of its own, and a raw fax stream stores
// none: its rows are counted from the line codes.
bool IsNominalSize(const QString& path) {
  return path.startsWith("wmf/") || path.startsWith("emf/") || path.startsWith("eps/") || path.startsWith("fax/");
}

// Where the listed size is not what the file holds. Every line of this raw G3
// stream codes 1728 pixels (a diagonal line on a 1728 x 1728 page); the listed
// 157 x 151 is the size of the TIFF file it is named after.
const std::map<QString, QSize>& ActualSizes() {
  static const std::map<QString, QSize> sizes = {{"fax/miniswhite-1c-1b.fax", QSize(1728, 1728)}};
  return sizes;
}

// A metafile is drawn with its longer side at most 4096 pixels, the aspect kept; the listed size
// is the one at its own density.
QSize DrawnSize(const Row& row) {
  const int longer = std::max(row.width, row.height);
  if (!(row.path.startsWith("wmf/") || row.path.startsWith("emf/")) || longer <= 4096)
    return QSize(row.width, row.height);
  return QSize(int(std::lround(row.width * 4096.0 / longer)), int(std::lround(row.height * 4096.0 / longer)));
}

class CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(CorpusDir() + "/MANIFEST.tsv"))
      GTEST_SKIP() << "shared corpus not found at " << CorpusDir().toStdString();
    RegisterStandardReaders();
  }
};

TEST_F(CorpusTest, EveryFileDecodesOrFailsClearly) {
  const std::vector<Row> rows = Manifest();
  ASSERT_GT(rows.size(), 150u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    const QString full = CorpusDir() + "/" + row.path;
    std::string result;
    QImage image;
    std::string message;
    try {
      image = PictureRegistry::Instance().LoadFromFile(full);
      result = std::to_string(image.width()) + "x" + std::to_string(image.height());
      // For looking at the results by eye: KADRIO_DUMP_DIR=/some/dir.
      if (const char* dump = std::getenv("KADRIO_DUMP_DIR"))
        image.save(QString::fromUtf8(dump) + "/" + QString(row.path).replace('/', '_') + ".png");
    } catch (const Error& e) {
      message = e.what();
      result = "error: " + message;
    }
    std::printf("CORPUS\t%s\t%s\t%s\n", row.path.toUtf8().constData(), row.decode ? "decode" : "error",
                result.c_str());
    const auto refusal = KnownRefusals().find(row.path);
    if (refusal != KnownRefusals().end()) {
      EXPECT_TRUE(image.isNull());
      EXPECT_NE(message.find(refusal->second), std::string::npos) << message;
      EXPECT_NE(message.find(QFileInfo(row.path).fileName().toStdString()), std::string::npos) << message;
      continue;
    }
    if (row.decode) {
      EXPECT_FALSE(image.isNull()) << message;
      if (image.isNull()) continue;
      EXPECT_FALSE(image.hasAlphaChannel());
      const int slack = IsNominalSize(row.path) ? 1 : 0;
      const auto actual = ActualSizes().find(row.path);
      const QSize wanted = actual != ActualSizes().end() ? actual->second : DrawnSize(row);
      EXPECT_NEAR(image.width(), wanted.width(), slack);
      EXPECT_NEAR(image.height(), wanted.height(), slack);
    } else if (image.isNull()) {
      // A broken file fails with a message that names it.
      EXPECT_NE(message.find("Cannot read '"), std::string::npos) << message;
      EXPECT_GT(message.size(), std::string("Cannot read '").size() + 8) << message;
    } else {
      EXPECT_GT(image.width(), 0);
      EXPECT_GT(image.height(), 0);
    }
  }
}

}  // namespace
}  // namespace kadrio
