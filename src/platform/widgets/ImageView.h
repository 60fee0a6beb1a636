#pragma once
// TImageRect: the picture view of both windows. It draws its picture into the rectangle
// that DisplayedRect reports (one rule for both), with a plain nearest-neighbour stretch.
#include <QImage>
#include <QWidget>

#include "platform/ImageRect.h"
#include "platform/types.h"

namespace kadrio {

class TImageRect : public QWidget {
  Q_OBJECT
 public:
  explicit TImageRect(QWidget* owner = nullptr);
  ~TImageRect() override;

  // The picture: a graphic may be held or not; an empty (0 x 0) graphic still counts as held.
  bool HasGraphic() const { return hasGraphic_; }
  const QImage& Picture() const { return picture_; }
  // Mutable access for routines that change the picture in place; call PictureChanged() after.
  QImage& MutablePicture() { return picture_; }
  void SetPicture(const QImage& picture);
  void ClearPicture();
  void PictureChanged();

  ViewSettings& Settings() { return settings_; }
  // A picture drawn smaller than it is is filtered smoothly instead of dropping rows and
  // columns; off by default. Only the drawing changes, never the picture.
  void SetSmoothReduction(bool on);

  TRect DisplayedRect();
  int32_t DisplayedWidth();
  int32_t DisplayedHeight();
  TRect LastRect() const { return lastRect_; }

 signals:
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TRect ComputeRect() const;

  QImage picture_;
  bool hasGraphic_ = false;
  ViewSettings settings_;
  TRect lastRect_;
  // The picture scaled to the last painted rectangle, kept until either changes.
  QImage scaledCache_;
  QSize scaledFor_;
  bool smoothReduction_ = false;
};

}  // namespace kadrio
