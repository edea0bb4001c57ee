#include "BatchSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SettingsForm.h"
#include "SettingsLocation.h"

namespace xkt::cli {

namespace {

// Raises SettingsFileError unless `path` can be opened for reading as a file.
void CheckReadable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
        close(fd);
    }
    if (err != 0)
        throw SettingsFileError("cannot read settings file '" + path + "': " + std::strerror(err));
}

}  // namespace

ExtractionSettings LoadBatchSettings(const BatchOptions& options) {
    switch (options.settingsSource) {
    case SettingsSource::Defaults:
        return ExtractionSettings::Defaults();
    case SettingsSource::NamedFile:
        CheckReadable(options.settingsFile);
        return LoadSettingsLikeDialog(options.settingsFile);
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
    return LoadSettingsLikeDialog(path);
}

}  // namespace xkt::cli
