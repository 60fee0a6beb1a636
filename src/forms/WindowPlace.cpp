#include "forms/WindowPlace.h"

#include <algorithm>

namespace kadrio {

QRect PortraitOpening(const QRect& available) {
  const int height = available.height() * 2 / 3;
  const int width = std::min(available.width(), height * 4 / 5);
  QRect r(0, 0, width, height);
  r.moveCenter(available.center());
  return r;
}

}  // namespace kadrio
