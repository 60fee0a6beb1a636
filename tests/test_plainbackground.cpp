// The plain background and auto light below the windows: the composite with blur-fusion colours
// (imaging), the paint colours (vision), the person matte and the pipeline's step (photo): the
// frame may leave the photo's top and sides, not its bottom, and Background_Edit=refused refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>

#include "imaging/AutoLight.h"
#include "imaging/Composite.h"
#include "imaging/bitmapstuff.h"
#include "photo/Framing.h"
#include "photo/IdentityPhoto.h"
#include "photo/PhotoRules.h"
#include "photo/PlainBackground.h"
#include "platform/errors.h"
#include "vision/BackgroundColour.h"
#include "vision/FaceOval.h"
#include "vision/PersonMatte.h"
#include "vision/PhotoCheck.h"

using namespace kadrio;

namespace {

// MakeWorking24 gives the loaded picture the three-byte pixels that these tests index as 3 * x +
// channel, so no test may read the file's own pixel format directly.
QImage Face(const char* name) {
  QImage img(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/" + name);
  MakeWorking24(img);
  return img;
}

// An unknown id throws, so a renamed or misspelt check breaks the test instead of passing unseen.
// The reference points into the report, which must therefore be a named object that outlives it.
const vision::CheckResult& Result(const vision::PhotoReport& report, const std::string& id) {
  for (const auto& c : report.checks)
    if (c.id == id) return c;
  throw std::runtime_error("no check " + id);
}

// A soft-edged disk of one colour over a busy checkerboard of saturated colours, its alpha, and
// the same disk keyed onto white: I = a F + (1 - a) B.
struct Scene {
  QImage picture, onWhite;
  AlphaMatte matte;
};

// The picture and its keyed twin are mixed from the same fractional alpha, while the matte holds
// that alpha rounded to a byte. A composite can therefore come close to onWhite on the edge but
// need not match it to the last level.
Scene DiskOnCheckers(int w, int h) {
  Scene s{NewBitmap24(w, h, 0), NewBitmap24(w, h, 0), AlphaMatte{w, h, std::vector<uint8_t>(size_t(w) * h)}};
  const int F[3] = {120, 150, 200};  // blue, green, red
  const int cells[4][3] = {{20, 200, 30}, {230, 40, 60}, {40, 60, 220}, {250, 250, 20}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x - w / 2.0, y - h / 2.0);
      // The edge is a ramp 6 pixels wide centred on the radius 0.3 * w. With w = 160 the radius is
      // 48: alpha is 1 up to r = 45, 0.5 at 48 and 0 from 51 outwards.
      const double a = std::clamp((w * 0.3 - r) / 6 + 0.5, 0.0, 1.0);
      // Cells are 5 pixels wide and 7 high, and each row of cells is shifted by two colours, so
      // neighbours across and down always differ and the soft edge crosses strongly different
      // backgrounds.
      const int* b = cells[((x / 5) + 2 * (y / 7)) % 4];
      uint8_t* p = s.picture.scanLine(y) + 3 * x;
      uint8_t* q = s.onWhite.scanLine(y) + 3 * x;
      for (int c = 0; c < 3; ++c) {
        p[c] = uint8_t(std::lround(a * F[c] + (1 - a) * b[c]));
        q[c] = uint8_t(std::lround(a * F[c] + (1 - a) * 255));
      }
      s.matte.alpha[size_t(y) * w + x] = uint8_t(std::lround(a * 255));
    }
  return s;
}

// The mean absolute difference over the pixels the matte holds partly.
double EdgeError(const QImage& a, const QImage& b, const AlphaMatte& m) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint8_t al = m.alpha[size_t(y) * m.width + x];
      // Pixels held wholly or not at all are left out: they are easy to get right, and counting
      // them would dilute the error of the thin edge.
      if (al == 0 || al == 255) continue;
      for (int c = 0; c < 3; ++c) sum += std::abs(a.constScanLine(y)[3 * x + c] - b.constScanLine(y)[3 * x + c]);
      n += 3;
    }
  // Without a partly held pixel the result is 0 rather than a division by zero.
  return sum / std::max(n, 1);
}

}  // namespace

TEST(Composite, KeepsThePersonExactlyPaintsTheRestAndRefusesAWrongMatte) {
  Scene s = DiskOnCheckers(96, 128);
  QImage out = s.picture.copy();
  // Three different values show up a swapped channel: Rgb8 is written red, green, blue, while the
  // bytes in the picture lie blue first, hence the 30, 20, 10 expected below.
  ComposeOnColour(out, s.matte, Rgb8{10, 20, 30});
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      // The 96 is the scene's width, since the matte is one row after another without padding.
      // Partly held pixels are not judged here; the next test measures them.
      const uint8_t a = s.matte.alpha[size_t(y) * 96 + x];
      const uint8_t* p = out.constScanLine(y) + 3 * x;
      if (a == 255) {
        ASSERT_EQ(0, std::memcmp(p, s.picture.constScanLine(y) + 3 * x, 3)) << x << "," << y;
      } else if (a == 0) {
        ASSERT_TRUE(p[0] == 30 && p[1] == 20 && p[2] == 10) << x << "," << y;
      }
    }
  // A 10 x 10 matte cannot belong to a 96 x 128 picture. The size has to be refused before the
  // first pixel is written, which the comparison after the throw proves.
  AlphaMatte small{10, 10, std::vector<uint8_t>(100)};
  QImage untouched = s.picture.copy();
  EXPECT_THROW(ComposeOnColour(untouched, small, Rgb8{}), Error);
  EXPECT_EQ(untouched, s.picture);
}

TEST(Composite, TheOldBackgroundDoesNotShowThroughTheSoftEdge) {
  Scene s = DiskOnCheckers(160, 200);
  QImage ours = s.picture.copy();
  ComposeOnColour(ours, s.matte, Rgb8{255, 255, 255});
  // Laying the pixel itself over white lets the checkers show through the edge.
  QImage naive = s.picture.copy();
  for (int y = 0; y < naive.height(); ++y)
    for (int x = 0; x < naive.width(); ++x) {
      // The pixel p is already a mix, a F + (1 - a) B, so weighting it again gives a a F + a (1 -
      // a) B + (1 - a) 255. At a = 0.5 a quarter of the checker colour B remains, where the keyed
      // picture has none.
      const double a = s.matte.alpha[size_t(y) * 160 + x] / 255.0;
      uint8_t* p = naive.scanLine(y) + 3 * x;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(a * p[c] + (1 - a) * 255));
    }
  const double naiveError = EdgeError(naive, s.onWhite, s.matte), ourError = EdgeError(ours, s.onWhite, s.matte);
  EXPECT_LT(ourError, 10) << "naive " << naiveError;
  // The relative limit also guards the scene itself: if the matte had no soft edge, both errors
  // would be 0 and this would fail, while the absolute limit alone would pass.
  EXPECT_LT(ourError, naiveError / 2);
}

TEST(PaintColour, WordsAndHexAndTheTemplatesFirstColour) {
  struct Case { const char* text; std::optional<Rgb8> colour; };
  // Words and hex digits are read without regard to case. The word white means 254, not 255, and
  // "any" names no colour to paint, so it gives nothing just as an unknown word or a malformed hex
  // does.
  const Case cases[] = {{"white", Rgb8{254, 254, 254}},      {"Off-White", Rgb8{245, 245, 240}},
                        {"light grey", Rgb8{211, 211, 211}}, {"light gray", Rgb8{211, 211, 211}},
                        {"light blue", Rgb8{200, 225, 240}}, {"cream", Rgb8{255, 253, 230}},
                        {"#C8e1F0", Rgb8{200, 225, 240}},    {"#12345", std::nullopt},
                        {"#GG0000", std::nullopt},           {"any", std::nullopt},
                        {"pink", std::nullopt},              {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(vision::ParsePaintColour(c.text), c.colour) << c.text;
  // An entry that names no paint is skipped, so "any,light blue" yields light blue; a list with no
  // usable entry falls back to the 254 white.
  EXPECT_EQ(vision::TemplatePaintColour("any,light blue"), (Rgb8{200, 225, 240}));
  EXPECT_EQ(vision::TemplatePaintColour(""), (Rgb8{254, 254, 254}));
  EXPECT_EQ(vision::TemplatePaintColour("chartreuse"), (Rgb8{254, 254, 254}));
  EXPECT_EQ(vision::ParsePaintColour("#FFFFFF"), (Rgb8{255, 255, 255}));  // asked for exactly
  EXPECT_EQ(vision::PaintColourName(Rgb8{211, 211, 211}), "light grey");
  // A colour without a word is written as upper-case hex with leading zeros kept: 1, 2, 171
  // becomes 01, 02, AB.
  EXPECT_EQ(vision::PaintColourName(Rgb8{1, 2, 171}), "#0102AB");
}

TEST(PlainBackgroundStep, RefusalNamesTheRuleAndDefaultsFollowReplaceBackground) {
  photo::TemplateSettings t;
  t.name = QStringLiteral("Australia");
  t.document.background = QStringLiteral("light grey,white");
  EXPECT_FALSE(photo::BackgroundEditRefusal(t));
  // Listing colours is not enough to have one painted: there is no default until replaceBackground
  // is set, and then it is the first colour listed, light grey here and not white.
  EXPECT_FALSE(photo::DefaultBackground(t));
  t.data.replaceBackground = true;
  EXPECT_EQ(photo::DefaultBackground(t), (Rgb8{211, 211, 211}));
  t.document.backgroundEditRefused = true;
  const auto refused = photo::BackgroundEditRefusal(t);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("Australia"), std::string::npos);
  EXPECT_NE(refused->find("Background_Edit=refused"), std::string::npos);
  QImage cut = Face("hopper.jpg");
  const QImage before = cut.copy();
  // ReplaceBackground checks the template's refusal itself, so a caller that forgot to ask first
  // still gets an Error, and the cut must come back unaltered.
  EXPECT_THROW(photo::ReplaceBackground(cut, Rgb8{}, t), Error);
  EXPECT_EQ(cut, before);
}

TEST(PlainBackgroundStep, ThePhotosPartOfACut) {
  struct Case { Box frame; QSize photo, cut; QRect part; };
  // Boxes are left, top, width, height in photo pixels; the part is in the cut's pixels. In the
  // second case 100 photo pixels become 50, so the 20 missing on the left and 40 on top turn into
  // an offset of 10, 20, leaving 40 x 30.
  const Case cases[] = {
      {{0, 0, 100, 100}, {100, 100}, {50, 50}, {0, 0, 50, 50}},     // inside
      {{-20, -40, 100, 100}, {200, 200}, {50, 50}, {10, 20, 40, 30}},  // past the top and left
      {{150, 0, 100, 100}, {200, 300}, {100, 100}, {0, 0, 50, 100}},   // past the right
      {{0, 0, 100, 100}, {100, 100}, {100, 100}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(photo::PhotoPartOfCut(c.frame, c.photo, c.cut), c.part);
  // A frame ending exactly at the photo's last row is allowed: -50 + 150 = 100. One pixel more, 0
  // + 101, is refused.
  EXPECT_NO_THROW(photo::CheckRoomBelow(Box{-50, -50, 100, 150}, 100));
  EXPECT_THROW(photo::CheckRoomBelow(Box{0, 0, 100, 101}, 100), Error);
}

TEST(PlainBackgroundStep, OnlyTheBottomBindsASuggestedFrame) {
  // A face whose crown lies 4 pixels below the photo's top, in a photo just tall enough below it.
  const FaceGuide face{200, 4, 200, 154, 200, 85, 0};
  PlacementRules rules;
  rules.frame = FrameTemplate{35, 45, 28, 34};
  // The ordinary suggestion must fail on this face; otherwise the success of the plain one would
  // not show that leaving the photo's top is what makes it possible.
  EXPECT_FALSE(photo::SuggestFrame(face, rules, 400, 400, false).placement);
  const PlacementOutcome plain = photo::SuggestFrameOnPlain(face, rules, 400, 400, false);
  ASSERT_TRUE(plain.placement);
  EXPECT_LT(plain.placement->frame.top, 0);
  EXPECT_LE(plain.placement->frame.top + plain.placement->frame.height, 400);
  // Little below the chin: the frame ends at the photo's bottom, its room above painted.
  const PlacementOutcome low = photo::SuggestFrameOnPlain(face, rules, 400, 170, false);
  ASSERT_TRUE(low.placement);
  EXPECT_LE(low.placement->frame.top + low.placement->frame.height, 170);
  // The photo ending at the chin: no frame keeps it.
  const PlacementOutcome cut = photo::SuggestFrameOnPlain(face, rules, 400, 150, false);
  // The chin lies at 154 but the photo is only 150 high, so no shift or scale helps. Only the
  // bottom may be reported, because the other three sides do not bind on a plain background.
  EXPECT_FALSE(cut.placement);
  EXPECT_TRUE(cut.past.bottom);
  EXPECT_FALSE(cut.past.top || cut.past.left || cut.past.right);
}

// The matte and the step on the public-domain portraits.
TEST(PersonMatte, CoversTheFaceAndLeavesTheCornersAndTheRoomOutside) {
  const QImage hopper = Face("hopper.jpg");
  // The person is sought only in the given part, from row 40 down, yet the matte has the size of
  // the whole picture, with alpha 0 outside that part.
  const auto matte = vision::MattePerson(hopper, QRect(0, 40, hopper.width(), hopper.height() - 40));
  ASSERT_TRUE(matte);
  ASSERT_EQ(matte->width, hopper.width());
  ASSERT_EQ(matte->height, hopper.height());
  const auto at = [&](int x, int y) { return matte->alpha[size_t(y) * matte->width + x]; };
  EXPECT_EQ(at(265, 250), 255);  // the face
  EXPECT_EQ(at(256, 500), 255);  // the uniform
  for (int x = 0; x < hopper.width(); x += 7) ASSERT_EQ(at(x, 20), 0) << x;  // outside the photo's part
  EXPECT_EQ(at(5, 100), 0);    // the flag, beside the head
  EXPECT_EQ(at(505, 100), 0);
}

TEST(PlainBackgroundStep, ABusyBackgroundPassesTheBackgroundChecksOnEveryColour) {
  for (const char* word : {"white", "off-white", "light grey", "light blue"}) {
    QImage cut = Face("hopper.jpg");
    photo::TemplateSettings t;
    t.document.background = QString::fromLatin1(word);
    // The same word supplies the paint and the rule checked below, so this ties the two tables
    // together: changing a paint value or a limit on one side alone can break it.
    photo::ReplaceBackground(cut, *vision::ParsePaintColour(word), t);
    vision::PhotoRules rules;
    rules.background = *vision::ParseBackground(word);
    const vision::PhotoReport report = vision::CheckPhoto(cut, 0, rules);
    for (const char* id : {"background_plain", "background_colour", "background_shadow"})
      EXPECT_EQ(Result(report, id).verdict, vision::Verdict::Pass) << word << " " << id << " " << Result(report, id).value.value_or(-1);
  }
}

TEST(PlainBackgroundStep, ACrownAtTheTopIsMadeWithTheColourAboveTheHead) {
  // The astronaut's crown lies 16 pixels below the photo's top.
  const QImage photo = Face("astronaut.jpg");
  photo::TemplateSettings t;
  t.name = QStringLiteral("ICAO");
  t.frame = FrameTemplate{35, 45, 32, 36};
  t.data.captureDpi = 300;
  t.data.captureSource = 1;
  photo::PhotoRequest r;
  // The head is 180 - 16 = 164 pixels high. At 32 to 36 mm in a 45 mm frame that makes the frame
  // about 205 to 231 pixels high, with only 16 photo pixels above the crown.
  r.crownX = 230, r.crownY = 16, r.chinY = 180;
  r.background = vision::PaintColour(vision::Background::White);
  const photo::IdentityPhoto made = photo::MakeIdentityPhoto(photo, r, t);
  ASSERT_LT(made.marking.frame.top, 0);  // the frame runs past the photo's top
  for (int x = 0; x < made.picture.width(); ++x) ASSERT_EQ(made.picture.pixel(x, 0), qRgb(254, 254, 254)) << x;
  const vision::PhotoReport report = vision::CheckPhoto(made.picture, 300, photo::PhotoRulesFor(t.frame, {}, t.document));
  // The painted strip above the head must not be taken for a blank band left by a cut that ran off
  // the photo.
  EXPECT_EQ(Result(report, "frame_inside").verdict, vision::Verdict::Pass) << Result(report, "frame_inside").value.value_or(-1);
  // Run past the bottom, the body would be missing.
  r.chinY = 500;
  r.crownY = 300;
  try {
    photo::MakeIdentityPhoto(photo, r, t);
    FAIL() << "made a photo without its shoulders";
  } catch (const Error& e) {
    // The exact text matters: an Error thrown for some other reason, such as a rejected marking,
    // must not count as the refusal for missing shoulders.
    EXPECT_STREQ(e.what(), photo::kNoRoomBelowText);
  }
}

TEST(AutoLight, DarkFlatAndTintedPortraitsPassTheLightChecksAfterwards) {
  struct Case { const char* name; double gain[3]; double flat; const char* ids[2]; };
  // gain: blue, green, red; flat: the grey levels squeezed toward their middle.
  const Case cases[] = {{"astronaut.jpg", {0.3, 0.3, 0.3}, 1, {"exposure", "dynamic_range"}},
                        {"hopper.jpg", {0.3, 0.3, 0.3}, 1, {"exposure", "dynamic_range"}},
                        {"astronaut.jpg", {1, 1, 1}, 0.45, {"dynamic_range", "exposure"}},
                        {"astronaut.jpg", {0.75, 1.1, 0.7}, 1, {"colour_cast", "exposure"}}};
  for (const Case& c : cases) {
    QImage picture = Face(c.name);
    for (int y = 0; y < picture.height(); ++y) {
      uint8_t* p = picture.scanLine(y);
      // x counts bytes, not pixels, so x % 3 is the channel, blue first. The flat factor acts
      // around 128 before the gain: with 0.45 the range 0 to 255 shrinks to about 70 to 185. The
      // gain 0.3 takes 200 to 60.
      for (int x = 0; x < 3 * picture.width(); ++x)
        p[x] = uint8_t(std::clamp(std::lround((128 + (p[x] - 128) * c.flat) * c.gain[x % 3]), 0L, 255L));
    }
    const vision::PhotoReport before = vision::CheckPhoto(picture, 0, {});
    // The damage has to show first, or a pass afterwards would prove nothing about the curve.
    ASSERT_NE(Result(before, c.ids[0]).verdict, vision::Verdict::Pass) << c.name << " " << c.ids[0];
    const LightCurve curve = AutoLightCurve(picture, vision::FindFaceArea(picture));
    EXPECT_TRUE(curve.changes);
    ApplyLightCurve(picture, curve);
    const vision::PhotoReport after = vision::CheckPhoto(picture, 0, {});
    // A check that passed before must still pass. One that did not is compared with its own
    // verdict and so demands nothing here; the loop over the case's ids makes that demand.
    for (const char* id : {"exposure", "dynamic_range", "colour_cast"})
      EXPECT_EQ(Result(after, id).verdict, Result(before, id).verdict == vision::Verdict::Pass ? vision::Verdict::Pass : Result(after, id).verdict)
          << c.name << " " << id;
    for (const char* id : c.ids)
      EXPECT_EQ(Result(after, id).verdict, vision::Verdict::Pass)
          << c.name << " " << id << " " << Result(after, id).value.value_or(-1) << " " << Result(after, id).requirement << " " << AutoLightText(curve);
  }
}

TEST(AutoLight, LeavesAWellLitFaceAloneAndNeverClipsWhite) {
  QImage picture = Face("astronaut.jpg");
  const LightCurve curve = AutoLightCurve(picture, vision::FindFaceArea(picture));
  EXPECT_FALSE(curve.changes) << AutoLightText(curve);
  EXPECT_EQ(AutoLightText(curve), "Auto light: the light was already right");
  const QImage before = picture.copy();
  // A curve without changes must leave every byte as it was, so applying it without testing the
  // flag first costs no quality.
  ApplyLightCurve(picture, curve);
  EXPECT_EQ(picture, before);
  // A tiny picture has no face to measure: nothing changes.
  EXPECT_FALSE(AutoLightCurve(NewBitmap24(8, 8, 0), std::nullopt).changes);
}
