// The current folder on POSIX.
#include "CurrentFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "InOutError.h"
#include "SystemErrors.h"

namespace xkt {

void EnterFolder(const std::string& folder) {
    // chdir reads a C string, so a NUL byte would cut the name short and enter another folder;
    // such a name is refused with the invalid-name code instead.
    if (folder.find('\0') != std::string::npos) throw EInOutError(ioerr::kInvalidName, folder);
    if (chdir(folder.c_str()) != 0) {
        const int err = errno;
        ThrowSystemError(err, folder);
    }
}

bool IsAbsoluteName(const std::string& name) { return !name.empty() && name[0] == '/'; }

size_t FolderPartLength(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

SavedCurrentFolder::SavedCurrentFolder() {
    // Sized by the C library, so that no length limit of ours applies.
    if (char* cwd = getcwd(nullptr, 0)) {
        name_ = cwd;
        std::free(cwd);
    } else {
        error_ = errno;
    }
    // The descriptor lets the destructor return with fchdir even to a renamed folder; when open
    // fails, fd_ is -1 and the destructor does nothing.
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SavedCurrentFolder::~SavedCurrentFolder() {
    if (fd_ >= 0) {
        (void)!fchdir(fd_);
        close(fd_);
    }
}

}  // namespace xkt
