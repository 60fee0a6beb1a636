#pragma once
// The few HEIF boxes the reader looks at itself, before the library decodes anything.
//
// A derived picture (a grid of tiles, an overlay) carries its own canvas size in its item's
// data, and the library allocates that canvas however small the sizes it reports are: a file
// of a few hundred bytes can ask for gigabytes. The reader therefore reads every such
// descriptor in the file and holds its canvas to the picture budget first.
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

namespace kadrio::formats {

struct HeifCanvas {
  uint32_t item = 0;
  uint32_t type = 0;  // 'grid' or 'iovl'
  int64_t width = 0, height = 0;
  int tiles = 0;      // rows x columns of a grid; 0 for an overlay
};

struct HeifItems {
  std::vector<HeifCanvas> canvases;  // of every grid and overlay item
  uint32_t primaryType = 0;          // the primary item's type ('hvc1', 'av01', 'grid', ...); 0: not found
  std::vector<uint32_t> types;       // of every item, in the order listed
};

// What the file's meta box says. Anything it cannot follow (a damaged or unusual box) is left
// out: the library then reports it.
HeifItems ReadHeifItems(const QByteArray& file);

// The four letters of a box or item type, unprintable ones as '?'.
std::string FourCCText(uint32_t type);

}  // namespace kadrio::formats
