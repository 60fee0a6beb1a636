/*
 * Finds the canvas sizes that grid and overlay items declare, along with the item types, without
 * decoding a picture. ReadHeifItems collects the tables of the first top-level meta box, then
 * passes the data of each grid or overlay item it can locate to Descriptor. A read past the end
 * throws, and the catch turns that into a partial result.
 */
#include "formats/HeifBoxes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "formats/FormatSupport.h"
#include "formats/HeifBoxParts.h"

namespace kadrio::formats {

using namespace heifbox;

namespace {

std::optional<HeifCanvas> Descriptor(uint32_t item, uint32_t type, const std::vector<uint8_t>& d) {
  HeifCanvas canvas;
  canvas.item = item;
  canvas.type = type;
  const ByteView v(d.data(), d.size(), "HEIF");
  if (d.size() < 2) return std::nullopt;
  const bool wide = (d[1] & 1) != 0;
  size_t at = 2;
  if (type == FourCC("grid")) {
    if (d.size() < 4) return std::nullopt;
    // Both counts are stored less one: bytes 1 and 2 mean 2 x 3, so 6 tiles.
    canvas.tiles = (int(d[2]) + 1) * (int(d[3]) + 1);
    at = 4;
  } else {
    at = 2 + 8;  // the canvas fill colour
  }
  // A wide canvas has two 4-byte sides, a narrow one two 2-byte sides, so a narrow overlay needs 2
  // + 8 + 4 = 14 bytes.
  if (d.size() < at + (wide ? 8 : 4)) return std::nullopt;
  canvas.width = wide ? v.U32BE(at) : v.U16BE(at);
  canvas.height = wide ? v.U32BE(at + 4) : v.U16BE(at + 2);
  return canvas;
}

}  // namespace

std::string FourCCText(uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((type >> shift) & 0xff);
    text += c >= 0x20 && c < 0x7f ? c : '?';
  }
  return text;
}

HeifItems ReadHeifItems(const QByteArray& file) {
  HeifItems found;
  std::vector<HeifCanvas>& canvases = found.canvases;
  const ByteView v(file, "HEIF");
  try {
    for (const Box& meta : Children(v, 0, v.size())) {
      if (meta.type != FourCC("meta")) continue;
      std::map<uint32_t, uint32_t> types;
      std::map<uint32_t, Location> locations;
      std::optional<Box> idat;
      std::optional<uint32_t> primary;
      for (const Box& box : Children(v, meta.start + 4, meta.end)) {
        if (box.type == FourCC("pitm")) primary = v.U8(box.start) == 0 ? v.U16BE(box.start + 4) : v.U32BE(box.start + 4);
        else if (box.type == FourCC("iinf")) types = ItemTypes(v, box);
        else if (box.type == FourCC("iloc")) locations = Locations(v, box);
        else if (box.type == FourCC("idat")) idat = box;
      }
      if (primary && types.count(*primary)) found.primaryType = types[*primary];
      for (const auto& entry : types) found.types.push_back(entry.second);
      // Items are matched to their data only after the box loop, because iloc or idat may come
      // after iinf.
      for (const auto& [item, type] : types) {
        if (type != FourCC("grid") && type != FourCC("iovl")) continue;
        const auto where = locations.find(item);
        if (where == locations.end()) continue;
        // 20 bytes are enough: the longest descriptor read here, a wide overlay, takes 2 + 8 + 8 =
        // 18.
        if (auto canvas = Descriptor(item, type, ItemBytes(v, where->second, idat, 20))) canvases.push_back(*canvas);
      }
      break;  // the file's one top-level meta box
    }
  } catch (const Error&) {
    // A box that runs past the file: what was found so far stands; the library reports the rest.
  }
  return found;
}

}  // namespace kadrio::formats
