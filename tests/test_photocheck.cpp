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
#include "imaging/Straighten.h"
#include "ImagingTestSupport.h"

using namespace kadrio;
using namespace kadrio::vision;

namespace {

QImage Portrait(const char* name) {
  QImage img(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/" + name);
  EXPECT_FALSE(img.isNull()) << name;
  return img.convertToFormat(QImage::Format_RGB32);
}

const CheckResult& Find(const PhotoReport& r, const std::string& id) {
  for (const CheckResult& c : r.checks)
    if (c.id == id) return c;
  static const CheckResult none;
  ADD_FAILURE() << "no check " << id;
  return none;
}

int Rank(Verdict v) { return v == Verdict::Fail ? 2 : v == Verdict::Warn ? 1 : 0; }

PhotoReport Check(const QImage& img) { return CheckPhoto(img, 300, PhotoRules{}); }

// Turned about its middle by `degrees` (clockwise), the corners filled by the edge colour.
QImage Turned(const QImage& img, double degrees) { return test::TurnedPicture(img, degrees); }

QImage Blurred(const QImage& img, double sigma) {
  const int r = int(std::ceil(3 * sigma));
  std::vector<double> k(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  QImage a = img, b = img;
  const int w = img.width(), h = img.height();
  for (int pass = 0; pass < 2; ++pass) {
    const QImage& src = pass ? b : a;
    QImage& dst = pass ? a : b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double c[3] = {0, 0, 0};
        for (int i = -r; i <= r; ++i) {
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
  QImage out = img;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb q = out.pixel(x, y);
      double c[3] = {double(qRed(q)), double(qGreen(q)), double(qBlue(q))};
      f(c, x, y);
      out.setPixel(x, y, qRgb(std::clamp(int(c[0] + 0.5), 0, 255), std::clamp(int(c[1] + 0.5), 0, 255),
                              std::clamp(int(c[2] + 0.5), 0, 255)));
    }
  return out;
}

// Outside an ellipse round the head and shoulders: plain light grey, or noise.
QImage Backdrop(const QImage& img, bool noisy) {
  const auto head = FindHead(img);
  EXPECT_TRUE(head);
  const double height = head->chinY - head->crownY;
  const double cx = head->crownX, cy = (head->crownY + head->chinY) / 2 + 0.15 * height;
  const double rx = 0.6 * height, ry = 0.75 * height;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-70, 70);
  return Mapped(img, [&](double* c, int x, int y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    if (dx * dx + dy * dy < 1) return;
    // Noise in blocks of 6 pixels: a busy pattern, not grain that any shrinking smooths away.
    std::seed_seq seed{x / 6, y / 6};
    random.seed(seed);
    for (int i = 0; i < 3; ++i) c[i] = noisy ? 190 + noise(random) : 225;
  });
}

QImage WithSecondFace(const QImage& img) {
  QImage out = img;
  QPainter p(&out);
  // At 0.6 of the size: the second face has about 0.36 of the first's area.
  const int w = img.width() * 6 / 10, h = img.height() * 6 / 10;
  p.drawImage(QRect(img.width() - w, img.height() - h, w, h), img);
  return out;
}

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
}

TEST(PhotoCheck, NoFaceLeavesTheFaceChecksUncheckedWithTheReason) {
  QImage wall(413, 531, QImage::Format_RGB32);
  wall.fill(qRgb(230, 230, 230));
  const PhotoReport r = Check(wall);
  EXPECT_EQ(Find(r, "faces").verdict, Verdict::Fail);
  EXPECT_EQ(Find(r, "roll").verdict, Verdict::NotChecked);
  EXPECT_EQ(Find(r, "roll").advice, "No face was found");
  EXPECT_EQ(r.verdict, Verdict::Fail);
}

TEST(PhotoCheck, EachVariantMovesTheVerdictOfItsCheck) {
  const std::vector<Variant> variants = {
      {"turned 3°", "roll", [](const QImage& i) { return Turned(i, 3); }},
      {"turned 6°", "roll", [](const QImage& i) { return Turned(i, 6); }},
      {"turned 12°", "roll", [](const QImage& i) { return Turned(i, 12); }},
      {"blurred σ 1.5", "sharpness", [](const QImage& i) { return Blurred(i, 1.5); }},
      {"blurred σ 3", "sharpness", [](const QImage& i) { return Blurred(i, 3); }},
      {"darkened ×0.3", "exposure", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { for (int k = 0; k < 3; ++k) c[k] *= 0.3; }); }},
      {"brightened ×2.2", "exposure", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { for (int k = 0; k < 3; ++k) c[k] *= 2.2; }); }},
      {"colour cast", "colour_cast", [](const QImage& i) { return Mapped(i, [](double* c, int, int) { c[0] *= 0.8; c[1] *= 1.1; c[2] *= 0.8; }); }},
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
  const QImage base = Backdrop(Portrait("hopper.jpg"), false);
  const PhotoReport plain = Check(base);
  const PhotoReport noisy = Check(Backdrop(Portrait("hopper.jpg"), true));
  const auto head = FindHead(base);
  ASSERT_TRUE(head);
  const PhotoReport half = Check(Mapped(base, [&](double* c, int x, int y) {
    if (x > head->crownX && y > head->crownY && y < head->chinY) for (int k = 0; k < 3; ++k) c[k] *= 0.55;
  }));
  std::cout << "plain " << Find(plain, "background_plain").value.value_or(NAN) << " noisy "
            << Find(noisy, "background_plain").value.value_or(NAN) << " light "
            << Find(plain, "face_light").value.value_or(NAN) << " half "
            << Find(half, "face_light").value.value_or(NAN) << "\n";
  EXPECT_EQ(Find(plain, "background_plain").verdict, Verdict::Pass);
  EXPECT_EQ(Find(noisy, "background_plain").verdict, Verdict::Fail);
  EXPECT_EQ(Find(plain, "background_colour").verdict, Verdict::Pass);
  EXPECT_GT(Rank(Find(half, "face_light").verdict), Rank(Find(plain, "face_light").verdict));
}

TEST(PhotoCheck, FileChecksAndDensityAreSymmetric) {
  const QImage photo = Portrait("hopper.jpg").scaled(345, 444);
  PhotoRules rules;
  rules.widthMm = 35;
  // 345 px at 254 dpi prints 34.5 mm, 355 px 35.5 mm: both exactly 0.5 mm off.
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules), "density").verdict, Verdict::Pass);
  EXPECT_EQ(Find(CheckPhoto(photo.scaled(355, 457), 254, rules), "density").verdict, Verdict::Pass);
  EXPECT_EQ(Find(CheckPhoto(photo.scaled(356, 457), 254, rules), "density").verdict, Verdict::Fail);
  EXPECT_EQ(Find(CheckPhoto(photo, 0, rules), "density").verdict, Verdict::Fail);
  rules.maxKb = 10;
  rules.pixels = ParsePixelsRule("600x600");
  const PhotoReport r = CheckPhoto(photo, 254, rules, PhotoFile{20 * 1024, true});
  EXPECT_EQ(Find(r, "file_size").verdict, Verdict::Fail);
  EXPECT_EQ(Find(r, "pixels").verdict, Verdict::Fail);
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules, PhotoFile{5 * 1024, true}), "file_size").verdict, Verdict::Pass);
  EXPECT_EQ(Find(CheckPhoto(photo, 254, rules, PhotoFile{5 * 1024, false}), "pixels").verdict, Verdict::Fail);
}

TEST(PhotoCheck, SummaryCountsWarningsAndFailures) {
  PhotoReport r;
  r.checks.resize(3);
  r.warnings = 2;
  r.failures = 1;
  EXPECT_EQ(SummaryLine(r), QStringLiteral("Photo check: 2 warnings, 1 failure"));
  r.warnings = 0;
  r.failures = 0;
  r.checks[0].verdict = Verdict::Pass;
  EXPECT_EQ(SummaryLine(r), QStringLiteral("Photo check: all 1 rules checked passed"));
}

TEST(PhotoCheck, BackgroundNames) {
  EXPECT_EQ(ParseBackground("Light Grey"), Background::LightGrey);
  EXPECT_EQ(ParseBackground("off-white"), Background::OffWhite);
  EXPECT_EQ(ParseBackground("any"), Background::Any);
  EXPECT_FALSE(ParseBackground("tartan"));
  for (Background b : {Background::White, Background::OffWhite, Background::LightGrey, Background::Cream,
                       Background::LightBlue, Background::Any})
    EXPECT_EQ(ParseBackground(BackgroundName(b)), b);
}

TEST(Straighten, AFiveDegreeLeanComesOutLevelInOneResampling) {
  const QImage photo = Turned(Portrait("monalisa.jpg"), -5);
  const auto eyes = FindEyeLine(photo);
  ASSERT_TRUE(eyes);
  ASSERT_TRUE(ShouldStraighten(eyes->rollDegrees)) << eyes->rollDegrees;
  const Box cut{120, 0, 500, 643};
  const QImage level = CutStraightened(photo, cut, eyes->rollDegrees, eyes->centreX, eyes->centreY, 350, 450);
  ASSERT_EQ(level.size(), QSize(350, 450));
  const auto after = FindEyeLine(level);
  ASSERT_TRUE(after);
  EXPECT_LT(std::abs(after->rollDegrees), 0.5) << "from " << eyes->rollDegrees;
  EXPECT_EQ(StraightenedText(-4.24), QStringLiteral("Straightened 4.2°"));
  EXPECT_FALSE(ShouldStraighten(0.3));
  EXPECT_FALSE(ShouldStraighten(16));
  EXPECT_TRUE(ShouldStraighten(-15));
}
