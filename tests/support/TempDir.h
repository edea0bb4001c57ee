// A temporary folder for tests that touch the disk, removed with everything in it.
#pragma once

#include <string>

#ifdef _WIN32
#include <direct.h>
#include <stdlib.h>

// The few POSIX calls the tests use to set up files and the environment, on Windows.
// Permission modes have no meaning there: folders are created as Windows creates them.
inline int mkdir(const char* path, int /*mode*/) { return _mkdir(path); }
inline int setenv(const char* name, const char* value, int /*overwrite*/) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

namespace xkt::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `name` inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes a folder current for the lifetime of the object, then restores the old one.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& dir);
    ~ScopedCurrentDir();

private:
    std::string old_;
};

std::string ReadWholeFile(const std::string& path);  // throws std::runtime_error when missing
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// Number of descriptors this process has open (from /proc/self/fd; on Windows, handles).
int OpenDescriptorCount();

}  // namespace xkt::test
