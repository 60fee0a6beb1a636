#pragma once
// Where the frame goes for a marking the head finder suggested: the head size within the
// template's Min..Max whose frame the photo has room for. A marking the user drags keeps the
// template's Min.
#include <cstdint>
#include <optional>

#include "imaging/FrameGeometry.h"

namespace kadrio::photo {

// The head size for the suggested bar (crown at its top, chin at its bottom, in the pixels of
// `photo`'s coordinates), or nothing when no size within t.min..t.max keeps the frame inside.
std::optional<int32_t> SuggestedHeadSize(const Box& bar, const FrameTemplate& t, const Box& photo);

}  // namespace kadrio::photo
