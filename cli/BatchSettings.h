// The settings a batch runs with, read from the place its options name.
#pragma once

#include <stdexcept>

#include "BatchOptions.h"
#include "ExtractionSettings.h"

namespace xkt::cli {

// A settings file that exists but cannot be read, or one named on the command line that is
// missing or holds no [ValueSave] section.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values the settings dialog would show after loading the file: the defaults, then
// what the file holds, through the dialog's ranges. A batch never runs with settings other
// than those asked for: the usual file (XKTCut.ini in the configuration folder) gives the
// defaults only when there is no such file; a file named with --settings must exist and
// hold a [ValueSave] section. Whatever exists but cannot be read (a missing right, a
// device, FIFO or folder in its place) raises SettingsFileError, which says why. Nothing is
// ever written.
ExtractionSettings LoadBatchSettings(const BatchOptions& options);

}  // namespace xkt::cli
