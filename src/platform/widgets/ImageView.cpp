/*
 * Keeps a picture and a separate held flag, and paints the picture into a rectangle computed from
 * its size, the widget's size and the settings. The scaled copy is keyed by target size alone, so
 * a change of pixels has to go through PictureChanged to be seen. Mouse presses and releases leave
 * as signals in widget coordinates, cut to whole pixels.
 */
#include "platform/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace kadrio {

TImageRect::TImageRect(QWidget* owner) : QWidget(owner) {}

TImageRect::~TImageRect() = default;

void TImageRect::SetPicture(const QImage& picture) {
  picture_ = picture;
  hasGraphic_ = true;
  PictureChanged();
}

void TImageRect::ClearPicture() {
  picture_ = QImage();
  hasGraphic_ = false;
  PictureChanged();
}

void TImageRect::PictureChanged() {
  scaledCache_ = QImage();
  // Without this reset, a new picture shown at the same size would be painted from the old scaled
  // copy.
  scaledFor_ = QSize();
  update();
}

TRect TImageRect::ComputeRect() const {
  return DisplayedRectFor(picture_.width(), picture_.height(), width(), height(), settings_);
}

// Works out the rectangle afresh and records it for LastRect. Painting calls ComputeRect instead,
// so a repaint never alters the recorded value.
TRect TImageRect::DisplayedRect() {
  lastRect_ = ComputeRect();
  return lastRect_;
}

int32_t TImageRect::DisplayedWidth() { return DisplayedRect().Width(); }

int32_t TImageRect::DisplayedHeight() { return DisplayedRect().Height(); }

void TImageRect::SetSmoothReduction(bool on) {
  if (smoothReduction_ == on) return;
  smoothReduction_ = on;
  // Clearing the size is enough: the next paint that scales finds a mismatch and overwrites the
  // cache.
  scaledFor_ = QSize();
  update();
}

void TImageRect::paintEvent(QPaintEvent*) {
  if (!hasGraphic_ || picture_.isNull()) return;
  const TRect r = ComputeRect();
  if (r.Width() <= 0 || r.Height() <= 0) return;
  QPainter painter(this);
  const QSize size(r.Width(), r.Height());
  if (size == picture_.size()) {
    painter.drawImage(QPoint(r.Left, r.Top), picture_);
    return;
  }
  // Whole rows and columns dropped or repeated, no smoothing (unless a reduction is to be
  // smooth); cached so a repaint of a large photo does not scale it again.
  if (scaledFor_ != size) {
    // Neither side may grow: 4000 x 3000 into 800 x 600 can be smoothed, but 100 x 50 into 50 x 60
    // cannot.
    const bool smooth = smoothReduction_ && size.width() <= picture_.width() && size.height() <= picture_.height();
    scaledCache_ = picture_.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    scaledFor_ = size;
  }
  painter.drawImage(QPoint(r.Left, r.Top), scaledCache_);
}

void TImageRect::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->modifiers(), static_cast<int>(event->position().x()),
                 static_cast<int>(event->position().y()));
  // A right press is left to the window, which opens its menu.
  if (event->button() == Qt::RightButton) event->ignore();
}

void TImageRect::mouseReleaseEvent(QMouseEvent* event) {
  emit mouseUp(event->button(), event->modifiers(), static_cast<int>(event->position().x()),
               static_cast<int>(event->position().y()));
}

}  // namespace kadrio
