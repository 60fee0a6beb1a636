#pragma once
// Saving the result picture as a JPEG whose JFIF density makes it print at its
// true size: a sheet's width in pixels over Cols photos of FramWidth millimetres, a single
// photo's over FramWidth millimetres, a paper sheet's over the paper's width.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace kadrio {

// Dots per inch at which `pictureWidth` pixels print as cols * framWidth millimetres.
// The product is a 32-bit integer product; inches and the quotient are worked out in
// double and rounded halves to even (1652 px over 4 x 35 mm gives 299.72, so 300).
// A sheet is `cols` photos wide; a single photo is SheetDpi(width, 1, framWidth).
// When cols * framWidth is 0 or less there is no meaningful density and the result
// is 0; a quotient beyond the 32-bit range saturates at its limit.
int32_t SheetDpi(int32_t pictureWidth, int32_t cols, int32_t framWidth);

// Rewrites the density units (1, dots per inch) and the X and Y density of the JPEG
// file at `path`, in place. The first "JFIF\0" among the file's first 50 bytes (fewer
// when the file is shorter) is found; when there is none the file is left untouched.
// Otherwise the five bytes 7 bytes after the J become 1, x high, x low, y high, y low:
// the low 16 bits of x and y, big-endian. The file is never created or truncated, and
// it is closed on every path. Throws FileError naming the file and the system's reason.
void PatchJfifDensity(const QString& path, int32_t x, int32_t y);

// The same patch on a file image held in memory; returns whether "JFIF\0" was found
// among the first 50 bytes (and so whether anything was written). Bytes past the end
// are appended as the file patch would write them, with zero bytes in any gap.
bool PatchJfifDensityBytes(QByteArray& bytes, int32_t x, int32_t y);

// Encodes `picture` as a baseline colour JPEG with the encoder's default settings
// apart from `quality` (1..100), JFIF header first. A Format_BGR888 picture (and a
// Format_RGB32 one on little-endian machines) is fed to the encoder straight from its
// rows; other formats are converted to Format_BGR888 first. The file bytes are the same
// either way.
// `out`'s memory is written over when it holds some that nothing else shares, so a caller
// encoding again and again into one byte array does not take fresh memory each time.
// Throws Error for a null picture or when the encoder refuses it (its own message); after
// a refusal `out` is empty.
void EncodeJpeg(const QImage& picture, int quality, QByteArray& out);

// The encoder quality used for a `JpegQuality` setting: its low eight bits, with 0
// taken as 1 and anything above 100 as 100 (300 -> 44, 356 -> 100, -1 -> 100).
int JpegQualityFromSetting(int32_t jpegQuality);

struct SaveJpegResult {
  bool densityWritten = false;  // units 1 and X = Y = SheetDpi written into the header
  QString notice;               // why not, for the user, when densityWritten is false
};

// Writes `picture` as a JPEG file at `path` (created, or replaced when it exists) with
// X and Y density SheetDpi(width, cols, framWidth) in dots per inch. The file is written
// to a temporary file beside `path` and renamed over it, so a failed save neither leaves
// a partial file nor loses an existing one. When cols * framWidth is 0 or less, or the
// density is outside 1..65535, the file keeps the encoder's own density fields and
// `notice` says why. Throws FileError naming the file with the system's reason.
SaveJpegResult SaveJpeg(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t cols,
                        int32_t framWidth);

// The same with the density given: X = Y = `dpi`. A non-empty `noDensityReason` (what makes
// the density meaningless, e.g. a template Width of 0) saves the file with the encoder's own
// density fields and a notice giving that reason; so does a dpi outside 1..65535.
SaveJpegResult SaveJpegAtDpi(const QImage& picture, const QString& path, int32_t jpegQuality, int32_t dpi,
                             const QString& noDensityReason);

// The density step of SaveJpegAtDpi on encoded bytes: X = Y = `dpi` patched in, or the notice
// saying why not (the same reasons as there).
SaveJpegResult PatchDensityOrSayWhy(QByteArray& bytes, int32_t dpi, const QString& noDensityReason);

// Writes encoded bytes to `path` as SaveJpeg does: through a temporary file beside it renamed
// over it, so a failure leaves any existing file as it was. Throws FileError.
void WriteJpegFile(const QString& path, const QByteArray& bytes);

}  // namespace kadrio
