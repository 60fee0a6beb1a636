#pragma once
// The box structure of a HEIF file as both the canvas check and the HEVC decoder read it:
// boxes, item types, item locations and item data. Reading past the file throws (ByteView).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats::heifbox {

constexpr uint32_t FourCC(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint32_t(uint8_t(t[3]));
}

// A box: its type and where its payload lies in the file.
struct Box {
  uint32_t type = 0;
  size_t start = 0, end = 0;  // payload
};

// The boxes laid one after another in [begin, end). A box that runs past its parent ends the
// list; at most 4096 are listed.
std::vector<Box> Children(const ByteView& v, size_t begin, size_t end);

uint64_t Unsigned(const ByteView& v, size_t at, int bytes);

struct Extent {
  uint64_t offset = 0, length = 0;
};

struct Location {
  int construction = 0;  // 0: file offsets, 1: inside idat
  uint64_t base = 0;
  std::vector<Extent> extents;
};

// Item id -> item type, from the iinf box.
std::map<uint32_t, uint32_t> ItemTypes(const ByteView& v, const Box& iinf);
// Item id -> where its data lies, from the iloc box.
std::map<uint32_t, Location> Locations(const ByteView& v, const Box& iloc);

// The first `want` bytes of an item's data, or fewer when it has fewer (an extent past the
// file or its idat box ends the data there).
std::vector<uint8_t> ItemBytes(const ByteView& v, const Location& location, std::optional<Box> idat, size_t want);

}  // namespace kadrio::formats::heifbox
