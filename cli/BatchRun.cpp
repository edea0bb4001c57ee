#include "BatchRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <ostream>

#include "BatchOptions.h"
#include "InOutError.h"
#include "LineFile.h"
#include "SystemErrors.h"

namespace xkt::cli {

std::string ShownOutputName(const std::string& shownInput, const std::string& fileName) {
    if (fileName.empty()) return "standard output";
    if (fileName[0] == '/') return fileName;
    const size_t slash = shownInput.rfind('/');
    if (slash == std::string::npos) return fileName;
    return shownInput.substr(0, slash + 1) + fileName;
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

// The start directory, to resolve relative inputs against and to return to at the end.
class StartDirectory {
public:
    StartDirectory() {
        // Sized by the C library, so that no length limit of ours applies.
        if (char* cwd = getcwd(nullptr, 0)) {
            path_ = cwd;
            std::free(cwd);
        } else {
            pathError_ = errno;
        }
        fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~StartDirectory() {
        if (fd_ >= 0) {
            (void)!fchdir(fd_);
            close(fd_);
        }
    }
    StartDirectory(const StartDirectory&) = delete;
    StartDirectory& operator=(const StartDirectory&) = delete;

    // `input` made absolute. Raises when it is empty, or relative while the start directory
    // has no name.
    std::string Absolute(const std::string& input) const {
        if (input.empty()) ThrowSystemError(ENOENT, input);  // names no file, as for open(2)
        if (input[0] == '/') return input;
        if (path_.empty()) ThrowSystemError(pathError_, input);
        return (path_ == "/" ? path_ : path_ + "/") + input;
    }

private:
    std::string path_;
    int pathError_ = 0;
    int fd_ = -1;
};

// Makes the folder of `absoluteInput` current. When it cannot be entered, the input itself
// is opened first, so that an input that cannot be read is reported as the run would
// report it; an input that can be read beside a folder that cannot be entered fails with
// the folder's error rather than send its outputs elsewhere.
void EnterFolderOf(const std::string& absoluteInput) {
    const size_t slash = absoluteInput.rfind('/');
    const std::string folder = slash == 0 ? "/" : absoluteInput.substr(0, slash);
    if (chdir(folder.c_str()) == 0) return;
    const int err = errno;
    LineFile probe;
    probe.BindFileName(absoluteInput);
    probe.OpenForReading();
    probe.CloseLineFile();
    ThrowSystemError(err, folder);
}

}  // namespace

int RunBatch(const std::vector<std::string>& inputs, const ExtractionSettings& settings,
             ProgressReporter& progress, std::ostream& err, bool summaries) {
    const StartDirectory start;
    int status = 0;
    for (const std::string& input : inputs) {
        SummaryObserver observer;
        bool failed = false;
        std::string failure, detail, absolute;
        try {
            absolute = start.Absolute(input);
            EnterFolderOf(absolute);
            RunAnalysis(absolute, settings, progress, &observer);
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
