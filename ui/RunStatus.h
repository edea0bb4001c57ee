// What the main window's status line says after a run, and what it needs to know for it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "ProgressReporter.h"

namespace xkt {
class SectionTally;
struct ExtractionSettings;
}

namespace xkt::ui {

// Passes every report on to `target` and remembers how far the run came.
class ProgressTap final : public xkt::ProgressReporter {
public:
    explicit ProgressTap(xkt::ProgressReporter& target) : target_(target) {}

    void SetMaximum(int32_t lineCount) override;
    void Show() override { target_.Show(); }
    void SetPosition(int32_t lineNumber) override;
    void Close() override { target_.Close(); }

    // Whether the counting pass ended and the extraction pass began.
    bool Counted() const { return counted_; }
    int32_t LineCount() const { return lineCount_; }
    // The number of the last line read, 0 before the first.
    int32_t LineNumber() const { return lineNumber_; }

private:
    xkt::ProgressReporter& target_;
    bool counted_ = false;
    int32_t lineCount_ = 0;
    int32_t lineNumber_ = 0;
};

// How a run ended, for the status line.
struct RunOutcome {
    QString inputName;             // the input's name as shown: its file name
    const xkt::ExtractionSettings* settings = nullptr;  // names the outputs that got nothing
    const xkt::SectionTally* tally = nullptr;
    const ProgressTap* progress = nullptr;
    bool failed = false;
    QString failure;               // the error's message and, where known, its file
    // The run used the defaults while a settings file waited to be loaded by the dialog.
    bool storedSettingsNotLoaded = false;
};

// One line: per output file the sections and lines appended, or that nothing was found;
// when no section was found at all, says so and points to the settings; after a failure,
// where the run stopped and what it had appended until then. A run that used the defaults
// while stored settings had not been loaded yet says so.
QString RunStatusText(const RunOutcome& outcome);

// What the status line says from the choice of an input until its run ends, so that the
// line never shows an earlier run's result as if it were this one's.
QString RunStartedText(const QString& inputName);

// Appended to the line of a run that failed while later inputs waited: they were not
// analysed. Empty when none waited.
QString NotAnalysedText(const QStringList& inputNames);

}  // namespace xkt::ui
