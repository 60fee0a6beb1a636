#include "platform/widgets/Shape.h"

#include <QMouseEvent>
#include <QPainter>

namespace kadrio {

TShape::TShape(QWidget* owner) : QWidget(owner) {
  // The shape handles its own right press; no context-menu event goes to the window behind it.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void TShape::SetPenColor(const QColor& c) {
  penColor_ = c;
  update();
}

void TShape::SetPenClear(bool clear) {
  penClear_ = clear;
  update();
}

void TShape::SetBrush(BrushStyle style, const QColor& color) {
  brush_ = style;
  brushColor_ = color;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  if (w <= 0 || h <= 0) return;
  if (brush_ == BrushStyle::DiagonalCross && w > 2 && h > 2)
    painter.fillRect(1, 1, w - 2, h - 2, QBrush(brushColor_, Qt::DiagCrossPattern));
  if (!penClear_) {
    // A one-pixel outline on the outermost pixels of the rectangle.
    painter.fillRect(0, 0, w, 1, penColor_);
    painter.fillRect(0, h - 1, w, 1, penColor_);
    painter.fillRect(0, 0, 1, h, penColor_);
    painter.fillRect(w - 1, 0, 1, h, penColor_);
  }
}

void TShape::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->modifiers(), static_cast<int>(event->position().x()),
                 static_cast<int>(event->position().y()));
  event->accept();  // a press on the shape never reaches what lies beneath it
}

}  // namespace kadrio
