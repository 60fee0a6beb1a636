#pragma once
// The person set on a plain colour: the colours of the person estimated where the matte is
// partly transparent (hair, the outline), so the old background does not show through, then
// composed onto the colour.
#include <QImage>
#include <cstdint>
#include <vector>

namespace kadrio {

// How much of each pixel of a picture is the person: 0 background .. 255 person.
struct AlphaMatte {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> alpha;  // width * height, row by row
};

// A colour as 8-bit sRGB.
struct Rgb8 {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  bool operator==(const Rgb8&) const = default;
};

// Replaces the background of `picture` by `colour`: each pixel becomes
// alpha * F + (1 - alpha) * colour, where F is the person's own colour estimated from the
// picture and the matte (blur-fusion: the person's and the background's colours are blurred
// averages weighted by the matte, and the pixel's residue is shared between them by alpha;
// two passes, a wide one and a narrow one). Pixels of alpha 255 keep their value exactly.
// Works on a grid of cells of `kCompositeCell` pixels, so the extra memory is about 2 bytes a
// pixel whatever the picture. The picture is made 24-bit first; throws Error when the matte's
// size is not the picture's.
void ComposeOnColour(QImage& picture, const AlphaMatte& matte, Rgb8 colour);

inline constexpr int kCompositeCell = 4;

}  // namespace kadrio
