#include "BatchSettings.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "IniFileOnDisk.h"
#include "SettingsForm.h"
#include "SettingsLocation.h"

namespace xkt::cli {

namespace {

// The file at `path`, or nothing when there is no such file; SettingsFileError when it
// exists but cannot be read.
std::optional<IniDocument> ReadSettingsFile(const std::string& path) {
    try {
        return LoadIniDocumentIfPresent(path);
    } catch (const std::system_error& e) {
        throw SettingsFileError("cannot read settings file '" + path + "': " + e.code().message());
    }
}

}  // namespace

ExtractionSettings LoadBatchSettings(const BatchOptions& options) {
    switch (options.settingsSource) {
    case SettingsSource::Defaults:
        return ExtractionSettings::Defaults();
    case SettingsSource::NamedFile: {
        const std::string& path = options.settingsFile;
        const std::optional<IniDocument> file = ReadSettingsFile(path);
        if (!file)
            throw SettingsFileError("cannot read settings file '" + path +
                                    "': " + std::generic_category().message(ENOENT));
        // A file of some other kind named by mistake would give the defaults unnoticed.
        if (!file->HasSection(kIniSection))
            throw SettingsFileError("settings file '" + path + "' has no [" + std::string(kIniSection) +
                                    "] section");
        return LoadSettingsLikeDialog(*file);
    }
    case SettingsSource::UsualFile:
        break;
    }
    std::string path;
    try {
        path = SettingsFilePath();
    } catch (const std::exception&) {
        // No home folder, so no usual file: the dialog would show the defaults.
        return ExtractionSettings::Defaults();
    }
    const std::optional<IniDocument> file = ReadSettingsFile(SettingsFileToRead(path));
    return file ? LoadSettingsLikeDialog(*file) : ExtractionSettings::Defaults();
}

}  // namespace xkt::cli
