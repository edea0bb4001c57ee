#include "BatchRun.h"

#include <cerrno>
#include <exception>
#include <ostream>

#include "BatchOptions.h"
#include "CurrentFolder.h"
#include "InOutError.h"
#include "LineFile.h"
#include "SystemErrors.h"

namespace xkt::cli {

std::string ShownOutputName(const std::string& shownInput, const std::string& fileName) {
    if (fileName.empty()) return "standard output";
    if (IsAbsoluteName(fileName)) return fileName;
    return shownInput.substr(0, FolderPartLength(shownInput)) + fileName;
}

std::string FormatSummary(const std::string& shownInput, const SummaryObserver& observer) {
    std::string text;
    for (Channel channel : {Channel::RegisterListing, Channel::NvRamDump, Channel::NvRamTextListing}) {
        const SummaryObserver::Tally& t = observer.Of(channel);
        if (!t.matched) continue;
        text += shownInput + " -> " + ShownOutputName(shownInput, t.fileName) + ": " +
                std::to_string(t.sections) + (t.sections == 1 ? " section, " : " sections, ") +
                std::to_string(t.linesAppended) +
                (t.linesAppended == 1 ? " line appended" : " lines appended");
        if (t.leftOpen) text += ", the last section still open at the end of the input";
        text += '\n';
    }
    if (text.empty()) text = shownInput + " -> nothing appended\n";
    return text;
}

std::string FormatErrorLine(const std::string& shownInput, const std::string& message,
                            const std::string& detail) {
    std::string line = shownInput + ": " + message + ".";
    if (!detail.empty()) line += " (" + detail + ")";
    return line + "\n";
}

std::string ErrorDetail(const std::string& shownInput, const std::string& absoluteInput,
                        const EInOutError& error) {
    std::string file;
    const bool isInput = error.fileName() == absoluteInput ||
                         (absoluteInput.empty() && error.fileName() == shownInput);
    if (error.concernsFile() && !isInput) file = ShownOutputName(shownInput, error.fileName());
    if (file.empty()) return error.reason();
    return error.reason().empty() ? file : file + ": " + error.reason();
}

namespace {

// `input` made absolute against the start folder. Raises when it is empty, or relative
// while the start folder has no name.
std::string Absolute(const SavedCurrentFolder& start, const std::string& input) {
    if (input.empty()) ThrowSystemError(ENOENT, input);  // names no file (2 on Windows too)
    if (IsAbsoluteName(input)) return input;
    if (start.name().empty()) ThrowSystemError(start.error(), input);
    const std::string& folder = start.name();
    const bool endsInSeparator = FolderPartLength(folder) == folder.size();
    return endsInSeparator ? folder + input : folder + "/" + input;
}

// Makes the folder of `absoluteInput` current. When it cannot be entered, the input itself
// is opened first, so that an input that cannot be read is reported as the run would
// report it; an input that can be read beside a folder that cannot be entered fails with
// the folder's error rather than send its outputs elsewhere.
void EnterFolderOf(const std::string& absoluteInput) {
    const size_t part = FolderPartLength(absoluteInput);
    // The folder without its last separator, unless that separator is the root.
    const bool root = part == 1 || (part == 3 && absoluteInput[1] == ':');
    const std::string folder = absoluteInput.substr(0, root ? part : part - 1);
    try {
        EnterFolder(folder);
    } catch (const EInOutError&) {
        LineFile probe;
        probe.BindFileName(absoluteInput);
        probe.OpenForReading();
        probe.CloseLineFile();
        throw;
    }
}

}  // namespace

int RunBatch(const std::vector<std::string>& inputs, const ExtractionSettings& settings,
             ProgressReporter& progress, std::ostream& err, bool summaries) {
    const SavedCurrentFolder start;
    WrittenEnds writtenEnds;  // no input's run trims what an earlier one wrote
    int status = 0;
    for (const std::string& input : inputs) {
        SummaryObserver observer;
        bool failed = false;
        std::string failure, detail, absolute;
        try {
            absolute = Absolute(start, input);
            EnterFolderOf(absolute);
            RunAnalysis(absolute, settings, progress, &observer, &writtenEnds);
        } catch (const EInOutError& e) {
            failed = true;
            failure = e.what();
            detail = ErrorDetail(input, absolute, e);
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        }
        progress.Close();
        if (failed) {
            err << kProgramName << ": " << FormatErrorLine(input, failure, detail);
            status = 1;
        } else if (summaries) {
            err << FormatSummary(input, observer);
        }
        err.flush();
    }
    return status;
}

}  // namespace xkt::cli
