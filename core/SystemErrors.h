// The one mapping from Linux error numbers to the Windows codes that EInOutError carries.
// On Windows the system's numbers are those codes already.
#pragma once

#include <string>

namespace xkt {

#ifndef _WIN32
// The Windows code for the failure `err` (an errno value) of a call on the file `name`.
//
//   ENOENT                          2 "File not found" when the name's folder exists,
//                                   3 "Invalid filename" when it does not
//   ENOTDIR                         3
//   EMFILE, ENFILE                  4 "Too many open files"
//   EACCES, EPERM, EISDIR, EROFS    5 "File access denied"
//   ENOMEM                          8    ERROR_NOT_ENOUGH_MEMORY
//   EBADF                           6    ERROR_INVALID_HANDLE
//   ETXTBSY                         32   ERROR_SHARING_VIOLATION (a running program's file)
//   EAGAIN                          33   ERROR_LOCK_VIOLATION (a mandatory lock)
//   ENOSYS, EOPNOTSUPP              50   ERROR_NOT_SUPPORTED
//   ENXIO, ENODEV                   55   ERROR_DEV_NOT_EXIST
//   EPIPE                           109  ERROR_BROKEN_PIPE
//   ENOSPC, EDQUOT                  112  ERROR_DISK_FULL
//   EILSEQ, EINVAL                  123  ERROR_INVALID_NAME
//   EBUSY                           170  ERROR_BUSY
//   ENAMETOOLONG                    206  ERROR_FILENAME_EXCED_RANGE
//   EFBIG, EOVERFLOW                223  ERROR_FILE_TOO_LARGE
//   EIO                             1117 ERROR_IO_DEVICE
//   ELOOP                           1921 ERROR_CANT_RESOLVE_FILENAME
//   anything else                   31   ERROR_GEN_FAILURE
//
// `name` is used only for ENOENT.
int WindowsErrorCode(int err, const std::string& name);

// The Windows code for the failure `err` of a transfer of data (read, write, the cut of
// a file's end, close) on an open file. Its name can no longer be at fault, so the errors
// that stand for a bad name elsewhere are faults of the transfer here:
//
//   ENOSPC, EDQUOT                  112  ERROR_DISK_FULL
//   EFBIG                           223  ERROR_FILE_TOO_LARGE
//   EIO                             1117 ERROR_IO_DEVICE
//   EPIPE                           109  ERROR_BROKEN_PIPE
//   EBADF                           6    ERROR_INVALID_HANDLE
//   ENOMEM                          8    ERROR_NOT_ENOUGH_MEMORY
//   EACCES, EPERM                   5    "File access denied" (a sealed or immutable file)
//   anything else (EINVAL, EAGAIN, ...)  29 ERROR_WRITE_FAULT when `writing`,
//                                        30 ERROR_READ_FAULT when reading
int WindowsDataErrorCode(int err, bool writing);

// Raises EInOutError with WindowsDataErrorCode(err, writing), naming `name` as the file
// concerned and SystemReason(err) as the reason.
[[noreturn]] void ThrowDataError(int err, bool writing, const std::string& name);
#endif

// The system's own words for `err` ("Permission denied"; on Windows the text the system
// gives for the code); empty for 0.
std::string SystemReason(int err);

// Raises EInOutError with WindowsErrorCode(err, name) (on Windows with `err` itself),
// naming `name` as the file concerned and SystemReason(err) as the reason.
[[noreturn]] void ThrowSystemError(int err, const std::string& name);

}  // namespace xkt
