#pragma once
// The one way Kadrio writes a whole file: the bytes go to a temporary file beside it, every
// write and the sync are checked, and only a complete file is renamed to the final name. A
// full disk or any other failure leaves the final name as it was (an older file kept, no
// file made) and no temporary file behind.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace kadrio {

// What happens when the final name is a symbolic link.
enum class AtLink {
  Replace,  // the link itself is replaced by the new file; what it points to is never touched
  Follow,   // the file it points to is replaced (the Settings file a user keeps elsewhere)
};

// The names our temporary files take: ".kadrio-<hex>.tmp" in the final file's folder.
bool IsOwnTemporaryName(const QString& fileName);

// Writes `bytes` to `path` as described above. A folder or a read-only file at `path` is
// refused as opening it would be. Throws FileError: "Cannot create file \"PATH\". REASON" when
// the temporary file cannot be made, "Cannot write file \"PATH\". REASON" when a write, the
// sync or the rename fails (REASON is the system's: "No space left on device").
void WriteFileSafely(const QString& path, const QByteArray& bytes, AtLink atLink = AtLink::Replace);

// Writes all of `data` to `fd`, through the hook below; returns 0 or the errno of the failure.
int WriteAllBytes(int fd, const char* data, size_t size);

// Closes a descriptor when the scope is left without an explicit Close().
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Returns 0, or the errno of a failed close.
  int Close();

 private:
  int fd_;
};

// Tests put failures where a real disk rarely gives them: `write` and `fsync` replace the
// system's calls in WriteAllBytes and WriteFileSafely until reset with nullptr.
struct WriteCalls {
  ssize_t (*write)(int fd, const void* data, size_t size) = nullptr;
  int (*fsync)(int fd) = nullptr;
};
void SetWriteCallsForTests(const WriteCalls& calls);

}  // namespace kadrio
