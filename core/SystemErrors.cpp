/*
 * Translates errno values into the Windows codes carried by EInOutError and raises that exception
 * with the system's own text. WindowsErrorCode serves failures of calls on a named file, telling a
 * missing file from a missing folder by a stat of the folder. WindowsDataErrorCode serves
 * transfers on an open file, where unlisted errors become a write or read fault. ThrowSystemError
 * and ThrowDataError pair each mapping with SystemReason.
 */
#include "SystemErrors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "InOutError.h"

namespace xkt {

namespace {
// Whether the folder that holds `name` exists: the part before the last '/', the root for
// "/x", the current directory for a name without a folder.
bool FolderOfNameExists(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return true;
    // For "/x" the slash sits at 0 and the folder is the root; for "a/b/c" it is "a/b".
    const std::string folder = slash == 0 ? std::string("/") : name.substr(0, slash);
    struct stat st;
    // A folder that stat cannot reach, or that is not a directory, counts as absent, so ENOENT
    // then maps to kPathNotFound.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

int WindowsErrorCode(int err, const std::string& name) {
    switch (err) {
    case ENOENT: return FolderOfNameExists(name) ? ioerr::kFileNotFound : ioerr::kPathNotFound;
    case ENOTDIR: return ioerr::kPathNotFound;
    case EMFILE:
    case ENFILE: return ioerr::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ioerr::kAccessDenied;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ETXTBSY: return ioerr::kSharingViolation;
    case EAGAIN: return 33;
    case ENOSYS:
    case EOPNOTSUPP: return 50;
    case ENXIO:
    case ENODEV: return 55;
    case EPIPE: return 109;
    case ENOSPC:
    case EDQUOT: return ioerr::kDiskFull;
    case EILSEQ:
    case EINVAL: return ioerr::kInvalidName;
    case EBUSY: return 170;
    case ENAMETOOLONG: return ioerr::kNameTooLong;
    case EFBIG:
    case EOVERFLOW: return 223;
    case EIO: return 1117;
    case ELOOP: return 1921;
    default: return 31;
    }
}

int WindowsDataErrorCode(int err, bool writing) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return ioerr::kDiskFull;
    case EFBIG: return 223;
    case EIO: return 1117;
    case EPIPE: return 109;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EACCES:
    case EPERM: return ioerr::kAccessDenied;
    default: return writing ? 29 : 30;
    }
}

// 0 yields an empty reason, so no text is added for it.
std::string SystemReason(int err) { return err == 0 ? std::string() : std::string(std::strerror(err)); }

void ThrowSystemError(int err, const std::string& name) {
    throw EInOutError(WindowsErrorCode(err, name), name, SystemReason(err));
}

}  // namespace xkt

namespace xkt {

void ThrowDataError(int err, bool writing, const std::string& name) {
    throw EInOutError(WindowsDataErrorCode(err, writing), name, SystemReason(err));
}

}  // namespace xkt
