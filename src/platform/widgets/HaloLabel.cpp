#include "platform/widgets/HaloLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace kadrio {

void HaloLabel::SetHalo(const QColor& color, qreal width) {
  halo_ = color;
  width_ = width;
  update();
}

void HaloLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = contentsRect();
  const QFontMetrics fm(font());
  QPainterPath path;
  // On the text's baseline, centred in height as the label centres it.
  path.addText(r.left(), r.top() + (r.height() - fm.height()) / 2 + fm.ascent(), font(), text());
  p.strokePath(path, QPen(halo_, width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.fillPath(path, palette().color(QPalette::WindowText));
}

}  // namespace kadrio
