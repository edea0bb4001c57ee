// Windows sharing modes for the LineFiles of this process, and as far as open-file-
// description locks reach, between processes.
//
// Within the process every open of a regular file is recorded with its access set and its
// share set, the file being known by device and inode. A new open is admitted exactly when,
// for every open of the same file already recorded, the new access lies within the old
// share and the old access lies within the new share: the rule of CreateFile.
//
// Between processes the first open of a file in this process also takes a non-blocking
// open-file-description lock (fcntl F_OFD_SETLK) on the whole file: a shared lock when its
// access is read only, an exclusive lock when it includes write. Later opens of the same
// file in this process take no lock (the table governs them, and two descriptions of one
// process would block each other); when the open that holds the lock is released, the lock
// passes to another open of the file still recorded, if the system grants it.
//
// What these locks cannot express, and so is not enforced between processes:
// - Two readers: Windows refuses a second reader (a reader shares write only); two shared
//   locks are compatible, so two processes may read one file at once.
// - A reader and a writer: Windows lets one process write a file that another reads (read
//   shares write, write shares read); a shared and an exclusive lock conflict, so here the
//   second of the two is refused with 32. The analysis run creates only files that do not
//   exist, so it meets this only when the file appears between its test and its open.
// - A descriptor opened for reading only can hold only a shared lock; a process whose first
//   open of a file reads it and whose second writes it keeps the shared lock, so another
//   process may still read the file.
// - Locks are advisory: a program that takes none (an editor, cat) is not stopped, and
//   file systems without these locks (EINVAL, ENOLCK, ENOSYS, EOPNOTSUPP) leave the open
//   unlocked. Any other failure to lock fails the open.
#pragma once

#include <sys/stat.h>

namespace xkt {

namespace share {
inline constexpr unsigned kRead = 1;
inline constexpr unsigned kWrite = 2;
}  // namespace share

// Records an open of the regular file `fd`, whose status is `st`, with the given access
// and share sets (share::kRead | share::kWrite). Returns the token that releases it, or
// -1 when the open conflicts with an open of this process or with another process's lock,
// or when the lock could not be taken for another reason than a conflict or a file system
// without such locks: `*lockError` (when given) is then that errno, else 0. Nothing is
// recorded when -1 is returned. Without `lockBetweenProcesses` the open is only recorded
// in this process's table, and a lock is never handed on to it: for an inherited
// descriptor such as the standard output, whose description other processes share and
// which is never closed here, so that no lock of ours outlives the run.
long AcquireFileShare(int fd, const struct stat& st, unsigned access, unsigned share,
                      bool lockBetweenProcesses = true, int* lockError = nullptr);

// Forgets the open of `token` and hands its lock on as described above. Call it just
// before the descriptor is closed: when no other open of the file is recorded, the lock is
// left to that close, which drops it (the descriptor is never duplicated). A token of -1 is
// ignored.
void ReleaseFileShare(long token);

// The number of opens recorded for this process (for tests).
int RecordedFileShareCount();

}  // namespace xkt
