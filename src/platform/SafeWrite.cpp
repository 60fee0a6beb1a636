#include "platform/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/NativePath.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

std::atomic<ssize_t (*)(int, const void*, size_t)> gWrite{nullptr};
std::atomic<int (*)(int)> gFsync{nullptr};

ssize_t CallWrite(int fd, const void* data, size_t size) {
  const auto hook = gWrite.load();
  return hook ? hook(fd, data, size) : ::write(fd, data, size);
}

int CallFsync(int fd) {
  const auto hook = gFsync.load();
  return hook ? hook(fd) : ::fsync(fd);
}

[[noreturn]] void ThrowFileError(const char* what, const QString& path, int err) {
  throw FileError(std::string(what) + " \"" + DisplayPath(path).toStdString() + "\". " + std::system_category().message(err));
}

// The folder's entry is synced too, so the rename survives a power cut; a file system that
// cannot sync a folder (EINVAL) has nothing to lose there.
void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)CallFsync(fd);
  ::close(fd);
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

void SetWriteCallsForTests(const WriteCalls& calls) {
  gWrite.store(calls.write);
  gFsync.store(calls.fsync);
}

bool IsOwnTemporaryName(const QString& fileName) {
  static const QRegularExpression name(QStringLiteral("^\\.kadrio-[0-9a-f]{1,8}\\.tmp$"));
  return name.match(fileName).hasMatch();
}

int WriteAllBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = CallWrite(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a write that takes nothing would loop for ever
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void WriteFileSafely(const QString& path, const QByteArray& bytes, AtLink atLink) {
  if (path.isEmpty()) ThrowFileError("Cannot create file", path, ENOENT);
  QByteArray target = NativeFromPath(path);
  struct stat entry {};
  const bool entryExists = ::lstat(target.constData(), &entry) == 0;
  if (entryExists && S_ISLNK(entry.st_mode) && atLink == AtLink::Follow) {
    if (char* resolved = ::realpath(target.constData(), nullptr)) {
      target = QByteArray(resolved);
      std::free(resolved);
    }
  }

  // The file whose permissions the new one keeps: none when a link itself is replaced.
  struct stat existing {};
  const bool replacesFile = (atLink == AtLink::Follow || !(entryExists && S_ISLNK(entry.st_mode))) &&
                            ::stat(target.constData(), &existing) == 0;
  if (replacesFile) {
    if (S_ISDIR(existing.st_mode)) ThrowFileError("Cannot create file", path, EISDIR);
    // Replacing by rename would get round a read-only file; refuse as opening it would.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
      ThrowFileError("Cannot create file", path, errno);
  }

  // A short hidden name in the same folder, so the rename stays within one file system
  // and a long file name cannot make the temporary one too long.
  const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + ".kadrio-" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) ThrowFileError("Cannot create file", path, errno);

  FileDescriptor file(fd);
  int err = 0;
  if (replacesFile) {
    // Keep the replaced file's permissions and, where allowed, its owner.
    if (::fchmod(fd, existing.st_mode & 07777) != 0) err = errno;
    if (!err && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
      (void)!::fchown(fd, existing.st_uid, existing.st_gid);
  }
  if (!err) err = WriteAllBytes(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
  // Blocks a file system only allots at write-back (a full disk over NFS, say) fail here.
  if (!err && CallFsync(fd) != 0) err = errno;
  const int closeErr = file.Close();
  if (!err) err = closeErr;
  if (!err && ::rename(temp.constData(), target.constData()) != 0) err = errno;
  if (err) {
    ::unlink(temp.constData());
    ThrowFileError("Cannot write file", path, err);
  }
  SyncFolder(folder);
}

}  // namespace kadrio
