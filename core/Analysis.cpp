#include "Analysis.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "InOutError.h"
#include "LineFile.h"
#include "Windows1250.h"

namespace xkt {

namespace {

// A marker field resolved once per run, so that testing a line costs a few comparisons.
//
// With t the text's length and L the field's length, the field cut at offset o out of a
// line of n bytes has min(L, n - o) bytes (none when L <= 0 or o >= n), and it must have t
// bytes equal to the text. So an empty text matches any line when L <= 0, else the lines
// with n <= o. A non-empty text never matches when L < t; when L == t it needs n >= o + t,
// and when L > t the line must end right after the text (n == o + t); then the bytes
// decide. Every case is a range of line lengths plus the bytes.
class Marker {
public:
    explicit Marker(const MarkerField& field)
        : offset_(field.position < 1 ? 0 : static_cast<size_t>(field.position) - 1),
          text_(field.text) {
        const int64_t length = field.length, t = static_cast<int64_t>(text_.size());
        const size_t end = offset_ + text_.size();
        if (t == 0 && length <= 0) {
            minSize_ = 0, maxSize_ = SIZE_MAX;
        } else if (t == 0) {
            minSize_ = 0, maxSize_ = offset_;
        } else if (length < t) {
            minSize_ = SIZE_MAX, maxSize_ = 0;
        } else {
            minSize_ = end, maxSize_ = length == t ? SIZE_MAX : end;
        }
    }

    // The same as TextEquals(CutSubstring(line, position, length), text).
    bool Matches(std::string_view line) const {
        if (line.size() < minSize_ || line.size() > maxSize_) return false;
        if (text_.empty()) return true;
        // The first byte rejects most lines before any call.
        return line[offset_] == text_[0] &&
               std::memcmp(line.data() + offset_ + 1, text_.data() + 1, text_.size() - 1) == 0;
    }

private:
    size_t offset_;  // 0-based; a position below 1 counts as 1
    std::string_view text_;
    size_t minSize_, maxSize_;  // the line lengths at which the bytes are compared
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

// The run reads its input twice: a pipe, a FIFO, a terminal or a device would give its
// lines to the count and none to the extraction, which would report success having cut
// nothing. Such an input is refused, before any output is touched, with
// ERROR_SEEK_ON_DEVICE: it cannot be positioned back to its start.
constexpr int kSeekOnDevice = 132;

void OpenInput(LineFile& input, const std::string& inputName) {
    input.BindFileName(inputName);
    input.OpenForReading();
    if (input.IsRegularFile()) return;
    input.CloseLineFile();
    throw EInOutError(kSeekOnDevice, inputName, "not a regular file, and the input is read twice");
}

int32_t CountLines(const std::string& inputName) {
    LineFile input;
    OpenInput(input, inputName);
    const int64_t count = input.CountRemainingLines();  // the text is not needed
    input.CloseLineFile();
    return Saturated(count);
}

// Opens the channel's output: appended to when a file of that name exists, else created,
// and appended to after all when it appeared after the test: a run never empties a file.
void StartSection(ChannelRun& ch) {
    ch.active = true;
    ch.output.BindFileName(ch.fileName);
    ch.output.AppendOrCreate();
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
                 ProgressReporter& progress, SectionObserver* observer, WrittenEnds* writtenEnds) {
    const int32_t lineCount = CountLines(inputName);

    WrittenEnds ownEnds;  // before the channels, whose outputs may point to it
    if (!writtenEnds) writtenEnds = &ownEnds;
    std::array<ChannelRun, 3> channels{{
        {Channel::NvRamTextListing, &settings.nvRamTextListing, Marker(settings.nvRamTextListing.start),
         Marker(settings.nvRamTextListing.stop), {}, false, false, {}},
        {Channel::RegisterListing, &settings.registerListing, Marker(settings.registerListing.start),
         Marker(settings.registerListing.stop), {}, false, false, {}},
        {Channel::NvRamDump, &settings.nvRamDump, Marker(settings.nvRamDump.start), Marker(settings.nvRamDump.stop),
         {}, true, false, {}},
    }};
    for (ChannelRun& ch : channels) {
        ch.fileName = Windows1250ToUtf8(ch.settings->outputFileName);
        ch.output.ShareWrittenEnds(writtenEnds);
    }

    LineFile input;
    try {
        OpenInput(input, inputName);
        progress.SetMaximum(lineCount);
        progress.Show();

        std::string spill;  // holds a line that does not lie whole in the input's buffer
        int64_t lineNumber = 0;
        while (!input.AtEndOfFile()) {
            const std::string_view line = input.ReadTextLineView(spill);
            progress.SetPosition(Saturated(++lineNumber));

            // Cutting and comparing a field has no effect, so a channel tests only the
            // markers that can change what it does: its start marker while inactive, its
            // stop marker while active or once the start has made it active. That gives
            // what testing all six before any channel acts would give.
            for (ChannelRun& ch : channels) {
                // A start marker that recurs inside an open section just continues it.
                if (!ch.active && ch.start.Matches(line)) {
                    StartSection(ch);
                    if (observer) observer->SectionStarted(ch.channel, ch.fileName);
                }
                if (!ch.active) continue;
                const bool stopHit = ch.stop.Matches(line);
                if (ch.copiesStopLine || !stopHit) {
                    ch.output.WriteTextLine(line);
                    if (observer) observer->LineCopied(ch.channel);
                }
                if (stopHit) {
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
