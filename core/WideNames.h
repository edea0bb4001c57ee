// File names at the edge of the Win32 calls: UTF-8 inside the program, UTF-16 for the
// wide API, so that every name is right whatever the system's code page.
#pragma once

#include <string>

namespace xkt {

// False when `utf8` holds a NUL byte or is not well-formed UTF-8 (no file can have it).
bool ToWideName(const std::string& utf8, std::wstring& wide);
// A UTF-16 name (as the system gives it) in UTF-8.
std::string FromWideName(const std::wstring& wide);

}  // namespace xkt
