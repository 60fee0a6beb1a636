#pragma once
// What the HEVC decoder of HEIC files needs to know about a file, read from its boxes: the
// primary picture's coded items (one, or the tiles of a grid), their decoder set-up, the
// canvas, the turns and mirrorings to apply and the colour matrix.
//
// Only the plain case is described: the primary item an 8-bit HEVC picture or a grid of
// equal-sized HEVC tiles, without cropping, transparency or any property that must be
// understood and is not. Anything else gives no layout, and the file is left to libheif.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace kadrio::formats {

// One step of the file's own geometry, in the order the file lists them.
struct HeifTurn {
  enum Kind { Rotate, Mirror } kind = Rotate;
  int value = 0;  // Rotate: quarter turns anticlockwise (0..3); Mirror: the imir box's axis (0 or 1)
};

struct HevcTile {
  std::vector<uint8_t> config;  // the hvcC box's payload
  // The item's coded data, NAL units each after its length: in the file itself when it lies
  // there in one piece (as phones and libheif write it), else gathered into `gathered`.
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<uint8_t> gathered;
};

struct HevcLayout {
  int width = 0, height = 0;          // the canvas before the turns
  bool grid = false;                  // a grid item, or a single picture
  int columns = 1, rows = 1;          // of tiles; 1 x 1 for a single picture
  int tileWidth = 0, tileHeight = 0;  // each tile's size (ispe)
  std::vector<HevcTile> tiles;        // in rows, left to right
  std::vector<HeifTurn> turns;
  int matrix = 6;                     // the colour matrix (nclx matrix_coefficients)
  bool fullRange = true;
};

// The layout of the file's primary picture, or nothing when the file is beyond the plain
// case or its boxes cannot be followed. The tiles may point into `file`, which must outlive it.
std::optional<HevcLayout> ReadHevcLayout(const QByteArray& file);

}  // namespace kadrio::formats
