#pragma once
// A batch's hold on its output folder, a lock on the folder itself (no file is left there): a
// batch without shards holds the folder alone, the shards of one batch share it. A second
// batch is refused while the first runs; the lock goes with the process, however it ends.
#include <QString>

namespace kadrio::cli {

class OutputFolderLock {
 public:
  // Takes the lock on `folder`, which exists. `shared`: a shard, which other shards may run
  // beside. Throws Error when another batch holds the folder: "The output folder \"DIR\" is in
  // use by another batch ...". Where the file system has no such locks (some network file
  // systems), the batch runs without one.
  OutputFolderLock(const QString& folder, bool shared);
  ~OutputFolderLock();
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Our temporary files removed from below the folder: when no other batch ran there as the
  // lock was taken, they are what a run that was killed left.
  int RemovedStale() const { return removedStale_; }

 private:
  int fd_ = -1;
  int removedStale_ = 0;
};

// Removes our own temporary files (".kadrio-*.tmp") below `folder`, left by a run that was
// killed while writing; returns how many.
int RemoveStaleTemporaryFiles(const QString& folder);

}  // namespace kadrio::cli
