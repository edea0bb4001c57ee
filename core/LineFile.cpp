// Placeholder so that the tree builds while the real implementation is written.
#include "LineFile.h"

#include "InOutError.h"

namespace xkt {

LineFile::~LineFile() = default;
void LineFile::BindFileName(std::string name) { name_ = std::move(name); bound_ = true; }
void LineFile::OpenForReading() { throw EInOutError(ioerr::kFileNotFound); }
void LineFile::CreateForWriting() { throw EInOutError(ioerr::kAccessDenied); }
void LineFile::OpenForAppending() { throw EInOutError(ioerr::kAccessDenied); }
bool LineFile::AtEndOfFile() { return true; }
std::string LineFile::ReadTextLine() { return {}; }
void LineFile::ReadTextLine(std::string& line) { line.clear(); }
void LineFile::WriteTextLine(std::string_view) { throw EInOutError(ioerr::kFileNotOpen); }
void LineFile::CloseLineFile() { throw EInOutError(ioerr::kFileNotOpen); }
void LineFile::SetStandardOutputAvailable(bool) {}
bool FileNameExists(const std::string&) { return false; }

}  // namespace xkt
