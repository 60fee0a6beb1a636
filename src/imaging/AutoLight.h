#pragma once
// Auto light: one tone curve per channel that neutralises a colour cast on the skin, stretches a
// flat face and brings the face's exposure into the photo check's range, without clipping skin.
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kadrio {

// The face as an upright ellipse inscribed in this box, in the picture's pixels.
struct FaceArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What the curve does, for the status line and the tests.
struct LightCurve {
  std::array<std::array<uint8_t, 256>, 3> table{};  // blue, green, red
  bool changes = false;      // false: every table is the identity
  bool castNeutralised = false;
  bool stretched = false;
  int exposure = 0;          // 1 raised, -1 lowered, 0 left
};

// The curve for `picture` measured on the face (the middle of the picture, a third of its width
// and height, when no face is given). The face's cast is moved into natural skin (a* 5..25,
// b* 5..35 with a margin) by channel gains in linear light keeping its luminance; a face whose
// grey levels span fewer than 150 (1st to 99th percentile) is stretched about its middle, at
// most 2.5 times; its mean linear luminance is brought to 20 % when below 15 % and to 50 % when
// above 60 %. Throughout, the brightest 0.1 % of the face stays at or below grey 245 and the
// darkest above 5.
LightCurve AutoLightCurve(const QImage& picture, const std::optional<FaceArea>& face);

// Applies the curve to every pixel (the picture becomes 24-bit first).
void ApplyLightCurve(QImage& picture, const LightCurve& curve);

// The words for what the curve did: "Auto light: colour cast neutralised, contrast stretched,
// exposure raised", or "Auto light: the light was already right" when it changes nothing.
std::string AutoLightText(const LightCurve& curve);

}  // namespace kadrio
