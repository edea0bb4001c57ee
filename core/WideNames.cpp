/*
 * Converts file names between the program's UTF-8 and the UTF-16 of the wide Win32 calls, each by
 * two conversion calls: one to measure, one to fill.
 */
#include "WideNames.h"

#include <windows.h>

namespace xkt {

bool ToWideName(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    if (utf8.find('\0') != std::string::npos) return false;
    // Without a buffer this only counts UTF-16 units; MB_ERR_INVALID_CHARS makes ill-formed UTF-8
    // give 0, refused below.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return false;
    wide.resize(size_t(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n) == n;
}

std::string FromWideName(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    // A failed measure yields an empty string, not an error.
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace xkt
