// The marking's labels ("32 mm", "crown 6 mm") are white letters outlined in black, as the bar
// is haloed: readable on a white wall and on a dark coat alike.
#include "FormsFixture.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

struct Inks {
  int dark = 0;   // pixels of grey below 64
  int light = 0;  // pixels of grey above 224
};

// The label as the window draws it over the photo.
Inks InksOf(QLabel* label) {
  const QImage shot = Form1->grab(QRect(label->mapTo(Form1, QPoint(0, 0)), label->size())).toImage();
  Inks inks;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const int grey = qGray(shot.pixel(x, y));
      inks.dark += grey < 64;
      inks.light += grey > 224;
    }
  return inks;
}

}  // namespace

class MarkingLabels : public FormsTest {};

TEST_F(MarkingLabels, TheLettersShowOnWhiteAndOnBlack) {
  StartProgram();
  for (const QColor wall : {QColor(Qt::white), QColor(Qt::black)}) {
    SCOPED_TRACE(wall.name().toStdString());
    QImage photo(1080, 682, QImage::Format_RGB32);
    photo.fill(wall);
    ShowPhoto(photo);
    Form1->Image1MouseDown(Qt::LeftButton, {}, 0, 0);  // clears an earlier marking
    Drag(Form1->Image1, QPoint(250, 100), QPoint(250, 200));
    for (QLabel* label : {Form1->Label7, Form1->Label8}) {
      SCOPED_TRACE(label->text().toStdString());
      ASSERT_TRUE(label->isVisible());
      const Inks inks = InksOf(label);
      // The letters' white and the outline's black both show, whatever the wall.
      EXPECT_GE(inks.dark, 15) << "dark " << inks.dark << " light " << inks.light;
      EXPECT_GE(inks.light, 15) << "dark " << inks.dark << " light " << inks.light;
    }
  }
}
