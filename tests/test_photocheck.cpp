// The photo check on public-domain portraits and variants made here: each variant moves the
// verdict of the check it aims at, and the rest of the report holds together.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "vision/HeadFinder.h"
#include "vision/PhotoCheck.h"
#include "vision/EyeLine.h"
#include "vision/FaceAnalysis.h"
#include "imaging/Straighten.h"
#include "ImagingTestSupport.h"
#include "imaging/bitmapstuff.h"

#include "PhotoCheckSupport.h"

using namespace kadrio;
using namespace kadrio::vision;

namespace {

using test::Find;
using test::Portrait;

// Orders verdicts by how bad they are. NotChecked ranks 0 like Pass, so a variant that merely
// stops a check from running does not count as having made it worse.
int Rank(Verdict v) { return v == Verdict::Fail ? 2 : v == Verdict::Warn ? 1 : 0; }

PhotoReport Check(const QImage& img) { return CheckPhoto(img, 300, PhotoRules{}); }

// Turned about its middle by `degrees` (clockwise), the corners filled by the edge colour.
QImage Turned(const QImage& img, double degrees) { return test::TurnedPicture(img, degrees); }

// Gaussian blur done as a pass along the rows and a pass along the columns, which gives the
// two-dimensional blur at far fewer samples per pixel.
QImage Blurred(const QImage& img, double sigma) {
  // Three sigmas each side hold nearly all the weight: sigma 1.5 gives r = 5 and 11 weights.
  const int r = int(std::ceil(3 * sigma));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
  // Weights adding up to 1 keep the brightness, so the blur does not also move the exposure check.
  for (double& v : k) v /= sum;
  QImage a = img, b = img;
  const int w = img.width(), h = img.height();
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass reads a and writes b, the second reads b and writes a, so no pass reads
    // pixels it has already changed and the result ends in a.
    const QImage& src = pass ? b : a;
    QImage& dst = pass ? a : b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double c[3] = {0, 0, 0};
        for (int i = -r; i <= r; ++i) {
          // Past the border the edge pixel is repeated; otherwise the weights there would no
          // longer add up to 1 and the edges would darken.
          const int sx = pass ? x : std::clamp(x + i, 0, w - 1), sy = pass ? std::clamp(y + i, 0, h - 1) : y;
          const QRgb q = src.pixel(sx, sy);
          c[0] += k[i + r] * qRed(q);
          c[1] += k[i + r] * qGreen(q);
          c[2] += k[i + r] * qBlue(q);
        }
        dst.setPixel(x, y, qRgb(int(c[0] + 0.5), int(c[1] + 0.5), int(c[2] + 0.5)));
      }
  }
  return a;
}

// Each pixel through `f` (r, g, b in 0..255 as doubles, x, y).
QImage Mapped(const QImage& img, const std::function<void(double*, int, int)>& f) {
  // The copy detaches at the first setPixel, so the caller's picture stays as it was. Each pixel
  // is read before it is written, so f gets original values.
  QImage out = img;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb q = out.pixel(x, y);
      double c[3] = {double(qRed(q)), double(qGreen(q)), double(qBlue(q))};
      f(c, x, y);
      // Rounded, then clamped: 200 * 2.2 = 440 becomes 255, so f may leave the range.
      out.setPixel(x, y, qRgb(std::clamp(int(c[0] + 0.5), 0, 255), std::clamp(int(c[1] + 0.5), 0, 255),
                              std::clamp(int(c[2] + 0.5), 0, 255)));
    }
  return out;
}

// The background (what the person mask leaves out) replaced: each pixel's grey from `fill` (x, y
// and how far outside an ellipse round the head it lies, 1 on its edge), blended into the person
// along the mask's soft edge.
QImage BackdropOf(const QImage& img, const std::function<double(int, int, double)>& fill) {
  const auto head = FindHead(img);
  const std::optional<FaceAnalysis> a = AnalyseFaces(img, nullptr);
  EXPECT_TRUE(head && a && !a->personMask.empty());
  if (!head || !a || a->personMask.empty()) return img;
  const double height = head->chinY - head->crownY;
  const double cx = head->crownX, cy = (head->crownY + head->chinY) / 2;
  const double rx = 0.45 * height, ry = 0.6 * height;
  return Mapped(img, [&](double* c, int x, int y) {
    const int mx = std::clamp(int(x * a->work.scale), 0, a->personMask.cols - 1);
    const int my = std::clamp(int(y * a->work.scale), 0, a->personMask.rows - 1);
    const double person = std::clamp((a->personMask.at<float>(my, mx) - 0.3) / 0.4, 0.0, 1.0);
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    const double grey = fill(x, y, std::sqrt(dx * dx + dy * dy));
    for (int k = 0; k < 3; ++k) c[k] = person * c[k] + (1 - person) * grey;
  });
}

// Plain light grey, or noise.
QImage Backdrop(const QImage& img, bool noisy) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-70, 70);
  return BackdropOf(img, [&](int x, int y, double) {
    if (!noisy) return 225.0;
    // Noise in blocks of 6 pixels: a busy pattern, not grain that any shrinking smooths away.
    std::seed_seq seed{x / 6, y / 6};
    random.seed(seed);
    return 190.0 + noise(random);
  });
}

QImage WithSecondFace(const QImage& img) {
  QImage out = img;
  QPainter p(&out);
  // At 0.6 of the size: the second face has about 0.36 of the first's area.
  const int w = img.width() * 6 / 10, h = img.height() * 6 / 10;
  // The small copy goes into the bottom right corner, over whatever the first picture shows there.
  p.drawImage(QRect(img.width() - w, img.height() - h, w, h), img);
  return out;
}

// For the roll variants the name is also data: the test reads the angle from its eighth character
// on, so "turned " must stay in front of the number.
struct Variant {
  const char* name;
  const char* check;  // the check it aims at
  std::function<QImage(const QImage&)> make;
};

}  // namespace

TEST(PhotoCheck, EveryCheckIsReportedInOrder) {
  const PhotoReport r = Check(Portrait("hopper.jpg"));
  ASSERT_EQ(r.checks.size(), CheckIds().size());
  for (size_t i = 0; i < r.checks.size(); ++i) EXPECT_EQ(r.checks[i].id, CheckIds()[i]);
  for (const CheckResult& c : r.checks) {
    if (c.verdict != Verdict::Pass) {
      EXPECT_FALSE(c.advice.empty()) << c.id << " says why, or what to do";
    }
  }
  EXPECT_EQ(Find(r, "faces").verdict, Verdict::Pass);
  EXPECT_EQ(Find(r, "faces").unit, "face");  // read as "1 face"
}

TEST(PhotoCheck, NoFaceLeavesTheFaceChecksUncheckedWithTheReason) {
  QImage wall(413, 531, QImage::Format_RGB32);
  wall.fill(qRgb(230, 230, 230));
  const PhotoReport r = Check(wall);
  EXPECT_EQ(Find(r, "faces").verdict, Verdict::Fail);
  EXPECT_EQ(Find(r, "faces").unit, "faces");  // "0 faces"
  EXPECT_EQ(Find(r, "roll").verdict, Verdict::NotChecked);
  EXPECT_EQ(Find(r, "roll").advice, "No face was found");
  EXPECT_EQ(r.verdict, Verdict::Fail);
}

TEST(PhotoCheck, EachVariantMovesTheVerdictOfItsCheck) {
  const std::vector<Variant> variants = {
      {"turned 3°", "roll", [](const QImage& i) { return Turned(i, 3); }},
      {"turned 6°", "roll", [](const QImage& i) { return Turned(i, 6); }},
      {"turned 12°", "roll", [](const QImage& i) { return Turned(i, 12); }},
      {"blurred σ 1", "sharpness", [](const QImage& i) { return Blurred(i, 1); }},
      {"blurred σ 1.5", "sharpness", [](const QImage& i) { return Blurred(i, 1.5); }},
      {"blurred σ 3", "sharpness", [](const QImage& i) { return Blurred(i, 3); }},
      {"enlarged 3×", "sharpness", [](const QImage& i) {
         // A third of the pixels, enlarged back with the capture's own Lanczos-3 resampling.
         QImage small = i.scaled(i.width() / 3, i.height() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
         ResizeToRect(small, Rect(0, 0, i.width(), i.height()), 5);
         return small;
       }},
      {"darkened ×0.3", "exposure", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { for (int k = 0; k < 3; ++k) c[k] *= 0.3; }); }},
      {"brightened ×2.2", "exposure", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { for (int k = 0; k < 3; ++k) c[k] *= 2.2; }); }},
      {"colour cast", "colour_cast", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { c[0] *= 0.8; c[1] *= 1.1; c[2] *= 0.8; }); }},
      {"magenta light", "colour_cast", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { c[0] *= 1.1; c[1] *= 0.6; c[2] *= 1.4; }); }},
      {"second face", "faces", WithSecondFace},
  };
  // A variant is tried on each portrait whose own photo passes the check it aims at.
  std::map<std::string, int> tried;
  for (const char* name : {"astronaut.jpg", "hopper.jpg", "monalisa.jpg"}) {
    const QImage base = Portrait(name);
    const PhotoReport b = Check(base);
    for (const Variant& v : variants) {
      if (Find(b, v.check).verdict != Verdict::Pass) continue;
      ++tried[v.name];
      QImage variantPicture = v.make(base);
      // Turn away from the photo's own lean, so the lean grows.
      if (std::string(v.check) == "roll" && Find(b, "roll").value.value_or(0) < 0)
        variantPicture = Turned(base, -std::stod(std::string(v.name).substr(7)));
      const PhotoReport r = Check(variantPicture);
      const CheckResult& before = Find(b, v.check);
      const CheckResult& after = Find(r, v.check);
      std::cout << name << " " << v.name << ": " << v.check << " " << VerdictWord(before.verdict) << " "
                << before.value.value_or(NAN) << " -> " << VerdictWord(after.verdict) << " "
                << after.value.value_or(NAN) << "\n";
      EXPECT_GT(Rank(after.verdict), Rank(before.verdict)) << name << ", " << v.name << ": " << v.check;
    }
  }
  for (const Variant& v : variants) EXPECT_GE(tried[v.name], 1) << v.name;
}

TEST(PhotoCheck, HalfFaceDarkenedAndNoisyBackground) {
  // The plain backdrop is the common base: the noisy picture differs from it only outside the
  // ellipse, the half-dark one only in brightness.
  const QImage base = Backdrop(Portrait("hopper.jpg"), false);
  const PhotoReport plain = Check(base);
  const PhotoReport noisy = Check(Backdrop(Portrait("hopper.jpg"), true));
  const auto head = FindHead(base);
  ASSERT_TRUE(head);
  // Darkens everything right of the crown between crown and chin height. The three channels get
  // the same factor, so the change is in light, not in hue.
  const PhotoReport half = Check(Mapped(base, [&](double* c, int x, int y) {
    if (x > head->crownX && y > head->crownY && y < head->chinY) for (int k = 0; k < 3; ++k) c[k] *= 0.55;
  }));
  std::cout << "plain " << Find(plain, "background_plain").value.value_or(NAN) << " noisy "
            << Find(noisy, "background_plain").value.value_or(NAN) << " light "
            << Find(plain, "face_light").value.value_or(NAN) << " half "
            << Find(half, "face_light").value.value_or(NAN) << "\n";
  EXPECT_EQ(Find(plain, "background_plain").verdict, Verdict::Pass);
  // Fail is demanded, not just a worse rank: a busy background must not get by with a warning.
  EXPECT_EQ(Find(noisy, "background_plain").verdict, Verdict::Fail);
  EXPECT_EQ(Find(plain, "background_colour").verdict, Verdict::Pass);
  EXPECT_GT(Rank(Find(half, "face_light").verdict), Rank(Find(plain, "face_light").verdict));
}

TEST(PhotoCheck, FileChecksAndDensityAreSymmetric) {
  // 254 dpi is exactly 10 pixels per mm, so the widths below turn into millimetres without
  // rounding.
  const QImage photo = Portrait("hopper.jpg").scaled(345, 444);
  PhotoRules rules;
  rules.widthMm = 35;
  // 345 px at 254 dpi prints 34.5 mm, 355 px 35.5 mm: both exactly 0.5 mm off.
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules), "density").verdict, Verdict::Pass);
  EXPECT_EQ(Find(CheckPhoto(photo.scaled(355, 457), 254, rules), "density").verdict, Verdict::Pass);
  // One pixel more prints 35.6 mm, 0.6 mm off, and fails: the limit of 0.5 mm itself still passes,
  // on both sides.
  EXPECT_EQ(Find(CheckPhoto(photo.scaled(356, 457), 254, rules), "density").verdict, Verdict::Fail);
  // A density of 0 gives no print width, and that counts as a failure rather than as unchecked.
  EXPECT_EQ(Find(CheckPhoto(photo, 0, rules), "density").verdict, Verdict::Fail);
  rules.maxKb = 10;
  rules.pixels = ParsePixelsRule("600x600");
  // 20 KB against a limit of 10, and 345 x 444 pixels against 600 x 600: both rules are broken at
  // once. The 5 KB file below meets the first and still breaks the second.
  const PhotoReport r = CheckPhoto(photo, 254, rules, PhotoFile{20 * 1024, true});
  EXPECT_EQ(Find(r, "file_size").verdict, Verdict::Fail);
  EXPECT_EQ(Find(r, "pixels").verdict, Verdict::Fail);
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules, PhotoFile{5 * 1024, true}), "file_size").verdict, Verdict::Pass);
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules, PhotoFile{5 * 1024, false}), "pixels").verdict, Verdict::Fail);
}

TEST(PhotoCheck, SummaryCountsWarningsAndFailures) {
  // Filled by hand, without a picture: the first line expected follows the two counters, while no
  // verdict has been set yet.
  PhotoReport r;
  r.checks.resize(3);
  r.warnings = 2;
  r.failures = 1;
  EXPECT_EQ(SummaryLine(r), QStringLiteral("Photo check: 2 warnings, 1 failure"));
  r.warnings = 0;
  r.failures = 0;
  // Only one of the three results is set to Pass. The text says 1, so results left at their
  // default verdict are not counted as checked.
  r.checks[0].verdict = Verdict::Pass;
  EXPECT_EQ(SummaryLine(r), QStringLiteral("Photo check: all 1 rules checked passed"));
}

TEST(PhotoCheck, BackgroundNames) {
  // Capitals, and a space or a hyphen between the words, are accepted.
  EXPECT_EQ(ParseBackground("Light Grey"), Background::LightGrey);
  EXPECT_EQ(ParseBackground("off-white"), Background::OffWhite);
  EXPECT_EQ(ParseBackground("any"), Background::Any);
  EXPECT_FALSE(ParseBackground("tartan"));
  // Each name must parse back to its own value, so a name changed on one side only is caught here.
  for (Background b : {Background::White, Background::OffWhite, Background::LightGrey, Background::Cream,
                       Background::LightBlue, Background::Any})
    EXPECT_EQ(ParseBackground(BackgroundName(b)), b);
}

TEST(Straighten, AFiveDegreeLeanComesOutLevelInOneResampling) {
  // The portrait may lean a little by itself, so the angle used below is the measured one, not 5.
  const QImage photo = Turned(Portrait("monalisa.jpg"), -5);
  const auto eyes = FindEyeLine(photo);
  ASSERT_TRUE(eyes);
  ASSERT_TRUE(ShouldStraighten(eyes->rollDegrees)) << eyes->rollDegrees;
  // 500 by 643 and 350 by 450 have the same proportion, about 0.778, so the cut is scaled without
  // stretching the face.
  const Box cut{120, 0, 500, 643};
  // Turn, cut and scaling happen in one call, about the middle of the eyes.
  const QImage level = CutStraightened(photo, cut, eyes->rollDegrees, eyes->centreX, eyes->centreY, 350, 450);
  ASSERT_EQ(level.size(), QSize(350, 450));
  const auto after = FindEyeLine(level);
  ASSERT_TRUE(after);
  // The eyes are measured afresh in the result. A turn in the wrong direction would double the
  // lean instead of removing it.
  EXPECT_LT(std::abs(after->rollDegrees), 0.5) << "from " << eyes->rollDegrees;
  // The text gives the size of the turn to one decimal and drops its sign.
  EXPECT_EQ(StraightenedText(-4.24), QStringLiteral("Straightened 4.2°"));
  // Too small a lean is left alone, and so is one of 16 degrees, while 15 in the other direction
  // is still straightened.
  EXPECT_FALSE(ShouldStraighten(0.3));
  EXPECT_FALSE(ShouldStraighten(16));
  EXPECT_TRUE(ShouldStraighten(-15));
}

// The background edits an examiner rejects and the check passed before: a blurred light-grey room
// (soft shapes of lighter and darker grey, no edge left for a gradient to see) and a shadow cast
// beside the head on a plain wall; the plain wall itself passes both checks.
TEST(PhotoCheck, BlurredRoomAndCastShadow) {
  const QImage hopper = Portrait("hopper.jpg");
  // Shelves, a door, a picture and a lamp of a light-grey room, out of focus: greys from 160 to
  // 245, blurred until no edge is left for a gradient to see.
  QImage scene(hopper.size(), QImage::Format_RGB32);
  scene.fill(qRgb(215, 215, 215));
  {
    QPainter p(&scene);
    p.fillRect(QRect(0, 0, 150, 600), qRgb(175, 175, 178));     // a door
    p.fillRect(QRect(20, 80, 110, 12), qRgb(240, 240, 240));    // its panels
    p.fillRect(QRect(20, 300, 110, 12), qRgb(240, 240, 240));
    p.fillRect(QRect(380, 40, 132, 160), qRgb(245, 245, 242));  // a window
    p.fillRect(QRect(360, 260, 152, 30), qRgb(160, 160, 165));  // a shelf
    p.fillRect(QRect(190, 0, 120, 40), qRgb(240, 240, 240));    // a lamp
  }
  scene = Blurred(scene, 8);
  const auto room = [&](int x, int y, double) { return double(qGray(scene.pixel(x, y))); };
  // A shadow on the wall: up to 30 % darker in a band beside the head, fading out over a quarter
  // of the head's height.
  const auto shadow = [](int, int, double r) { return 225 * (1 - 0.3 * std::clamp(1.4 - r, 0.0, 0.4) / 0.4); };
  const PhotoReport plain = Check(Backdrop(hopper, false));
  const PhotoReport blurred = Check(BackdropOf(hopper, room));
  const PhotoReport shaded = Check(BackdropOf(hopper, shadow));
  for (const auto& [name, r] : {std::pair{"plain", &plain}, {"room", &blurred}, {"shadow", &shaded}})
    std::cout << name << ": background_plain " << Find(*r, "background_plain").value.value_or(NAN) << " "
              << VerdictWord(Find(*r, "background_plain").verdict) << ", background_shadow "
              << Find(*r, "background_shadow").value.value_or(NAN) << " "
              << VerdictWord(Find(*r, "background_shadow").verdict) << "\n";
  EXPECT_EQ(Find(plain, "background_plain").verdict, Verdict::Pass);
  EXPECT_EQ(Find(plain, "background_shadow").verdict, Verdict::Pass);
  EXPECT_EQ(Find(plain, "background_colour").verdict, Verdict::Pass);
  EXPECT_GE(Rank(Find(blurred, "background_plain").verdict), 1);
  EXPECT_EQ(Find(blurred, "background_colour").verdict, Verdict::Pass) << "a light room";
  EXPECT_NE(Find(blurred, "background_shadow").verdict, Verdict::Fail) << "a busy background is no shadow";
  EXPECT_GE(Rank(Find(shaded, "background_shadow").verdict), 1);
}

// Eyes painted shut: each eye's outline filled with the skin below it and a dark line of lashes
// along its lower lid. The mesh may still draw the lids apart; the eye's own pixels are gone.
TEST(PhotoCheck, EyesPaintedShut) {
  constexpr int kRing[2][16] = {{33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246},
                                {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466}};
  constexpr int kBelow[2] = {118, 347};
  for (const char* name : {"astronaut.jpg", "monalisa.jpg"}) {
    const QImage base = Portrait(name);
    const std::optional<FaceAnalysis> a = AnalyseFaces(base, nullptr);
    ASSERT_TRUE(a && a->mesh) << name;
    const auto at = [&](int i) { return QPointF(a->mesh->points[i].x / a->work.scale, a->mesh->points[i].y / a->work.scale); };
    QImage shut = base;
    QPainter p(&shut);
    p.setRenderHint(QPainter::Antialiasing);
    for (int e = 0; e < 2; ++e) {
      QPolygonF outline;
      for (int i : kRing[e]) outline << at(i);
      const QPointF below = at(kBelow[e]);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(base.pixel(int(below.x()), int(below.y()))));
      p.drawPolygon(outline.boundingRect().adjusted(-2, -2, 2, 2));
      p.setPen(QPen(QColor(40, 30, 25), std::max(1.0, outline.boundingRect().height() / 8)));
      p.drawLine(at(kRing[e][0]), at(kRing[e][8]));
    }
    p.end();
    const CheckResult before = Find(Check(base), "eyes_open"), after = Find(Check(shut), "eyes_open");
    std::cout << name << ": eyes_open " << VerdictWord(before.verdict) << " " << before.value.value_or(NAN) << " -> "
              << VerdictWord(after.verdict) << " " << after.value.value_or(NAN) << "\n";
    EXPECT_EQ(before.verdict, Verdict::Pass) << name;
    EXPECT_GE(Rank(after.verdict), 1) << name;
  }
}

// Stubble over one cheekbone (dark grey specks on a third of it) is not skin: the light is compared
// on the skin between the specks, and stays even.
TEST(PhotoCheck, StubbleOnOneCheekIsNotShade) {
  const QImage base = Backdrop(Portrait("hopper.jpg"), false);
  const std::optional<FaceAnalysis> a = AnalyseFaces(base, nullptr);
  ASSERT_TRUE(a && a->mesh);
  const auto& p = a->mesh->points;
  const double eyes = std::hypot(p[263].x - p[33].x, p[263].y - p[33].y) / a->work.scale;
  const QPointF cheek(p[347].x / a->work.scale, p[347].y / a->work.scale);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> spot(-0.3 * eyes, 0.3 * eyes);
  QImage stubble = base;
  QPainter painter(&stubble);
  for (int i = 0; i < int(eyes * eyes * 0.05); ++i)
    painter.fillRect(QRectF(cheek.x() + spot(random), cheek.y() + spot(random), 2, 2), QColor(55, 55, 55));
  painter.end();
  const CheckResult before = Find(Check(base), "face_light"), after = Find(Check(stubble), "face_light");
  std::cout << "face_light " << before.value.value_or(NAN) << " -> " << after.value.value_or(NAN) << "\n";
  EXPECT_EQ(before.verdict, Verdict::Pass);
  EXPECT_EQ(after.verdict, Verdict::Pass);
  EXPECT_NEAR(after.value.value_or(NAN), before.value.value_or(NAN), 5);
}

// Clipping counts on the skin: teeth (or the whites of the eyes) at pure white are no burnt-out
// face, a white patch on the cheek is.
TEST(PhotoCheck, WhiteTeethAreNoBurntOutSkin) {
  const QImage base = Portrait("astronaut.jpg");
  const std::optional<FaceAnalysis> a = AnalyseFaces(base, nullptr);
  ASSERT_TRUE(a && a->mesh);
  const auto at = [&](int i) { return QPointF(a->mesh->points[i].x / a->work.scale, a->mesh->points[i].y / a->work.scale); };
  QPolygonF mouth, eyes[2];
  for (int i : {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191}) mouth << at(i);
  for (int i : {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246}) eyes[0] << at(i);
  for (int i : {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466}) eyes[1] << at(i);
  QImage teeth = base;
  {
    QPainter p(&teeth);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(mouth);
    for (const QPolygonF& eye : eyes) p.drawPolygon(eye);
  }
  QImage burnt = base;
  {
    const double side = std::hypot(at(263).x() - at(33).x(), at(263).y() - at(33).y()) * 0.3;
    QPainter p(&burnt);
    p.fillRect(QRectF(at(425).x() - side / 2, at(425).y() - side / 2, side, side), Qt::white);
  }
  const CheckResult plain = Find(Check(base), "exposure"), white = Find(Check(teeth), "exposure"),
                    patch = Find(Check(burnt), "exposure");
  std::cout << plain.requirement << "\n" << white.requirement << "\n" << patch.requirement << "\n";
  EXPECT_EQ(plain.verdict, Verdict::Pass);
  EXPECT_EQ(white.verdict, Verdict::Pass);
  EXPECT_GE(Rank(patch.verdict), 1);
}

// Grain adds energy at the finest scale; the sharpness takes the photo's own noise out, so a sharp
// face stays sharp under it and a blurred one stays blurred.
TEST(PhotoCheck, NoiseNeitherBlursNorSharpens) {
  const auto noisy = [](const QImage& img) {
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0, 6);
    return Mapped(img, [&](double* c, int, int) {
      const double g = grain(random);
      for (int k = 0; k < 3; ++k) c[k] += g;
    });
  };
  for (const char* name : {"astronaut.jpg", "hopper.jpg"}) {
    const QImage sharp = Portrait(name), soft = Blurred(sharp, 1.5);
    const CheckResult a = Find(Check(sharp), "sharpness"), b = Find(Check(noisy(sharp)), "sharpness");
    const CheckResult c = Find(Check(soft), "sharpness"), d = Find(Check(noisy(soft)), "sharpness");
    std::cout << name << ": sharp " << a.value.value_or(NAN) << " noisy " << b.value.value_or(NAN) << ", blurred "
              << c.value.value_or(NAN) << " noisy " << d.value.value_or(NAN) << "\n";
    EXPECT_EQ(a.verdict, Verdict::Pass) << name;
    EXPECT_EQ(b.verdict, Verdict::Pass) << name;
    EXPECT_GE(Rank(c.verdict), 1) << name;
    EXPECT_GE(Rank(d.verdict), 1) << name;
  }
}

// A cut enlarged 2× holds half the pixels it shows: the eye distance counts those.
TEST(PhotoCheck, EnlargementCountsThePixelsTheCutHeld) {
  const QImage img = Portrait("hopper.jpg");
  const QImage big = img.scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  PhotoRules rules;
  const CheckResult plain = Find(CheckPhoto(big, 300, rules), "eye_distance");
  rules.enlargement = 2;
  const CheckResult enlarged = Find(CheckPhoto(big, 300, rules), "eye_distance");
  ASSERT_TRUE(plain.value && enlarged.value);
  EXPECT_NEAR(*enlarged.value, *plain.value / 2, 0.01);
  EXPECT_EQ(plain.verdict, Verdict::Pass) << *plain.value;
  EXPECT_EQ(enlarged.verdict, Verdict::Fail) << *enlarged.value;
  EXPECT_NE(enlarged.requirement.find("enlarged 2.0×"), std::string::npos) << enlarged.requirement;
}

// A clean studio portrait, made into a UK photo at its marked head, passes every check of the
// person and the light (its broad smile aside: mouth_closed is not among them).
TEST(PhotoCheck, StudioPortraitPassesThePersonChecks) {
  const QImage img = Portrait("astronaut.jpg");
  // Crown (230, 16) and chin 180 in the portrait; a UK frame of 35 × 45 mm around a 32 mm head,
  // the portrait's edge pixels repeated where the frame runs past it.
  const double mmPx = (180 - 16) / 32.0, top = 16 - 7 * mmPx, left = 229 - 17.5 * mmPx;
  QImage photo(413, 531, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) {
      const int sx = std::clamp(int(left + x * 35 * mmPx / 413), 0, img.width() - 1);
      const int sy = std::clamp(int(top + y * 45 * mmPx / 531), 0, img.height() - 1);
      photo.setPixel(x, y, img.pixel(sx, sy));
    }
  // Levelled, as Straighten does: the portrait leans about 3°.
  const double lean = Find(Check(photo), "roll").value.value_or(0);
  const PhotoReport r = Check(Turned(photo, -lean));
  for (const char* id : {"roll", "yaw", "pitch", "eyes_open", "face_light", "exposure", "dynamic_range",
                         "sharpness", "colour_cast"}) {
    const CheckResult& c = Find(r, id);
    EXPECT_EQ(c.verdict, Verdict::Pass) << id << " " << c.value.value_or(NAN) << ": " << c.requirement;
  }
}

// Faces half out of the photo, or a few pixels across: every check still answers, none breaks.
TEST(PhotoCheck, FacesAtTheEdgeOrTiny) {
  const QImage hopper = Portrait("hopper.jpg");
  const std::vector<QImage> pictures = {
      hopper.copy(hopper.width() / 2, 0, hopper.width() / 2, hopper.height()),  // the face's right half
      hopper.copy(0, 180, hopper.width(), 200),                                 // the eyes to the chin
      hopper.scaled(40, 47, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
      hopper.scaled(hopper.width() * 4, hopper.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
  for (const QImage& picture : pictures) {
    const PhotoReport r = Check(picture);
    ASSERT_EQ(r.checks.size(), CheckIds().size());
    for (const CheckResult& c : r.checks) {
      if (c.value) {
        EXPECT_TRUE(std::isfinite(*c.value)) << c.id << " on " << picture.width() << "x" << picture.height();
      }
    }
  }
}

// Irises painted into the eyes: in the middle the eyes look at the camera; moved towards the
// photo's right in both eyes, they look aside, and the advice says which way.
TEST(PhotoCheck, EyesLookingAside) {
  constexpr int kRing[2][16] = {{33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246},
                                {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466}};
  const QImage base = Portrait("astronaut.jpg");
  const std::optional<FaceAnalysis> a = AnalyseFaces(base, nullptr);
  ASSERT_TRUE(a && a->mesh);
  const auto at = [&](int i) { return QPointF(a->mesh->points[i].x / a->work.scale, a->mesh->points[i].y / a->work.scale); };
  const auto painted = [&](double shift) {
    QImage out = base;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& ring : kRing) {
      QPolygonF outline;
      for (int i : ring) outline << at(i);
      p.setClipRegion(QRegion(outline.toPolygon()));
      p.fillRect(outline.boundingRect(), QColor(246, 246, 244));
      const QPointF left = at(ring[0]).x() < at(ring[8]).x() ? at(ring[0]) : at(ring[8]);
      const QPointF right = at(ring[0]).x() < at(ring[8]).x() ? at(ring[8]) : at(ring[0]);
      const double r = outline.boundingRect().height() * 0.55;
      const QPointF centre = (left + right) / 2 + (right - left) * shift;
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(70, 50, 35));
      p.drawEllipse(centre, r, r);
    }
    return out;
  };
  const CheckResult ahead = Find(Check(painted(0)), "eyes_open"), aside = Find(Check(painted(0.3)), "eyes_open");
  std::cout << ahead.requirement << "\n" << aside.requirement << ": " << aside.advice << "\n";
  EXPECT_EQ(ahead.verdict, Verdict::Pass);
  EXPECT_EQ(aside.verdict, Verdict::Warn);
  EXPECT_NE(aside.advice.find("not to the right"), std::string::npos) << aside.advice;
}
