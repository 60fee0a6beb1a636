// The marking's numbers: frame size and place, crown margin and caption from one drag.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "imaging/FrameGeometry.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {
const FrameTemplate kUK{35, 45, 29, 34};
}

TEST(MarkHead, ThreeHundredPixelSpanGivesTheFrameAndLabels) {
  const Marking m = MarkHead(200, 100, 400, kUK);
  EXPECT_EQ(m.bar, (Box{200, 100, 1, 300}));
  EXPECT_EQ(m.headSizeMm, 29);
  EXPECT_DOUBLE_EQ(static_cast<double>(m.pixelsPerMm), 300.0 / 29.0);
  // Round(-180.5) is -180: the left is 20, not 19.
  EXPECT_EQ(m.frame, (Box{20, 17, 362, 466}));
  EXPECT_EQ(m.crownMarginMm, 8);
  EXPECT_EQ(MarkingCaption(m.frame, m.pixelsPerMm, "photo.jpg", QLocale::c()),
            QString("45.0mm(1.8in)  35.0mm(1.4in) photo.jpg"));
}

TEST(MarkHead, CaptionFollowsTheUsersDecimalSeparator) {
  const Marking m = MarkHead(200, 100, 400, kUK);
  EXPECT_EQ(MarkingCaption(m.frame, m.pixelsPerMm, "a.png", QLocale(QLocale::German)),
            QString("45,0mm(1,8in)  35,0mm(1,4in) a.png"));
}

TEST(MarkHead, CaptionRoundsTheExtendedMillimetres) {
  // 341 / (220 / 29) is 44.94999999999999963640 as an extended quotient: 44.9, not 45.0.
  const Marking m = MarkHead(200, 40, 260, kUK);
  ASSERT_EQ(m.frame.height, 341);
  EXPECT_EQ(MarkingCaption(m.frame, m.pixelsPerMm, "a.png", QLocale::c()),
            QString("44.9mm(1.8in)  35.1mm(1.4in) a.png"));
  // A frame beyond a thousand millimetres shows no digit grouping in any locale.
  const Box big{0, 0, 3500, 14000};
  EXPECT_EQ(MarkingCaption(big, 10.0L, "b.png", QLocale(QLocale::English, QLocale::UnitedStates)),
            QString("1400.0mm(55.1in)  350.0mm(13.8in) b.png"));
  EXPECT_EQ(MarkingCaption(big, 10.0L, "b.png", QLocale(QLocale::German, QLocale::Germany)),
            QString("1400,0mm(55,1in)  350,0mm(13,8in) b.png"));
}

TEST(MarkHead, MinBelowOneIsRefused) {
  for (int32_t min : {0, -1, -29}) {
    FrameTemplate t = kUK;
    t.min = min;
    EXPECT_THROW(MarkHead(200, 100, 400, t), Error) << min;
  }
}

TEST(StepHead, OneStepUpRescalesAroundTheSameBar) {
  const Marking m = StepHead(MarkHead(200, 100, 400, kUK), true, kUK);
  EXPECT_EQ(m.headSizeMm, 30);
  EXPECT_EQ(static_cast<double>(m.pixelsPerMm), 10.0);
  // Round(-174.5) is -174 and Round(7.5) is 8.
  EXPECT_EQ(m.frame, (Box{26, 25, 350, 450}));
  EXPECT_EQ(m.crownMarginMm, 8);
}

TEST(StepHead, ThreeStepsOnATwoHundredPixelSpan) {
  Marking m = MarkHead(200, 100, 300, kUK);
  for (int i = 0; i < 3; ++i) m = StepHead(m, true, kUK);
  EXPECT_EQ(m.headSizeMm, 32);
  EXPECT_EQ(static_cast<double>(m.pixelsPerMm), 6.25);
  EXPECT_EQ(m.frame.height, 281);
  EXPECT_EQ(m.frame.top, 60);  // Round(-40.5) = -40
  EXPECT_EQ(m.crownMarginMm, 6);
  // A nudge of 3 pixels up: 43 / 6.25 = 6.88 rounds to 7.
  EXPECT_EQ(CrownMarginMm(100, m.frame.top - 3, m.pixelsPerMm), 7);
}

TEST(StepHead, SizeStaysWithinMinAndMax) {
  struct Case {
    FrameTemplate t;
    bool up;
    int steps;
    int32_t expected;
  };
  const Case cases[] = {
      {kUK, true, 10, 34},                 // stops at Max
      {kUK, false, 3, 29},                 // never below Min
      {FrameTemplate{35, 45, 29, 20}, true, 2, 29},  // Max below Min: stays at Min
      {FrameTemplate{35, 45, 29, 29}, false, 2, 29},
  };
  for (const Case& c : cases) {
    Marking m = MarkHead(200, 100, 400, c.t);
    for (int i = 0; i < c.steps; ++i) m = StepHead(m, c.up, c.t);
    EXPECT_EQ(m.headSizeMm, c.expected);
  }
}

TEST(StepHead, AStepAtTheLimitStillRecentresTheFrame) {
  Marking m = MarkHead(200, 100, 400, kUK);
  const Box laid = m.frame;
  m.frame.left += 9;  // as after three nudges
  m.frame.top -= 6;
  m = StepHead(m, false, kUK);  // already at Min: the size stays, the frame is laid again
  EXPECT_EQ(m.headSizeMm, 29);
  EXPECT_EQ(m.frame, laid);
}

TEST(StepHead, MinEditedToZeroAfterMarkingCannotDivideByZero) {
  Marking m = MarkHead(200, 100, 400, FrameTemplate{35, 45, 1, 34});
  const FrameTemplate edited{35, 45, 0, 34};
  EXPECT_THROW(StepHead(m, false, edited), Error);
}

TEST(MarkHead, AHugeTemplateIsRefusedNotWrapped) {
  const FrameTemplate huge{35, 2000000000, 29, 34};
  EXPECT_THROW(MarkHead(200, 100, 400, huge), Error);
  EXPECT_NO_THROW(MarkHead(200, 100, 400, FrameTemplate{35, 100000, 29, 34}));
}

TEST(StepHead, ASizeBelowOneQuotesTheTemplatesMin) {
  // Min edited below 1 after the marking: the step down to 0 is refused naming the real Min.
  const struct {
    int32_t min;
    const char* quoted;
  } cases[] = {{0, "Min Size is 0 mm"}, {-3, "Min Size is -3 mm"}, {-29, "Min Size is -29 mm"}};
  for (const auto& c : cases) {
    Marking m = MarkHead(200, 100, 400, kUK);
    m.headSizeMm = 1;
    FrameTemplate t = kUK;
    t.min = c.min;
    try {
      StepHead(m, false, t);
      ADD_FAILURE() << "no error for Min " << c.min;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.quoted), std::string::npos) << e.what();
    }
  }
}

TEST(StepSizeField, ABeforeMarkingStepKeepsTheSizeWithinMinAndMax) {
  struct Case {
    int32_t size;
    bool up;
    FrameTemplate t;
    int32_t expected;
  };
  const Case cases[] = {
      {0, true, kUK, 29},                         // the empty field: not 1, but Min
      {0, false, kUK, 29},                        // not 0 with a message, but Min
      {29, true, kUK, 30},                        // an ordinary step
      {30, false, kUK, 29},
      {34, true, kUK, 34},                        // stops at Max
      {29, false, kUK, 29},                       // stops at Min
      {50, true, kUK, 34},                        // a size beyond Max comes back to Max
      {50, false, kUK, 34},
      {0, true, FrameTemplate{35, 45, 29, 20}, 29},  // Max below Min: Min
      {-5, false, FrameTemplate{35, 45, -2, 3}, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepSizeField(c.size, c.up, c.t), c.expected) << c.size << (c.up ? " up" : " down");
}

// The head size that keeps the frame inside the photo: the frame laid on a 290-pixel bar at
// x = 500 is 450 x 350 pixels at 29 mm and shrinks about the bar's middle as the size grows.
TEST(HeadSizeInside, TheSmallestSizeWhoseFrameStaysInsideThePhoto) {
  struct Case {
    const char* what;
    int32_t barTop;
    Box photo;
    FrameTemplate t;
    std::optional<int32_t> expected;
  };
  const Case cases[] = {
      {"room enough at Min", 100, Box{0, 0, 1000, 1000}, kUK, 29},
      {"the frame's top touches the photo's top", 120, Box{100, 40, 800, 900}, kUK, 29},
      {"little room above the head: a larger size", 50, Box{0, 0, 1000, 1000}, kUK, 34},
      {"too little room above the head", 30, Box{0, 0, 1000, 1000}, kUK, std::nullopt},
      {"too little room below the chin", 400, Box{0, 0, 1000, 740}, kUK, 34},
      {"too little room beside the head", 100, Box{0, 0, 660, 1000}, kUK, 32},
      {"far too narrow", 100, Box{0, 0, 620, 1000}, kUK, std::nullopt},
      {"Max below Min", 100, Box{0, 0, 1000, 1000}, FrameTemplate{35, 45, 29, 20}, std::nullopt},
      {"Min below 1", 100, Box{0, 0, 1000, 1000}, FrameTemplate{35, 45, 0, 34}, std::nullopt},
      {"a huge Max is searched, not walked", 50, Box{0, 0, 1000, 1000}, FrameTemplate{35, 45, 29, INT32_MAX}, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Box bar{500, c.barTop, 1, 290};
    const std::optional<int32_t> size = HeadSizeInside(bar, c.t, c.photo);
    EXPECT_EQ(size, c.expected);
    if (!size) continue;
    // The frame at that size lies inside; one size smaller (when allowed) it does not.
    const Box f = LayFrame(bar, ScaleFor(bar.height, *size), c.t.framWidth, c.t.framHeight);
    EXPECT_TRUE(f.left >= c.photo.left && f.top >= c.photo.top && f.left + f.width <= c.photo.left + c.photo.width &&
                f.top + f.height <= c.photo.top + c.photo.height);
    if (*size > c.t.min) {
      const Box g = LayFrame(bar, ScaleFor(bar.height, *size - 1), c.t.framWidth, c.t.framHeight);
      EXPECT_FALSE(g.left >= c.photo.left && g.top >= c.photo.top && g.left + g.width <= c.photo.left + c.photo.width &&
                   g.top + g.height <= c.photo.top + c.photo.height);
    }
  }
}
