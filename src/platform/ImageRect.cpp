#include "platform/ImageRect.h"

#include "platform/numbers.h"

namespace kadrio {

TRect DisplayedRectFor(int32_t pictureWidth, int32_t pictureHeight, int32_t clientWidth, int32_t clientHeight,
                       const ViewSettings& view) {
  int32_t w = pictureWidth, h = pictureHeight;
  const int32_t cw = clientWidth, ch = clientHeight;
  const bool scale = view.stretch || (view.proportional && (w > cw || h > ch));
  if (scale) {
    if (view.proportional && w > 0 && h > 0) {
      // The aspect is rounded to double once; each quotient and product after it is formed
      // in extended precision from that double and then truncated. A result that would be a
      // whole number exactly can therefore come out one less (240 x 2/3 gives 159).
      const double aspect = static_cast<double>(static_cast<long double>(w) / static_cast<long double>(h));
      const long double a = aspect;
      if (w > h) {
        w = cw;
        h = static_cast<int32_t>(Trunc(static_cast<long double>(cw) / a));
        if (h > ch) {
          h = ch;
          w = static_cast<int32_t>(Trunc(static_cast<long double>(ch) * a));
        }
      } else {
        h = ch;
        w = static_cast<int32_t>(Trunc(static_cast<long double>(ch) * a));
        if (w > cw) {
          w = cw;
          h = static_cast<int32_t>(Trunc(static_cast<long double>(cw) / a));
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Rect(0, 0, w, h);
  if (view.center) {
    // Integer division truncates toward zero: -199 / 2 is -99.
    const auto dx = static_cast<int32_t>((static_cast<int64_t>(cw) - w) / 2);
    const auto dy = static_cast<int32_t>((static_cast<int64_t>(ch) - h) / 2);
    r = Rect(dx, dy, dx + w, dy + h);
  }
  return r;
}

}  // namespace kadrio
