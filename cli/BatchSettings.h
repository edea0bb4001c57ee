// The settings a batch runs with, read from the place its options name.
#pragma once

#include <stdexcept>

#include "BatchOptions.h"
#include "ExtractionSettings.h"

namespace xkt::cli {

// A settings file named on the command line that cannot be read.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values the settings dialog would show after loading the file: the defaults, then
// what the file holds, through the dialog's ranges. The usual file (XKTCut.ini in the
// configuration folder) gives the defaults when it is missing or unreadable, as it does
// for the dialog; a file named with --settings must be a readable file, or
// SettingsFileError says why not. Nothing is ever written.
ExtractionSettings LoadBatchSettings(const BatchOptions& options);

}  // namespace xkt::cli
