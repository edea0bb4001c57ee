#include "Analysis.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "LineFile.h"
#include "Windows1250.h"

namespace xkt {

namespace {

// A marker field resolved once per run, so that testing a line costs a few comparisons.
class Marker {
public:
    explicit Marker(const MarkerField& field)
        : offset_(field.position < 1 ? 0 : static_cast<size_t>(field.position) - 1),
          length_(field.length),
          text_(field.text) {}

    // The same as TextEquals(CutSubstring(line, position, length), text).
    bool Matches(std::string_view line) const {
        if (length_ <= 0 || offset_ >= line.size()) return text_.empty();
        const size_t rest = line.size() - offset_;
        const size_t count = static_cast<size_t>(length_) < rest ? static_cast<size_t>(length_) : rest;
        if (count != text_.size()) return false;
        const char* field = line.data() + offset_;
        for (size_t i = 0; i < count; ++i)
            if (field[i] != text_[i]) return false;
        return true;
    }

private:
    size_t offset_;  // 0-based; a position below 1 counts as 1
    int32_t length_;
    std::string_view text_;
};

struct ChannelRun {
    Channel channel;
    const ChannelSettings* settings;
    Marker start, stop;
    std::string fileName;  // the output name as the file system sees it
    bool copiesStopLine;
    bool active = false;
    LineFile output;
};

// Line counts and numbers are reported as signed 32-bit values; past the largest one (an
// input of more than 2^31 - 1 lines) the report stays there instead of overflowing.
int32_t Saturated(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

int32_t CountLines(const std::string& inputName) {
    LineFile input;
    input.BindFileName(inputName);
    input.OpenForReading();
    int64_t count = 0;
    std::string line;
    while (!input.AtEndOfFile()) {
        input.ReadTextLine(line);
        ++count;
    }
    input.CloseLineFile();
    return Saturated(count);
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
        {Channel::NvRamTextListing, &settings.nvRamTextListing, Marker(settings.nvRamTextListing.start),
         Marker(settings.nvRamTextListing.stop), {}, false, false, {}},
        {Channel::RegisterListing, &settings.registerListing, Marker(settings.registerListing.start),
         Marker(settings.registerListing.stop), {}, false, false, {}},
        {Channel::NvRamDump, &settings.nvRamDump, Marker(settings.nvRamDump.start), Marker(settings.nvRamDump.stop),
         {}, true, false, {}},
    }};
    for (ChannelRun& ch : channels) ch.fileName = Windows1250ToUtf8(ch.settings->outputFileName);

    LineFile input;
    try {
        input.BindFileName(inputName);
        input.OpenForReading();
        progress.SetMaximum(lineCount);
        progress.Show();

        std::string line;
        int64_t lineNumber = 0;
        while (!input.AtEndOfFile()) {
            input.ReadTextLine(line);
            progress.SetPosition(Saturated(++lineNumber));

            // All six fields are cut before any channel acts on the line.
            std::array<bool, 3> startHit{}, stopHit{};
            for (size_t i = 0; i < channels.size(); ++i) {
                startHit[i] = channels[i].start.Matches(line);
                stopHit[i] = channels[i].stop.Matches(line);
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
