// Shared by the tests of the application shell: a private configuration folder, a recorder
// of error boxes and a file chooser that answers for the user.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

#include "Application.h"
#include "ErrorBox.h"
#include "FileChooser.h"

namespace xkt::test {

// The error boxes shown while it lives, instead of showing them.
class ErrorBoxRecorder {
public:
    struct Box {
        QString title;
        QString text;
        QString informativeText;
    };

    ErrorBoxRecorder() { previous_ = xkt::ui::SetErrorBoxHook(&Record); boxes().clear(); }
    ~ErrorBoxRecorder() { xkt::ui::SetErrorBoxHook(previous_); }
    ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
    ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

    static std::vector<Box>& boxes()
    {
        static std::vector<Box> shown;
        return shown;
    }

private:
    static void Record(const QString& title, const QString& text, const QString& informativeText)
    {
        boxes().push_back({title, text, informativeText});
    }

    xkt::ui::ErrorBoxHook previous_ = nullptr;
};

// Answers the file dialog with a prepared choice (or a cancel) and remembers each request
// and the current directory at the moment it was asked.
class FakeChooser final : public xkt::ui::FileChooser {
public:
    struct Log {
        std::optional<xkt::ui::OpenFileChoice> answer;
        std::vector<xkt::ui::OpenFileRequest> requests;
        std::vector<QString> currentDirs;
    };

    explicit FakeChooser(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    std::optional<xkt::ui::OpenFileChoice> Choose(QWidget*, const xkt::ui::OpenFileRequest& request) override
    {
        log_->requests.push_back(request);
        log_->currentDirs.push_back(QDir::currentPath());
        return log_->answer;
    }

private:
    std::shared_ptr<Log> log_;
};

}  // namespace xkt::test

// A Qt Test main over the program's own application object, with XDG_CONFIG_HOME pointed
// at a temporary folder before anything can read the real one.
#define XKT_SHELL_TEST_MAIN(TestClass)                                        \
    int main(int argc, char** argv)                                           \
    {                                                                         \
        QTemporaryDir config;                                                 \
        if (!config.isValid())                                                \
            return 2;                                                         \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));         \
        Application app(argc, argv);                                          \
        TestClass test;                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return QTest::qExec(&test, argc, argv);                               \
    }
