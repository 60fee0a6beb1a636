#pragma once
// Where a picture view draws its picture: one rule for painting and for reporting.
#include <cstdint>

#include "platform/types.h"

namespace kadrio {

struct ViewSettings {
  bool stretch = false;
  bool proportional = true;
  bool center = false;
};

TRect DisplayedRectFor(int32_t pictureWidth, int32_t pictureHeight, int32_t clientWidth,
                       int32_t clientHeight, const ViewSettings& view);

}  // namespace kadrio
