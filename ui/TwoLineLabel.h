// A label that shows its text in at most two lines.
#pragma once

#include <QLabel>
#include <QString>

namespace xkt::ui {

// Wraps its text at word boundaries into two lines at most. A text that would need a third
// ends its second line in an ellipsis instead of showing the top of the third; the label
// fits it again whenever its width changes. text() is what is shown, FullText() the text given.
class TwoLineLabel : public QLabel {
public:
    explicit TwoLineLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString fullText_;
};

}  // namespace xkt::ui
