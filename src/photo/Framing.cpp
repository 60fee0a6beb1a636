#include "photo/Framing.h"

namespace kadrio::photo {

std::optional<int32_t> SuggestedHeadSize(const Box& bar, const FrameTemplate& t, const Box& photo) {
  return HeadSizeInside(bar, t, photo);
}

}  // namespace kadrio::photo
