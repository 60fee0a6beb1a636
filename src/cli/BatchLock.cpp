#include "cli/BatchLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

// 0 when locked, else the errno: EWOULDBLOCK when another holds the lock.
int TryLock(int fd, int how) {
  while (::flock(fd, how | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int RemoveBelow(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return 0;
  int removed = 0;
  std::vector<QByteArray> folders;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray path = folder + '/' + name;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) folders.push_back(path);
    else if (S_ISREG(info.st_mode) && IsOwnTemporaryName(PathFromNative(name)) && ::unlink(path.constData()) == 0)
      ++removed;
  }
  ::closedir(dir);
  for (const QByteArray& f : folders) removed += RemoveBelow(f);
  return removed;
}

}  // namespace

OutputFolderLock::OutputFolderLock(const QString& folder, bool shared) {
  fd_ = ::open(NativeFromPath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;  // the batch says so when it writes there
  const int alone = TryLock(fd_, LOCK_EX);
  if (alone == 0) {
    // No other batch runs here: a temporary file of ours is what a killed run left.
    removedStale_ = RemoveStaleTemporaryFiles(folder);
    if (shared) (void)TryLock(fd_, LOCK_SH);  // the other shards may come in now
    return;
  }
  if (alone != EWOULDBLOCK) return;  // no locks on this file system
  // Another shard may be clearing the folder for a moment; a whole batch holds it for long.
  for (int tries = 0; shared && tries < 30; ++tries) {
    if (TryLock(fd_, LOCK_SH) == 0) return;
    ::usleep(100 * 1000);
  }
  ::close(fd_);
  fd_ = -1;
  throw Error("The output folder \"" + DisplayPath(folder).toStdString() +
              "\" is in use by another batch; wait for it to end, or give another --out");
}

OutputFolderLock::~OutputFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

int RemoveStaleTemporaryFiles(const QString& folder) { return RemoveBelow(NativeFromPath(folder)); }

}  // namespace kadrio::cli
