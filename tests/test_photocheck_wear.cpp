// The checks of what the person wears, who else is in the frame, the chin and the frame's
// corners, and the document's own rules: each on a public-domain portrait and a controlled
// edit of it (a cap, glare on glasses, red eyes, hair over the eyes, a cut chin, a blank corner).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"
#include "vision/FaceAnalysis.h"
#include "vision/HeadFinder.h"
#include "vision/PhotoCheck.h"

#include "PhotoCheckSupport.h"

using namespace kadrio;
using namespace kadrio::vision;

namespace {

using test::Find;
using test::Portrait;

PhotoReport Check(const QImage& img, const PhotoRules& rules = {}, double dpi = 300) {
  return CheckPhoto(img, dpi, rules);
}

std::string Said(const CheckResult& c) {
  return c.id + " " + VerdictWord(c.verdict) + " " + (c.value ? std::to_string(*c.value) : "-") + " " + c.requirement;
}

// The mesh's points of the photo's face, in its pixels.
std::vector<QPointF> Mesh(const QImage& img) {
  const auto a = AnalyseFaces(img, nullptr);
  EXPECT_TRUE(a && a->mesh);
  std::vector<QPointF> points;
  if (a && a->mesh)
    for (const auto& p : a->mesh->points) points.emplace_back(p.x / a->work.scale, p.y / a->work.scale);
  return points;
}

QPointF Mid(QPointF a, QPointF b) { return (a + b) / 2; }
double Dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QImage Painted(const QImage& img, const std::function<void(QPainter&)>& paint) {
  QImage out = img;
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return out;
}

// The photo through a JPEG of quality 90, as a saved photo is checked.
QImage ThroughJpeg(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPEG", 90);
  return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// A 35 x 45 frame around the head at `headMm`, its bottom edge `bottom` head heights below the
// chin (negative: above it); rows above the photo repeat its top row, as a capture's room would.
QImage Framed(const QImage& img, double headMm, double bottom) {
  const auto head = FindHead(img);
  EXPECT_TRUE(head);
  if (!head) return img;
  const double h = head->chinY - head->crownY;
  const double frameH = h * 45 / headMm, frameW = frameH * 35 / 45;
  const double y1 = head->chinY + bottom * h, y0 = y1 - frameH, x0 = head->crownX - frameW / 2;
  QImage out(int(frameW), int(frameH), QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      out.setPixel(x, y, img.pixel(std::clamp(int(x0 + x), 0, img.width() - 1), std::clamp(int(y0 + y), 0, img.height() - 1)));
  return out;
}

}  // namespace

TEST(PhotoCheckWear, TheCleanPortraitsPassTheNewChecks) {
  // Hopper wears clear glasses without glare and a cap of her hair's darkness (the head cover
  // measure does not see it); none has red eyes, hair over the eyes or anyone beside.
  for (const char* name : {"astronaut.jpg", "hopper.jpg", "monalisa.jpg"}) {
    const PhotoReport r = Check(Portrait(name));
    for (const char* id : {"glasses", "red_eye", "hair_over_eyes", "head_cover", "another_person", "chin_visible"})
      EXPECT_EQ(Find(r, id).verdict, Verdict::Pass) << name << ": " << Said(Find(r, id));
  }
}

TEST(PhotoCheckWear, GlassesSeenAndTheirGlare) {
  const QImage hopper = Portrait("hopper.jpg");
  const PhotoReport clear = Check(hopper);
  EXPECT_TRUE(Find(clear, "glasses").requirement.find("glasses seen") != std::string::npos) << Said(Find(clear, "glasses"));
  EXPECT_EQ(Find(clear, "glasses").unit, "%");
  // Glare: a bright reflection on the upper outer part of each lens.
  const std::vector<QPointF> p = Mesh(hopper);
  ASSERT_EQ(p.size(), 468u);
  const QPointF right = Mid(p[33], p[133]), left = Mid(p[362], p[263]);
  const double d = Dist(right, left);
  const QImage glare = Painted(hopper, [&](QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawEllipse(right + QPointF(-0.15 * d, -0.14 * d), 0.11 * d, 0.07 * d);
    g.drawEllipse(left + QPointF(0.15 * d, -0.14 * d), 0.11 * d, 0.07 * d);
  });
  const CheckResult shone = Find(Check(glare), "glasses");
  EXPECT_EQ(shone.verdict, Verdict::Fail) << Said(shone);
  EXPECT_FALSE(shone.advice.empty());
  // Where the document forbids glasses, clear ones fail too; no glasses still pass.
  PhotoRules usa;
  usa.glassesForbidden = true;
  EXPECT_EQ(Find(Check(hopper, usa), "glasses").verdict, Verdict::Fail);
  EXPECT_EQ(Find(Check(Portrait("astronaut.jpg"), usa), "glasses").verdict, Verdict::Pass);
}

TEST(PhotoCheckWear, ACapIsACoverAndTheRuleDecidesHowBad) {
  const QImage astronaut = Portrait("astronaut.jpg");
  const auto head = FindHead(astronaut);
  ASSERT_TRUE(head);
  const double h = head->chinY - head->crownY;
  // A navy cap over the top of the head down to the forehead, with a brim.
  const QImage cap = Painted(astronaut, [&](QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(30, 40, 110));
    const QRectF dome(head->crownX - 0.45 * h, head->crownY - 0.06 * h, 0.9 * h, 0.7 * h);
    QPainterPath path;
    path.moveTo(dome.left(), dome.center().y());
    path.arcTo(dome, 180, -180);
    path.closeSubpath();
    g.drawPath(path);
    g.drawRect(QRectF(head->crownX - 0.5 * h, dome.center().y() - 0.02 * h, h, 0.06 * h));
  });
  EXPECT_EQ(Find(Check(cap), "head_cover").verdict, Verdict::Warn) << Said(Find(Check(cap), "head_cover"));
  PhotoRules none;
  none.headCoverForbidden = true;
  const CheckResult forbidden = Find(Check(cap, none), "head_cover");
  EXPECT_EQ(forbidden.verdict, Verdict::Fail) << Said(forbidden);
  EXPECT_TRUE(forbidden.requirement.find("allows none") != std::string::npos);
  EXPECT_EQ(Find(Check(astronaut, none), "head_cover").verdict, Verdict::Pass);
}

TEST(PhotoCheckWear, RedEyesAndHairOverTheEyes) {
  const QImage astronaut = Portrait("astronaut.jpg");
  const std::vector<QPointF> p = Mesh(astronaut);
  ASSERT_EQ(p.size(), 468u);
  // A flash's red on each pupil.
  const QImage red = Painted(astronaut, [&](QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(200, 30, 40));
    for (const auto& [outer, inner, upper, lower] : {std::array<int, 4>{33, 133, 159, 145}, std::array<int, 4>{263, 362, 386, 374}}) {
      const QPointF centre(Mid(p[size_t(outer)], p[size_t(inner)]).x(), Mid(p[size_t(upper)], p[size_t(lower)]).y());
      const double r = 0.45 * Dist(p[size_t(upper)], p[size_t(lower)]);
      g.drawEllipse(centre, r, r);
    }
  });
  const CheckResult redEye = Find(Check(red), "red_eye");
  EXPECT_EQ(redEye.verdict, Verdict::Fail) << Said(redEye);
  // Dark strands hanging from the brows over both eyes: a warning, as shadows look alike.
  const QPointF right = Mid(p[33], p[133]), left = Mid(p[362], p[263]);
  const double d = Dist(right, left);
  const QImage hair = Painted(astronaut, [&](QPainter& g) {
    g.setPen(QPen(QColor(35, 25, 20), std::max(2.0, 0.05 * d)));
    for (const QPointF& eye : {right, left})
      for (double dx = -0.3; dx <= 0.3; dx += 0.1)
        g.drawLine(eye + QPointF((dx - 0.05) * d, -0.45 * d), eye + QPointF((dx + 0.05) * d, 0.3 * d));
  });
  const CheckResult strands = Find(Check(hair), "hair_over_eyes");
  EXPECT_EQ(strands.verdict, Verdict::Warn) << Said(strands);
}

TEST(PhotoCheckWear, AChinCutOffDoesNotPass) {
  // A 32 mm head, the bottom edge a tenth of the head above the chin, on the chin, and with room.
  struct Case { double bottom; Verdict verdict; };
  for (const char* name : {"astronaut.jpg", "hopper.jpg"})
    for (const Case& k : {Case{-0.1, Verdict::Fail}, Case{0.25, Verdict::Pass}}) {
      const CheckResult chin = Find(Check(Framed(Portrait(name), 32, k.bottom)), "chin_visible");
      EXPECT_EQ(chin.verdict, k.verdict) << name << " " << k.bottom << ": " << Said(chin);
    }
}

TEST(PhotoCheckWear, AnotherPersonBesideTheHead) {
  const QImage astronaut = Portrait("astronaut.jpg");
  // A second person, half the size, at the bottom right.
  const QImage two = Painted(astronaut, [&](QPainter& g) {
    g.drawImage(QRect(astronaut.width() / 2, astronaut.height() / 2, astronaut.width() / 2, astronaut.height() / 2), astronaut);
  });
  const CheckResult other = Find(Check(two), "another_person");
  EXPECT_EQ(other.verdict, Verdict::Fail) << Said(other);
}

TEST(PhotoCheckFrame, ABlankCornerFailsAsABandDoes) {
  const QImage photo = Portrait("hopper.jpg").scaled(413, 531, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ASSERT_EQ(Find(Check(photo), "frame_inside").verdict, Verdict::Pass);
  // The white a cut turned by 8° leaves at a corner, and a band, saved as JPEG.
  struct Case { const char* what; std::function<void(QPainter&)> paint; Verdict verdict; };
  const std::vector<Case> cases = {
      {"wedge top right", [](QPainter& g) { g.drawPolygon(QPolygonF({QPointF(413, 0), QPointF(393, 0), QPointF(413, 140)})); }, Verdict::Fail},
      {"wedge bottom left", [](QPainter& g) { g.drawPolygon(QPolygonF({QPointF(0, 531), QPointF(0, 480), QPointF(60, 531)})); }, Verdict::Fail},
      {"band on the left", [](QPainter& g) { g.drawRect(QRectF(0, 0, 16, 531)); }, Verdict::Fail},
      // A round white patch in the corner is not a cut's straight edge.
      {"round patch", [](QPainter& g) { g.drawEllipse(QPointF(0, 0), 30, 30); }, Verdict::Pass},
  };
  for (const Case& k : cases) {
    const QImage edited = ThroughJpeg(Painted(photo, [&](QPainter& g) {
      g.setRenderHint(QPainter::Antialiasing, false);
      g.setPen(Qt::NoPen);
      g.setBrush(Qt::white);
      k.paint(g);
    }));
    const CheckResult frame = Find(Check(edited), "frame_inside");
    EXPECT_EQ(frame.verdict, k.verdict) << k.what << ": " << Said(frame);
    if (k.verdict == Verdict::Fail) {
      EXPECT_FALSE(frame.advice.empty()) << k.what;
    }
  }
}

TEST(PhotoCheckRules, EyeDistanceIsAPixelRuleOnlyOnline) {
  const QImage photo = Portrait("hopper.jpg").scaled(413, 531, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A print: the eyes about 80 px apart at 300 dpi pass; the density is what counts.
  struct Case { const char* what; const char* pixels; double dpi; Verdict verdict; const char* unit; };
  for (const Case& k : {Case{"print at 300 dpi", "", 300, Verdict::Pass, "dpi"},
                        Case{"print at 250 dpi", "", 250, Verdict::Warn, "dpi"},
                        Case{"print at 150 dpi", "", 150, Verdict::Fail, "dpi"},
                        Case{"online 413x531", "413x531", 300, Verdict::Fail, "px"}}) {
    PhotoRules rules;
    if (*k.pixels) rules.pixels = ParsePixelsRule(k.pixels);
    const CheckResult ied = Find(Check(photo, rules, k.dpi), "eye_distance");
    EXPECT_EQ(ied.verdict, k.verdict) << k.what << ": " << Said(ied);
    EXPECT_EQ(ied.unit, k.unit) << k.what;
  }
  EXPECT_EQ(Find(Check(photo, {}, 0), "eye_distance").verdict, Verdict::NotChecked);
}

TEST(PhotoCheckRules, ASmileWhereTheDocumentAllowsOne) {
  // The astronaut's broad smile fails the neutral rule; where a natural smile is allowed it
  // fares better, and the requirement says why.
  const QImage astronaut = Portrait("astronaut.jpg");
  const CheckResult neutral = Find(Check(astronaut), "mouth_closed");
  ASSERT_NE(neutral.verdict, Verdict::Pass) << Said(neutral);
  PhotoRules usa;
  usa.smileAllowed = true;
  const CheckResult smile = Find(Check(astronaut, usa), "mouth_closed");
  EXPECT_LT(int(smile.verdict), int(neutral.verdict)) << Said(smile);
  EXPECT_TRUE(smile.requirement.find("smile allowed") != std::string::npos) << smile.requirement;
  EXPECT_EQ(smile.value, neutral.value);
  // A closed mouth passes either way.
  EXPECT_EQ(Find(Check(Portrait("monalisa.jpg"), usa), "mouth_closed").verdict, Verdict::Pass);
}

TEST(PhotoCheckRules, ReadableNamesAndTheUncutPhoto) {
  for (const std::string& id : CheckIds()) {
    EXPECT_NE(CheckName(id), id) << id;
    EXPECT_FALSE(CheckName(id).empty());
  }
  EXPECT_EQ(CheckName("head_height"), "Head height");
  EXPECT_EQ(CheckName("no_such_check"), "no_such_check");
  PhotoRules rules;
  rules.headMinMm = 32;
  PhotoReport r;
  r.checks.push_back({"head_height", Verdict::Fail, 12, "mm", "", ""});
  EXPECT_TRUE(LooksUncut(r, rules));
  r.checks.back().value = 30;
  EXPECT_FALSE(LooksUncut(r, rules));
  r.checks.back().value.reset();
  EXPECT_FALSE(LooksUncut(r, rules));
}

TEST(PhotoCheckColour, LabAgreesWithOpenCv) {
  // OpenCV interpolates its tables: a tenth of a unit apart at most, far inside any limit.
  for (const auto& [r, g, b] : {std::array<double, 3>{0, 0, 0}, {255, 255, 255}, {211, 211, 211}, {200, 30, 40},
                                {30, 40, 110}, {255, 253, 230}, {120.5, 80.25, 60}, {3, 2, 1}, {0, 255, 0}}) {
    cv::Mat one(1, 1, CV_32FC3, cv::Scalar(r / 255, g / 255, b / 255)), lab;
    cv::cvtColor(one, lab, cv::COLOR_RGB2Lab);
    const cv::Vec3f want = lab.at<cv::Vec3f>(0, 0);
    const cv::Vec3d got = SrgbToLab(r, g, b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 0.25) << r << "," << g << "," << b << " channel " << i;
  }
}
