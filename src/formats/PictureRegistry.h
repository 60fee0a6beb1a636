#pragma once
// File-name extension -> picture reader. Readers decode from bytes in memory and
// throw kadrio::Error with a clear message on any failure.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/PictureLimits.h"

namespace kadrio {

using PictureReader = std::function<QImage(const QByteArray& bytes)>;

struct PictureFormat {
  std::string name;  // "JPEG", "Truevision Targa", ...
  PictureReader read;
};

// Limits applied before any large allocation; the side limit and the pixel budget are in
// platform/PictureLimits.h.
inline constexpr int64_t kMaxPictureBytes = int64_t(1) << 31;  // pixels and planes a reader holds
inline constexpr int64_t kMaxPictureFileBytes = int64_t(1) << 30;
// Throws Error when a picture of this size is empty, has a side above kMaxPictureSide, is above
// the pixel budget (kMaxPicturePixels), or, with several planes held beside it
// (bytesPerPixel > 4), would need more than kMaxPictureBytes.
void CheckPictureSize(int64_t width, int64_t height, int bytesPerPixel = 4);

// The text after the last dot of the file name (not of the folders); "" when none.
std::string ExtensionOf(const QString& path);

// How much of a picture its file held.
struct ReadPart {
  bool whole = true;  // false: the file is cut short, and only `read` came from its data
  QRect read;         // the part decoded from the file, in the loaded picture's pixels
};

// "the file is cut short: only the top 3400 of its 4000 rows could be read" (or the part's
// pixels when it is no band of whole rows from the top).
std::string CutShortText(const ReadPart& part, int width, int height);
// The same without "the file is cut short: ".
std::string ReadPartText(const ReadPart& part, int width, int height);

// Throws FileError when `path` names no file a picture could be read from, worded for the
// command line: "Cannot open 'x': No such file or directory", "Cannot read 'x.jpg': it is a
// folder, not a picture file", "Cannot read 'x': the name has no extension to tell its format".
void CheckPictureFileName(const QString& path);

class PictureRegistry {
 public:
  static PictureRegistry& Instance();

  // Extension without the dot, any letter case. A later registration replaces an earlier one.
  void Register(const std::string& extension, const std::string& formatName, PictureReader reader);
  const PictureFormat* Find(const std::string& extension) const;
  // Every registered extension, lower case, in alphabetical order.
  std::vector<std::string> Extensions() const;

  // Decodes the file at `path` by its extension. Throws Error
  // ("Unknown picture file extension (.%s)", or the reader's message).
  // The result is opaque: transparency is composed over white.
  // `part`, when given, says whether the file held the whole picture.
  QImage LoadFromFile(const QString& path, std::string* formatName = nullptr, ReadPart* part = nullptr) const;
  QImage LoadFromBytes(const std::string& extension, const QByteArray& bytes, std::string* formatName = nullptr,
                       ReadPart* part = nullptr) const;

 private:
  std::map<std::string, PictureFormat> formats_;  // keyed by lower-case extension
};

// Registers every reader the program has. Called once at start-up.
void RegisterStandardReaders();

}  // namespace kadrio
