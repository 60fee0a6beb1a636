/*
 * Maps a file name's extension to a picture reader and runs that reader over the file's bytes.
 * RegisterStandardReaders fills one process-wide table and has to run before the first load,
 * because a lookup in an empty table makes the extension unknown. LoadFromFile reads the file into
 * memory under a size cap and passes the bytes to LoadFromBytes, which runs the reader, composes
 * the result over white and reports how much was decoded. CheckPictureSize bounds a picture's
 * dimensions, and the remaining functions word a partly read picture or an unusable path for the
 * user.
 */
#include "formats/PictureRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <new>
#include <optional>

#include "platform/PictureLimits.h"
#include "platform/NativePath.h"
#include "platform/errors.h"
#include "formats/FormatSupport.h"

namespace kadrio {

namespace {

std::string Lower(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string UnknownExtensionMessage(const std::string& extension) {
  return "Unknown picture file extension (." + extension + ")";
}

// Reads the whole file, refusing anything over kMaxPictureFileBytes.
QByteArray ReadFileBytes(const QString& path, const std::string& name) {
  const QByteArray native = NativeFromPath(path);
  // Opened without waiting (a named pipe with no writer would block for ever)
  // and read only when it is a regular file: a pipe or a device such as
  // /dev/zero behind a picture's name is refused before any of it is read.
  errno = 0;
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved before the message is built, since allocating strings may change errno; EIO stands in
    // when no code was set.
    const int code = errno;
    throw FileError("Cannot open '" + name + "': " + std::strerror(code ? code : EIO));
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the file read even if the name
  // is replaced in between.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw FileError("Cannot open '" + name + "': it is not a regular file");
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours,
  // hence the close by hand.
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    const int code = errno;
    ::close(fd);
    throw FileError("Cannot open '" + name + "': " + std::strerror(code ? code : EIO));
  }
  // Closes the stream on every way out, including the throws below.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  // Refuse an oversized file before reading any of it.
  const qint64 declared = info.st_size;
  if (declared > kMaxPictureFileBytes)
    throw FileError("Cannot read '" + name + "': the file is larger than " +
                    std::to_string(kMaxPictureFileBytes >> 20) + " MB");
  QByteArray bytes;
  // The declared size only saves regrowing the buffer. The loop reads to the real end, so a file
  // that declares 0 bytes but has content is still read.
  if (declared > 0) bytes.reserve(static_cast<qsizetype>(declared));
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got > 0) {
      // Checked again for each block because the file may have grown since fstat; a file of
      // exactly the limit passes.
      if (int64_t(bytes.size()) + int64_t(got) > kMaxPictureFileBytes)
        throw FileError("Cannot read '" + name + "': the file is larger than " +
                        std::to_string(kMaxPictureFileBytes >> 20) + " MB");
      bytes.append(buffer, static_cast<qsizetype>(got));
    }
    // A short count means the end or an error, and ferror tells them apart. A file of exactly
    // 65536 bytes takes a second read, which returns 0.
    if (got < sizeof buffer) {
      if (std::ferror(file)) {
        const int code = errno;
        throw FileError("Cannot read '" + name + "': " + std::strerror(code ? code : EIO));
      }
      break;
    }
  }
  return bytes;
}

}  // namespace

// The order matters: the product of the sides is taken only once both are positive and within the
// pixel budget. The memory limit is divided, not the product multiplied further: at 8 bytes a
// pixel, 2^31 / 8 allows 268435456 pixels. The default of 4 bytes skips that last test.
void CheckPictureSize(int64_t width, int64_t height, int bytesPerPixel) {
  if (width <= 0 || height <= 0)
    throw Error("the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
                ")");
  if (!WithinPixelBudget(width, height))
    throw Error("the picture is too large (" + DescribePictureSize(width, height) + "; " + PixelBudgetText() +
                " can be opened)");
  // Readers that hold several planes beside the picture also stay within a bound of memory.
  if (bytesPerPixel > 4 && width * height > kMaxPictureBytes / bytesPerPixel)
    throw Error("the picture is too large (" + DescribePictureSize(width, height) + " with " +
                std::to_string(bytesPerPixel) + " bytes a pixel; at most " +
                std::to_string(kMaxPictureBytes >> 20) + " MB of pixels can be opened)");
}

std::string ExtensionOf(const QString& path) {
  // Both separators count, so a Windows-style path gives the same answer.
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // With no separator lastIndexOf gives -1, so the whole text is the name. "a.b/photo" gives "",
  // "x.tar.PNG" gives "PNG" with its case kept, and "photo." gives "" like a name without a dot.
  const QString name = path.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::string();
  return name.mid(dot + 1).toStdString();
}

PictureRegistry& PictureRegistry::Instance() {
  // Built on the first call, which C++ makes thread-safe. The map itself has no lock, so
  // registering must not overlap with lookups on other threads.
  static PictureRegistry registry;
  return registry;
}

void PictureRegistry::Register(const std::string& extension, const std::string& formatName,
                               PictureReader reader) {
  formats_[Lower(extension)] = PictureFormat{formatName, std::move(reader)};
}

// The pointer leads into the map and stays valid as other extensions are added, but registering
// the same extension again overwrites what it points to.
const PictureFormat* PictureRegistry::Find(const std::string& extension) const {
  const auto it = formats_.find(Lower(extension));
  return it == formats_.end() ? nullptr : &it->second;
}

std::vector<std::string> PictureRegistry::Extensions() const {
  std::vector<std::string> extensions;
  extensions.reserve(formats_.size());
  for (const auto& entry : formats_) extensions.push_back(entry.first);
  return extensions;
}

QImage PictureRegistry::LoadFromBytes(const std::string& extension, const QByteArray& bytes,
                                      std::string* formatName, ReadPart* part) const {
  const PictureFormat* format = Find(extension);
  // An entry holding an empty function counts as unknown too; calling it would throw
  // std::bad_function_call.
  if (!format || !format->read) throw Error(UnknownExtensionMessage(extension));
  QImage image;
  std::optional<QRect> cutShort;
  try {
    // The note has to outlive the read. If cutShort is still empty afterwards, the picture counts
    // as whole.
    formats::ReadPartNote note(&cutShort);
    image = formats::OverWhite(format->read(bytes));
  } catch (const std::bad_alloc&) {
    // Rethrown as Error so that LoadFromFile's handler can add the file name.
    throw Error("not enough memory for the picture");
  }
  if (image.isNull()) throw Error("the " + format->name + " reader gave no picture");
  // The outputs are written only after success; a throw leaves the caller's values untouched.
  if (formatName) *formatName = format->name;
  if (part) {
    part->whole = !cutShort;
    // Clipped to the picture: 100 x 96 reported for a 100 x 80 picture becomes 100 x 80.
    part->read = cutShort ? cutShort->intersected(image.rect()) : image.rect();
  }
  return image;
}

QImage PictureRegistry::LoadFromFile(const QString& path, std::string* formatName, ReadPart* part) const {
  const std::string extension = ExtensionOf(path);
  const PictureFormat* format = Find(extension);
  struct stat info {};
  const bool folder = ::stat(NativeFromPath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
  // A folder is never a picture, whatever its name looks like.
  if (!format || !format->read || folder) throw Error(UnknownExtensionMessage(folder ? std::string() : extension));
  const std::string name = DisplayPath(QFileInfo(path).fileName()).toStdString();
  // Kept outside the try because these messages already name the file; those from LoadFromBytes do
  // not.
  const QByteArray bytes = ReadFileBytes(path, name);
  try {
    return LoadFromBytes(extension, bytes, formatName, part);
  } catch (const Error& e) {
    throw FileError("Cannot read '" + name + "': " + e.what());
  }
}

std::string CutShortText(const ReadPart& part, int width, int height) {
  return "the file is cut short: " + ReadPartText(part, width, height);
}

std::string ReadPartText(const ReadPart& part, int width, int height) {
  const QRect& r = part.read;
  std::string text = "only ";
  if (r.isEmpty()) return text + "its header could be read, not a whole row of its pixels";
  // A full-width part from the top is told in rows. Otherwise, 128 x 400 at 64,0 in a 600 x 400
  // picture gives "only 128 x 400 of its 600 x 400 pixels could be read (from 64,0)".
  if (r.left() == 0 && r.width() == width && r.top() == 0)
    return text + "the top " + std::to_string(r.height()) + " of its " + std::to_string(height) + " rows could be read";
  return text + std::to_string(r.width()) + " x " + std::to_string(r.height()) + " of its " + std::to_string(width) +
         " x " + std::to_string(height) + " pixels could be read (from " + std::to_string(r.left()) + "," +
         std::to_string(r.top()) + ")";
}

void CheckPictureFileName(const QString& path) {
  const std::string name = DisplayPath(QFileInfo(path).fileName()).toStdString();
  struct stat info {};
  if (::stat(NativeFromPath(path).constData(), &info) != 0) {
    const int code = errno;
    // A path ending in a slash has an empty file name, so the whole path is shown instead.
    throw FileError("Cannot open '" + (name.empty() ? DisplayPath(path).toStdString() : name) +
                    "': " + std::strerror(code ? code : EIO));
  }
  // Tested before the extension, or a folder without a dot in its name would be reported as
  // lacking one.
  if (S_ISDIR(info.st_mode)) throw FileError("Cannot read '" + name + "': it is a folder, not a picture file");
  if (ExtensionOf(path).empty())
    throw FileError("Cannot read '" + name + "': the name has no extension to tell its picture format");
}

void RegisterStandardReaders() {
  static std::once_flag once;
  // Later calls do nothing, so they cannot replace a reader registered since; a concurrent caller
  // waits until the table is filled.
  std::call_once(once, [] {
    using namespace formats;
    PictureRegistry& r = PictureRegistry::Instance();
    auto add = [&r](std::initializer_list<const char*> extensions, const std::string& name, PictureReader reader) {
      // The reader is copied for each extension, not moved, since the next one needs it too.
      for (const char* e : extensions) r.Register(e, name, reader);
    };
    add({"bmp", "dib", "rle"}, "Windows bitmap", ReadBmp);
    add({"ico"}, "Windows icon", ReadIco);
    add({"wmf"}, "Windows metafile", ReadWmf);
    add({"emf"}, "Windows enhanced metafile", ReadEmf);
    add({"jpg", "jpeg", "jpe", "jfif"}, "JPEG", ReadJpeg);
    add({"png"}, "PNG", ReadPng);
    add({"gif"}, "GIF", ReadGif);
    add({"jp2", "j2k", "jpc"}, "JPEG 2000", ReadJpeg2000);
    add({"tif", "tiff"}, "TIFF", ReadTiff);
    add({"fax"}, "Fax", ReadFax);
    add({"tga", "vst", "vda", "icb", "win"}, "Truevision Targa", ReadTga);
    add({"pcx", "pcc", "scr"}, "ZSoft Paintbrush", ReadPcx);
    add({"psd", "pdd"}, "Photoshop", ReadPsd);
    add({"psp"}, "Paint Shop Pro", ReadPsp);
    add({"sgi", "rgb", "rgba", "bw"}, "SGI image", ReadSgi);
    add({"ppm", "pgm", "pbm"}, "Portable pixmap", ReadPnm);
    add({"cel", "pic"}, "Autodesk image", ReadAutodesk);
    // The lambda fixes the extra arguments, because a PictureReader takes only the bytes.
    add({"pcd"}, "Kodak Photo CD", [](const QByteArray& b) { return ReadWithMagick(b, "PCD", "Photo CD"); });
    add({"cut"}, "Dr. Halo", ReadCut);
    add({"rla", "rpf"}, "Alias/Wavefront", ReadRla);
    add({"eps"}, "Encapsulated PostScript", ReadEps);
    add({"heic", "heif", "hif"}, "HEIF", ReadHeif);
    add({"avif"}, "AVIF", ReadAvif);
    add({"webp"}, "WebP", ReadWebp);
  });
}

}  // namespace kadrio
