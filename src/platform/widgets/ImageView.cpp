#include "platform/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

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

QSize TImageRect::DeviceSizeOf(const TRect& r, qreal ratio) {
  return QSize(static_cast<int>(std::lround(r.Width() * ratio)), static_cast<int>(std::lround(r.Height() * ratio)));
}

void TImageRect::paintEvent(QPaintEvent*) {
  if (!hasGraphic_ || picture_.isNull()) return;
  const TRect r = ComputeRect();
  if (r.Width() <= 0 || r.Height() <= 0) return;
  QPainter painter(this);
  // The screen's own pixels: on a scaled screen (150 %, 200 %) the rectangle holds more
  // device pixels than logical ones, and the picture is scaled to those.
  // The engine's device is the surface really painted: the screen's backing store, or the
  // picture a capture renders the window into.
  const QPaintDevice* surface = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  const qreal ratio = surface ? surface->devicePixelRatioF() : devicePixelRatioF();
  const QSize size = DeviceSizeOf(r, ratio);
  const QRectF target(r.Left, r.Top, r.Width(), r.Height());
  if (size == picture_.size()) {
    painter.drawImage(target, picture_);
    return;
  }
  // A reduction averages the pixels it merges, so fine lines and detail stay visible; an
  // enlargement repeats whole pixels, so they stay sharp. Cached so a repaint of a large photo
  // does not scale it again.
  if (scaledFor_ != size) {
    const bool reduces = size.width() < picture_.width() || size.height() < picture_.height();
    // Qt smooth-scales a 24-bit picture (HEIC, WebP) through a 32-bit copy of its own and
    // back, at twice the cost of converting it first; the pixels come out the same.
    const bool packed = picture_.format() == QImage::Format_BGR888 || picture_.format() == QImage::Format_RGB888;
    scaledCache_ = (reduces && packed ? picture_.convertToFormat(QImage::Format_RGB32) : picture_)
                       .scaled(size, Qt::IgnoreAspectRatio, reduces ? Qt::SmoothTransformation : Qt::FastTransformation);
    scaledFor_ = size;
  }
  painter.drawImage(target, scaledCache_);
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
