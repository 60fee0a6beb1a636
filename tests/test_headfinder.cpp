// The head finder on real faces (labelled by eye), on pictures without a face, on tiny and odd
// pictures, in every pixel format, turned, enlarged, cancelled and from several threads.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "vision/FaceModels.h"
#include "vision/HeadFinder.h"
#include "vision/Sampling.h"
#include "vision/SmallFaces.h"

using namespace kadrio;
using kadrio::vision::FindHead;
using kadrio::vision::HeadSuggestion;

namespace {

struct Face {
  const char* file;
  std::optional<double> crownY;  // nothing: not labelled (a cap)
  double crownX;
  double capOrCrownY;            // for the head height the tolerance is taken from
  double chinY;
  double Height() const { return chinY - capOrCrownY; }
};

// tests/data/faces/README.md
const Face kFaces[] = {
    {"astronaut.jpg", 16, 230, 16, 180},
    {"hopper.jpg", std::nullopt, 265, 28, 328},
    {"monalisa.jpg", 87, 370, 87, 406},
};

QImage LoadFace(const char* file) {
  QImage img(test::DataPath(QStringLiteral("faces/") + QString::fromLatin1(file)));
  EXPECT_FALSE(img.isNull()) << file;
  return img;
}

// Checks a suggestion against the labels, scaled by `scale` and shifted by `offset`.
void ExpectNear(const std::optional<HeadSuggestion>& s, const Face& f, double tolerance, double scale = 1,
                QPointF offset = {}) {
  ASSERT_TRUE(s.has_value());
  const double height = f.Height() * scale;
  EXPECT_NEAR(s->chinY, offset.y() + f.chinY * scale, tolerance * height);
  if (f.crownY) {
    EXPECT_NEAR(s->crownY, offset.y() + *f.crownY * scale, tolerance * height);
  }
  // The crown point lies on the head's middle line, which need not pass through the top of
  // the hair: it only has to be on the head.
  EXPECT_NEAR(s->crownX, offset.x() + f.crownX * scale, 0.2 * height);
}

QImage Filled(int w, int h, QImage::Format format, QColor colour) {
  QImage img(w, h, format);
  img.fill(colour);
  return img;
}

QImage Noise(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = rng() | 0xFF000000u;
  }
  return img;
}

// Shapes and text that have edges and colours but no face.
QImage Drawing() {
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(QColor(200, 210, 230));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(240, 200, 60));
  p.drawEllipse(QPointF(400, 260), 150, 190);
  p.setBrush(QColor(30, 120, 40));
  p.drawRect(50, 400, 700, 150);
  p.setBrush(QColor(120, 60, 20));
  for (int i = 0; i < 6; ++i) p.drawRect(60 + i * 120, 80, 40, 300);
  p.setFont(QFont(QStringLiteral("Sans"), 40));
  p.drawText(QRect(0, 0, 800, 80), Qt::AlignCenter, QStringLiteral("Kadrio 2026"));
  return img;
}

// A busy outdoor-like ground: a sky, then many coloured shapes and lines, so that no tile is
// flat and the person mask has little to go on.
QImage BusyGround(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h / 2.0);
  sky.setColorAt(0, QColor(70, 120, 200));
  sky.setColorAt(1, QColor(220, 230, 240));
  p.fillRect(img.rect(), sky);
  std::uniform_int_distribution<int> channel(0, 255), x(0, w), y(h / 4, h), size(w / 150, w / 10);
  for (int i = 0; i < 400; ++i) {
    p.setBrush(QColor(channel(rng), channel(rng), channel(rng)));
    const int sw = size(rng), sh = size(rng);
    if (i % 3)
      p.drawEllipse(x(rng), y(rng) - sh, sw, sh);
    else
      p.drawRect(x(rng), y(rng) - sh, sw, sh);
  }
  return img;
}

// `face` drawn into `picture` at each place, scaled so its head is `head` pixels tall.
void Place(QImage& picture, const Face& f, double head, const std::vector<QPointF>& at) {
  const QImage face = LoadFace(f.file);
  const double scale = head / f.Height();
  QPainter p(&picture);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const QPointF& a : at) p.drawImage(QRectF(a, QSizeF(face.width() * scale, face.height() * scale)), face);
}

}  // namespace

TEST(HeadFinder, FindsTheLabelledCrownAndChinOnPortraits) {
  for (const Face& f : kFaces) {
    SCOPED_TRACE(f.file);
    ExpectNear(FindHead(LoadFace(f.file)), f, 0.03);
  }
}

TEST(HeadFinder, GivesTheSameHeadInEveryPixelFormat) {
  const Face& f = kFaces[0];
  const QImage face = LoadFace(f.file);
  const auto reference = FindHead(face);
  ASSERT_TRUE(reference.has_value());
  for (QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
        QImage::Format_BGR888, QImage::Format_RGBX8888, QImage::Format_RGBA8888, QImage::Format_RGB16,
        QImage::Format_RGBA64, QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_Grayscale16}) {
    SCOPED_TRACE(format);
    // Colours reduced to a palette or to grey change the pixels a little; the head stays put.
    ExpectNear(FindHead(face.convertToFormat(format)), f, 0.03);
  }
}

TEST(HeadFinder, FindsAFaceInABigPhotoAndWhereItWasPlaced) {
  // The portrait enlarged 2.5 times in a 4000 x 3000 frame of plain grey, off centre.
  const Face& f = kFaces[2];
  const double scale = 2.5;
  const QPointF at(1900, 80);
  QImage big = Filled(4000, 3000, QImage::Format_RGB32, QColor(128, 128, 128));
  {
    QPainter p(&big);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage face = LoadFace(f.file);
    p.drawImage(QRectF(at, QSizeF(face.width() * scale, face.height() * scale)), face);
  }
  ExpectNear(FindHead(big), f, 0.03, scale, at);
}

TEST(HeadFinder, FindsATurnedFace) {
  // Turned 15 degrees about the chin, the chin stays where it was; the crown moves sideways
  // along the turned middle line but stays about as high.
  const Face& f = kFaces[0];
  const QImage face = LoadFace(f.file);
  for (double degrees : {15.0, -15.0}) {
    SCOPED_TRACE(degrees);
    QImage turned = Filled(face.width(), face.height(), QImage::Format_RGB32, Qt::white);
    {
      QPainter p(&turned);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.translate(f.crownX, f.chinY);
      p.rotate(degrees);
      p.translate(-f.crownX, -f.chinY);
      p.drawImage(0, 0, face);
    }
    const auto s = FindHead(turned);
    ASSERT_TRUE(s.has_value());
    const double height = f.Height();
    EXPECT_NEAR(s->chinY, f.chinY, 0.06 * height);
    // The head's top in the turned picture is lower by about (1 - cos) of the height.
    EXPECT_NEAR(s->crownY, f.chinY - height * std::cos(degrees * M_PI / 180), 0.08 * height);
    EXPECT_NEAR(s->crownX, f.crownX + height * std::sin(degrees * M_PI / 180), 0.15 * height);
  }
  // Lying on its side, the face is still found.
  EXPECT_TRUE(FindHead(face.transformed(QTransform().rotate(90))).has_value());
}

TEST(HeadFinder, FindsNothingWithoutAFace) {
  const struct {
    const char* name;
    QImage picture;
  } cases[] = {
      {"white", Filled(640, 480, QImage::Format_RGB32, Qt::white)},
      {"black", Filled(480, 640, QImage::Format_RGB32, Qt::black)},
      {"skin colour", Filled(600, 800, QImage::Format_RGB888, QColor(224, 172, 140))},
      {"noise", Noise(640, 480, 7)},
      {"drawing", Drawing()},
      {"non-face photo", QImage(test::DataPath(QStringLiteral("testorig.jpg")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.picture.isNull());
    EXPECT_FALSE(FindHead(c.picture).has_value());
  }
}

TEST(HeadFinder, TinyAndOddPicturesGiveNothing) {
  QImage mono(40, 40, QImage::Format_Mono);
  mono.fill(1);
  const QImage pictures[] = {
      QImage(),
      Filled(1, 1, QImage::Format_RGB32, Qt::white),
      Filled(1, 700, QImage::Format_ARGB32, Qt::red),
      Filled(700, 1, QImage::Format_Grayscale8, Qt::gray),
      Filled(15, 15, QImage::Format_RGB888, Qt::blue),
      Filled(16, 16, QImage::Format_ARGB32_Premultiplied, QColor(10, 20, 30, 40)),
      Filled(17, 3000, QImage::Format_Grayscale8, Qt::darkGray),
      Noise(3000, 17, 3),
      mono,
      // Only the corner of the face: not enough of it to be sure.
      LoadFace("astronaut.jpg").copy(0, 0, 24, 24),
  };
  for (const QImage& picture : pictures) {
    SCOPED_TRACE(::testing::Message() << picture.width() << "x" << picture.height() << " " << picture.format());
    EXPECT_FALSE(FindHead(picture).has_value());
  }
}

TEST(HeadFinder, HonoursCancel) {
  const QImage face = LoadFace("astronaut.jpg");
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(FindHead(face, &cancel).has_value());
  cancel = false;
  EXPECT_TRUE(FindHead(face, &cancel).has_value());
}

TEST(HeadFinder, SeveralThreadsAtOnceGetWhatOneGets) {
  std::vector<QImage> faces;
  std::vector<std::optional<HeadSuggestion>> alone;
  for (const Face& f : kFaces) {
    faces.push_back(LoadFace(f.file));
    alone.push_back(FindHead(faces.back()));
  }
  std::vector<std::optional<HeadSuggestion>> together(faces.size() * 2);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < together.size(); ++i)
    threads.emplace_back([&, i] { together[i] = FindHead(faces[i % faces.size()]); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < together.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = alone[i % faces.size()];
    const auto& b = together[i];
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->crownX, b->crownX);
    EXPECT_DOUBLE_EQ(a->crownY, b->crownY);
    EXPECT_DOUBLE_EQ(a->chinY, b->chinY);
  }
}

// Three people at different sizes: each is found once, the largest first, each knowing how many
// there are; FindHead gives the largest.
TEST(HeadFinder, FindsEveryFaceLargestFirst) {
  const Face& f = kFaces[0];
  const QImage face = LoadFace(f.file);
  QImage group = Filled(1300, 560, QImage::Format_RGB32, QColor(70, 90, 60));
  const struct {
    double scale;
    QPointF at;
  } placed[] = {{0.8, {885, 100}}, {1.0, {380, 20}}, {0.7, {10, 190}}};  // largest: the second
  {
    QPainter p(&group);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& pl : placed)
      p.drawImage(QRectF(pl.at, QSizeF(face.width() * pl.scale, face.height() * pl.scale)), face);
  }
  const std::vector<HeadSuggestion> heads = kadrio::vision::FindHeads(group);
  ASSERT_EQ(heads.size(), 3u);
  const int order[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heads[i].facesFound, 3);
    ExpectNear(heads[i], f, 0.06, placed[order[i]].scale, placed[order[i]].at);
  }
  const auto largest = FindHead(group);
  ASSERT_TRUE(largest.has_value());
  EXPECT_DOUBLE_EQ(largest->chinY, heads[0].chinY);
  EXPECT_EQ(largest->facesFound, 3);
  // One face alone says one.
  EXPECT_EQ(FindHead(face)->facesFound, 1);
}

// A face 1/40 of the picture's shorter side across (its head about 1/25 of it, as in a
// full-length or group photo), too small for the detectors on the whole picture, is found by
// the second search.
TEST(HeadFinder, FindsASmallFaceInALargePicture) {
  const Face& f = kFaces[0];
  const QImage face = LoadFace(f.file);
  const double scale = 3000.0 / 25 / f.Height();
  for (const QPointF at : {QPointF(2630, 1810), QPointF(40, 2700), QPointF(1020, 760)}) {
    SCOPED_TRACE(::testing::Message() << at.x() << "," << at.y());
    QImage big = Filled(4000, 3000, QImage::Format_RGB32, QColor(150, 140, 120));
    {
      QPainter p(&big);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(at, QSizeF(face.width() * scale, face.height() * scale)), face);
    }
    ExpectNear(FindHead(big), f, 0.08, scale, at);
  }
}

// Leaves of many colours right above the hair (tests/data/faces/README.md): the person mask fades
// out slowly into them, and the crown stays on the hair.
TEST(HeadFinder, KeepsTheCrownOnTheHairAgainstABusyBackground) {
  ExpectNear(FindHead(LoadFace("astronaut-blobs.jpg")), kFaces[0], 0.03);
}

// A 24 MP scene whose backdrop changes 85 pixels above the hair, the head about a quarter of the
// photo's height: the crown stays on the hair, not on the backdrop's edge.
TEST(HeadFinder, KeepsTheCrownOnTheHairBelowAnEdgeInTheBackdrop) {
  const Face& f = kFaces[0];
  const QImage face = LoadFace(f.file);
  const double scale = 940 / f.Height();
  const QPointF at(1500, 600);
  const struct {
    const char* name;
    QColor below, above;
  } backdrops[] = {
      {"darker above", QColor(180, 175, 165), QColor(95, 90, 80)},
      {"lighter above", QColor(120, 110, 100), QColor(235, 235, 230)},
      {"hair-coloured above", QColor(200, 200, 205), QColor(150, 115, 70)},
  };
  for (const auto& b : backdrops) {
    SCOPED_TRACE(b.name);
    QImage scene = Filled(6000, 4000, QImage::Format_RGB32, b.below);
    {
      QPainter p(&scene);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(at, QSizeF(face.width() * scale, face.height() * scale)), face);
      p.fillRect(QRectF(0, 0, 6000, at.y() + *f.crownY * scale - 85), b.above);
    }
    ExpectNear(FindHead(scene), f, 0.03, scale, at);
  }
}

// Small faces (heads of 1/25 of the shorter side) where the first search sees none: on a busy
// ground, several people far apart, a group side by side, and far-off people beside a nearer
// one (a head of 1/12, too small for the first search too). Every one is found once.
TEST(HeadFinder, FindsEverySmallFace) {
  const Face& f = kFaces[0];
  struct Placed {
    QPointF at;
    double head;  // crown to chin, in 1/25 of the shorter side
  };
  const struct {
    const char* name;
    QSize size;
    bool busy;
    std::vector<Placed> faces;
  } cases[] = {
      {"one on a busy ground", {6000, 4000}, true, {{{2500, 700}, 1}}},
      {"one low on a busy ground", {4000, 3000}, true, {{{900, 2400}, 1}}},
      {"three far apart", {6000, 4000}, false, {{{300, 400}, 1}, {{2900, 1900}, 1}, {{5200, 3300}, 1}}},
      {"a group side by side",
       {6000, 4000},
       false,
       {{{2000, 1500}, 1}, {{2250, 1520}, 1}, {{2500, 1490}, 1}, {{2750, 1510}, 1}}},
      {"two far off beside a nearer one",
       {6000, 4000},
       true,
       {{{1000, 1200}, 25.0 / 12}, {{3800, 600}, 1}, {{4700, 2600}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture = c.busy ? BusyGround(c.size.width(), c.size.height(), 3)
                            : Filled(c.size.width(), c.size.height(), QImage::Format_RGB32, QColor(150, 140, 120));
    const double unit = std::min(c.size.width(), c.size.height()) / 25.0;
    for (const Placed& p : c.faces) Place(picture, f, p.head * unit, {p.at});
    const std::vector<HeadSuggestion> heads = kadrio::vision::FindHeads(picture);
    EXPECT_EQ(heads.size(), c.faces.size());
    for (const Placed& p : c.faces) {
      SCOPED_TRACE(::testing::Message() << p.at.x() << "," << p.at.y());
      const double head = p.head * unit, scale = head / f.Height();
      const double chin = p.at.y() + f.chinY * scale, x = p.at.x() + f.crownX * scale;
      const auto near = std::find_if(heads.begin(), heads.end(), [&](const HeadSuggestion& h) {
        return std::abs(h.crownX - x) < 0.5 * head && std::abs(h.chinY - chin) < 0.5 * head;
      });
      ASSERT_NE(near, heads.end());
      ExpectNear(*near, f, 0.08, scale, p.at);
    }
  }
}

// The tiles of the small-face search: square, inside the picture, small enough that the smallest
// head keeps 21 pixels in the detector's 192, and overlapping so that every such head lies whole
// in one; none on flat or slowly shaded ground, only those around a spot on a plain one.
TEST(HeadFinder, SmallFaceTilesCoverThePictureWhereItIsNotFlat) {
  for (const cv::Size size : {cv::Size(1200, 800), cv::Size(1333, 1000), cv::Size(1024, 576), cv::Size(2047, 900),
                              cv::Size(300, 1500), cv::Size(200, 200)}) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    cv::Mat noise(size, CV_8UC3);
    cv::randu(noise, 0, 256);
    const std::vector<cv::Rect> tiles = kadrio::vision::SmallFaceTiles(noise);
    ASSERT_FALSE(tiles.empty());
    const int shorter = std::min(size.width, size.height);
    const int head = int(std::ceil(shorter / 25.0));
    for (const cv::Rect& t : tiles) {
      EXPECT_EQ(t.width, t.height);
      EXPECT_EQ(t & cv::Rect(0, 0, size.width, size.height), t);
      EXPECT_LE(t.width, std::max(std::min(192, shorter), int(shorter / 25.0 * 192 / 21) + 1));
    }
    // Every head-sized square, at every place, lies whole in a tile.
    for (int y = 0; y + head <= size.height; y += 5)
      for (int x = 0; x + head <= size.width; x += 5) {
        const cv::Rect square(x, y, head, head);
        const bool inside = std::any_of(tiles.begin(), tiles.end(), [&](const cv::Rect& t) { return (t & square) == square; });
        ASSERT_TRUE(inside) << x << "," << y;
      }

    cv::Mat plain(size, CV_8UC3, cv::Scalar(150, 140, 120));
    EXPECT_TRUE(kadrio::vision::SmallFaceTiles(plain).empty());
    cv::Mat shaded(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
      cv::Vec3b* row = shaded.ptr<cv::Vec3b>(y);
      for (int x = 0; x < size.width; ++x) row[x] = cv::Vec3b::all(uchar(255 * x / (size.width - 1)));
    }
    EXPECT_TRUE(kadrio::vision::SmallFaceTiles(shaded).empty());
    const cv::Point spot(size.width * 2 / 3, size.height / 3);
    cv::circle(plain, spot, std::max(2, head / 4), cv::Scalar(30, 30, 30), cv::FILLED);
    const std::vector<cv::Rect> near = kadrio::vision::SmallFaceTiles(plain);
    ASSERT_FALSE(near.empty());
    EXPECT_LE(near.size(), 4u);
    for (const cv::Rect& t : near) EXPECT_TRUE(cv::Rect(t.x - head, t.y - head, t.width + 2 * head, t.height + 2 * head).contains(spot));
  }
}

// The small-face search finds the small face, and once cancelled, starts no crop and finds none.
TEST(HeadFinder, SmallFaceSearchStopsWhenCancelled) {
  QImage picture = BusyGround(6000, 4000, 3);
  Place(picture, kFaces[0], 4000 / 25.0, {{2500, 700}});
  kadrio::vision::FaceModels* models = kadrio::vision::SharedFaceModels();
  ASSERT_NE(models, nullptr);
  const kadrio::vision::WorkingCopy work = kadrio::vision::MakeWorkingCopy(picture, 1024);
  std::lock_guard lock(models->mutex);
  std::atomic<bool> cancel{false};
  EXPECT_FALSE(kadrio::vision::DetectSmallFaces(work.rgb, *models, &cancel).empty());
  cancel = true;
  EXPECT_TRUE(kadrio::vision::DetectSmallFaces(work.rgb, *models, &cancel).empty());
}
