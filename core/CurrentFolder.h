// The process's current folder: changed by a run (it resolves relative output names), and
// returned to by the batch command between inputs. Names are UTF-8 bytes on every platform.
#pragma once

#include <string>

namespace xkt {

// Makes `folder` the current folder. A failure raises EInOutError with the Windows code of
// the system's error (3 for a folder that does not exist, 5 for one that may not be
// entered, 123 for a name holding a NUL byte or one the system cannot take).
void EnterFolder(const std::string& folder);

// Whether `name` is absolute: begins with "/" on POSIX; on Windows begins with a
// separator ("\" or "/") or with a drive letter and a separator ("C:\", "c:/").
bool IsAbsoluteName(const std::string& name);

// The length of the folder part of `name`, up to and including its last separator ("/",
// and on Windows also "\" and the ":" of a drive letter); 0 when it has none.
size_t FolderPartLength(const std::string& name);

// The current folder at construction, returned to at destruction (errors ignored).
class SavedCurrentFolder {
public:
    SavedCurrentFolder();
    ~SavedCurrentFolder();
    SavedCurrentFolder(const SavedCurrentFolder&) = delete;
    SavedCurrentFolder& operator=(const SavedCurrentFolder&) = delete;

    // The folder's name; empty when the system could not give it (error() tells why).
    const std::string& name() const { return name_; }
    // The system's error number (errno, or on Windows the GetLastError code) of the
    // failure to name it, for ThrowSystemError; 0 when it has a name.
    int error() const { return error_; }

private:
    std::string name_;
    int error_ = 0;
    int fd_ = -1;  // POSIX: the folder itself, so that a renamed folder is found again
};

}  // namespace xkt
