// The Dr. Halo (CUT) and Alias/Wavefront (RLA, RPF) readers on small files written here, checked
// pixel by pixel and against GraphicsMagick, which read these files before; files cut short,
// broken headers, tiny files declaring huge pictures, and the shared corpus's samples.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"
#include "MagickCorpus.h"
#include "test_readers_samples.h"

namespace kadrio {
namespace {

using test::Pixels;

using test::Append16;
using test::Append16BE;
using test::Append32BE;

// Registers the readers on each call, so a test works when it is run by itself. An Error thrown by
// the reader passes on to the caller.
QImage Load(const QByteArray& bytes, const std::string& extension) {
  RegisterStandardReaders();
  return PictureRegistry::Instance().LoadFromBytes(extension, bytes);
}

// Gives an empty string when the file opens after all, so a search for the expected words then
// fails the test. Exceptions other than Error are not caught here.
std::string Refusal(const QByteArray& bytes, const std::string& extension) {
  try {
    Load(bytes, extension);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// The product copies one byte into red, green and blue: 200 is 0xc8 and gives 0xc8c8c8. Values
// must stay within 0 to 255, or they carry into the next colour.
std::vector<uint32_t> Greys(std::initializer_list<int> values) {
  std::vector<uint32_t> out;
  for (int v : values) out.push_back(uint32_t(v) * 0x010101u);
  return out;
}

// ---------------------------------------------------------------- Dr. Halo

// One stored row: runs given as {count, value} (a repeat) or {0, literal bytes...}.
struct CutRun {
  // Zero marks a literal run. In a Dr. Halo row a repeat can be 127 at most; RlaRuns takes up to
  // 128.
  int repeat;
  std::vector<int> values;
};

// Packs one row: a 16-bit length, the runs, then a zero byte that ends the row and is counted in
// the length. The run {4, {1}} alone becomes a length of 3 and the bytes 84 01 00.
QByteArray CutRow(const std::vector<CutRun>& runs) {
  QByteArray body;
  for (const CutRun& r : runs) {
    if (r.repeat > 0) {
      // The high bit marks a repeat and the low seven hold its count, so 127 gives 0xff, while 128
      // would merge with the mark and read as a count of zero.
      body.append(char(0x80 | r.repeat)).append(char(r.values[0]));
    } else {
      // A literal needs 1 to 127 values: none would write the byte that ends the row, and 128
      // would set the repeat mark.
      body.append(char(r.values.size()));
      for (int v : r.values) body.append(char(v));
    }
  }
  body.append(char(0));
  QByteArray row;
  Append16(row, uint32_t(body.size()));
  return row + body;
}

// Writes a six-byte header and then the rows as they are given. Neither their number nor their
// length is checked against the declared size, which lets the tests below build files that
// contradict their header.
QByteArray Cut(int width, int height, const std::vector<QByteArray>& rows) {
  QByteArray b;
  Append16(b, uint32_t(width));
  Append16(b, uint32_t(height));
  Append16(b, 0);
  for (const QByteArray& r : rows) b += r;
  return b;
}

// The largest colour number in the picture decides how it is shown: with nothing above 1, a 1
// turns white, but beside a 2 or 3 it stays the grey 0x010101.
TEST(CutReader, ColourNumbersShowAsGreyOrBlackAndWhite) {
  const uint32_t K = 0, W = 0xffffff;
  const struct {
    const char* what;
    QByteArray bytes;
    int width, height;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"only 0 and 1: black and white", Cut(4, 2, {CutRow({{0, {0, 1, 1, 0}}}), CutRow({{4, {1}}})}), 4, 2,
       {K, W, W, K, W, W, W, W}},
      {"0 to 3: grey 0 to 3", Cut(4, 1, {CutRow({{0, {0, 1, 2, 3}}})}), 4, 1, Greys({0, 1, 2, 3})},
      {"repeats and literals in one row", Cut(6, 1, {CutRow({{3, {200}}, {0, {7, 254}}, {1, {128}}})}), 6, 1,
       Greys({200, 200, 200, 7, 254, 128})},
      {"a repeat of 127", Cut(127, 1, {CutRow({{127, {90}}})}), 127, 1, std::vector<uint32_t>(127, 0x5a5a5a)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage ours = Load(c.bytes, "cut");
    // A wrong size ends the whole test here, before pixel lists of different lengths are compared.
    ASSERT_EQ(ours.size(), QSize(c.width, c.height));
    EXPECT_EQ(Pixels(ours), c.pixels);
    EXPECT_EQ(Pixels(ours), Pixels(formats::ReadWithMagick(c.bytes, "CUT", "Dr. Halo")));
  }
}

TEST(CutReader, CutShortBrokenAndHugeFiles) {
  // Three whole rows, in spite of the name: a 6-byte header and rows of 7, 5 and 5 bytes, 23 in
  // all. Dropping the last two leaves the third row its length and its count byte but no value.
  // The first 8 bytes hold the header and the first row's length, with no pixels.
  const QByteArray twoRows = Cut(3, 3, {CutRow({{0, {90, 91, 92}}}), CutRow({{3, {5}}}), CutRow({{3, {6}}})});
  // Cut inside the third row: two rows and white below.
  const QImage cut = Load(twoRows.left(twoRows.size() - 2), "cut");
  EXPECT_EQ(Pixels(cut), std::vector<uint32_t>({0x5a5a5a, 0x5b5b5b, 0x5c5c5c, 0x050505, 0x050505, 0x050505,
                                                 0xffffff, 0xffffff, 0xffffff}));
  // The two huge pictures meet different checks: 65535 x 65535 is refused for its size alone,
  // while 9000 x 9000 is within the size limit and is refused because the file is too small to
  // hold it.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } refused[] = {
      {"shorter than its header", QByteArray("\x04\x00\x01", 3), "not a Dr. Halo file"},
      {"no whole row", twoRows.left(8), "truncated Dr. Halo file (not one whole row of pixels)"},
      {"a row longer than the picture", Cut(2, 1, {CutRow({{0, {1, 2, 3}}})}),
       "corrupt Dr. Halo data (row 1 holds 3 pixels, not 2)"},
      {"a row shorter than the picture", Cut(4, 2, {CutRow({{4, {1}}}), CutRow({{2, {1}}})}),
       "corrupt Dr. Halo data (row 2 holds 2 pixels, not 4)"},
      {"no pixels", Cut(0, 5, {}), "the picture has no pixels"},
      {"65535 x 65535 in 20 bytes", Cut(65535, 65535, {CutRow({{127, {1}}})}), "the picture is too large"},
      {"9000 x 9000 in 20 bytes", Cut(9000, 9000, {CutRow({{127, {1}}})}),
       "the file holds far too little data for a picture of 9000 x 9000 pixels"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal(c.bytes, "cut");
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// ---------------------------------------------------------------- Alias/Wavefront

struct RlaChannel {  // one channel of one row: runs as {count, value} or {0, literal bytes...}
  std::vector<CutRun> runs;
};

// Packs one channel of one row: a big-endian 16-bit length and the runs, with no end mark. {2,
// {10}} becomes a length of 2 and the bytes 01 0a, four bytes in all.
QByteArray RlaRuns(const std::vector<CutRun>& runs) {
  QByteArray body;
  for (const CutRun& r : runs) {
    if (r.repeat > 0) {
      // A count from 0 to 127 repeats the next byte once more than it says, so a repeat of 128
      // still fits.
      body.append(char(r.repeat - 1)).append(char(r.values[0]));
    } else {
      // A negative count announces that many literal bytes, down to -128. With 129 values the byte
      // would wrap to 127 and read as a repeat.
      body.append(char(-int(r.values.size())));
      for (int v : r.values) body.append(char(v));
    }
  }
  QByteArray channel;
  Append16BE(channel, uint32_t(body.size()));
  return channel + body;
}

// rows[r][c]: stored row r (the bottom one first), channel c.
QByteArray Rla(int width, int colours, int mattes, const std::vector<std::vector<std::vector<CutRun>>>& rows,
               int bits = 8) {
  const int height = int(rows.size());
  QByteArray b(740, 0);
  QByteArray window;
  // The corners are inclusive, in the order left, right, bottom, top: a picture 2 pixels wide runs
  // from 0 to 1.
  for (int v : {0, width - 1, 0, height - 1}) Append16BE(window, uint32_t(v));
  // The same corners go into both windows of the header. The damaged files below change the second
  // one, from byte 8 on.
  b.replace(0, 8, window);
  b.replace(8, 8, window);
  QByteArray counts;
  for (int v : {1, 0, colours, mattes, 0, 0xfffe}) Append16BE(counts, uint32_t(v));
  b.replace(16, 12, counts);
  b.replace(580, 3, "rgb");  // the channels' names, which GraphicsMagick required
  // This changes the declared depth alone; the runs still carry one byte a sample.
  b[659] = char(bits);
  b[663] = char(bits);
  QByteArray data;
  std::vector<uint32_t> offsets;
  for (const auto& row : rows) {
    // Offsets count from the start of the file, so they include the header and the whole table of
    // rows, 4 bytes a row, which is written after this loop. Two rows of 12 bytes start at 748 and
    // 760.
    offsets.push_back(uint32_t(740 + 4 * height + data.size()));
    for (const auto& channel : row) data += RlaRuns(channel);
  }
  for (uint32_t o : offsets) Append32BE(b, o);
  return b + data;
}

// The expected pixels begin with the row stored last, as in the first case, where 200, 100, 50 is
// the top row 0xc86432. In the matte case the colours are black, so a matte of 128 leaves 255 -
// 128 = 127 of the white, 0x7f7f7f.
TEST(RlaReader, ChannelsRowsAndMatteGiveExactPixelsAndWhatGraphicsMagickGives) {
  const struct {
    const char* what;
    QByteArray bytes;
    int width, height;
    std::vector<uint32_t> pixels;  // from the top row down
    bool magick;                   // GraphicsMagick read this layout the same way
  } cases[] = {
      {"RGB, rows stored bottom first",
       Rla(2, 3, 0, {{{{0, {1, 2}}}, {{0, {3, 4}}}, {{0, {5, 6}}}}, {{{2, {200}}}, {{2, {100}}}, {{2, {50}}}}}), 2, 2,
       {0xc86432, 0xc86432, 0x010305, 0x020406}, true},
      {"RGB with a matte, over white",
       Rla(3, 3, 1, {{{{3, {0}}}, {{3, {0}}}, {{3, {0}}}, {{0, {0, 128, 255}}}}}), 3, 1,
       {0xffffff, 0x7f7f7f, 0x000000}, true},
      {"a repeat of 128 and a literal of 128", Rla(256, 3, 0, {{{{128, {9}}, {0, std::vector<int>(128, 8)}},
                                                                {{256 - 128, {7}}, {128, {6}}},
                                                                {{128, {5}}, {128, {4}}}}}),
       256, 1, [] {
         // The first 128 pixels take 9, 7 and 5 from the three channels and the rest 8, 6 and 4. A
         // run read one too long or too short would move the change of colour away from pixel 128.
         std::vector<uint32_t> p(128, 0x090705);
         p.insert(p.end(), 128, 0x080604);
         return p;
       }(), true},
      {"one grey channel", Rla(2, 1, 0, {{{{0, {10, 240}}}}}), 2, 1, {0x0a0a0a, 0xf0f0f0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage ours = Load(c.bytes, "rla");
    ASSERT_EQ(ours.size(), QSize(c.width, c.height));
    EXPECT_EQ(Pixels(ours), c.pixels);
    if (c.magick) {
      EXPECT_EQ(Pixels(ours), Pixels(formats::ReadWithMagick(c.bytes, "RLA", "Alias/Wavefront")));
    }
  }
}

TEST(RlaReader, CutShortBrokenAndHugeFiles) {
  // The channels differ, 10, 20 and 30, so a pixel is 0x0a141e and swapped channels would show.
  const std::vector<std::vector<CutRun>> grey = {{{2, {10}}}, {{2, {20}}}, {{2, {30}}}};
  const QByteArray twoRows = Rla(2, 3, 0, {grey, grey});
  // The second stored row (the top one) cut off: white above the bottom row.
  EXPECT_EQ(Pixels(Load(twoRows.left(twoRows.size() - 1), "rla")),
            std::vector<uint32_t>({0xffffff, 0xffffff, 0x0a141e, 0x0a141e}));
  // Overwrites bytes from offset `at` in its own copy, so twoRows stays whole for the next case.
  const auto with = [](QByteArray b, int at, std::initializer_list<int> values) {
    for (int v : values) b[at++] = char(v);
    return b;
  };
  // Corners are signed 16-bit numbers. A right edge of 0xfff0 is -16, left of 0, so the corners
  // cross. A top edge of 0x7f00 declares 32513 rows, whose table would need 130052 bytes. Edges of
  // -32767 and 32767 make 65535 columns, in a file that ends right after its table.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } refused[] = {
      {"shorter than its header", twoRows.left(700), "not an Alias/Wavefront file"},
      {"no whole row", twoRows.left(740 + 8 + 4), "truncated Alias/Wavefront file (not one whole row of pixels)"},
      {"crossed corners", with(twoRows, 10, {0xff, 0xf0}), "corrupt Alias/Wavefront header (the picture's corners are crossed)"},
      {"16-bit channels", Rla(2, 3, 0, {grey}, 16), "unsupported Alias/Wavefront layout (3 colour channels of 16 bits"},
      {"two colour channels", with(twoRows, 20, {0, 2}), "unsupported Alias/Wavefront layout (2 colour channels"},
      {"a table of rows past the end", with(twoRows, 14, {0x7f, 0}), "truncated Alias/Wavefront file (no table of rows)"},
      {"65535 x 2 in 8 bytes", with(twoRows.left(740 + 8), 8, {0x80, 0x01, 0x7f, 0xff}),
       "the file holds far too little data for a picture of 65535 x 2 pixels"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string message = Refusal(c.bytes, "rla");
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// ---------------------------------------------------------------- the corpus

// The corpus's samples, which GraphicsMagick read before, give the same pixels or the same refusal.
TEST(CutAndRlaReaders, CorpusFilesMatchGraphicsMagick) {
  // Pairs a file extension with the name GraphicsMagick knows the format by; rpf files are read as
  // RLA too.
  const int compared = test::CompareCorpusWithMagick({{"cut", "CUT"}, {"rla", "RLA"}, {"rpf", "RLA"}});
  // A negative count means there is no corpus. This has to come before the check below, which
  // would otherwise report it as a failure.
  if (compared < 0) GTEST_SKIP() << "no shared corpus next to the repository";
  // With a corpus present, a count of zero would mean that the test passed without comparing
  // anything.
  EXPECT_GT(compared, 0) << "the corpus has Dr. Halo and Alias/Wavefront files to compare";
}

}  // namespace
}  // namespace kadrio
