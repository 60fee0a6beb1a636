// Damaged files: every main format's sample cut at many lengths and with
// single bits flipped must give a clear message or a picture, never a crash,
// a hang or an unbounded allocation. Meant to run under the sanitizer build too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "test_readers_samples.h"

namespace kadrio {
namespace {

struct Sample {
  std::string name;
  std::string extension;
  QByteArray bytes;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  const QDir data(QStringLiteral(KADRIO_TEST_DATA));
  for (const QFileInfo& file : data.entryInfoList(QDir::Files)) {
    const std::string extension = file.suffix().toLower().toStdString();
    if (extension == "md") continue;
    samples.push_back({file.fileName().toStdString(), extension, ReadAll(file.filePath())});
  }
  const uint8_t pixels[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 40, 40, 40};
  samples.push_back({"built orientation TIFF", "tif", test::SmallTiff(6, pixels)});
  samples.push_back({"built fax stream", "fax", test::FaxStream(8, false)});
  samples.push_back({"built raster metafile", "emf", test::RasterEmf()});
  // Formats whose samples may not be copied into the repository come from the shared corpus.
  const QString corpus = QStringLiteral(KADRIO_SHARED_DIR "/corpus/");
  for (const char* path : {"psp/PSP_RLE.psp", "psp/PSP_LZ77.psp", "psd/cmyk.psd", "sgi/input.sgi", "cut/TRU256.CUT",
                           "rla/ginsu_rgba_nc8.rla", "jp2/basn6a08.jp2", "jpc/input.jpc", "pcd/hopper.pcd",
                           "ppm/input_p6.ppm", "dib/input.dib", "win/colormapped.win", "fax/g3test.fax",
                           "wmf/ant.wmf", "emf/test-184.emf", "eps/eps-nested_xmp_ai-3-lev3.eps",
                           "cel/LOGO.CEL", "jpg/jpg-progressive.jpg", "gif/gif_diagonal_interlaced.gif"}) {
    const QByteArray bytes = ReadAll(corpus + path);
    if (!bytes.isEmpty()) samples.push_back({path, QFileInfo(path).suffix().toLower().toStdString(), bytes});
  }
  return samples;
}

// Loads and checks the outcome: a picture that is opaque, or kadrio::Error.
void Check(const Sample& s, const QByteArray& bytes, const std::string& what) {
  try {
    const QImage image = PictureRegistry::Instance().LoadFromBytes(s.extension, bytes);
    EXPECT_FALSE(image.isNull()) << what;
    EXPECT_FALSE(image.hasAlphaChannel()) << what;
  } catch (const Error& e) {
    EXPECT_GT(std::string(e.what()).size(), 5u) << what;
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": unexpected " << e.what();
  }
}

TEST(DamagedFiles, TruncatedFilesFailClearlyOrShowWhatTheyHold) {
  RegisterStandardReaders();
  for (const Sample& s : Samples()) {
    const qsizetype n = s.bytes.size();
    std::vector<qsizetype> lengths = {0, 1, 2, 3, 4, 7, 8, 12, 16, 18, 24, 32, 48, 64, 100, 128, 256, 512};
    for (int k = 1; k < 12; ++k) lengths.push_back(n * k / 12);
    lengths.push_back(n - 1);
    for (qsizetype length : lengths) {
      if (length < 0 || length >= n) continue;
      Check(s, s.bytes.left(length), s.name + " cut to " + std::to_string(length) + " bytes");
    }
  }
}

TEST(DamagedFiles, FlippedBitsFailClearlyOrGiveAPicture) {
  RegisterStandardReaders();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const Sample& s : Samples()) {
    const qsizetype n = s.bytes.size();
    if (n == 0) continue;
    for (int round = 0; round < 24; ++round) {
      QByteArray damaged = s.bytes;
      // Half the flips land in the first 64 bytes, where the headers are.
      const qsizetype at = round % 2 ? qsizetype(next() % uint32_t(std::min<qsizetype>(n, 64)))
                                     : qsizetype(next() % uint32_t(n));
      const int bit = int(next() % 8);
      damaged[at] = char(damaged[at] ^ (1 << bit));
      Check(s, damaged, s.name + " with bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped");
    }
  }
}

}  // namespace
}  // namespace kadrio
