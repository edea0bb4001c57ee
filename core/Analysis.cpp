#include "Analysis.h"

#include <array>
#include <cstdint>

#include "LineFile.h"
#include "TextField.h"
#include "Windows1250.h"

namespace xkt {

namespace {

struct ChannelRun {
    Channel channel;
    const ChannelSettings* settings;
    std::string fileName;  // the output name as the file system sees it
    bool copiesStopLine;
    bool active = false;
    LineFile output;
};

int32_t CountLines(const std::string& inputName) {
    LineFile input;
    input.BindFileName(inputName);
    input.OpenForReading();
    int32_t count = 0;
    std::string line;
    while (!input.AtEndOfFile()) {
        input.ReadTextLine(line);
        ++count;
    }
    input.CloseLineFile();
    return count;
}

// Opens the channel's output: appended to when a file of that name exists, else created.
void StartSection(ChannelRun& ch) {
    ch.active = true;
    ch.output.BindFileName(ch.fileName);
    if (FileNameExists(ch.fileName))
        ch.output.OpenForAppending();
    else
        ch.output.CreateForWriting();
}

// Closes whatever is still open without letting a second error hide the first one. A
// failed write out leaves a file open with its buffer dropped, so a second close only
// releases it.
void CloseQuietly(LineFile& file) noexcept {
    for (int attempt = 0; attempt < 2 && file.mode() != LineFile::Mode::Closed; ++attempt) {
        try {
            file.CloseLineFile();
        } catch (...) {
        }
    }
}

}  // namespace

void RunAnalysis(const std::string& inputName, const ExtractionSettings& settings,
                 ProgressReporter& progress, SectionObserver* observer) {
    const int32_t lineCount = CountLines(inputName);

    std::array<ChannelRun, 3> channels{{
        {Channel::NvRamTextListing, &settings.nvRamTextListing, {}, false},
        {Channel::RegisterListing, &settings.registerListing, {}, false},
        {Channel::NvRamDump, &settings.nvRamDump, {}, true},
    }};
    for (ChannelRun& ch : channels) ch.fileName = Windows1250ToUtf8(ch.settings->outputFileName);

    LineFile input;
    try {
        input.BindFileName(inputName);
        input.OpenForReading();
        progress.SetMaximum(lineCount);
        progress.Show();

        std::string line;
        int32_t lineNumber = 0;
        while (!input.AtEndOfFile()) {
            input.ReadTextLine(line);
            progress.SetPosition(++lineNumber);

            // All six fields are cut before any channel acts on the line.
            std::array<bool, 3> startHit{}, stopHit{};
            for (size_t i = 0; i < channels.size(); ++i) {
                const ChannelSettings& s = *channels[i].settings;
                startHit[i] = TextEquals(CutSubstring(line, s.start.position, s.start.length), s.start.text);
                stopHit[i] = TextEquals(CutSubstring(line, s.stop.position, s.stop.length), s.stop.text);
            }

            for (size_t i = 0; i < channels.size(); ++i) {
                ChannelRun& ch = channels[i];
                // A start marker that recurs inside an open section just continues it.
                if (startHit[i] && !ch.active) {
                    StartSection(ch);
                    if (observer) observer->SectionStarted(ch.channel, ch.fileName);
                }
                if (ch.active && (ch.copiesStopLine || !stopHit[i])) {
                    ch.output.WriteTextLine(line);
                    if (observer) observer->LineCopied(ch.channel);
                }
                if (stopHit[i] && ch.active) {
                    ch.active = false;
                    ch.output.WriteTextLine(SectionSeparator);
                    ch.output.CloseLineFile();
                    if (observer) observer->SectionCompleted(ch.channel);
                }
            }
        }

        input.CloseLineFile();
        for (ChannelRun& ch : channels) {
            if (!ch.active) continue;
            ch.active = false;
            ch.output.CloseLineFile();
            if (observer) observer->SectionLeftOpen(ch.channel);
        }
    } catch (...) {
        CloseQuietly(input);
        for (ChannelRun& ch : channels) CloseQuietly(ch.output);
        throw;
    }
}

}  // namespace xkt
