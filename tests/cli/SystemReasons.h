// The system's words for the failures the batch tests provoke, as each platform gives them
// (strerror on POSIX; on Windows the system's text for the code GetLastError gives).
#pragma once

#include <string>

#include "SystemErrors.h"

namespace xkt::test {

#ifdef _WIN32
inline const std::string kReasonNoSuchFile = SystemReason(2);     // ERROR_FILE_NOT_FOUND
inline const std::string kReasonNoSuchFolder = SystemReason(3);   // ERROR_PATH_NOT_FOUND
inline const std::string kReasonFolderAsFile = SystemReason(5);   // ERROR_ACCESS_DENIED
inline const std::string kReasonNoPermission = SystemReason(5);
// Windows itself refuses a shared open and names its reason; the Linux table gives none.
inline const std::string kSharingSuffix = ": " + SystemReason(32);
#else
inline const std::string kReasonNoSuchFile = "No such file or directory";
inline const std::string kReasonNoSuchFolder = "No such file or directory";
inline const std::string kReasonFolderAsFile = "Is a directory";
inline const std::string kReasonNoPermission = "Permission denied";
inline const std::string kSharingSuffix;
#endif

}  // namespace xkt::test
