// The HEIC decoder that runs on several threads, against libheif's own decode of the same
// bytes: a single picture and a grid of tiles in the eight orientations, the colour matrices
// and ranges, the same bytes on one processor as on all, and the files it leaves to libheif.
#include <gtest/gtest.h>
#include <sched.h>

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "HeifGridSample.h"
#include "HeifWebpSamples.h"
#include "formats/HeicDecode.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

using namespace kadrio::test;

// Smooth gradients with a sharp-edged block in each quadrant, so a turn, a mirror or a tile
// in the wrong place shows.
QImage Scene(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      int r = 40 + 180 * x / w, g = 40 + 180 * y / h, b = right == bottom ? 200 : 60;
      if ((x % (w / 2)) < 12 && (y % (h / 2)) < 8) r = right ? 250 : 10, g = bottom ? 250 : 10;
      image.setPixel(x, y, qRgb(r, g, b));
    }
  return image;
}

// The largest difference of any colour sample, or 256 when the sizes differ.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

// Decoded by the threaded decoder itself (not left to libheif), equal to libheif's decode within
// 1 a sample, and what the registry gives for the file.
void ExpectAsLibheif(const QByteArray& file) {
  const std::optional<QImage> ours = formats::DecodeHeic(file);
  ASSERT_TRUE(ours.has_value());
  const QImage reference = LibheifDecode(file);
  EXPECT_LE(LargestDifference(*ours, reference), 1) << reference.width() << " x " << reference.height();
  RegisterStandardReaders();
  EXPECT_EQ(PictureRegistry::Instance().LoadFromBytes("heic", file), *ours);
}

// The irot and imir steps of each orientation, in the order written.
const std::vector<std::vector<std::pair<char, int>>> kTurns = {
    {}, {{'m', 1}}, {{'r', 2}}, {{'m', 0}}, {{'r', 3}, {'m', 1}}, {{'r', 3}}, {{'r', 3}, {'m', 0}}, {{'r', 1}},
    {{'m', 0}, {'r', 1}},  // a mirror before the turn
};

TEST(HeicThreads, AGridOfTilesInEveryOrientationIsLibheifsPicture) {
  const QImage scene = Scene(170, 100);
  for (size_t i = 0; i < kTurns.size(); ++i) {
    SCOPED_TRACE("turns " + std::to_string(i));
    GridLayout layout;
    layout.turns = kTurns[i];
    ExpectAsLibheif(EncodeHeifGrid(scene, layout));
  }
}

TEST(HeicThreads, ASinglePictureInEveryOrientationIsLibheifsPicture) {
  const QImage scene = Scene(96, 64);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    HeifOptions o;
    o.orientation = orientation;
    ExpectAsLibheif(EncodeHeif(scene, o));
  }
}

TEST(HeicThreads, ColourMatricesAndRangesAreLibheifs) {
  const QImage scene = Scene(64, 48);
  struct Case {
    int matrix;
    bool limited;
  };
  for (const Case c : {Case{1, false}, Case{1, true}, Case{5, false}, Case{6, false}, Case{6, true}, Case{9, false},
                       Case{9, true}}) {
    SCOPED_TRACE("matrix " + std::to_string(c.matrix) + (c.limited ? " limited" : " full"));
    HeifOptions o;
    o.matrix = c.matrix;
    o.limitedRange = c.limited;
    ExpectAsLibheif(EncodeHeif(scene, o));
  }
  SCOPED_TRACE("no colour box");
  HeifOptions none;
  none.noNclx = true;
  ExpectAsLibheif(EncodeHeif(scene, none));
}

// Runs `work` with the calling thread (and the threads it starts) on the first processor only.
template <typename Work>
auto OnOneProcessor(Work work) {
  cpu_set_t all, one;
  CPU_ZERO(&all);
  EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  auto result = work();
  EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  return result;
}

TEST(HeicThreads, OneProcessorGivesTheSameBytesAsAll) {
  const QImage scene = Scene(400, 300);
  HeifOptions single;
  single.orientation = 6;
  GridLayout layout;
  layout.columns = 4, layout.rows = 3, layout.tileWidth = 128, layout.tileHeight = 128, layout.width = 500, layout.height = 300;
  layout.turns = {{'r', 1}};
  for (const QByteArray& file : {EncodeHeif(scene, single), EncodeHeifGrid(Scene(500, 300), layout)}) {
    const std::optional<QImage> all = formats::DecodeHeic(file);
    const std::optional<QImage> one = OnOneProcessor([&] { return formats::DecodeHeic(file); });
    ASSERT_TRUE(all && one);
    EXPECT_EQ(*all, *one);
  }
}

// Transparency, deep samples, grey, AV1 and a tile whose coded size is not the one its item
// declares are decoded by libheif, as before.
TEST(HeicThreads, WhatItDoesNotDecodeIsLeftToLibheif) {
  const QImage scene = Scene(64, 48);
  struct Case {
    const char* name;
    HeifOptions options;
  };
  HeifOptions alpha, deep, grey, av1;
  alpha.alpha = true;
  deep.bits = 10;
  grey.grey = true;
  av1.codec = HeifCodec::Av1;
  RegisterStandardReaders();
  for (const Case& c : {Case{"alpha", alpha}, Case{"10-bit", deep}, Case{"grey", grey}, Case{"AV1", av1}}) {
    SCOPED_TRACE(c.name);
    const QByteArray file = EncodeHeif(scene, c.options);
    EXPECT_FALSE(formats::DecodeHeic(file).has_value());
    EXPECT_EQ(PictureRegistry::Instance().LoadFromBytes("heic", file).size(), scene.size());
  }
  // The grid says its tiles are 128 pixels square; they are coded at 64.
  GridLayout layout;
  QByteArray grid = EncodeHeifGrid(Scene(170, 100), layout);
  const qsizetype ispe = grid.indexOf("ispe");
  ASSERT_GT(ispe, 0);
  grid[ispe + 4 + 4 + 3] = char(128);
  grid[ispe + 4 + 8 + 3] = char(128);
  EXPECT_FALSE(formats::DecodeHeic(grid).has_value());
}

}  // namespace
}  // namespace kadrio
