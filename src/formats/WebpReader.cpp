// WebP through libwebp: lossy and lossless, with or without alpha, and the first frame of an
// animation (through the demuxer, laid on a white canvas at its offset). WebP leaves rotation
// to an EXIF block, whose orientation is applied. An opaque upright picture is decoded
// straight into the working 24-bit picture; a file cut short shows the rows it holds, white
// below them.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

struct DemuxFree {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct IncrementalFree {
  void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// The orientation of the file's EXIF chunk; 0 when there is none. The chunk holds the TIFF
// structure itself, though some writers put JPEG's "Exif\0\0" in front.
int OrientationOf(WebPDemuxer* demux) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return 0;
  int orientation = 0;
  const uint8_t* data = chunk.chunk.bytes;
  const size_t size = chunk.chunk.size;
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    orientation = ExifOrientation(data, size);
  } else {
    std::vector<uint8_t> block(6 + size);
    std::memcpy(block.data(), "Exif\0\0", 6);
    if (size) std::memcpy(block.data() + 6, data, size);
    orientation = ExifOrientation(block.data(), block.size());
  }
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

[[noreturn]] void FailStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      Fail("the WebP file is cut short before any of its picture");
    case VP8_STATUS_OUT_OF_MEMORY:
      Fail("not enough memory for the WebP picture");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      Fail("the WebP file uses a feature this program cannot decode");
    default:
      Fail("damaged WebP picture data");
  }
}

// Decodes one VP8/VP8L bitstream (with its alpha) into rows at `pixels`; a stream cut short
// gives the rows it holds and returns how many, all of them when it is whole.
int DecodeInto(const uint8_t* data, size_t size, WEBP_CSP_MODE mode, uint8_t* pixels, int stride, int width,
               int height) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail("the WebP decoder could not be set up");
  config.output.colorspace = mode;
  config.output.is_external_memory = 1;
  config.output.width = width;
  config.output.height = height;
  config.output.u.RGBA.rgba = pixels;
  config.output.u.RGBA.stride = stride;
  config.output.u.RGBA.size = size_t(stride) * size_t(height - 1) + size_t(width) * (mode == MODE_BGR ? 3 : 4);
  const VP8StatusCode status = WebPDecode(data, size, &config);
  if (status == VP8_STATUS_OK) return height;
  if (status != VP8_STATUS_NOT_ENOUGH_DATA) FailStatus(status);
  // Cut short: the incremental decoder keeps the rows it could finish.
  std::unique_ptr<WebPIDecoder, IncrementalFree> incremental(WebPINewDecoder(&config.output));
  if (!incremental) Fail("not enough memory for the WebP decoder");
  const VP8StatusCode partial = WebPIAppend(incremental.get(), data, size);
  if (partial != VP8_STATUS_OK && partial != VP8_STATUS_SUSPENDED) FailStatus(partial);
  int rows = 0, w = 0, h = 0, s = 0;
  if (!WebPIDecGetRGB(incremental.get(), &rows, &w, &h, &s) || rows <= 0) FailStatus(VP8_STATUS_NOT_ENOUGH_DATA);
  return partial == VP8_STATUS_OK ? height : std::min(rows, height);
}

void WhitenBelow(QImage& picture, int fromRow) {
  const size_t bytes = size_t(picture.bytesPerLine());
  for (int y = std::max(fromRow, 0); y < picture.height(); ++y) std::memset(picture.scanLine(y), 0xff, bytes);
}

}  // namespace

QImage ReadWebp(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  WebPBitstreamFeatures features;
  const VP8StatusCode header = WebPGetFeatures(data, size, &features);
  if (header == VP8_STATUS_NOT_ENOUGH_DATA) Fail("the WebP file is cut short in its header");
  if (header != VP8_STATUS_OK) Fail("not a readable WebP file");

  // The extended layout (EXIF, animation) goes through the demuxer, which also finds the first
  // frame of an animation. A file cut short is demuxed as far as it goes.
  const WebPData whole{data, size};
  std::unique_ptr<WebPDemuxer, DemuxFree> demux;
  int orientation = 0;
  const uint8_t* frame = data;
  size_t frameSize = size;
  int canvasWidth = features.width, canvasHeight = features.height;
  int frameX = 0, frameY = 0, frameWidth = features.width, frameHeight = features.height;
  bool alpha = features.has_alpha != 0;
  WebPIterator iterator{};
  bool iterating = false;
  if (features.has_animation || (size >= 16 && std::memcmp(data + 12, "VP8X", 4) == 0)) {
    WebPDemuxState state;
    demux.reset(WebPDemuxPartial(&whole, &state));
    if (!demux || state == WEBP_DEMUX_PARSE_ERROR) Fail("damaged WebP file structure");
    orientation = OrientationOf(demux.get());
    canvasWidth = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    canvasHeight = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    CheckPictureSize(canvasWidth, canvasHeight);
    if (!WebPDemuxGetFrame(demux.get(), 1, &iterator)) Fail("the WebP file is cut short before its first frame");
    iterating = true;
    frame = iterator.fragment.bytes;
    frameSize = iterator.fragment.size;
    frameX = iterator.x_offset;
    frameY = iterator.y_offset;
    frameWidth = iterator.width;
    frameHeight = iterator.height;
    alpha = iterator.has_alpha != 0;
  }
  struct IteratorRelease {
    WebPIterator* it;
    bool* used;
    ~IteratorRelease() {
      if (*used) WebPDemuxReleaseIterator(it);
    }
  } release{&iterator, &iterating};
  CheckPictureSize(canvasWidth, canvasHeight);
  if (frameWidth <= 0 || frameHeight <= 0 || frameX < 0 || frameY < 0 || frameX > canvasWidth - frameWidth ||
      frameY > canvasHeight - frameHeight)
    Fail("the WebP file's first frame lies outside its canvas");

  const bool turned = orientation >= 2 && orientation <= 8;
  const bool whole24 = !alpha && !turned;
  // Opaque upright pictures go straight into the 24-bit working picture; the rest as 32-bit
  // pixels that are composed over white in place and then laid upright.
  QImage picture = NewPicture(canvasWidth, canvasHeight,
                              whole24 ? QImage::Format_BGR888 : alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const bool covered = frameX == 0 && frameY == 0 && frameWidth == canvasWidth && frameHeight == canvasHeight;
  if (!covered) WhitenBelow(picture, 0);
  const int pixelBytes = whole24 ? 3 : 4;
  const int stride = int(picture.bytesPerLine());
  uint8_t* origin = picture.bits() + size_t(frameY) * size_t(stride) + size_t(frameX) * size_t(pixelBytes);
  const int rows = DecodeInto(frame, frameSize, whole24 ? MODE_BGR : MODE_BGRA, origin, stride, frameWidth,
                              frameHeight);
  if (rows < frameHeight) WhitenBelow(picture, frameY + rows);
  if (!turned) return picture;
  return ApplyOrientation(OverWhite(std::move(picture)), orientation);
}

}  // namespace kadrio::formats
