/*
 * Builds the list of photos a batch works on and the output path of each. Names from the command
 * line and the list file go to CollectInputs, which takes a file as it stands and walks a folder,
 * then sorts the result and drops repeated paths. TakeShard picks from that sorted list, so
 * separate runs agree on the split only when they collect the same list. An entry that cannot be
 * used stays in the list with a problem text, so that it can be reported.
 */
#include "cli/BatchInputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

#include "cli/Arguments.h"
#include "formats/PictureRegistry.h"
#include "platform/NativePath.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

// Bytes of the input's name that are not UTF-8 become "_" too, so every output name is UTF-8.
QString SafeFileName(QString name) {
  name = DisplayPath(name);
  // Control characters and those with a meaning in paths or on other file systems become "_":
  // "a:b?" gives "a_b_". The slash is among them, so this is for one name, not a path.
  for (QChar& c : name)
    if (c.unicode() < 32 || c == QChar(QChar::ReplacementCharacter) || QStringLiteral("/\\:*?\"<>|").contains(c))
      c = QLatin1Char('_');
  return name;
}

}  // namespace

Shard ParseShard(const QString& text) {
  // Both numbers are at least 1, which TakeShard needs: K - 1 cannot go below zero and a step of N
  // moves on.
  const Pair p = ParsePair(text.toStdString(), '/', 1, INT32_MAX, "--shard");
  if (p.first > p.second)
    throw UsageError("Bad value for --shard: \"" + text.toStdString() + "\"; give K/N with K from 1 to N");
  return Shard{p.first, p.second};
}

QStringList ReadListFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError("Cannot read the list file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
  QStringList names;
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Only line ends were cut, so spaces around a name belong to it. "#" marks a comment in the
    // first column alone; a file called "#1.jpg" can be listed as "./#1.jpg".
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    names << line;
  }
  return names;
}

namespace {

// Device and inode together tell a folder whatever path or link leads to it; an inode number alone
// may recur on another device.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator<(const FileId& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What an entry that is neither a file nor a folder is.
QString KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  return QStringLiteral("not a regular file");
}

// Walks the folders named, depth first, with POSIX calls: they hand over names as bytes, and
// every entry they give is looked at, so none goes by without a word.
class FolderWalk {
 public:
  FolderWalk(std::vector<BatchInput>& inputs, const QString& skipFolder) : inputs_(inputs) {
    for (const std::string& e : PictureRegistry::Instance().Extensions()) readable_.insert(e);
    struct stat info {};
    // An output folder that does not exist yet leaves skip_ empty, and then no folder is skipped.
    if (::stat(NativeFromPath(skipFolder).constData(), &info) == 0) skip_ = FileId{info.st_dev, info.st_ino};
  }

  void Walk(const QString& folder, const QString& relative) {
    struct stat info {};
    if (::stat(NativeFromPath(folder).constData(), &info) != 0) return;
    const FileId id{info.st_dev, info.st_ino};
    // Neither id being less than the other means they are equal. Comparing ids finds the output
    // folder through a link too.
    if (skip_ && !(id < *skip_) && !(*skip_ < id)) {
      skippedOutput_ = true;
      return;
    }
    // Each folder is walked once for all the names given. This ends the recursion when a link
    // leads back to a parent folder.
    if (!seen_.insert(id).second) return;
    DIR* dir = ::opendir(NativeFromPath(folder).constData());
    if (!dir) {
      Add(folder, relative, QStringLiteral("Not read: the folder cannot be opened (%1)")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
      return;
    }
    std::vector<QString> names;
    while (const dirent* entry = ::readdir(dir)) names.push_back(PathFromNative(QByteArray(entry->d_name)));
    ::closedir(dir);
    // readdir gives no fixed order. Sorting settles which path comes first when two links in a
    // folder lead to the same place, and seen_ keeps only that one.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
      // Hidden files and folders (our own temporary files among them), and "." and "..".
      if (name.startsWith(QLatin1Char('.'))) continue;
      Look(folder + QLatin1Char('/') + name, relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
    }
  }

  bool SkippedOutput() const { return skippedOutput_; }

 private:
  void Look(const QString& path, const QString& relative) {
    const QByteArray native = NativeFromPath(path);
    struct stat link {}, info {};
    if (::lstat(native.constData(), &link) != 0) return;  // gone since the folder was read
    // lstat found the entry but stat, which follows links, did not reach a target. This comes
    // before the extension test, so a broken link is reported whatever its name.
    if (::stat(native.constData(), &info) != 0) {
      // Kept at once, because the calls that build the message may change errno.
      const int err = errno;
      Add(path, relative, err == ELOOP    ? QStringLiteral("Not read: the link leads round in a loop")
                          : err == ENOENT ? QStringLiteral("Not read: the link points to nothing")
                                          : QStringLiteral("Not read: %1").arg(QString::fromLocal8Bit(std::strerror(err))));
      return;
    }
    // Folders are tested before extensions, so a folder called "trip.jpg" is still walked.
    if (S_ISDIR(info.st_mode)) return Walk(path, relative);
    // Other files are passed over silently. A pipe called "a.jpg" gets past this test and is
    // reported below, while one called "a" is not mentioned.
    if (!readable_.count(Lower(ExtensionOf(path)))) return;
    if (!S_ISREG(info.st_mode))
      return Add(path, relative, QStringLiteral("Not read: it is %1, not a picture file").arg(KindOf(info.st_mode)));
    Add(path, relative, QString());
  }

  void Add(const QString& path, const QString& relative, const QString& problem) {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    // "2024/may/a.b.jpg" gives the folder "2024/may" and the base name "a.b"; a file directly in
    // the named folder gives an empty folder.
    inputs_.push_back(BatchInput{path, slash < 0 ? QString() : relative.left(slash),
                                 QFileInfo(path).completeBaseName(), problem});
  }

  std::vector<BatchInput>& inputs_;
  std::set<std::string> readable_;
  std::optional<FileId> skip_;
  std::set<FileId> seen_;
  bool skippedOutput_ = false;
};

}  // namespace

std::vector<BatchInput> CollectInputs(const QStringList& names, const QString& skipFolder, bool* skippedOutput) {
  std::vector<BatchInput> inputs;
  FolderWalk walk(inputs, skipFolder);
  for (const QString& given : names) {
    // "./a.jpg" and "a.jpg" are one input.
    const QString name = QDir::cleanPath(given);
    struct stat info {};
    if (::stat(NativeFromPath(name).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
      walk.Walk(name, QString());
      continue;
    }
    // A name that is not a folder is taken without a look at its extension or whether it exists,
    // so a missing file still gets its place in the list.
    inputs.push_back(BatchInput{name, QString(), QFileInfo(name).completeBaseName(), QString()});
  }
  if (skippedOutput) *skippedOutput = walk.SkippedOutput();
  // A photo may be named itself and also be found in its folder. Sorting puts equal paths side by
  // side, as std::unique needs, and fixes the order shards count in.
  std::sort(inputs.begin(), inputs.end(), [](const BatchInput& a, const BatchInput& b) { return a.path < b.path; });
  inputs.erase(std::unique(inputs.begin(), inputs.end(),
                           [](const BatchInput& a, const BatchInput& b) { return a.path == b.path; }),
               inputs.end());
  return inputs;
}

std::vector<BatchInput> TakeShard(const std::vector<BatchInput>& inputs, const Shard& shard) {
  std::vector<BatchInput> taken;
  // Shard 2 of 3 over seven inputs takes indexes 1 and 4. The shards 1 to N never overlap and
  // together cover the list; one with K beyond its length is empty.
  for (size_t i = size_t(shard.k - 1); i < inputs.size(); i += size_t(shard.n)) taken.push_back(inputs[i]);
  return taken;
}

QString OutputPathOf(const QString& outDir, const BatchInput& input, const QString& templateName, bool sheet) {
  // The extension is dropped, so "a.jpg" and "a.png" in one folder get the same path; the caller
  // must look for such clashes.
  QString name = SafeFileName(input.baseName) + QLatin1Char('_') + SafeFileName(templateName);
  if (sheet) name += QStringLiteral("_sheet");
  name += QStringLiteral(".jpg");
  QDir dir(outDir);
  // The folder keeps its slashes, so the output repeats the layout of the input: "a" in "2024"
  // with template "T" becomes "2024/a_T.jpg" under outDir.
  const QString folder = DisplayPath(input.folder);
  return QDir::cleanPath(dir.filePath(folder.isEmpty() ? name : folder + QLatin1Char('/') + name));
}

}  // namespace kadrio::cli
