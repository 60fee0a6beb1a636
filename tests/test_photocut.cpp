// The full-resolution cut and the capture's size rule, without a window: the mapping of a
// frame on screen onto the photo, the cut (white beyond the photo, the optional outline),
// the target size from Capture_Dpi or Image_Size, and the limit on what may be made.
#include <gtest/gtest.h>

#include "imaging/CaptureSize.h"
#include "imaging/PhotoCut.h"
#include "platform/PictureLimits.h"
#include "imaging/bitmapstuff.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {

// No two pixels of the 40 x 30 photo cut below share a colour, since x * 7 does not repeat modulo
// 256 for x < 40 nor y * 5 for y < 30. None is white either, so a cut shifted by one pixel, or
// white in the wrong place, cannot pass.
QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + 3 * y) & 0xFF));
  return img;
}

// Catches Error and nothing else, so an exception of an unrelated type still fails the test. The
// text returned on success matches no expected message and shows up plainly in a failed
// comparison.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(MapEdge, RoundsEachEdgeToTheNearestPixelHalvesToEven) {
  struct Case {
    // The expected edge is toOrigin + (v - fromOrigin) * toExtent / fromExtent, rounded. With
    // origins 10 and 20, v = 15 gives 20 + 5 * 200 / 100 = 30.
    int64_t v, fromOrigin, fromExtent, toOrigin, toExtent, expected;
  };
  // The halves tell ties-to-even from its neighbours: rounding half up would turn 0.5 into 1 and
  // 166.5 into 167, and truncating would turn 1.5 into 1.
  const Case cases[] = {
      {0, 0, 540, 0, 6000, 0},        // the displayed rectangle's ends are the photo's ends
      {540, 0, 540, 0, 6000, 6000},
      {1, 0, 4, 0, 2, 0},             // 0.5 -> 0 (even)
      {3, 0, 4, 0, 2, 2},             // 1.5 -> 2 (even)
      {1, 0, 3, 0, 2, 1},             // 0.667 -> 1
      {-1, 0, 4, 0, 2, 0},            // -0.5 -> 0 (even)
      {-3, 0, 4, 0, 2, -2},           // -1.5 -> -2
      {-5, 0, 3, 0, 6000, -10000},    // beyond the left edge, exactly
      {15, 10, 100, 20, 200, 30},     // origins on both sides
      {250, 0, 500, 0, 333, 166},     // 166.5 -> 166
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapEdge(c.v, c.fromOrigin, c.fromExtent, c.toOrigin, c.toExtent), c.expected)
        << c.v << " of " << c.fromExtent << " onto " << c.toExtent;
  // A source extent of zero leaves nothing to divide by, so the call must throw instead of
  // returning an edge.
  EXPECT_THROW(MapEdge(1, 0, 0, 0, 10), AssertionError);
}

TEST(MapFrameToPhoto, UsesTheDisplayedRectanglesExactScale) {
  // A 6000 x 4000 photo shown in 540 x 360: the scale 11.111..., not a rounded 11.
  const TRect shown = Rect(0, 0, 540, 360);
  EXPECT_EQ(MapFrameToPhoto(Box{0, 0, 540, 360}, shown, 6000, 4000), (Box{0, 0, 6000, 4000}));
  // The far edges are mapped and the size is their difference: 20 -> 222.2 -> 222 and 20 + 362 =
  // 382 -> 4244.4 -> 4244, hence a width of 4022. A scale of 11 would put the left edge at 220.
  EXPECT_EQ(MapFrameToPhoto(Box{20, 17, 362, 466}, shown, 6000, 4000), (Box{222, 189, 4022, 5178}));
  // Adjacent frames share the mapped edge.
  const Box a = MapFrameToPhoto(Box{0, 0, 7, 7}, shown, 6000, 4000);
  // The shared edge 7 lands on 77.8 -> 78 for both frames. It must come out the same as the end of
  // one and the start of the other, or neighbouring cuts would overlap or leave a gap.
  const Box b = MapFrameToPhoto(Box{7, 7, 7, 7}, shown, 6000, 4000);
  EXPECT_EQ(a.left + a.width, b.left);
  EXPECT_EQ(a.top + a.height, b.top);
  // A photo shown 1:1 maps 1:1, also beyond its edges.
  EXPECT_EQ(MapFrameToPhoto(Box{-30, -5, 100, 80}, Rect(0, 0, 500, 330), 500, 330), (Box{-30, -5, 100, 80}));
  // Far beyond the photo the edge is pulled in: the cut is white all the same.
  EXPECT_EQ(MapFrameToPhoto(Box{2000000, 10, 10, 10}, shown, 6000, 4000).left, 6000);
  // The frame's 10 pixels map to 10 * 6000 / 540 = 111 photo pixels, so a cut of that width
  // starting at -111 ends exactly at the photo's left edge and takes in none of it.
  EXPECT_EQ(MapFrameToPhoto(Box{-2000000, 10, 10, 10}, shown, 6000, 4000).left, -111);
}

TEST(MapFrameToPhoto, RefusesWhatCannotBeCut) {
  // The frames map 1:1 in the last two cases, so the sizes in the messages are the frames' own.
  // 100000 x 100 is only 10 megapixels: it is the limit on a side that refuses it.
  const struct {
    const char* name;
    Box frame;
    TRect shown;
    int w, h;
    std::string message;
  } cases[] = {
      {"nothing shown", Box{0, 0, 10, 10}, Rect(0, 0, 0, 0), 100, 100,
       "The photo is not shown in the window; there is nothing to capture"},
      {"empty frame", Box{5, 5, 0, 10}, Rect(0, 0, 100, 100), 100, 100,
       "The frame covers 0 x 10 pixels of the photo; there is nothing to capture"},
      {"too large", Box{0, 0, 100000, 100}, Rect(0, 0, 100, 100), 100, 100,
       "The capture would make a picture of 100000 x 100 pixels, more than the program can hold (at most 65535 "
       "pixels a side and 256 megapixels)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf([&] { MapFrameToPhoto(c.frame, c.shown, c.w, c.h); }), c.message) << c.name;
}

TEST(MapBox, MapsEdgesBetweenDisplayedRectangles) {
  const TRect from = Rect(0, 0, 500, 330), to = Rect(0, 0, 1000, 660);
  // Everything doubles: the left edge 20 becomes 40 and the right edge 382 becomes 764, 724 apart.
  // The way back halves even numbers, so it is exact and no rounding hides in the round trip.
  EXPECT_EQ(MapBox(Box{20, 17, 362, 466}, from, to), (Box{40, 34, 724, 932}));
  EXPECT_EQ(MapBox(Box{40, 34, 724, 932}, to, from), (Box{20, 17, 362, 466}));
  // Rectangles of equal size leave the scale at 1, so the box moves by (50, 20) and keeps its
  // size.
  EXPECT_EQ(MapBox(Box{10, 10, 3, 3}, Rect(0, 0, 100, 100), Rect(50, 20, 150, 120)), (Box{60, 30, 3, 3}));
}

TEST(CutFrame, CopiesThePhotoWhiteBeyondItWithAnOptionalOutline) {
  const QImage photo = Pattern(40, 30);
  for (bool outline : {false, true}) {
    SCOPED_TRACE(outline);
    // The cut spans photo columns -5 to 14 and rows 20 to 34. Its first 5 columns and its last 5
    // rows (the photo ends at row 29) must therefore be white.
    const Box frame{-5, 20, 20, 15};  // leaves the photo on the left and at the bottom
    const QImage cut = CutFrame(photo, frame, outline ? std::optional<uint32_t>(0xFF102030) : std::nullopt);
    ASSERT_EQ(cut.size(), QSize(20, 15));
    EXPECT_EQ(cut.format(), kWorkingFormat);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 20; ++x) {
        const int px = frame.left + x, py = frame.top + y;
        const bool edge = x == 0 || y == 0 || x == 19 || y == 14;
        // Two bounds are enough for this frame: px stays below 40 and py starts at 20, so the
        // photo's right and top edges are not reached.
        QRgb expected = (px >= 0 && py < 30) ? photo.pixel(px, py) : qRgb(255, 255, 255);
        // The outline is one pixel wide, lies inside the cut so the size stays 20 x 15, and covers
        // photo and white alike. That is why it overrides the colour chosen above.
        if (outline && edge) expected = qRgb(0x10, 0x20, 0x30);
        ASSERT_EQ(cut.pixel(x, y), expected) << x << "," << y;
      }
  }
  // The working format is read in place, with the same result.
  QImage working = photo.convertToFormat(kWorkingFormat);
  EXPECT_EQ(CutFrame(working, Box{3, 4, 10, 10}), CutFrame(photo, Box{3, 4, 10, 10}));
}

TEST(CaptureTargetFor, CaptureDpiThenImageSizeThenNothing) {
  struct Case {
    const char* name;
    int32_t cutW, cutH;
    // The braces hold Image_Size, Capture_Dpi, then the template's width and height in
    // millimetres.
    CaptureSizeRule rule;
    bool resample, byDpi;
    int32_t w, h;
  };
  // By dpi the size comes from the template: 35 mm at 300 dpi is 35 / 25.4 * 300 = 413.4 -> 413.
  // By Image_Size the longer side takes the value and the cut's shape is kept: 362 * 413 / 466 =
  // 320.8 -> 321. A positive Capture_Dpi wins when both are set.
  const Case cases[] = {
      {"UK at 300 dpi", 362, 466, {-1, 300, 35, 45}, true, true, 413, 531},
      {"USA at 300 dpi", 180, 180, {-1, 300, 51, 51}, true, true, 602, 602},
      {"600 dpi", 362, 466, {-1, 600, 35, 45}, true, true, 827, 1063},
      {"dpi before Image_Size", 362, 466, {413, 300, 35, 45}, true, true, 413, 531},
      {"Image_Size, tall", 362, 466, {413, 0, 35, 45}, true, false, 321, 413},
      {"Image_Size, square", 300, 300, {200, 0, 35, 45}, true, false, 200, 200},
      {"Image_Size 0 leaves the size as -1 does", 362, 466, {0, 0, 35, 45}, false, false, 0, 0},
      {"neither", 362, 466, {-1, 0, 35, 45}, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureTarget t = CaptureTargetFor(c.cutW, c.cutH, c.rule);
    // When nothing is resampled the target is 0 x 0, not the cut's size, so a caller has to look
    // at resample before it uses width and height.
    EXPECT_EQ(t.resample, c.resample);
    EXPECT_EQ(t.byDpi, c.byDpi);
    EXPECT_EQ(t.width, c.w);
    EXPECT_EQ(t.height, c.h);
    if (c.resample && !c.byDpi) {  // the same size ComputeSize gives for the longer side
      const QImage cut(c.cutW, c.cutH, kWorkingFormat);
      TRect r;
      ComputeSize(&cut, 2, c.rule.imageSize, r);
      EXPECT_EQ(QSize(r.Width(), r.Height()), QSize(t.width, t.height));
    }
  }
}

TEST(CaptureTargetFor, RefusesBeforeAnythingIsAllocated) {
  // The cases break different limits. Image_Size 100000 scales 362 to 362 * 100000 / 466 = 77682,
  // so both sides are too long; 1000 mm at 2400 dpi is too long on one side; 56693 x 56693 passes
  // on its sides and fails on its pixels. The zero width needs a message of its own, as it is not
  // too large.
  const struct {
    const char* name;
    CaptureSizeRule rule;
    std::string message;
  } cases[] = {
      {"Image_Size 100000", {100000, 0, 35, 45},
       "Image_Size 100000 would make a picture of 77682 x 100000 pixels, more than the program can hold (at most "
       "65535 pixels a side and 256 megapixels)"},
      {"Capture_Dpi on a huge template", {-1, 2400, 35, 1000},
       "Capture_Dpi 2400 for a photo of 35 x 1000 mm would make a picture of 3307 x 94488 pixels, more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
      {"Capture_Dpi over the pixel budget", {-1, 2400, 600, 600},
       "Capture_Dpi 2400 for a photo of 600 x 600 mm would make a picture of 56693 x 56693 pixels (3214.1 megapixels), more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
      {"Capture_Dpi on a zero width", {-1, 300, 0, 45},
       "Capture_Dpi 300 for a photo of 0 x 45 mm leaves 0 x 531 pixels; check the template's Width and Height"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { CaptureTargetFor(362, 466, c.rule); }), c.message) << c.name;
}

TEST(EnlargementNotice, SaysHowMuchAndHowFewPixels) {
  CaptureTarget t;
  t.resample = true;
  t.width = 413;
  t.height = 531;
  // The factor is target width over cut width, 413 / 180 = 2.29, shown with one decimal.
  EXPECT_EQ(EnlargementNotice(180, t), "Enlarged 2.3\u00D7: the photo holds 180 pixels across the frame");
  // Equal width is not an enlargement, and a wider cut is being reduced; neither gets a notice.
  EXPECT_EQ(EnlargementNotice(413, t), "");
  EXPECT_EQ(EnlargementNotice(4022, t), "");
  // The width of 413 is still set here, so this shows that the flag alone silences the notice.
  t.resample = false;
  EXPECT_EQ(EnlargementNotice(180, t), "");
}

TEST(CheckMadePictureSize, TheLimitsOfALoadedPicture) {
  EXPECT_NO_THROW(CheckMadePictureSize(65535, 3906, "x"));  // 255,979,710 pixels
  EXPECT_NO_THROW(CheckMadePictureSize(16000, 16000, "x"));  // exactly the budget
  EXPECT_NO_THROW(CheckMadePictureSize(0, 100000, "x"));  // empty: the caller decides
  // 65536 x 1 is a tiny number of pixels, so this tests the side limit apart from the budget; the
  // next line does the same for the height.
  EXPECT_THROW(CheckMadePictureSize(65536, 1, "x"), Error);
  EXPECT_THROW(CheckMadePictureSize(1, 65536, "x"), Error);
  EXPECT_THROW(CheckMadePictureSize(5213, 49108, "x"), Error);  // 256,000,004: the nearest above
  // 256,016,000 pixels are reported as 256.1 megapixels, not 256.0: the figure is rounded up, so a
  // refused size does not read as equal to the limit.
  EXPECT_EQ(MessageOf([] { CheckMadePictureSize(16000, 16001, "The sheet"); }),
            "The sheet would make a picture of 16000 x 16001 pixels (256.1 megapixels), more than the program can "
            "hold (at most 65535 pixels a side and 256 megapixels)");
}
