// GIF through giflib: the first frame only, on a white canvas of the logical
// screen's size, with its transparent colour left white.
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// Extension blocks and records skipped before the first frame. A file with
// more than this before its first picture is refused rather than walked.
constexpr int kMaxRecords = 4096;

// Read cursor over the caller's bytes, which it does not own. pos never passes size, so size - pos
// cannot wrap.
struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// The read callback giflib calls for its input. It hands out at most what is left, so a request
// for 100 bytes with 30 left returns 30, and later ones return 0.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min(size_t(length), in->size - in->pos);
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return int(n);
}

// GifErrorString gives null for a code it does not know, and a std::string must not be built from
// null.
std::string GifMessage(int code) {
  const char* text = GifErrorString(code);
  return std::string("corrupt GIF data (") + (text ? text : "unknown error") + ")";
}

}  // namespace

// Steps through the records with giflib's low-level calls and returns from inside the loop at the
// first picture, so later frames are never decoded.
QImage ReadGif(const QByteArray& bytes) {
  MemoryInput input{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
  if (!gif) Fail(GifMessage(error));
  // Closes the decoder on every way out, including when Fail throws. input is declared earlier and
  // so outlives it.
  struct Closer {
    GifFileType* g;
    ~Closer() { int e; DGifCloseFile(g, &e); }
  } closer{gif};

  // Pixels are 0 to 255, so -1 matches none and every pixel is drawn.
  int transparent = -1;
  for (int record = 0; record < kMaxRecords; ++record) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(GifMessage(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) Fail("the GIF file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(GifMessage(gif->Error));
      // block[0] is the length of the data that follows it. A later control block replaces the
      // index from an earlier one.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // An extension's sub-blocks must be read up to the null before the next record can be. Each
      // one counts towards kMaxRecords too, so a single long extension also meets the limit.
      while (block) {
        if (++record >= kMaxRecords) Fail("the GIF file has too many records before its first picture");
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(GifMessage(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(GifMessage(gif->Error));
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0) Fail("the GIF picture has no pixels (" + std::to_string(d.Width) +
                                            " x " + std::to_string(d.Height) + ")");
    // A frame may stick out of the logical screen: with a screen 100 wide, Left 20 and Width 90
    // give a canvas 110 wide. The row writes below rely on this.
    const int64_t width = std::max<int64_t>(gif->SWidth, int64_t(d.Left) + d.Width);
    const int64_t height = std::max<int64_t>(gif->SHeight, int64_t(d.Top) + d.Height);
    QImage image = NewOpaqueImage(width, height);
    // The frame's own colour table wins over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    // All 256 entries are filled, so any pixel byte can index it unchecked; indices past the table
    // become black.
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
      if (!map) palette[i] = qRgb(i, i, i);  // no colour table at all: show the indices as grey
      else if (i < map->ColorCount) palette[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
      else palette[i] = qRgb(0, 0, 0);
    }
    std::vector<GifPixelType> line(size_t(d.Width));
    // Interlaced files store rows in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // With 10 rows the passes store 0 8, then 4, then 2 6, then 1 3 5 7 9.
    const int passes = d.Interlace ? 4 : 1;
    int rowsRead = 0;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int y = start; y < d.Height; y += step) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
          // With no row decoded there is nothing to show, so the file is refused; otherwise the
          // missing rows stay white.
          if (rowsRead == 0) Fail(GifMessage(gif->Error));
          return image;  // a truncated file shows what it holds
        }
        ++rowsRead;
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(d.Top + y)) + d.Left;
        for (int x = 0; x < d.Width; ++x)
          if (line[size_t(x)] != transparent) dst[x] = palette[line[size_t(x)]];
      }
    }
    return image;
  }
  Fail("the GIF file has too many records before its first picture");
}

}  // namespace kadrio::formats
