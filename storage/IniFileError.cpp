// The error category of the settings file's own failures, on every platform.
#include <string>

#include "IniFileOnDisk.h"

namespace xkt {

namespace {

class IniFileCategoryImpl : public std::error_category {
public:
    const char* name() const noexcept override { return "ini file"; }
    std::string message(int condition) const override {
        switch (static_cast<IniFileError>(condition)) {
        case IniFileError::NotARegularFile: return "Not a regular file";
        }
        return "Unknown error " + std::to_string(condition);
    }
};

}  // namespace

const std::error_category& IniFileCategory() {
    static const IniFileCategoryImpl category;
    return category;
}

std::error_code make_error_code(IniFileError error) { return {static_cast<int>(error), IniFileCategory()}; }

}  // namespace xkt
