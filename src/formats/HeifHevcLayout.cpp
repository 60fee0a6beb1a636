/*
 * Decides whether a HEIF file is simple enough for the HEVC decoder and, if so, describes its
 * tiles, canvas, turns and colour. ReadMeta first gathers the tables of the meta box into one
 * Meta; Describe then starts at the primary item and follows its references and properties through
 * that Meta. PropertiesOf sums up one item, and TileOf turns an item with that summary into coded
 * data. A doubt at a later stage gives nullopt instead of a partial layout, and a read past the
 * end ends the same way through the catch in ReadHevcLayout.
 */
#include "formats/HeifHevcLayout.h"

#include <algorithm>
#include <map>
#include <string>

#include "formats/HeifBoxParts.h"

namespace kadrio::formats {

using namespace heifbox;

namespace {

// A property of the ipco box and whether the item says it must be understood.
struct Association {
  uint32_t index = 0;  // 1-based into ipco
  bool essential = false;
};

// The tables as read, not yet checked against each other: an id in one map may be absent from the
// others, so users look it up with find. Boxes are offsets into the file.
struct Meta {
  std::map<uint32_t, uint32_t> types;
  std::map<uint32_t, Location> locations;
  std::optional<Box> idat;
  uint32_t primary = 0;
  std::vector<Box> properties;                                    // ipco's children
  std::map<uint32_t, std::vector<Association>> associations;     // item -> its properties, in order
  std::map<uint32_t, std::vector<uint32_t>> tilesOf;              // dimg: grid -> tiles, in order
  std::vector<std::pair<uint32_t, uint32_t>> auxiliaries;        // auxl: auxiliary item -> the item it serves
  bool doubleTiles = false;                                       // an item with two tile lists
};

void ReadAssociations(const ByteView& v, const Box& ipma, Meta& meta) {
  const int version = v.U8(ipma.start);
  // The flags are the three bytes after the version; their lowest bit selects 2-byte entries.
  const bool wideIndex = (v.U8(ipma.start + 3) & 1) != 0;
  size_t at = ipma.start + 4;
  const uint32_t entries = v.U32BE(at);
  at += 4;
  for (uint32_t e = 0; e < entries && at < ipma.end; ++e) {
    const uint32_t item = version < 1 ? v.U16BE(at) : v.U32BE(at);
    at += version < 1 ? 2 : 4;
    const int count = v.U8(at++);
    // Entries are appended, so an item listed twice, or in two ipma boxes, keeps all its
    // properties in reading order. That order matters, since turns are applied in it.
    std::vector<Association>& list = meta.associations[item];
    for (int i = 0; i < count; ++i) {
      if (wideIndex) {
        const uint16_t value = v.U16BE(at);
        at += 2;
        list.push_back({uint32_t(value & 0x7fff), (value & 0x8000) != 0});
      } else {
        const uint8_t value = v.U8(at++);
        // The top bit is the essential mark and the rest the index: 0x83 is property 3, essential.
        // The wide form says the same as 0x8003.
        list.push_back({uint32_t(value & 0x7f), (value & 0x80) != 0});
      }
    }
  }
}

void ReadReferences(const ByteView& v, const Box& iref, Meta& meta) {
  const int version = v.U8(iref.start);
  const int idBytes = version == 0 ? 2 : 4;
  for (const Box& ref : Children(v, iref.start + 4, iref.end)) {
    size_t at = ref.start;
    const uint32_t from = uint32_t(Unsigned(v, at, idBytes));
    at += size_t(idBytes);
    const uint16_t count = v.U16BE(at);
    at += 2;
    std::vector<uint32_t> to;
    for (uint16_t i = 0; i < count; ++i, at += size_t(idBytes)) to.push_back(uint32_t(Unsigned(v, at, idBytes)));
    if (ref.type == FourCC("dimg")) {
      // A second dimg list for the same item replaces the first, so the flag records that the
      // choice was ambiguous and Describe gives the file up.
      if (meta.tilesOf.count(from)) meta.doubleTiles = true;
      meta.tilesOf[from] = to;
    } else if (ref.type == FourCC("auxl")) {
      for (const uint32_t target : to) meta.auxiliaries.push_back({from, target});
    }
  }
}

// Reads the first top-level meta box and ignores later ones. Only the primary id is required here;
// other absent tables stay empty and are caught when an item is looked up.
std::optional<Meta> ReadMeta(const ByteView& v) {
  for (const Box& box : Children(v, 0, v.size())) {
    if (box.type != FourCC("meta")) continue;
    Meta meta;
    bool havePrimary = false;
    // meta is a full box, so four bytes of version and flags come before its children.
    for (const Box& child : Children(v, box.start + 4, box.end)) {
      if (child.type == FourCC("pitm")) {
        meta.primary = v.U8(child.start) == 0 ? v.U16BE(child.start + 4) : v.U32BE(child.start + 4);
        havePrimary = true;
      } else if (child.type == FourCC("iinf")) {
        meta.types = ItemTypes(v, child);
      } else if (child.type == FourCC("iloc")) {
        meta.locations = Locations(v, child);
      } else if (child.type == FourCC("idat")) {
        meta.idat = child;
      } else if (child.type == FourCC("iref")) {
        ReadReferences(v, child, meta);
      } else if (child.type == FourCC("iprp")) {
        // iprp and ipco have no version and flags, so their children start right at the payload.
        for (const Box& part : Children(v, child.start, child.end)) {
          if (part.type == FourCC("ipco")) meta.properties = Children(v, part.start, part.end);
          else if (part.type == FourCC("ipma")) ReadAssociations(v, part, meta);
        }
      }
    }
    if (!havePrimary) return std::nullopt;
    return meta;
  }
  return std::nullopt;
}

// What one item's properties say, as far as the decoder cares.
struct ItemProperties {
  // Points into Meta::properties, so the Meta must stay alive and unchanged while this is in use.
  const Box* config = nullptr;  // hvcC
  int width = 0, height = 0;    // ispe
  bool hasSize = false;
  std::vector<HeifTurn> turns;
  std::optional<std::pair<int, bool>> nclx;  // matrix, full range
  bool plain = true;                         // nothing the decoder cannot honour
};

// Folds the item's associations into one summary. An item without associations comes back plain
// but with no size or configuration: fine for a grid item, refused by TileOf for a coded picture.
// When a property is repeated the last one wins, except turns, which add up.
ItemProperties PropertiesOf(const ByteView& v, const Meta& meta, uint32_t item) {
  ItemProperties p;
  const auto found = meta.associations.find(item);
  if (found == meta.associations.end()) return p;
  for (const Association& a : found->second) {
    // Index 0 means no property is associated.
    if (a.index == 0) continue;
    if (a.index > meta.properties.size()) {
      p.plain = false;
      continue;
    }
    const Box& box = meta.properties[a.index - 1];
    const size_t size = box.end - box.start;
    if (box.type == FourCC("hvcC")) {
      p.config = &box;
    } else if (box.type == FourCC("ispe") && size >= 12) {
      const uint32_t w = v.U32BE(box.start + 4), h = v.U32BE(box.start + 8);
      if (w == 0 || h == 0 || w > 65535 || h > 65535) p.plain = false;
      p.width = int(w);
      p.height = int(h);
      p.hasSize = true;
    } else if (box.type == FourCC("irot") && size >= 1) {
      // The low two bits count quarter turns, so 3 is 270 degrees anticlockwise.
      p.turns.push_back({HeifTurn::Rotate, v.U8(box.start) & 3});
    } else if (box.type == FourCC("imir") && size >= 1) {
      p.turns.push_back({HeifTurn::Mirror, v.U8(box.start) & 1});
    } else if (box.type == FourCC("colr") && size >= 4) {
      if (v.U32BE(box.start) == FourCC("nclx")) {
        // An nclx payload is 4 bytes of type, three 2-byte codes (primaries, transfer, matrix) and
        // a byte whose top bit is full range: 11 in all, with the matrix at 8. Other colr types,
        // such as ICC profiles, are passed over and leave the item plain.
        if (size < 11) p.plain = false;
        else p.nclx = std::make_pair(int(v.U16BE(box.start + 8)), (v.U8(box.start + 10) & 0x80) != 0);
      }
    } else if (box.type == FourCC("pixi") && size >= 5) {
      const int channels = v.U8(box.start + 4);
      // Four bytes of version and flags, one channel count, then one depth per channel: three
      // channels need 8 bytes.
      if (size < size_t(5 + channels)) p.plain = false;
      for (int c = 0; c < channels && p.plain; ++c)
        if (v.U8(box.start + 5 + size_t(c)) != 8) p.plain = false;
    } else if (box.type == FourCC("clap") || box.type == FourCC("lsel") || box.type == FourCC("a1op")) {
      p.plain = false;  // cropping and layer selection are left to the library
    } else if (a.essential) {
      p.plain = false;
    }
  }
  return p;
}

// An hvcC record this decoder reads: 4:2:0, 4:2:2 or 4:4:4 at 8 bits.
bool PlainConfig(const ByteView& v, const Box& config) {
  // The fixed part of an hvcC record is 23 bytes; the fields read below lie inside it.
  if (config.end - config.start < 23) return false;
  // Chroma format 0 is monochrome, which is refused; 1, 2 and 3 are the three accepted samplings.
  // Depths are stored less 8, so 0 means 8 bits.
  const int chroma = v.U8(config.start + 16) & 3;
  const int lumaBits = (v.U8(config.start + 17) & 7) + 8, chromaBits = (v.U8(config.start + 18) & 7) + 8;
  return chroma != 0 && lumaBits == 8 && chromaBits == 8;
}

// Pairs an item's decoder configuration with its coded data. The configuration is copied, while
// the data is pointed at in the file where possible, which spares a copy of the compressed
// picture.
std::optional<HevcTile> TileOf(const ByteView& v, const Meta& meta, uint32_t item, const ItemProperties& p) {
  const auto type = meta.types.find(item);
  const auto where = meta.locations.find(item);
  if (type == meta.types.end() || type->second != FourCC("hvc1") || where == meta.locations.end()) return std::nullopt;
  if (!p.plain || !p.config || !p.hasSize || !PlainConfig(v, *p.config)) return std::nullopt;
  HevcTile tile;
  tile.config.assign(v.data() + p.config->start, v.data() + p.config->end);
  const Location& at = where->second;
  // An extent length of 0 means "to the end", which ItemBytes resolves, so such an item takes the
  // gathering path below.
  if (at.construction == 0 && at.extents.size() == 1 && at.extents[0].length > 0) {
    const uint64_t offset = at.base + at.extents[0].offset, length = at.extents[0].length;
    // Subtracting after the first test avoids the overflow that offset + length could have.
    if (offset > v.size() || length > v.size() - offset) return std::nullopt;
    tile.data = v.data() + offset;
    tile.size = size_t(length);
    return tile;
  }
  tile.gathered = ItemBytes(v, at, meta.idat, SIZE_MAX);
  if (tile.gathered.empty()) return std::nullopt;
  // The pointer refers to this tile's own vector. Moving a tile keeps that buffer and the pointer
  // valid; a copy would still point into the original's buffer, so tiles are moved into the
  // layout.
  tile.data = tile.gathered.data();
  tile.size = tile.gathered.size();
  return tile;
}

// Whether an auxiliary item of `item` is its transparency (an alpha plane the reader composes
// over white); depth maps and other auxiliary pictures do not change the picture shown.
bool HasAlpha(const ByteView& v, const Meta& meta, uint32_t item) {
  for (const auto& [auxiliary, target] : meta.auxiliaries) {
    if (target != item) continue;
    const auto found = meta.associations.find(auxiliary);
    // With no properties to tell what the auxiliary picture is, it is taken for alpha, which sends
    // the file to the library.
    if (found == meta.associations.end()) return true;
    for (const Association& a : found->second) {
      if (a.index == 0 || a.index > meta.properties.size()) continue;
      const Box& box = meta.properties[a.index - 1];
      if (box.type != FourCC("auxC") || box.end - box.start < 5) continue;
      // The type string follows four bytes of version and flags. Its length comes from the box, as
      // the closing zero may be absent, and anything after the first zero is cut off.
      const std::string urn(reinterpret_cast<const char*>(v.data() + box.start + 4), box.end - box.start - 4);
      const std::string name = urn.substr(0, urn.find('\0'));
      if (name.find("alpha") != std::string::npos || name == "urn:mpeg:hevc:2015:auxid:1") return true;
    }
  }
  return false;
}

std::optional<HevcLayout> Describe(const ByteView& v, const Meta& meta) {
  const auto type = meta.types.find(meta.primary);
  if (type == meta.types.end() || meta.doubleTiles || HasAlpha(v, meta, meta.primary)) return std::nullopt;
  const ItemProperties primary = PropertiesOf(v, meta, meta.primary);
  if (!primary.plain) return std::nullopt;
  HevcLayout layout;
  layout.turns = primary.turns;
  // The primary item's colour description takes precedence; a grid without one takes that of its
  // first tile.
  std::optional<std::pair<int, bool>> nclx = primary.nclx;

  if (type->second == FourCC("hvc1")) {
    auto tile = TileOf(v, meta, meta.primary, primary);
    if (!tile) return std::nullopt;
    layout.width = layout.tileWidth = primary.width;
    layout.height = layout.tileHeight = primary.height;
    layout.tiles.push_back(std::move(*tile));
  } else if (type->second == FourCC("grid")) {
    const auto where = meta.locations.find(meta.primary);
    const auto tiles = meta.tilesOf.find(meta.primary);
    if (where == meta.locations.end() || tiles == meta.tilesOf.end()) return std::nullopt;
    layout.grid = true;
    const std::vector<uint8_t> d = ItemBytes(v, where->second, meta.idat, 12);
    // Eight bytes is the narrow descriptor: version, flags, rows, columns and two 2-byte sides. A
    // wide one has 4-byte sides and needs 12.
    if (d.size() < 8 || d[0] != 0) return std::nullopt;
    const bool wide = (d[1] & 1) != 0;
    if (d.size() < size_t(wide ? 12 : 8)) return std::nullopt;
    layout.rows = d[2] + 1;
    layout.columns = d[3] + 1;
    const ByteView g(d.data(), d.size(), "HEIF");
    layout.width = int(wide ? g.U32BE(4) : g.U16BE(4));
    layout.height = int(wide ? g.U32BE(8) : g.U16BE(6));
    // A wide side above the int range turns negative in the conversion and is refused by the same
    // test.
    if (layout.width <= 0 || layout.height <= 0 || layout.width > 65535 || layout.height > 65535) return std::nullopt;
    // Each cell needs exactly one tile. A 4032 x 3024 canvas of 512 x 512 tiles takes 8 columns
    // (4096 covers 4032, 3584 would not) and 6 rows, so 48 tiles.
    if (tiles->second.size() != size_t(layout.rows) * size_t(layout.columns)) return std::nullopt;
    for (const uint32_t item : tiles->second) {
      const ItemProperties p = PropertiesOf(v, meta, item);
      if (!p.turns.empty()) return std::nullopt;  // a turned tile: left to the library
      if (layout.tiles.empty()) {
        layout.tileWidth = p.width;
        layout.tileHeight = p.height;
        if (!nclx) nclx = p.nclx;
      } else if (p.width != layout.tileWidth || p.height != layout.tileHeight) {
        return std::nullopt;
      }
      // One matrix and range serve the whole picture, so a tile that disagrees with them cannot be
      // described.
      if (p.nclx && nclx && *p.nclx != *nclx) return std::nullopt;
      auto tile = TileOf(v, meta, item, p);
      if (!tile) return std::nullopt;
      layout.tiles.push_back(std::move(*tile));
    }
    // The tiles must cover the canvas, and every one of them must show on it.
    if (int64_t(layout.tileWidth) * layout.columns < layout.width ||
        int64_t(layout.tileHeight) * layout.rows < layout.height ||
        int64_t(layout.tileWidth) * (layout.columns - 1) >= layout.width ||
        int64_t(layout.tileHeight) * (layout.rows - 1) >= layout.height)
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Without a colour description the defaults of HevcLayout stand: matrix 6, full range.
  if (nclx) {
    layout.matrix = nclx->first;
    layout.fullRange = nclx->second;
  }
  return layout;
}

}  // namespace

// The Meta is gone on return, so the layout keeps nothing that points into it: configurations are
// copies, and tile data lies in the file or in the tile itself.
std::optional<HevcLayout> ReadHevcLayout(const QByteArray& file) {
  const ByteView v(file, "HEIF");
  try {
    const std::optional<Meta> meta = ReadMeta(v);
    if (!meta) return std::nullopt;
    return Describe(v, *meta);
  } catch (const Error&) {
    return std::nullopt;  // a box past the file: the library says what is wrong
  }
}

}  // namespace kadrio::formats
