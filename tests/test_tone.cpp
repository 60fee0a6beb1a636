// Lighten, Darken, Contrast and ClampByte: the byte tables, the row walk and its padding.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "imaging/bitmapstuff.h"

namespace kadrio {
namespace {

using ToneOp = std::function<void(QImage&)>;

// A picture holding every byte value 0..255 once in its colour bytes: 86 pixels a row give
// 258 colour bytes and two bytes of padding, which are set to 0xA5 to see that they stay.
QImage AllBytesPicture() {
  QImage img(86, 2, QImage::Format_BGR888);
  EXPECT_EQ(img.bytesPerLine(), 260);
  for (int y = 0; y < 2; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int i = 0; i < 258; ++i) row[i] = static_cast<uint8_t>((i + 7 * y) % 256);
    row[258] = row[259] = 0xA5;
  }
  return img;
}

// What the operation makes of each byte value, read back from the picture.
std::map<int, int> ByteTable(const ToneOp& op) {
  QImage img = AllBytesPicture();
  const QImage before = img.copy();
  op(img);
  std::map<int, int> table;
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 258; ++i) {
      const int c = before.constScanLine(y)[i];
      const int v = img.constScanLine(y)[i];
      if (table.count(c)) {
        EXPECT_EQ(table[c], v) << "byte " << c << " mapped two ways";
      }
      table[c] = v;
    }
  EXPECT_EQ(table.size(), 256u);
  return table;
}

struct ToneCase {
  const char* name;
  ToneOp op;
  std::vector<std::pair<int, int>> figures;  // byte -> new byte
  int unchangedFrom, unchangedTo;            // bytes in this range stay as they are
};

TEST(Tone, ByteTablesForTheProgramStrengths) {
  const std::vector<ToneCase> cases = {
      {"Lighten 10", [](QImage& g) { Lighten(g, 10); },
       {{0, 25}, {100, 115}, {200, 205}, {254, 254}, {255, 255}}, 245, 255},
      {"Darken 10", [](QImage& g) { Darken(g, 10); },
       {{0, 0}, {10, 10}, {11, 10}, {100, 91}, {200, 181}, {255, 230}}, 0, 10},
      {"Contrast 10", [](QImage& g) { Contrast(g, 10); },
       {{0, 0}, {50, 43}, {100, 98}, {127, 127}, {128, 128}, {150, 152}, {200, 207}, {255, 255}}, 117, 137},
      {"Contrast -10", [](QImage& g) { Contrast(g, -10); },
       {{0, 12}, {50, 57}, {100, 102}, {127, 127}, {128, 128}, {150, 148}, {200, 193}, {255, 243}}, 117, 137},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto table = ByteTable(tc.op);
    for (auto [c, v] : tc.figures) EXPECT_EQ(table.at(c), v) << "byte " << c;
    for (int c = tc.unchangedFrom; c <= tc.unchangedTo; ++c) EXPECT_EQ(table.at(c), c) << "byte " << c;
    // Just outside the unchanged range the bytes do change.
    if (tc.unchangedFrom > 0) {
      EXPECT_NE(table.at(tc.unchangedFrom - 1), tc.unchangedFrom - 1);
    }
    if (tc.unchangedTo < 255) {
      EXPECT_NE(table.at(tc.unchangedTo + 1), tc.unchangedTo + 1);
    }
  }
}

// The whole table against the formulas written the other way round: b = percent * 255 div
// 100 in integers, and Contrast as one expression instead of two branches.
TEST(Tone, WholeTablesMatchTheIntegerFormulas) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  for (int percent : {-100, -37, -10, -1, 1, 3, 10, 33, 50, 99}) {
    SCOPED_TRACE(percent);
    const int b = percent * 255 / 100;
    const auto lighten = ByteTable([&](QImage& g) { Lighten(g, percent); });
    const auto darken = ByteTable([&](QImage& g) { Darken(g, percent); });
    const auto contrast = ByteTable([&](QImage& g) { Contrast(g, percent); });
    for (int c = 0; c < 256; ++c) {
      EXPECT_EQ(lighten.at(c), clamp(c + ((255 - c) * b) / 255)) << c;
      EXPECT_EQ(darken.at(c), clamp(c - (c * b) / 255)) << c;
      EXPECT_EQ(contrast.at(c), clamp(c + ((c - 127) * b) / 255)) << c;
    }
  }
}

// Every byte value at every strength from -100 to 100 (and a few beyond), through the vector
// code and through the plain loops, in place and into new pixels: the same bytes as the
// formulas give. Rows of odd lengths put each value at many positions of a vector register.
TEST(Tone, VectorAndPlainPathsGiveTheFormulaForEveryByteAndStrength) {
  auto clamp = [](int64_t v) { return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  auto amount = [](int percent) -> int64_t { return percent == 100 ? 255 : int64_t{percent} * 255 / 100; };
  const struct {
    const char* name;
    void (*op)(QImage&, int32_t);
    int (*formula)(int c, int64_t b, decltype(clamp));
  } ops[] = {
      {"Lighten", Lighten, [](int c, int64_t b, decltype(clamp) k) { return k(c + ((255 - c) * b) / 255); }},
      {"Darken", Darken, [](int c, int64_t b, decltype(clamp) k) { return k(c - (c * b) / 255); }},
      {"Contrast", Contrast,
       [](int c, int64_t b, decltype(clamp) k) {
         const int64_t d = c > 127 ? c - 127 : 127 - c;
         return c >= 128 ? k(c + (d * b) / 255) : k(c - (d * b) / 255);
       }},
  };
  // 3 rows of 347 pixels: 1041 colour bytes and 3 bytes of padding a row, mostly in 32-byte
  // steps. 64 rows of 10 pixels: 30 bytes a row, a 16-byte step and the rest byte by byte.
  std::vector<QImage> sources;
  for (auto [w, h] : {std::pair{347, 3}, std::pair{10, 64}}) {
    QImage source(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = source.scanLine(y);
      for (int i = 0; i < source.bytesPerLine(); ++i) row[i] = static_cast<uint8_t>(i * (2 * y + 1) + 11 * y);
    }
    sources.push_back(source);
  }
  std::vector<int> percents;
  for (int p = -100; p <= 100; ++p) percents.push_back(p);
  for (int p : {-1000, -255, -101, 101, 150, 1000}) percents.push_back(p);
  for (const QImage& source : sources) {
    for (const auto& o : ops) {
      for (int percent : percents) {
        SCOPED_TRACE(std::string(o.name) + " " + std::to_string(percent) + ", width " +
                     std::to_string(source.width()));
        const int64_t b = percent >= -100 && percent <= 100 ? amount(percent) : int64_t{percent} * 255 / 100;
        QImage results[4];
        for (int path = 0; path < 4; ++path) {
          test::TuningScope t(1, path < 2);
          QImage img = source.copy();
          if (path % 2) {
            const QImage snapshot = img;  // shared: written into new pixels
            o.op(img, percent);
          } else {
            o.op(img, percent);
          }
          results[path] = img;
        }
        for (int y = 0; y < source.height(); ++y) {
          const uint8_t* before = source.constScanLine(y);
          for (int i = 0; i < source.bytesPerLine(); ++i) {
            const int expected = i < 3 * source.width() ? o.formula(before[i], b, clamp) : before[i];
            for (int path = 0; path < 4; ++path)
              ASSERT_EQ(results[path].constScanLine(y)[i], expected)
                  << "path " << path << ", row " << y << ", byte " << i << " was " << int(before[i]);
          }
        }
      }
    }
  }
}

TEST(Tone, FullStrength) {
  const auto lighten = ByteTable([](QImage& g) { Lighten(g, 100); });
  const auto darken = ByteTable([](QImage& g) { Darken(g, 100); });
  const auto contrast = ByteTable([](QImage& g) { Contrast(g, 100); });
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(lighten.at(c), 255);
    EXPECT_EQ(darken.at(c), 0);
    EXPECT_EQ(contrast.at(c), std::clamp(2 * c - 127, 0, 255)) << c;
  }
  // 128 moves only at full strength.
  EXPECT_EQ(contrast.at(128), 129);
  EXPECT_EQ(contrast.at(127), 127);
}

TEST(Tone, PercentZeroChangesNothingButTheFormat) {
  for (const ToneOp& op : std::vector<ToneOp>{[](QImage& g) { Lighten(g, 0); }, [](QImage& g) { Darken(g, 0); },
                                              [](QImage& g) { Contrast(g, 0); }}) {
    const auto table = ByteTable(op);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(table.at(c), c);

    QImage rgb32(3, 2, QImage::Format_RGB32);
    rgb32.fill(qRgb(10, 100, 200));
    op(rgb32);
    ASSERT_EQ(rgb32.format(), QImage::Format_BGR888);
    const uint8_t* p = rgb32.constScanLine(1) + 3;
    EXPECT_EQ(p[0], 200);  // blue
    EXPECT_EQ(p[1], 100);  // green
    EXPECT_EQ(p[2], 10);   // red
  }
}

TEST(Tone, PaddingBytesAreNotTouched) {
  for (const ToneOp& op : std::vector<ToneOp>{[](QImage& g) { Lighten(g, 100); }, [](QImage& g) { Darken(g, 100); },
                                              [](QImage& g) { Contrast(g, 100); }}) {
    QImage img = AllBytesPicture();
    op(img);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(img.constScanLine(y)[258], 0xA5);
      EXPECT_EQ(img.constScanLine(y)[259], 0xA5);
    }
  }
}

TEST(Tone, EmptyPictureStaysEmpty) {
  QImage empty;
  Lighten(empty, 10);
  Darken(empty, 10);
  Contrast(empty, 10);
  EXPECT_TRUE(empty.isNull());
}

// A picture that shares its pixels with a snapshot is written into new pixels: the snapshot
// keeps its bytes, and the result (padding and resolution included) is the same as in place.
TEST(Tone, SharedPictureLeavesTheOtherCopyAlone) {
  QImage img = AllBytesPicture();
  img.setDotsPerMeterX(11811);
  img.setDotsPerMeterY(5906);
  QImage inPlace = img.copy();
  Darken(inPlace, 10);

  const QImage snapshot = img;  // shares the pixels
  const QImage reference = img.copy();
  Darken(img, 10);
  EXPECT_EQ(std::memcmp(snapshot.constBits(), reference.constBits(), static_cast<size_t>(reference.sizeInBytes())), 0);
  ASSERT_EQ(img.sizeInBytes(), inPlace.sizeInBytes());
  EXPECT_EQ(std::memcmp(img.constBits(), inPlace.constBits(), static_cast<size_t>(img.sizeInBytes())), 0);
  EXPECT_EQ(img.dotsPerMeterX(), 11811);
  EXPECT_EQ(img.dotsPerMeterY(), 5906);
}

// Large results live in memory of their own (huge pages); they must behave like any picture:
// written in place when not shared, copied on write when shared, freed with the last copy.
TEST(Tone, LargeResultsBehaveLikeAnyPicture) {
  QImage img = test::FlatPicture(1500, 1000, 100, 100, 100);  // 4.5 MB
  QImage snapshot = img;
  Lighten(img, 10);  // shared: the result is a new picture
  ASSERT_EQ(img.size(), QSize(1500, 1000));
  EXPECT_EQ(img.constScanLine(999)[4499], 115);
  EXPECT_EQ(snapshot.constScanLine(999)[4499], 100);
  const uint8_t* bits = img.constBits();
  Darken(img, 10);  // not shared: in place
  EXPECT_EQ(img.constBits(), bits);
  EXPECT_EQ(img.constScanLine(0)[0], 115 - 115 * 25 / 255);
  QImage copy = img;
  copy.bits()[0] = 1;  // copy on write
  EXPECT_EQ(img.constScanLine(0)[0], 104);
  EXPECT_EQ(copy.constScanLine(0)[0], 1);
  snapshot = QImage();
  img = QImage();
  EXPECT_EQ(copy.constScanLine(0)[1], 104);
}

TEST(Tone, ThreadedRowsEqualOneThread) {
  const QImage source = test::NoisePicture(1203, 997, 7);
  for (int percent : {10, -10}) {
    QImage one = source.copy(), many = source.copy(), shared = source;
    {
      test::TuningScope t(1, true);
      Contrast(one, percent);
    }
    {
      test::TuningScope t(3, true);
      Contrast(many, percent);
      Contrast(shared, percent);
    }
    EXPECT_EQ(std::memcmp(one.constBits(), many.constBits(), static_cast<size_t>(one.sizeInBytes())), 0);
    EXPECT_EQ(std::memcmp(one.constBits(), shared.constBits(), static_cast<size_t>(one.sizeInBytes())), 0);
  }
}

TEST(Tone, ClampByte) {
  const std::vector<std::pair<int32_t, int>> cases = {{-1, 0},    {0, 0},     {255, 255}, {256, 255},
                                                      {267, 255}, {100, 100}, {INT32_MIN, 0}, {INT32_MAX, 255}};
  for (auto [v, expected] : cases) EXPECT_EQ(ClampByte(v), expected) << v;
}

}  // namespace
}  // namespace kadrio
