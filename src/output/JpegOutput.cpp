#include "output/JpegOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>

// jpeglib.h needs size_t and FILE declared first.
#include <stdio.h>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/SafeWrite.h"

namespace kadrio {
namespace {

// How far into the file the JFIF identifier is looked for.
constexpr int kJfifSearchBytes = 50;
// From the J of "JFIF" to the density-units byte.
constexpr int kUnitsOffset = 7;

// The int32 product as a 32-bit machine multiplication gives it (wraps on overflow).
int32_t Int32Product(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}

std::string SystemReason(int err) { return std::system_category().message(err); }

[[noreturn]] void ThrowFileError(const char* what, const QString& path, int err) {
  throw FileError(std::string(what) + " \"" + path.toStdString() + "\". " + SystemReason(err));
}

// Returns the index of the first "JFIF\0" among the first `size` bytes, or -1.
int FindJfif(const char* bytes, int size) {
  static constexpr char kId[5] = {'J', 'F', 'I', 'F', '\0'};
  for (int i = 0; i + 5 <= size; ++i)
    if (std::memcmp(bytes + i, kId, 5) == 0) return i;
  return -1;
}

std::array<char, 5> DensityBytes(int32_t x, int32_t y) {
  const auto ux = static_cast<uint16_t>(static_cast<uint32_t>(x) & 0xFFFFu);
  const auto uy = static_cast<uint16_t>(static_cast<uint32_t>(y) & 0xFFFFu);
  return {char(1), static_cast<char>(ux >> 8), static_cast<char>(ux & 0xFF), static_cast<char>(uy >> 8),
          static_cast<char>(uy & 0xFF)};
}

// libjpeg reports fatal errors through error_exit, which must not return: jump back
// to CompressRows with the library's message.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

extern "C" void JpegSilentMessage(j_common_ptr, int) {}

// A destination writing straight into a byte array: its size is the room the encoder has, doubled
// when full, and cut to what was written at the end.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  QByteArray* bytes;
  size_t size;  // bytes written, set when the encoder finishes
};

extern "C" void MemoryInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data());
  dest->pub.free_in_buffer = static_cast<size_t>(dest->bytes->size());
}

extern "C" boolean MemoryGrow(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const qsizetype old = dest->bytes->size();
  bool grown = false;
  // No exception may cross the library; the failure is reported through it once caught.
  try {
    if (old <= std::numeric_limits<qsizetype>::max() / 2) {
      dest->bytes->resize(old * 2);
      grown = true;
    }
  } catch (...) {
  }
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  // libjpeg asks for more room only when the buffer is full.
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data()) + old;
  dest->pub.free_in_buffer = static_cast<size_t>(dest->bytes->size() - old);
  return TRUE;
}

extern "C" void MemoryTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->size = static_cast<size_t>(dest->bytes->size()) - dest->pub.free_in_buffer;
}

// The libjpeg part of EncodeJpeg, kept free of C++ objects with destructors so that a
// longjmp out of the library skips nothing. Returns false with `message` filled on failure.
// `bgr` is Format_BGR888, or Format_RGB32 (blue, green, red, pad in memory on little-endian machines).
bool CompressRows(const QImage& bgr, int quality, MemoryDestination& dest, char* message) {
  jpeg_compress_struct cinfo;
  JpegErrorManager jerr;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = JpegErrorExit;
  jerr.pub.emit_message = JpegSilentMessage;
  jerr.message[0] = '\0';
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::memcpy(message, jerr.message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = MemoryInit;
  dest.pub.empty_output_buffer = MemoryGrow;
  dest.pub.term_destination = MemoryTerm;
  cinfo.dest = &dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(bgr.width());
  cinfo.image_height = static_cast<JDIMENSION>(bgr.height());
  const bool padded = bgr.format() == QImage::Format_RGB32;
  cinfo.input_components = padded ? 4 : 3;
  cinfo.in_color_space = padded ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Rows go in a few at a time straight from the picture's scan lines.
  constexpr int kBatch = 16;
  JSAMPROW rows[kBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    int n = 0;
    for (JDIMENSION y = cinfo.next_scanline; n < kBatch && y < cinfo.image_height; ++y, ++n)
      rows[n] = const_cast<JSAMPROW>(bgr.constScanLine(static_cast<int>(y)));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

int32_t SheetDpi(int32_t pictureWidth, int32_t cols, int32_t framWidth) {
  const int32_t s = Int32Product(cols, framWidth);
  if (s <= 0) return 0;
  const double inches = static_cast<double>(s) / static_cast<double>(MmPerInch);
  const double q = static_cast<double>(pictureWidth) / inches;
  if (q >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (q <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(Round(static_cast<long double>(q)));
}

void PatchJfifDensity(const QString& path, int32_t x, int32_t y) {
  const QByteArray name = QFile::encodeName(path);
  // Read-write on the existing file only: never created, never truncated.
  const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Cannot open file", path, errno);
  FileDescriptor file(fd);

  char head[kJfifSearchBytes];
  int got = 0;
  while (got < kJfifSearchBytes) {
    const ssize_t n = ::read(fd, head + got, static_cast<size_t>(kJfifSearchBytes - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read file", path, errno);
    }
    if (n == 0) break;
    got += static_cast<int>(n);
  }
  const int at = FindJfif(head, got);
  if (at < 0) {
    if (const int err = file.Close()) ThrowFileError("Cannot close file", path, err);
    return;
  }

  const std::array<char, 5> density = DensityBytes(x, y);
  const off_t offset = static_cast<off_t>(at + kUnitsOffset);
  if (::lseek(fd, offset, SEEK_SET) != offset) ThrowFileError("Cannot write file", path, errno);
  if (const int err = WriteAllBytes(fd, density.data(), density.size())) ThrowFileError("Cannot write file", path, err);
  if (const int err = file.Close()) ThrowFileError("Cannot write file", path, err);
}

bool PatchJfifDensityBytes(QByteArray& bytes, int32_t x, int32_t y) {
  const int at = FindJfif(bytes.constData(), static_cast<int>(std::min<qsizetype>(bytes.size(), kJfifSearchBytes)));
  if (at < 0) return false;
  const qsizetype offset = at + kUnitsOffset;
  const std::array<char, 5> density = DensityBytes(x, y);
  if (bytes.size() < offset + 5) bytes.resize(offset + 5, '\0');
  std::memcpy(bytes.data() + offset, density.data(), density.size());
  return true;
}

void EncodeJpeg(const QImage& picture, int quality, QByteArray& out) {
  if (picture.isNull()) throw Error("There is no picture to save");
  // The working format goes to the encoder as it is, and so does 32-bit RGB where its bytes are
  // blue, green, red, pad; anything else is converted first.
  const bool direct = picture.format() == QImage::Format_BGR888 ||
                      (picture.format() == QImage::Format_RGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
  const QImage bgr = direct ? picture : picture.convertToFormat(QImage::Format_BGR888);
  if (bgr.isNull()) throw Error("The picture could not be converted for saving");

  // The encoder writes into `out`'s own memory when it has some and shares it with no one: a
  // caller encoding again and again into one byte array then writes to pages it has used
  // before. Fresh pages cost a fault each on their first write, which for a large file adds a
  // good part of the encoding time again.
  QByteArray bytes;
  bytes.swap(out);
  if (!bytes.isDetached()) bytes = QByteArray();
  // Room for a first guess at the file size; it doubles when the encoder needs more.
  const qsizetype guess = 65536 + static_cast<qsizetype>(bgr.width()) * bgr.height() / 4;
  try {
    bytes.resize(std::max(bytes.capacity(), guess));
  } catch (const std::bad_alloc&) {
    throw Error("Not enough memory to encode the picture as JPEG");
  }
  MemoryDestination dest{};
  dest.bytes = &bytes;
  char message[JMSG_LENGTH_MAX] = {};
  if (!CompressRows(bgr, quality, dest, message)) {
    message[JMSG_LENGTH_MAX - 1] = '\0';
    throw Error(std::string("JPEG error: ") + message);
  }
  bytes.truncate(static_cast<qsizetype>(dest.size));
  bytes.squeeze();  // gives back the unused room
  out = std::move(bytes);
}

int JpegQualityFromSetting(int32_t jpegQuality) {
  const int low = static_cast<int>(static_cast<uint32_t>(jpegQuality) & 0xFFu);
  if (low == 0) return 1;
  return low > 100 ? 100 : low;
}

SaveJpegResult SaveJpeg(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t cols,
                        int32_t framWidth) {
  const int32_t sheetMm = Int32Product(cols, framWidth);
  if (sheetMm <= 0) {
    return SaveJpegAtDpi(picture, path, jpegQuality, 0,
                         QStringLiteral("a sheet of %1 photos %2 mm wide is %3 mm across, which gives no density")
                             .arg(cols)
                             .arg(framWidth)
                             .arg(sheetMm));
  }
  return SaveJpegAtDpi(picture, path, jpegQuality, SheetDpi(picture.width(), cols, framWidth), QString());
}

SaveJpegResult SaveJpegAtDpi(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t dpi,
                             const QString& noDensityReason) {
  QByteArray bytes;
  EncodeJpeg(picture, JpegQualityFromSetting(jpegQuality), bytes);
  const SaveJpegResult result = PatchDensityOrSayWhy(bytes, dpi, noDensityReason);
  WriteFileSafely(path, bytes);
  return result;
}

SaveJpegResult PatchDensityOrSayWhy(QByteArray& bytes, int32_t dpi, const QString& noDensityReason) {
  SaveJpegResult result;
  if (!noDensityReason.isEmpty()) {
    result.notice = QStringLiteral("The JPEG file was saved without its print size: %1.").arg(noDensityReason);
  } else if (dpi < 1 || dpi > 65535) {
    result.notice = QStringLiteral(
                        "The JPEG file was saved without its print size: %1 dots per inch does not fit the "
                        "file's density fields (1 to 65535).")
                        .arg(dpi);
  } else if (!PatchJfifDensityBytes(bytes, dpi, dpi)) {
    result.notice = QStringLiteral("The JPEG file was saved without its print size: it has no JFIF header.");
  } else {
    result.densityWritten = true;
  }
  return result;
}

void WriteJpegFile(const QString& path, const QByteArray& bytes) { WriteFileSafely(path, bytes); }

}  // namespace kadrio
