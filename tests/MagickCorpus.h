#pragma once
// Readers of our own that replaced GraphicsMagick are checked against it on the shared corpus:
// every sample of a format gives the same refusal, or the same size and pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"

namespace kadrio::test {

// The pixels of a picture, row by row, as 0xRRGGBB.
inline std::vector<uint32_t> Pixels(const QImage& image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y) & 0xffffffu);
  return out;
}

struct CorpusFormat {
  const char* folder;  // also the extension the registry reads it by
  const char* magick;  // GraphicsMagick's name for the format
};

// Compares every file of the folders under the shared corpus; `tolerance` gives, for a file's
// bytes, how many steps a colour channel may differ. Returns how many pictures were compared,
// or -1 when there is no corpus next to the repository.
inline int CompareCorpusWithMagick(std::initializer_list<CorpusFormat> formats,
                                   const std::function<int(const QByteArray&)>& tolerance = {}) {
  const QDir corpus(QStringLiteral(KADRIO_SHARED_DIR "/corpus"));
  if (!corpus.exists()) return -1;
  RegisterStandardReaders();
  int compared = 0;
  for (const CorpusFormat& f : formats) {
    const QDir dir(corpus.filePath(QString::fromLatin1(f.folder)));
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
      SCOPED_TRACE(info.fileName().toStdString());
      QFile file(info.filePath());
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      QImage theirs, ours;
      std::string theirError, ourError;
      try {
        theirs = formats::ReadWithMagick(bytes, f.magick, f.folder);
      } catch (const Error& e) {
        theirError = e.what();
      }
      try {
        ours = PictureRegistry::Instance().LoadFromBytes(f.folder, bytes);
      } catch (const Error& e) {
        ourError = e.what();
      }
      EXPECT_EQ(theirError.empty(), ourError.empty()) << "GraphicsMagick: " << theirError << "; ours: " << ourError;
      if (theirs.isNull() || ours.isNull()) continue;
      EXPECT_EQ(ours.size(), theirs.size());
      if (ours.size() != theirs.size()) continue;
      const std::vector<uint32_t> a = Pixels(ours), b = Pixels(theirs);
      int worst = 0;
      for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(int(a[i] >> shift & 255) - int(b[i] >> shift & 255)));
      EXPECT_LE(worst, tolerance ? tolerance(bytes) : 0);
      ++compared;
    }
  }
  return compared;
}

}  // namespace kadrio::test
