/*
 * Turns raw HEIF bytes into box lists, item tables and item data by big-endian reads. Children
 * splits a range into boxes, and ItemTypes and Locations read the tables inside two of those boxes
 * into maps keyed by item id. ItemBytes then follows one Location to the bytes themselves. No
 * state is kept between calls, and a Box holds offsets only, so it must be used with the view it
 * was read from.
 */
#include "formats/HeifBoxParts.h"

#include <algorithm>

namespace kadrio::formats::heifbox {

std::vector<Box> Children(const ByteView& v, size_t begin, size_t end) {
  std::vector<Box> boxes;
  size_t at = begin;
  while (end - at >= 8 && boxes.size() < 4096) {
    uint64_t size = v.U32BE(at);
    const uint32_t type = v.U32BE(at + 4);
    size_t header = 8;
    if (size == 1) {
      size = uint64_t(v.U32BE(at + 8)) << 32 | v.U32BE(at + 12);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    // A size must cover at least its own header, so 2 to 7, or a 64-bit size under 16, ends the
    // list. This also keeps the loop moving forward.
    if (size < header || size > end - at) break;
    boxes.push_back(Box{type, at + header, at + size_t(size)});
    at += size_t(size);
  }
  return boxes;
}

// A width of 0 reads nothing and gives 0, which Locations relies on for fields the iloc box leaves
// out.
uint64_t Unsigned(const ByteView& v, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | v.U8(at + size_t(i));
  return value;
}

std::map<uint32_t, uint32_t> ItemTypes(const ByteView& v, const Box& iinf) {
  std::map<uint32_t, uint32_t> types;
  const int version = v.U8(iinf.start);
  const size_t first = iinf.start + 4 + (version == 0 ? 2 : 4);
  for (const Box& infe : Children(v, first, iinf.end)) {
    if (infe.type != FourCC("infe")) continue;
    const int infeVersion = v.U8(infe.start);
    if (infeVersion < 2) continue;  // before version 2 an entry names no item type
    const size_t at = infe.start + 4;
    const uint32_t id = infeVersion == 2 ? v.U16BE(at) : v.U32BE(at);
    // Two bytes of protection index sit between id and type, so the type starts at payload byte 8
    // in version 2 and at byte 10 in later versions.
    const size_t typeAt = at + (infeVersion == 2 ? 2 : 4) + 2;
    types[id] = v.U32BE(typeAt);
  }
  return types;
}

std::map<uint32_t, Location> Locations(const ByteView& v, const Box& iloc) {
  std::map<uint32_t, Location> locations;
  const int version = v.U8(iloc.start);
  size_t at = iloc.start + 4;
  // Each width is half a byte: 0x44 means 4-byte offsets and 4-byte lengths.
  const int offsetSize = v.U8(at) >> 4, lengthSize = v.U8(at) & 15;
  const int baseSize = v.U8(at + 1) >> 4;
  const int indexSize = version >= 1 ? v.U8(at + 1) & 15 : 0;
  at += 2;
  const uint32_t count = version < 2 ? v.U16BE(at) : v.U32BE(at);
  at += version < 2 ? 2 : 4;
  // The box end bounds the loop too, so a count far above the entries present stops there.
  for (uint32_t i = 0; i < count && at < iloc.end; ++i) {
    Location location;
    const uint32_t id = version < 2 ? v.U16BE(at) : v.U32BE(at);
    at += version < 2 ? 2 : 4;
    if (version >= 1) {
      location.construction = v.U16BE(at) & 15;
      at += 2;
    }
    at += 2;  // data reference index
    location.base = Unsigned(v, at, baseSize);
    at += size_t(baseSize);
    const uint16_t extents = v.U16BE(at);
    at += 2;
    for (uint16_t e = 0; e < extents; ++e) {
      at += size_t(indexSize);
      Extent extent;
      extent.offset = Unsigned(v, at, offsetSize);
      at += size_t(offsetSize);
      extent.length = Unsigned(v, at, lengthSize);
      at += size_t(lengthSize);
      location.extents.push_back(extent);
    }
    locations[id] = std::move(location);
  }
  return locations;
}

std::vector<uint8_t> ItemBytes(const ByteView& v, const Location& location, std::optional<Box> idat, size_t want) {
  std::vector<uint8_t> bytes;
  size_t areaStart = 0, areaEnd = v.size();
  if (location.construction == 1) {
    if (!idat) return bytes;
    areaStart = idat->start;
    areaEnd = idat->end;
  } else if (location.construction != 0) {
    return bytes;
  }
  for (const Extent& e : location.extents) {
    if (bytes.size() >= want) break;
    const uint64_t offset = location.base + e.offset;
    if (offset > areaEnd - areaStart) break;
    const size_t from = areaStart + size_t(offset);
    // A length of 0 means the rest of the area: up to the end of the file, or of the idat payload
    // for construction 1.
    size_t length = e.length == 0 ? areaEnd - from : size_t(std::min<uint64_t>(e.length, areaEnd - from));
    length = std::min(length, want - bytes.size());
    const uint8_t* p = v.At(from, length);
    bytes.insert(bytes.end(), p, p + length);
  }
  return bytes;
}

}  // namespace kadrio::formats::heifbox
