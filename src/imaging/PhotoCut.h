#pragma once
// The frame cut from a photo's own pixels: the screen frame mapped onto the photo through the
// rectangle the photo is displayed in, and the cut itself (white where it leaves the photo).
// Used by the main window's full-resolution capture and by kadrio-cli photo.
#include <QImage>
#include <cstdint>
#include <optional>

#include "imaging/FrameGeometry.h"
#include "platform/types.h"

namespace kadrio {

// Maps one edge from a span of `fromExtent` pixels starting at `fromOrigin` onto a span of
// `toExtent` pixels starting at `toOrigin`: toOrigin + (v - fromOrigin) * toExtent / fromExtent,
// exactly, rounded to the nearest whole pixel with halves to the even one. Edges are mapped,
// not sizes, so the two ends of a span map to the two ends of the other and neighbouring
// boxes keep sharing their edges. `fromExtent` must be positive.
int64_t MapEdge(int64_t v, int64_t fromOrigin, int64_t fromExtent, int64_t toOrigin, int64_t toExtent);

// Maps each edge of `box` from the rectangle `from` onto the rectangle `to` with MapEdge
// (x with the widths, y with the heights). Both rectangles must have a positive size.
// Results beyond half the 32-bit range are held at it.
Box MapBox(const Box& box, const TRect& from, const TRect& to);

// The frame's rectangle in the photo's pixels, for a frame given in the coordinates of the
// view that shows a photoWidth x photoHeight photo in `displayed`. Each edge is mapped with
// MapEdge (the displayed rectangle's exact scale), so a frame over the whole displayed photo is
// the whole photo. Throws Error when the photo is not displayed, when the frame holds no photo
// pixel or when the cut would be larger than the program can hold. Edges far beyond the photo
// are pulled in to one frame's size off its edge: the cut is white there either way.
Box MapFrameToPhoto(const Box& frame, const TRect& displayed, int32_t photoWidth, int32_t photoHeight);

// The frame's pixels of `photo` as a new 24-bit picture; where the frame leaves the photo the
// pixels are white. With an outline colour (0xAARRGGBB; alpha ignored), the outermost rows and
// columns of the cut are drawn in it, as the frame's outline is in a capture of the window.
// Throws Error for a frame without pixels or one too large to hold.
QImage CutFrame(const QImage& photo, const Box& frame, std::optional<uint32_t> outline = std::nullopt);

}  // namespace kadrio
