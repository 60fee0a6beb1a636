/*
 * Translates between background words, #RRGGBB text and the colour to paint. Words become colours
 * only through PaintColour, and PaintColourName searches those same colours backwards, so a shade
 * changed in that switch carries through to parsing and naming alike.
 */
#include "vision/BackgroundColour.h"

#include <cctype>
#include <cstdio>

namespace kadrio::vision {
namespace {

// Any and General are left out because PaintColour gives them white's colour, which already has
// its own word.
constexpr Background kWords[] = {Background::White, Background::OffWhite, Background::LightGrey,
                                 Background::LightBlue, Background::Cream};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

Rgb8 PaintColour(Background background) {
  switch (background) {
    case Background::OffWhite: return {245, 245, 240};
    case Background::LightGrey: return {211, 211, 211};
    case Background::LightBlue: return {200, 225, 240};
    case Background::Cream: return {255, 253, 230};
    default: return {254, 254, 254};
  }
}

std::optional<Rgb8> ParsePaintColour(const std::string& text) {
  if (text.size() == 7 && text[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = HexDigit(text[size_t(i) + 1])) < 0) return std::nullopt;
    // Two digits make one channel: in "#C8E1F0", C8 is 12 * 16 + 8 = 200, and the whole is 200,
    // 225, 240, the light blue.
    return Rgb8{uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
  }
  const std::optional<Background> word = ParseBackground(text);
  if (!word || *word == Background::Any || *word == Background::General) return std::nullopt;
  return PaintColour(*word);
}

const char* PaintColourList() { return "white, off-white, light grey, light blue, cream or #RRGGBB"; }

Rgb8 TemplatePaintColour(const std::string& background) {
  // Text that does not parse and a list holding only Any or General both end at white, where
  // ParsePaintColour would return nothing.
  if (const auto list = ParseBackgrounds(background))
    for (Background b : *list)
      if (b != Background::Any && b != Background::General) return PaintColour(b);
  return PaintColour(Background::White);
}

std::string PaintColourName(Rgb8 colour) {
  for (Background b : kWords)
    if (PaintColour(b) == colour) return BackgroundName(b);
  // Room for exactly seven characters and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
  return text;
}

}  // namespace kadrio::vision
