// The cut from the photo's own pixels: straightened only where the turned cut lies inside the
// photo, so no white wedge comes in at a corner; said when it is left level for want of room.
#include <gtest/gtest.h>

#include <QImage>

#include "ImagingTestSupport.h"
#include "imaging/FramePlacement.h"
#include "imaging/PhotoCut.h"
#include "imaging/bitmapstuff.h"
#include "photo/IdentityPhoto.h"
#include "vision/EyeLine.h"

using namespace kadrio;

namespace {

// The portrait turned by `degrees` about its middle.
QImage TurnedPortrait(double degrees) {
  const QImage img = QImage(QStringLiteral(KADRIO_TEST_DATA "/faces/monalisa.jpg")).convertToFormat(QImage::Format_RGB32);
  EXPECT_FALSE(img.isNull());
  return test::TurnedPicture(img, degrees).convertToFormat(kWorkingFormat);
}

// Pure-white pixels within `reach` of a corner: where a turned cut left the photo.
int WhiteAtCorners(const QImage& picture, int reach) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  int white = 0;
  for (int y = 0; y < reach; ++y)
    for (int x = 0; x < reach; ++x)
      for (QPoint p : {QPoint(x, y), QPoint(rgb.width() - 1 - x, y), QPoint(x, rgb.height() - 1 - y),
                       QPoint(rgb.width() - 1 - x, rgb.height() - 1 - y)})
        white += (rgb.pixel(p) & 0xFFFFFF) == 0xFFFFFF;
  return white;
}

}  // namespace

TEST(CutPhoto, StraightensOnlyWhereTheTurnedCutLiesInsideThePhoto) {
  const QImage photo = TurnedPortrait(-5);
  const auto eyes = vision::FindEyeLine(photo);
  ASSERT_TRUE(eyes);
  const Turn turn{eyes->rollDegrees, eyes->centreX, eyes->centreY};
  struct Case {
    const char* what;
    Box cut;
    bool straightened;
  };
  const Case cases[] = {
      {"a cut with room around it", Box{170, 120, 400, 514}, true},
      {"the whole photo: turned, its corners would leave it", Box{0, 0, photo.width(), photo.height()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(TurnedFrameInside(c.cut, photo.width(), photo.height(), turn), c.straightened);
    const photo::CutPixels made = photo::CutPhoto(photo, c.cut, CaptureTarget{}, true);
    EXPECT_EQ(WhiteAtCorners(made.picture, 12), 0);
    if (c.straightened) {
      EXPECT_TRUE(made.straightened.startsWith(QStringLiteral("Straightened "))) << made.straightened.toStdString();
    } else {
      EXPECT_EQ(made.straightened, QString::fromLatin1(kNotStraightenedText));
      EXPECT_EQ(made.picture, CutFrame(photo, c.cut));
    }
  }
  // Without Straighten, nothing is said.
  EXPECT_EQ(photo::CutPhoto(photo, cases[1].cut, CaptureTarget{}, false).straightened, QString());
}
