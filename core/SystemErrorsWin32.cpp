// On Windows the system's error numbers (GetLastError) are the codes EInOutError carries.
#include "SystemErrors.h"

#include <windows.h>

#include "InOutError.h"
#include "WideNames.h"

namespace xkt {

std::string SystemReason(int err) {
    if (err == 0) return {};
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", n);
    LocalFree(text);
    // The system's text ends in a full stop and a line end; the report adds its own.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.' ||
                               reason.back() == L' '))
        reason.pop_back();
    return FromWideName(reason);
}

void ThrowSystemError(int err, const std::string& name) { throw EInOutError(err, name, SystemReason(err)); }

}  // namespace xkt
