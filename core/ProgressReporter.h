// What an analysis run reports its progress to.
#pragma once

#include <cstdint>

namespace xkt {

// Called in this order by every run that gets past its counting pass: SetMaximum once,
// Show, then SetPosition once per line (1, 2, 3, ...). Close is called by the command that
// started the run, at its end, also after a cancelled file choice.
class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    virtual void SetMaximum(int32_t lineCount) = 0;
    virtual void Show() = 0;
    virtual void SetPosition(int32_t lineNumber) = 0;
    virtual void Close() = 0;
};

// Reports to nobody.
class NullProgressReporter final : public ProgressReporter {
public:
    void SetMaximum(int32_t) override {}
    void Show() override {}
    void SetPosition(int32_t) override {}
    void Close() override {}
};

}  // namespace xkt
