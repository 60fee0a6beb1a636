// JPEG through libjpeg-turbo: errors come back by longjmp, so the functions that
// call the library hold no objects with destructors.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/picturememory.h"
#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// A progressive file may hold any number of scans; a real photo has a dozen.
constexpr int kMaxScans = 1000;

struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegSession {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  bool created = false;
  long rowsBeforeEnd = -1;  // the rows given out when the data ran out; -1 while it has not
};

void OnError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings leave a partial picture. Coded data that stops short (at the end of the file, or at
// a marker where more data should be) is noted, with the rows the library had given out by
// then; a progressive file reads all its data before the first row. The end of the file alone
// is no loss: the decoder reads ahead, and a file without its end marker meets it with all its
// data read.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0 || !cinfo->is_decompressor || cinfo->err->msg_code != JWRN_HIT_MARKER) return;
  auto* session = reinterpret_cast<JpegSession*>(cinfo);  // cinfo is the first member
  if (session->rowsBeforeEnd < 0) session->rowsBeforeEnd = long(session->cinfo.output_scanline);
}

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxScans) {
    auto* session = reinterpret_cast<JpegSession*>(d);  // cinfo is the first member
    std::snprintf(session->errors.message, sizeof session->errors.message, "too many scans (more than %d)",
                  kMaxScans);
    std::longjmp(session->errors.jump, 1);
  }
}

bool ReadHeader(JpegSession& s, const uint8_t* data, size_t size) {
  s.cinfo.err = jpeg_std_error(&s.errors.base);
  s.errors.base.error_exit = OnError;
  s.errors.base.emit_message = OnMessage;
  s.errors.message[0] = '\0';
  if (setjmp(s.errors.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = 1024L * 1024L * 1024L;
  s.progress.progress_monitor = OnProgress;
  s.cinfo.progress = &s.progress;
  jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&s.cinfo, TRUE);
  return true;
}

// A whole file codes every 8 x 8 block of each component it holds in at least one bit, the
// fewest a Huffman code can take; a component may be held at a lower resolution, so the
// component of most blocks is the one that must be there. A file below that is cut short
// (or holds a scan with almost no data) and would still cost the whole picture: the library
// makes up every missing block. Arithmetic-coded files can pack a flat picture tighter, but
// the rule only refuses data of less than a bit per block, a blank picture at best.
bool TooLittleDataForThePicture(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    blocks = std::max(blocks, uint64_t(comp.width_in_blocks) * comp.height_in_blocks);
  }
  return uint64_t(cinfo.src->bytes_in_buffer) * 8 < blocks;
}

// The rows of a band go through one buffer and are laid upright into the picture.
constexpr int kBandRows = 16;

void PutCmykRow(const uint8_t* src, JDIMENSION width, bool inverted, uint8_t* dst) {
  for (JDIMENSION x = 0; x < width; ++x, src += 4) {
    unsigned c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
    dst[x * 4 + 0] = uint8_t((y * k + 127) / 255);
    dst[x * 4 + 1] = uint8_t((m * k + 127) / 255);
    dst[x * 4 + 2] = uint8_t((c * k + 127) / 255);
    dst[x * 4 + 3] = 0xff;
  }
}

// Decodes into `upright`, an RGB32 picture already of the size the orientation gives. The
// library writes blue, green, red and a pad byte of 0xFF itself: straight into the picture's rows
// when the photo is stored upright, else a band at a time into a buffer that is then laid turned.
// CMYK files go row by row through a buffer and have their ink multiplied out.
bool Decode(JpegSession& s, QImage& upright, int orientation) {
  if (setjmp(s.errors.jump)) return false;
  const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
  s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&s.cinfo);
  const JDIMENSION width = s.cinfo.output_width, height = s.cinfo.output_height;
  auto* pool = reinterpret_cast<j_common_ptr>(&s.cinfo);
  const bool turned = orientation >= 2 && orientation <= 8;
  UprightWriter writer(upright, int(width), int(height), orientation);
  if (!cmyk && !turned) {
    // Row pointers come from the library's pool, so a failure frees them with the rest.
    auto* rows = static_cast<JSAMPROW*>((*s.cinfo.mem->alloc_large)(pool, JPOOL_IMAGE, sizeof(JSAMPROW) * height));
    for (JDIMENSION y = 0; y < height; ++y) rows[y] = upright.scanLine(int(y));
    // A file cut short still yields every row: the library makes up the missing data.
    while (s.cinfo.output_scanline < height)
      jpeg_read_scanlines(&s.cinfo, rows + s.cinfo.output_scanline, height - s.cinfo.output_scanline);
    jpeg_finish_decompress(&s.cinfo);
    return true;
  }
  JSAMPARRAY band = (*s.cinfo.mem->alloc_sarray)(pool, JPOOL_IMAGE, width * 4, kBandRows);
  if (!cmyk) {
    while (s.cinfo.output_scanline < height) {
      const JDIMENSION first = s.cinfo.output_scanline;
      const JDIMENSION count = std::min<JDIMENSION>(kBandRows, height - first);
      while (s.cinfo.output_scanline < first + count)
        jpeg_read_scanlines(&s.cinfo, band + (s.cinfo.output_scanline - first), first + count - s.cinfo.output_scanline);
      writer.Put(int(first), int(count), reinterpret_cast<const QRgb* const*>(band));
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
  }
  JSAMPARRAY row = (*s.cinfo.mem->alloc_sarray)(pool, JPOOL_IMAGE, width * 4, 1);
  // Adobe writes CMYK inverted (0 = full ink).
  const bool inverted = s.cinfo.saw_Adobe_marker;
  while (s.cinfo.output_scanline < height) {
    const JDIMENSION y = s.cinfo.output_scanline;
    jpeg_read_scanlines(&s.cinfo, row, 1);
    if (!turned) {
      PutCmykRow(row[0], width, inverted, upright.scanLine(int(y)));
    } else {
      PutCmykRow(row[0], width, inverted, band[0]);
      writer.Put(int(y), 1, reinterpret_cast<const QRgb* const*>(band));
    }
  }
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

bool Destroy(JpegSession& s) {
  if (setjmp(s.errors.jump)) return false;
  if (s.created) jpeg_destroy_decompress(&s.cinfo);
  s.created = false;
  return true;
}

int OrientationOf(const JpegSession& s) {
  for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    if (const int o = ExifOrientation(m->data, m->data_length)) return o;
  }
  return 0;
}

}  // namespace

QImage ReadJpeg(const QByteArray& bytes) {
  auto session = std::make_unique<JpegSession>();
  JpegSession& s = *session;
  std::string failure;
  QImage image;
  int orientation = 0;
  if (!ReadHeader(s, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))) {
    failure = std::string("not a readable JPEG file (") + s.errors.message + ")";
  } else {
    // Saved markers live in the image pool, which finishing the decode frees.
    orientation = OrientationOf(s);
    try {
      const int width = int(s.cinfo.image_width), height = int(s.cinfo.image_height);
      CheckPictureSize(width, height);
      if (TooLittleDataForThePicture(s.cinfo)) FailTooLittleData(width, height);
      // Large photos go to huge-page memory: first touches of fresh pages cost more than the decode.
      const QSize upright = UprightSize(width, height, orientation);
      image = kadrio::NewImage(upright.width(), upright.height(), QImage::Format_RGB32);
    } catch (const Error& e) {
      failure = e.what();
    }
    if (failure.empty()) {
      if (!Decode(s, image, orientation)) failure = std::string("corrupt JPEG data (") + s.errors.message + ")";
    }
    if (failure.empty() && s.rowsBeforeEnd >= 0 && s.rowsBeforeEnd < long(s.cinfo.image_height)) {
      // The rows of the block row being decoded when the data ran out are made up, and with
      // smooth upsampling so is the last row of the block row above them.
      const long made = long(s.cinfo.max_v_samp_factor) * DCTSIZE;
      const long whole = std::max(0L, s.rowsBeforeEnd - made);
      NoteCutShort(UprightRowsPart(int(s.cinfo.image_width), int(s.cinfo.image_height), orientation, int(whole)));
    }
  }
  Destroy(s);
  if (!failure.empty()) Fail(failure);
  return image;
}

}  // namespace kadrio::formats
