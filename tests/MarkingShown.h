#pragma once
// What the main window's marking shows, for tests that compare markings laid different ways,
// and a head finder's answer at fixed places of the picture.
#include <QImage>
#include <optional>
#include <sstream>
#include <string>

#include "forms/Unit1.h"
#include "vision/HeadFinder.h"

namespace kadrio::test {

// The head at fixed fractions of the picture: crown at (0.4639 w, 0.2947 h), chin at 0.5880 h.
// On a 1080 x 682 photo shown at 540 x 341 that is the drag (250, 100) -> (250, 200).
// Its eyes lie on the crown's column, 0.47 of the span above the chin.
inline vision::HeadSuggestion Face(double x, double crownY, double chinY, int faces = 1) {
  vision::HeadSuggestion h{x, crownY, chinY, faces};
  h.chinX = h.eyesX = x;
  h.eyesY = chinY - 0.47 * (chinY - crownY);
  return h;
}

inline std::optional<vision::HeadSuggestion> HeadAtFractions(const QImage& p) {
  return Face(501.0 / 1080 * p.width(), 201.0 / 682 * p.height(), 401.0 / 682 * p.height());
}

// Everything a marking shows, and the state the head-size steps and nudges work from.
inline std::string MarkingShown() {
  const TForm1& f = *Form1;
  std::ostringstream s;
  auto rect = [&s](const QRect& r) { s << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << "; "; };
  s << "shown " << f.Shape1->isVisible() << f.Shape2->isVisible() << f.Label7->isVisible() << f.Label8->isVisible()
    << "; bar ";
  rect(f.Shape1->geometry());
  s << "frame ";
  rect(f.Shape2->geometry());
  s << "caption " << f.windowTitle().toStdString() << "; size " << f.Label7->text().toStdString() << " at "
    << f.Label7->x() << ',' << f.Label7->y() << "; margin " << f.Label8->text().toStdString() << " at "
    << f.Label8->x() << ',' << f.Label8->y() << "; down " << f.DownX << ',' << f.DownY << " up " << f.UpY
    << "; px/mm " << double(f.PixelsPerMm) << "; field " << f.SizeVal->Value();
  return s.str();
}

}  // namespace kadrio::test
