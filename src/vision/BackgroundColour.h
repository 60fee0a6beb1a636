#pragma once
// The colour a replaced background is painted in: a document's colour word or #RRGGBB.
#include <optional>
#include <string>

#include "imaging/Composite.h"
#include "vision/PhotoCheck.h"

namespace kadrio::vision {

// The sRGB colour painted for a document's colour: white 254,254,254; off-white 245,245,240;
// light grey 211,211,211; light blue 200,225,240; cream 255,253,230 (each the photo check's
// first reference for its word, so background_colour passes at ΔE 0; white one level below pure
// white, ΔE 0.4, because rows of pure white at the edge are how the check finds a frame that ran
// past the photo). The general rule and "any" take white.
Rgb8 PaintColour(Background background);

// A colour word as ParseBackground reads it ("any" excepted) or "#RRGGBB"; nothing for anything else.
std::optional<Rgb8> ParsePaintColour(const std::string& text);

// The colours ParsePaintColour takes, for messages: "white, off-white, light grey, light blue,
// cream or #RRGGBB".
const char* PaintColourList();

// The colour for a template's Background: its first word, white when it names none (absent,
// "any", or not a colour).
Rgb8 TemplatePaintColour(const std::string& background);

// "white", "light blue", ... for a colour that is one of the words; "#C8E1F0" otherwise.
std::string PaintColourName(Rgb8 colour);

}  // namespace kadrio::vision
