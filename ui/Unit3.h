// TForm3: the progress window that an analysis run reports to.
#pragma once

#include <QWidget>

#include "ProgressReporter.h"

class TDSProgress;

// A small fixed window that stays above all others and holds one progress bar. Created
// hidden and reused by every run; nothing resets the bar between runs.
class TForm3 : public QWidget, public xkt::ProgressReporter {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    // The bar's maximum; repainted only once events are processed again.
    void SetMaximum(int32_t lineCount) override;
    // Shows and raises the window, centred on the screen the first time, and returns once
    // it is on screen (or after a bounded wait), so that the run's synchronous paints show.
    void Show() override;
    // The bar's position; a visible change is drawn before this returns.
    void SetPosition(int32_t lineNumber) override;
    // Hides the window; nothing when it is hidden already.
    void Close() override;

    TDSProgress* DSProgress1 = nullptr;

private:
    void createControls();
    void CentreOnScreen();
    void WaitUntilExposed();

    bool centred_ = false;
    bool awaitingFrame_ = false;  // centred by a guessed frame until the real one is known
};
