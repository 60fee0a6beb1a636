// The marking following the photo when it is displayed elsewhere, and where its labels go.
#include <gtest/gtest.h>

#include "imaging/MarkAnchor.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {

// A UK marking of a 300-pixel drag, laid over a photo displayed at (50, 0)-(450, 600).
MarkAnchor UkAnchor() {
  const Marking m = MarkHead(200, 100, 400, FrameTemplate{35, 45, 29, 34});
  MarkAnchor a;
  a.valid = true;
  a.displayed = Rect(50, 0, 450, 600);
  a.downX = 200;
  a.downY = 100;
  a.upY = 400;
  a.frame = m.frame;
  a.pixelsPerMm = m.pixelsPerMm;
  return a;
}

}  // namespace

TEST(FollowMarking, TheSameRectangleGivesTheMarkingBack) {
  const MarkAnchor a = UkAnchor();
  const auto m = FollowMarking(a, a.displayed);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->downX, 200);
  EXPECT_EQ(m->downY, 100);
  EXPECT_EQ(m->upY, 400);
  EXPECT_EQ(m->frame, a.frame);
  EXPECT_EQ(m->pixelsPerMm, a.pixelsPerMm);
}

TEST(FollowMarking, MapsTheBarAndFrameWithThePhoto) {
  const MarkAnchor a = UkAnchor();
  ASSERT_EQ(a.frame, (Box{20, 17, 362, 466}));
  struct Case {
    TRect to;
    int32_t downX, downY, upY;
    Box frame;
  } cases[] = {
      // Twice the size, moved: every edge doubles about the new origin.
      {Rect(0, 10, 800, 1210), 300, 210, 810, Box{-60, 44, 724, 932}},
      // Half the size: edges at half pixels go to the even one (8.5 to 8, 241.5 to 242).
      {Rect(0, 0, 200, 300), 75, 50, 200, Box{-15, 8, 181, 234}},
  };
  for (const Case& c : cases) {
    const auto m = FollowMarking(a, c.to);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->downX, c.downX);
    EXPECT_EQ(m->downY, c.downY);
    EXPECT_EQ(m->upY, c.upY);
    EXPECT_EQ(m->frame, c.frame);
    EXPECT_DOUBLE_EQ(static_cast<double>(m->pixelsPerMm),
                     static_cast<double>(a.pixelsPerMm * c.to.Height() / a.displayed.Height()));
  }
}

TEST(FollowMarking, RepeatedFollowsMapFromTheAnchorWithoutDrift) {
  const MarkAnchor a = UkAnchor();
  // Many odd sizes in a row, then the first size again: the marking is the one laid.
  for (int h = 601; h < 700; h += 7) ASSERT_TRUE(FollowMarking(a, Rect(0, 0, h * 2 / 3, h)));
  const auto back = FollowMarking(a, a.displayed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frame, a.frame);
  EXPECT_EQ(back->downY, a.downY);
}

TEST(FollowMarking, NothingWhenEitherRectangleIsEmpty) {
  MarkAnchor a = UkAnchor();
  EXPECT_FALSE(FollowMarking(a, Rect(10, 10, 10, 400)));
  EXPECT_FALSE(FollowMarking(a, Rect(10, 10, 400, 10)));
  a.displayed = Rect(0, 0, 0, 0);
  EXPECT_FALSE(FollowMarking(a, Rect(0, 0, 400, 600)));
}

TEST(PlaceMarkerLabels, HeadSizeBelowTheChinCrownMarginAboveTheCrown) {
  EXPECT_EQ(PlaceMarkerLabels(200, 100, 400), (MarkerLabelPlaces{195, 400, 196, 88}));
  EXPECT_EQ(PlaceMarkerLabels(0, 5, 15), (MarkerLabelPlaces{-5, 15, -4, -7}));
}

TEST(RelayMarking, TheFrameTakesTheNewTemplatesAspectAroundTheSameBar) {
  const Box bar{200, 100, 1, 300};
  struct Case {
    FrameTemplate t;
    int32_t headIn, headOut;
  } cases[] = {
      {FrameTemplate{51, 51, 25, 35}, 29, 29},  // within the range: the head size stays
      {FrameTemplate{35, 45, 32, 36}, 29, 32},  // below it: Min
      {FrameTemplate{35, 45, 20, 25}, 29, 25},  // above it: Max
      {FrameTemplate{35, 45, 30, 20}, 29, 30},  // Max below Min: Min
  };
  for (const Case& c : cases) {
    const Marking m = RelayMarking(bar, c.headIn, c.t);
    EXPECT_EQ(m.bar, bar);
    EXPECT_EQ(m.headSizeMm, c.headOut);
    EXPECT_EQ(m.pixelsPerMm, ScaleFor(300, c.headOut));
    EXPECT_EQ(m.frame, LayFrame(bar, m.pixelsPerMm, c.t.framWidth, c.t.framHeight));
    EXPECT_NEAR(double(m.frame.width) / m.frame.height, double(c.t.framWidth) / c.t.framHeight, 0.01);
    EXPECT_EQ(m.crownMarginMm, CrownMarginMm(100, m.frame.top, m.pixelsPerMm));
  }
  // The same as a fresh drag lays for that template, when the head size is its Min.
  const FrameTemplate usa{51, 51, 25, 35};
  const Marking drag = MarkHead(200, 100, 400, usa);
  const Marking relaid = RelayMarking(bar, 25, usa);
  EXPECT_EQ(relaid.frame, drag.frame);
  EXPECT_EQ(relaid.crownMarginMm, drag.crownMarginMm);
}

TEST(RelayMarking, AMinBelowOneIsRefused) {
  EXPECT_THROW(RelayMarking(Box{200, 100, 1, 300}, 29, FrameTemplate{35, 45, 0, 34}), Error);
}
