// xktcut-batch: the analysis of XKTCut for whole folders of captures, without a window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BatchOptions.h"
#include "BatchRun.h"
#include "BatchSettings.h"
#include "ProcessStreams.h"
#include "TerminalProgress.h"

namespace {

// Writes the text of --help or --version. A failed write is reported, as a Unix tool
// reports it, and gives the exit status 1.
int WriteToStandardOutput(const std::string& text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int err = errno;
    std::cerr << xkt::cli::kProgramName << ": write error";
    if (err != 0) std::cerr << ": " << std::strerror(err);
    std::cerr << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace xkt::cli;

    PrepareStandardStreams();
    const ParsedCommandLine command = ParseCommandLine(CommandLineArguments(argc, argv));
    switch (command.action) {
    case ParsedCommandLine::Action::Help:
        return WriteToStandardOutput(HelpText());
    case ParsedCommandLine::Action::Version:
        return WriteToStandardOutput(VersionText());
    case ParsedCommandLine::Action::UsageError:
        std::cerr << kProgramName << ": " << command.error << "\nTry '" << kProgramName
                  << " --help'.\n";
        return 2;
    case ParsedCommandLine::Action::Run:
        break;
    }

    xkt::ExtractionSettings settings;
    try {
        settings = LoadBatchSettings(command.options);
    } catch (const SettingsFileError& e) {
        std::cerr << kProgramName << ": " << e.what() << '\n';
        return 2;
    }

    bool sectionsToStandardOutput = false;
    for (xkt::Channel c : xkt::kTestOrder)
        if (settings[c].outputFileName.empty()) sectionsToStandardOutput = true;

    // Sections with an empty output name go to our standard output, which LineFile
    // leaves available unless told otherwise.
    TerminalProgress terminal(std::cerr);
    xkt::NullProgressReporter silent;
    xkt::ProgressReporter& progress =
        WantsTerminalProgress(command.options.quiet, sectionsToStandardOutput)
            ? static_cast<xkt::ProgressReporter&>(terminal)
            : silent;
    return RunBatch(command.options.inputs, settings, progress, std::cerr, !command.options.quiet);
}
