// The PCX reader: every plane layout on small files written here, checked pixel by pixel and
// against GraphicsMagick (which read these files before); runs that go on into the next row,
// files cut short, broken headers, a tiny file declaring a huge picture, and the shared
// corpus's samples.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "MagickCorpus.h"

namespace kadrio {
namespace {

using test::Pixels;

// Registers the readers on each call, so a test run alone through a filter still finds the PCX
// one; repeated registration has to stay harmless.
QImage Load(const QByteArray& bytes) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes("pcx", bytes);
}

// An empty result means the file opened, so a case that expects a message then fails on the search
// rather than passing quietly.
std::string Refusal(const QByteArray& bytes) {
  try {
    Load(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Low byte first: 300 goes out as 0x2C, 0x01. A value above 65535 loses its top bits.
void Put16(QByteArray& b, int v) { b.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); }

struct Pcx {
  // The bits are per pixel in one plane, and bytesPerLine is one plane's row with its padding: 10
  // pixels of 1 bit need 2 bytes. A row of the file takes planes x bytesPerLine.
  int width, height, bits, planes, bytesPerLine;
  std::vector<uint32_t> headerPalette;  // up to 16 colours, 0xRRGGBB
  std::vector<uint8_t> lines;           // decoded: height x planes x bytesPerLine
  bool encoded;
  bool runsAcrossRows;                  // one run stream for all of `lines`
  std::vector<uint32_t> tailPalette;    // 256 colours after the data, when given
};

// A run-length coded file, each row's runs on their own.
Pcx Coded(int width, int height, int bits, int planes, int bytesPerLine, std::vector<uint32_t> headerPalette,
          std::vector<uint8_t> lines) {
  return {width, height, bits, planes, bytesPerLine, std::move(headerPalette), std::move(lines), true, false, {}};
}

// Writes the file the way encoders do: a byte of 0xC0 or more, or a repeat, as a run.
QByteArray Write(const Pcx& p) {
  QByteArray b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = p.encoded ? 1 : 0;
  b[3] = char(p.bits);
  QByteArray corners;
  // The corners are inclusive and start away from zero, so a reader that took the right edge for
  // the width would fail: width 4 gives 10 and 13, and 13 - 10 + 1 = 4.
  Put16(corners, 10);
  Put16(corners, 20);
  Put16(corners, 10 + p.width - 1);
  Put16(corners, 20 + p.height - 1);
  b.replace(4, 8, corners);
  for (size_t i = 0; i < p.headerPalette.size() && i < 16; ++i) {
    b[int(16 + 3 * i)] = char(p.headerPalette[i] >> 16);
    b[int(17 + 3 * i)] = char(p.headerPalette[i] >> 8);
    b[int(18 + 3 * i)] = char(p.headerPalette[i]);
  }
  b[65] = char(p.planes);
  b[66] = char(p.bytesPerLine & 0xff);
  b[67] = char(p.bytesPerLine >> 8);
  b[68] = 1;
  const size_t line = size_t(p.planes) * size_t(p.bytesPerLine);
  auto encode = [&](size_t from, size_t to) {
    if (!p.encoded) {
      b.append(reinterpret_cast<const char*>(p.lines.data() + from), qsizetype(to - from));
      return;
    }
    // Each pass emits one run or one literal. The count has six bits below the 0xC0 mark, hence
    // the cap of 63: 70 equal bytes become a run of 63 and a run of 7.
    for (size_t i = from; i < to;) {
      size_t n = 1;
      while (i + n < to && n < 63 && p.lines[i + n] == p.lines[i]) ++n;
      // A lone byte of 0xC0 or more would be read as a count, so it gets a run of one: 0xC1 is
      // written as 0xC1 0xC1, while a lone 0x10 stays one byte.
      if (n > 1 || p.lines[i] >= 0xC0) b.append(char(0xC0 | n));
      b.append(char(p.lines[i]));
      i += n;
    }
  };
  if (p.runsAcrossRows) {
    // Covers just the bytes given, so lines may be shorter than the picture declares. The
    // huge-picture cases depend on this: they supply 12 bytes, and the row loop below would read
    // far past them.
    encode(0, p.lines.size());
  } else {
    for (size_t y = 0; y < size_t(p.height); ++y) encode(y * line, (y + 1) * line);
  }
  if (!p.tailPalette.empty()) {
    b.append(char(12));
    for (uint32_t c : p.tailPalette) b.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
  }
  return b;
}

QImage Magick(const QByteArray& bytes) { return formats::ReadWithMagick(bytes, "PCX", "PCX"); }

// Red equals the index, so no two entries match and a wrong index shows up as a wrong pixel. Entry
// 200 is red 200, green 55 and blue 1400 & 255 = 120.
std::vector<uint32_t> Ramp256() {
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = (i << 16) | ((255 - i) << 8) | (i * 7 & 255);
  return colours;
}

TEST(PcxReader, EveryLayoutGivesExactPixelsAndWhatGraphicsMagickGives) {
  const uint32_t K = 0x000000, W = 0xffffff;
  const std::vector<uint32_t> ega = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                                     0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};
  struct Case {
    const char* what;
    Pcx pcx;
    // With the four planes 0x90, 0x50, 0x30 and 0xF0, the top bits are 1, 0, 0, 1 from plane 0 up,
    // giving the first pixel colour 9. In the alpha case, black at alpha 128 over white is 255 -
    // 128 = 127, or 0x7f.
    std::vector<uint32_t> pixels;  // row by row
  } cases[] = {
      {"1 bit, no colours in the header: black and white",
       Coded(10, 2, 1, 1, 2, {}, {0xA0, 0x40, 0xFF, 0xC0}),
       {W, K, W, K, K, K, K, K, K, W, W, W, W, W, W, W, W, W, W, W}},
      {"1 bit, colours in the header: still black and white", Coded(3, 1, 1, 1, 2, {0x102030, 0xa0b0c0}, {0x40, 0}),
       {K, W, K}},
      {"2 bits, one plane", Coded(5, 1, 2, 1, 2, {0x111111, 0x222222, 0x333333, 0x444444}, {0x1B, 0x40}),
       {0x111111, 0x222222, 0x333333, 0x444444, 0x222222}},
      {"4 bits, one plane", Coded(3, 1, 4, 1, 2, ega, {0x1F, 0xA0}), {ega[1], ega[15], ega[10]}},
      // Plane p holds bit p of each pixel's colour number.
      {"1 bit, four planes (16 colours)", Coded(4, 1, 1, 4, 2, ega, {0x90, 0, 0x50, 0, 0x30, 0, 0xF0, 0}),
       {ega[9], ega[10], ega[12], ega[15]}},
      {"1 bit, three planes (8 colours)", Coded(3, 1, 1, 3, 2, ega, {0x80, 0, 0x40, 0, 0x20, 0}),
       {ega[1], ega[2], ega[4]}},
      {"8 bits, colours after the data",
       {3, 2, 8, 1, 4, {}, {0, 1, 200, 9, 255, 254, 0xC1, 7}, true, false, Ramp256()},
       {Ramp256()[0], Ramp256()[1], Ramp256()[200], Ramp256()[255], Ramp256()[254], Ramp256()[0xC1]}},
      {"8 bits, no colours after the data: grey", Coded(2, 1, 8, 1, 2, {}, {0x10, 0xF0}), {0x101010, 0xf0f0f0}},
      {"24 bits in three planes",
       Coded(2, 2, 8, 3, 2, {}, {1, 2, 3, 4, 5, 6, 200, 201, 202, 203, 204, 205}),
       {0x010305, 0x020406, 0xc8cacc, 0xc9cbcd}},
      {"24 bits, odd row length, runs across rows",
       {3, 2, 8, 3, 3, {}, std::vector<uint8_t>(18, 0xC7), true, true, {}},
       std::vector<uint32_t>(6, 0xc7c7c7)},
      {"24 bits, not run-length coded", {1, 1, 8, 3, 2, {}, {9, 0, 8, 0, 7, 0}, false, false, {}}, {0x090807}},
      {"32 bits: the fourth plane is alpha, over white",
       Coded(2, 1, 8, 4, 2, {}, {255, 0, 0, 0, 0, 0, 0, 128}), {0xffffff, 0x7f7f7f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bytes = Write(c.pcx);
    const QImage ours = Load(bytes);
    ASSERT_EQ(ours.size(), QSize(c.pcx.width, c.pcx.height));
    // Alpha has already been composed over white, so even the four-plane picture must come back
    // opaque.
    EXPECT_FALSE(ours.hasAlphaChannel());
    EXPECT_EQ(Pixels(ours), c.pixels);
    // GraphicsMagick refused a 256-colour file with no colour table; this reader shows it grey.
    if (c.pcx.bits == 8 && c.pcx.planes == 1 && c.pcx.tailPalette.empty()) {
      EXPECT_THROW(Magick(bytes), Error);
      continue;
    }
    EXPECT_EQ(Pixels(ours), Pixels(Magick(bytes)));
  }
}

TEST(PcxReader, AFileCutShortShowsItsWholeRowsWhiteBelow) {
  Pcx p = Coded(4, 3, 8, 3, 4, {}, {});
  // The values run from 0 to 175, all different and below 0xC0, so the encoder writes no runs and
  // file offsets can be counted in whole rows.
  for (int i = 0; i < 36; ++i) p.lines.push_back(uint8_t(i * 5));
  const QByteArray whole = Write(p);
  const QImage full = Load(whole);
  // Each row here is 12 literal bytes: cut inside the second row.
  const QImage cut = Load(whole.left(128 + 12 + 5));
  ASSERT_EQ(cut.size(), QSize(4, 3));
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(cut.pixel(x, 0), full.pixel(x, 0));
    EXPECT_EQ(cut.pixel(x, 1) & 0xffffffu, 0xffffffu);
    EXPECT_EQ(cut.pixel(x, 2) & 0xffffffu, 0xffffffu);
  }
  // One byte less than the first row leaves nothing to show, so the reader refuses instead of
  // returning a white picture.
  EXPECT_NE(Refusal(whole.left(128 + 11)).find("truncated PCX file (not one whole row of pixels)"),
            std::string::npos);
}

TEST(PcxReader, BrokenHeadersAreRefusedWithTheirReason) {
  const Pcx good = Coded(4, 1, 8, 3, 4, {}, std::vector<uint8_t>(12, 1));
  const QByteArray base = Write(good);
  // Patches consecutive bytes of a copy, so cases do not affect each other. At 8, the values 5, 0
  // set the right edge to 5, left of the left edge at 10.
  auto with = [&](int at, std::initializer_list<int> values) {
    QByteArray b = base;
    for (int v : values) b[at++] = char(v);
    return b;
  };
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"not a ZSoft file", with(0, {0x0B}), "not a PCX file"},
      {"shorter than a header", base.left(100), "not a PCX file"},
      {"crossed corners", with(8, {5, 0}), "corrupt PCX header (the picture's corners are crossed)"},
      {"2 planes of 8 bits", with(65, {2}), "unsupported PCX layout (2 planes of 8 bits a pixel)"},
      {"3 bits a pixel", with(3, {3}), "unsupported PCX layout"},
      {"rows too short for the width", with(66, {3, 0}), "corrupt PCX header (3 bytes a row cannot hold 4 pixels)"},
      {"60000 x 60000 in 140 bytes", Write({60000, 60000, 8, 3, 60000, {}, std::vector<uint8_t>(12, 1), true, true, {}}),
       "the picture is too large"},
      {"8000 x 8000 in 140 bytes", Write({8000, 8000, 8, 3, 8000, {}, std::vector<uint8_t>(12, 1), true, true, {}}),
       "the file holds far too little data for a picture of 8000 x 8000 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal(c.bytes);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// The corpus's samples, which GraphicsMagick read before, give the same pixels.
TEST(PcxReader, CorpusFilesMatchGraphicsMagick) {
  const int compared = test::CompareCorpusWithMagick({{"pcx", "PCX"}, {"pcc", "PCX"}, {"scr", "PCX"}});
  if (compared < 0) GTEST_SKIP() << "no shared corpus next to the repository";
  // Zero means a corpus was there but gave nothing to compare, which must not pass as a match.
  EXPECT_GT(compared, 0) << "the corpus has PCX files to compare";
}

}  // namespace
}  // namespace kadrio
