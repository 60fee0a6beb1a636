// Where a suggested marking's frame goes: the head size, the eye line, the centre on the face's
// axis, the room the photo leaves (straightened or not) and the edge named when none is left.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "imaging/FramePlacement.h"

using namespace kadrio;

namespace {

// A face of 300 pixels from crown to chin, its eyes 0.47 of that above the chin, upright.
FaceGuide Face(double x = 500, double crownY = 300, double span = 300) {
  FaceGuide f;
  f.crownX = f.chinX = f.eyesX = x;
  f.crownY = crownY;
  f.chinY = crownY + span;
  f.eyesY = f.chinY - 0.47 * span;
  return f;
}

PlacementRules Rules(FrameTemplate t, std::optional<double> eyeMin = {}, std::optional<double> eyeMax = {}) {
  PlacementRules r;
  r.frame = t;
  r.eyeLineMinMm = eyeMin;
  r.eyeLineMaxMm = eyeMax;
  return r;
}

const FrameTemplate kUK{35, 45, 29, 34};
const FrameTemplate kUSA{51, 51, 25, 35};

double Mm(double pixels, const Placement& p) { return pixels / static_cast<double>(p.pixelsPerMm); }
double EyesAboveBottomMm(const FaceGuide& f, const Placement& p) { return Mm(p.frame.top + p.frame.height - f.eyesY, p); }
double CrownRoomMm(const FaceGuide& f, const Placement& p) { return Mm(f.crownY - p.frame.top, p); }
bool Inside(const Box& b, int w, int h) { return b.left >= 0 && b.top >= 0 && b.left + b.width <= w && b.top + b.height <= h; }

}  // namespace

TEST(PlaceSuggestedFrame, TakesTheHeadSizeNearestTheMiddleThatTheRoomAllows) {
  struct Case {
    const char* what;
    FrameTemplate t;
    int photoWidth, photoHeight;
    double crownY;
    int32_t size;
  };
  const Case cases[] = {
      {"UK, room all round: 31.5 is the middle, the larger of 31 and 32", kUK, 2000, 2000, 600, 32},
      {"ICAO 32-36: the middle itself", {35, 45, 32, 36}, 2000, 2000, 600, 34},
      {"USA 25-35", kUSA, 3000, 3000, 900, 30},
      {"Min = Max", {35, 45, 30, 30}, 2000, 2000, 600, 30},
      // A 32 mm head's frame is 422 pixels high; 414 rows hold frames from 33 mm (409) up.
      {"a photo too low for 32 mm: the nearest size that fits", kUK, 2000, 414, 40, 33},
      // At Max, laid as 33.75 mm: 400 rows high.
      {"so low that only Max fits", kUK, 2000, 401, 35, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaceGuide face = Face(1000, c.crownY);
    const PlacementOutcome o = PlaceSuggestedFrame(face, Rules(c.t), c.photoWidth, c.photoHeight, std::nullopt);
    ASSERT_TRUE(o.placement.has_value());
    EXPECT_EQ(o.placement->headSizeMm, c.size);
    const double laid = c.t.max > c.t.min && c.size == c.t.max ? c.size - kEndInsetMm
                        : c.t.max > c.t.min && c.size == c.t.min ? c.size + kEndInsetMm
                                                                 : c.size;
    EXPECT_DOUBLE_EQ(static_cast<double>(o.placement->pixelsPerMm), 300.0 / laid);
    EXPECT_EQ(o.placement->frame.height, std::lround(c.t.framHeight * 300.0 / laid));
    EXPECT_EQ(o.placement->frame.width, std::lround(c.t.framWidth * 300.0 / laid));
    EXPECT_TRUE(Inside(o.placement->frame, c.photoWidth, c.photoHeight));
  }
}

TEST(PlaceSuggestedFrame, PutsTheEyesInsideTheEyeLineWithTheCrownInside) {
  struct Case {
    const char* what;
    PlacementRules rules;
    double lo, hi;  // the band the eyes must lie in, mm above the bottom edge
  };
  const Case cases[] = {
      // Centred on the span, the eyes of a 30 mm head would be 24.6 mm up: below the rule.
      {"USA: Eye_Line 28-35", Rules(kUSA, 28.0, 35.0), 28, 35},
      {"USA-DV: Eye_Line 28.6-35.2", Rules({51, 51, 26, 35}, 28.6, 35.2), 28.6, 35.2},
      {"Italy: Eye_Line 23-31", Rules({35, 45, 32, 36}, 23.0, 31.0), 23, 31},
      // Centred, a 32 mm UK head puts the eyes at 47.8 % of the height; ICAO asks 50-70 %.
      {"UK states none: ICAO's 50-70 % of 45 mm", Rules(kUK), 22.5, 31.5},
      {"a band above the centred place", Rules(kUK, 27.0, 29.0), 27, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaceGuide face = Face(1500, 1000);
    const PlacementOutcome o = PlaceSuggestedFrame(face, c.rules, 3000, 3000, std::nullopt);
    ASSERT_TRUE(o.placement.has_value());
    const Placement& p = *o.placement;
    EXPECT_TRUE(p.eyesInBand);
    const double eyes = EyesAboveBottomMm(face, p);
    EXPECT_GE(eyes, c.lo);
    EXPECT_LE(eyes, c.hi);
    // Kept off the band's ends where the band is wide enough, so a re-measure still passes.
    EXPECT_GE(eyes, c.lo + std::min(1.0, (c.hi - c.lo) / 4) - 0.2);
    EXPECT_GE(CrownRoomMm(face, p), kCrownRoomMm);
    EXPECT_GE(p.frame.top + p.frame.height, face.chinY);
  }
}

// A band the head cannot meet with its crown inside: the crown stays inside, the eyes as near
// the band as that allows, and the placement says the band was not met.
TEST(PlaceSuggestedFrame, KeepsTheCrownInsideWhenTheEyeLineCannotBeMet) {
  const FaceGuide face = Face(1500, 1000);
  const PlacementOutcome o = PlaceSuggestedFrame(face, Rules(kUK, 40.0, 44.0), 3000, 3000, std::nullopt);
  ASSERT_TRUE(o.placement.has_value());
  EXPECT_FALSE(o.placement->eyesInBand);
  EXPECT_GE(CrownRoomMm(face, *o.placement), kCrownRoomMm - 0.2);
  EXPECT_LT(CrownRoomMm(face, *o.placement), kCrownRoomMm + 0.5);  // pushed as far up as the crown allows
  // A smaller head lifts the eyes further, but Min itself (29) is left to the check's margin.
  EXPECT_EQ(o.placement->headSizeMm, 30);
}

TEST(PlaceSuggestedFrame, CentresOnTheFacesAxisNotOnTheCrownColumn) {
  struct Case {
    const char* what;
    double crownX;  // where the top of the hair (a bun, a braid) is
    double photoWidth;
    double maxOffPct;  // how far from the middle the eyes may be, in % of the width
  };
  const Case cases[] = {
      {"the crown on the axis", 1500, 3000, 0.1},
      {"a bun far to the left", 1350, 3000, 0.1},
      {"a braid far to the right", 1650, 3000, 0.1},
      // 356 px of room right of the eyes, the frame is 328 wide at 32 mm: 2.1 % off the middle.
      {"the photo's right edge close: shifted within the check's 45-55 %", 1500, 1500 + 356 - 0, 3.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaceGuide face = Face(1500, 1000);
    face.crownX = c.crownX;
    const PlacementOutcome o = PlaceSuggestedFrame(face, Rules(kUK), int(c.photoWidth - 200), 3000, std::nullopt);
    ASSERT_TRUE(o.placement.has_value());
    const Box& f = o.placement->frame;
    const double across = (face.eyesX - f.left) / f.width * 100;
    EXPECT_NEAR(across, 50, c.maxOffPct);
    EXPECT_TRUE(Inside(f, int(c.photoWidth - 200), 3000));
  }
}

TEST(EdgesPast, TheTurnedFrameMustLieInsideThePhoto) {
  struct Case {
    const char* what;
    Box frame;
    int photoWidth, photoHeight;
    std::optional<Turn> turn;
    Edges past;
  };
  const Box middle{100, 100, 800, 1000};  // 100 px from every edge of a 1000 x 1200 photo
  const Case cases[] = {
      {"not turned", middle, 1000, 1200, std::nullopt, {}},
      // Turned about its middle, a corner swings out by 400 cos a + 500 sin a across and
      // 400 sin a + 500 cos a down: 442 and 533 px at 5°, 516 and 587 px at 15°.
      {"turned 5°: still inside", middle, 1000, 1200, Turn{5, 500, 600}, {}},
      {"turned 15°: out at the left and right", middle, 1000, 1200, Turn{15, 500, 600}, {false, false, true, true}},
      {"turned 12° with 50 px all round: out at every edge", Box{50, 50, 800, 1000}, 900, 1100, Turn{12, 450, 550},
       {true, true, true, true}},
      // About a point near its top, the bottom-left corner swings out to x = -28.
      {"turned 8° about a point high up", middle, 1000, 1200, Turn{8, 500, 150}, {false, false, true, false}},
      {"a pixel past the left", Box{-1, 0, 10, 10}, 100, 100, std::nullopt, {false, false, true, false}},
      {"past the bottom", Box{0, 95, 10, 10}, 100, 100, std::nullopt, {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EdgesPast(c.frame, c.photoWidth, c.photoHeight, c.turn), c.past);
    if (c.turn) {
      EXPECT_EQ(TurnedFrameInside(c.frame, c.photoWidth, c.photoHeight, *c.turn), !c.past.Any());
    }
  }
}

TEST(PlaceSuggestedFrame, StraightensOnlyWhereTheTurnedFrameFits) {
  struct Case {
    const char* what;
    int photoWidth, photoHeight;
    bool straightened;
  };
  const Case cases[] = {
      {"room all round", 3000, 3000, true},
      // The upright frame fits, with 3 px beside it: turned 10°, its corners would leave.
      {"the frame nearly as wide as the photo", 331, 3000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaceGuide face = Face(c.photoWidth / 2.0, 1000);
    face.rollDegrees = 10;
    const Turn turn{10, face.eyesX, face.eyesY};
    const PlacementOutcome o = PlaceSuggestedFrame(face, Rules(kUK, {}, {}), c.photoWidth, c.photoHeight, turn);
    ASSERT_TRUE(o.placement.has_value());
    EXPECT_EQ(o.placement->straightened, c.straightened);
    EXPECT_EQ(o.turnRefused, !c.straightened);
    if (c.straightened) {
      EXPECT_TRUE(TurnedFrameInside(o.placement->frame, c.photoWidth, c.photoHeight, turn));
    } else {
      EXPECT_TRUE(Inside(o.placement->frame, c.photoWidth, c.photoHeight));
    }
  }
}

TEST(PlaceSuggestedFrame, NamesTheEdgesWhenNoFrameFits) {
  struct Case {
    const char* what;
    double x, crownY;
    int photoWidth, photoHeight;
    Edges past;
    const char* text;
  };
  const Case cases[] = {
      // Less than the crown's 1 mm of room above it.
      {"the crown at the top", 1000, 5, 2000, 2000, {true, false, false, false}, kTooLittleRoomText},
      {"the face at the left edge", 100, 1000, 2000, 3000, {false, false, true, false},
       "The photo has too little room at its left edge for this template: use a photo with more space around the head."},
      // The smallest frame (34 mm) is 397 pixels high: 380 rows cannot hold it.
      {"the photo lower than the frame", 1000, 60, 2000, 380, {false, true, false, false},
       "The photo has too little room at its bottom edge for this template: use a photo with more space around the head."},
      {"the right and the bottom", 1900, 60, 2000, 380, {false, true, false, true},
       "The photo has too little room at its bottom and right edges for this template: use a photo with more space "
       "around the head."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlacementOutcome o =
        PlaceSuggestedFrame(Face(c.x, c.crownY), Rules(kUK), c.photoWidth, c.photoHeight, std::nullopt);
    EXPECT_FALSE(o.placement.has_value());
    EXPECT_EQ(o.past, c.past);
    EXPECT_EQ(TooLittleRoomText(o.past), c.text);
  }
  EXPECT_EQ(TooLittleRoomText(Edges{true, true, true, true}),
            "The photo has too little room at its top, bottom, left and right edges for this template: use a photo "
            "with more space around the head.");
}

TEST(PlaceSuggestedFrame, RefusesWhatCannotBeLaid) {
  const FaceGuide face = Face();
  EXPECT_FALSE(PlaceSuggestedFrame(face, Rules({35, 45, 0, 34}), 3000, 3000, std::nullopt).placement);
  EXPECT_FALSE(PlaceSuggestedFrame(face, Rules({35, 45, 34, 29}), 3000, 3000, std::nullopt).placement);
  FaceGuide flat = face;
  flat.chinY = flat.crownY;
  EXPECT_FALSE(PlaceSuggestedFrame(flat, Rules(kUK), 3000, 3000, std::nullopt).placement);
}
