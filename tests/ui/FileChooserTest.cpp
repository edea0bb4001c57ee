// OpenDialog1 and Qt's file dialog behind it: what is proposed, what is remembered, and that
// only an existing file can be chosen.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>
#include <functional>

#include "FileChooser.h"
#include "ShellTestSupport.h"
#include "TempDir.h"
#include "Translations.h"

namespace {

const QStringList kFilters = {QStringLiteral("Pelkor.xkt (*.xkt)"), QStringLiteral("Pelkor.vyr (*.vyr)"),
                              QStringLiteral("Ostatní (*)")};

xkt::ui::OpenFileRequest FirstRequest()
{
    return xkt::ui::TOpenDialog().Request();
}

// Runs `step` on the file dialog once it is the active modal window.
void WhenDialogShown(std::function<void(QFileDialog&)> step)
{
    QTimer::singleShot(0, qApp, [step] {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        step(*dialog);
    });
}

// Waits until the dialog lists its folder's `count` entries (it reads folders in the
// background), then types a name into its edit box and presses Enter.
void TypeNameAndEnter(QFileDialog& dialog, int count, const QString& name)
{
    QAbstractItemView* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), count);
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class FileChooserTest : public QObject {
    Q_OBJECT

private slots:
    void proposesPelkorXktFirst();
    void remembersTheLastChoice();
    void cancelChangesNothing();
    void configuresQtsOwnDialog();
    void choosesATypedExistingFile_data();
    void choosesATypedExistingFile();
    void refusesAMissingFile();
    void opensInTheLastChosenFolderAcrossStarts();
    void opensInTheHomeFolderWhenNoneIsRemembered();
    void speaksTheLanguageOfTheLocale();
    void detailsShowSizesAndDatesWhole();
};

void FileChooserTest::proposesPelkorXktFirst()
{
    const xkt::ui::OpenFileRequest request = FirstRequest();
    QCOMPARE(request.fileName, QStringLiteral("Pelkor.xkt"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("xkt"));
    QCOMPARE(request.nameFilters, kFilters);
    QCOMPARE(request.selectedNameFilter, kFilters.at(0));
}

void FileChooserTest::remembersTheLastChoice()
{
    auto log = std::make_shared<xkt::test::FakeChooser::Log>();
    xkt::ui::TOpenDialog dialog;
    dialog.SetChooser(std::make_unique<xkt::test::FakeChooser>(log));
    xkt::test::TempDir dir;
    xkt::test::ScopedCurrentDir cwd(dir.path());

    // A relative answer is kept as a full name.
    log->answer = xkt::ui::OpenFileChoice{QStringLiteral("capture.vyr"), kFilters.at(1)};
    QVERIFY(dialog.Execute(nullptr));
    const QString full = QFile::decodeName(dir.path().c_str()) + QStringLiteral("/capture.vyr");
    QCOMPARE(dialog.FileName(), full);
    QCOMPARE(dialog.SelectedNameFilter(), kFilters.at(1));

    // A type the dialog does not offer keeps the one selected before.
    log->answer = xkt::ui::OpenFileChoice{full, QStringLiteral("Something (*.txt)")};
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.SelectedNameFilter(), kFilters.at(1));
    QCOMPARE(log->requests.at(1).fileName, full);
    QCOMPARE(log->requests.at(1).selectedNameFilter, kFilters.at(1));
}

void FileChooserTest::cancelChangesNothing()
{
    auto log = std::make_shared<xkt::test::FakeChooser::Log>();
    xkt::ui::TOpenDialog dialog;
    dialog.SetChooser(std::make_unique<xkt::test::FakeChooser>(log));
    QVERIFY(!dialog.Execute(nullptr));
    log->answer = xkt::ui::OpenFileChoice{QString(), kFilters.at(2)};  // no name is no choice
    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(dialog.FileName(), QStringLiteral("Pelkor.xkt"));
    QCOMPARE(dialog.SelectedNameFilter(), kFilters.at(0));
}

void FileChooserTest::configuresQtsOwnDialog()
{
    QFileDialog dialog;
    xkt::ui::OpenFileRequest request = FirstRequest();
    request.selectedNameFilter = kFilters.at(2);
    xkt::ui::ConfigureFileDialog(dialog, request);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(dialog.testOption(QFileDialog::HideNameFilterDetails));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("xkt"));
    QCOMPARE(dialog.nameFilters(), kFilters);
    // The type list shows names only ("Ostatní"); the one asked for is selected.
    QVERIFY(!dialog.selectedNameFilter().isEmpty());
    QVERIFY(kFilters.at(2).startsWith(dialog.selectedNameFilter()));
    QVERIFY(dialog.windowTitle() != QStringLiteral("XKT Filtr"));
}

void FileChooserTest::choosesATypedExistingFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("full name") << "Pelkor.xkt" << "Pelkor.xkt";
    QTest::newRow("default suffix added") << "Pelkor" << "Pelkor.xkt";
    QTest::newRow("other suffix kept") << "Pelkor.vyr" << "Pelkor.vyr";
}

void FileChooserTest::choosesATypedExistingFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    xkt::test::TempDir dir;
    xkt::test::WriteWholeFile(dir / "Pelkor.xkt", "x\r\n");
    xkt::test::WriteWholeFile(dir / "Pelkor.vyr", "y\r\n");
    const QString folder = QFile::decodeName(dir.path().c_str());
    xkt::ui::OpenFileRequest request = FirstRequest();
    request.fileName = folder + QStringLiteral("/Pelkor.xkt");  // as after an earlier choice
    request.selectedNameFilter = kFilters.at(2);

    WhenDialogShown([typed](QFileDialog& dialog) {
        TypeNameAndEnter(dialog, 2, typed);
    });
    const std::optional<xkt::ui::OpenFileChoice> choice = xkt::ui::QtFileChooser().Choose(nullptr, request);
    QVERIFY(choice);
    QCOMPARE(choice->fileName, folder + QLatin1Char('/') + chosen);
    QCOMPARE(choice->selectedNameFilter, kFilters.at(2));
}

void FileChooserTest::refusesAMissingFile()
{
    xkt::test::TempDir dir;
    xkt::ui::OpenFileRequest request = FirstRequest();
    request.fileName = QFile::decodeName(dir.path().c_str()) + QStringLiteral("/Pelkor.xkt");
    bool stayedOpen = false;

    WhenDialogShown([&stayedOpen](QFileDialog& dialog) {
        // The dialog's own warning about the missing file is confirmed when it shows.
        QTimer::singleShot(0, &dialog, [] {
            QMessageBox* warning = nullptr;
            QTRY_VERIFY((warning = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
            warning->accept();
        });
        TypeNameAndEnter(dialog, 0, QStringLiteral("missing.xkt"));
        stayedOpen = dialog.isVisible();
        dialog.reject();
    });
    QVERIFY(!xkt::ui::QtFileChooser().Choose(nullptr, request));
    QVERIFY(stayedOpen);
}

void FileChooserTest::opensInTheLastChosenFolderAcrossStarts()
{
    xkt::test::TempDir dir;
    const QString folder = QFile::decodeName(dir.path().c_str());
    auto log = std::make_shared<xkt::test::FakeChooser::Log>();
    {
        xkt::ui::TOpenDialog dialog;
        dialog.SetChooser(std::make_unique<xkt::test::FakeChooser>(log));
        log->answer = xkt::ui::OpenFileChoice{folder + QStringLiteral("/capture.xkt"), kFilters.at(0)};
        QVERIFY(dialog.Execute(nullptr));
        QCOMPARE(xkt::ui::RememberedFolder(), folder);
    }
    // The next start proposes "Pelkor.xkt" in that folder, and Qt's dialog opens there.
    const xkt::ui::OpenFileRequest request = FirstRequest();
    QCOMPARE(request.fileName, QStringLiteral("Pelkor.xkt"));
    QCOMPARE(request.folder, folder);
    QFileDialog shown;
    xkt::ui::ConfigureFileDialog(shown, request);
    QCOMPARE(shown.directory().absolutePath(), folder);

    // Kept in a file of its own in the configuration folder, not in XKTCut.ini.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QVERIFY(QFile::exists(config + QStringLiteral("/XKTCut/FileDialog.conf")));
    QVERIFY(!QFile::exists(config + QStringLiteral("/XKTCut.ini")));

    // A file taken without the dialog counts as chosen.
    xkt::test::TempDir other;
    xkt::ui::TOpenDialog dialog;
    dialog.Accept(QFile::decodeName((other / "dropped.vyr").c_str()));
    QCOMPARE(dialog.FileName(), QFile::decodeName((other / "dropped.vyr").c_str()));
    QCOMPARE(dialog.Request().folder, QFile::decodeName(other.path().c_str()));
    QCOMPARE(xkt::ui::RememberedFolder(), QFile::decodeName(other.path().c_str()));
}

void FileChooserTest::opensInTheHomeFolderWhenNoneIsRemembered()
{
    xkt::ui::RememberFolder(QString());
    QCOMPARE(FirstRequest().folder, QDir::homePath());
    // A remembered folder that is gone counts as none.
    {
        xkt::test::TempDir gone;
        xkt::ui::RememberFolder(QFile::decodeName(gone.path().c_str()));
    }
    QCOMPARE(FirstRequest().folder, QDir::homePath());
    QVERIFY(FirstRequest().folder != QCoreApplication::applicationDirPath());
}

void FileChooserTest::speaksTheLanguageOfTheLocale()
{
    std::unique_ptr<QTranslator> czech = xkt::ui::LoadQtTranslations(QLocale(QLocale::Czech, QLocale::Czechia));
    QVERIFY2(czech, "Qt's Czech translations are missing (Debian: qt6-translations-l10n)");
    QVERIFY(QCoreApplication::installTranslator(czech.get()));
    const QString lookIn = QFileDialog::tr("Look in:");
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCoreApplication::removeTranslator(czech.get());
    QVERIFY2(lookIn != QStringLiteral("Look in:"), qPrintable(lookIn));
    QVERIFY2(cancel != QStringLiteral("Cancel"), qPrintable(cancel));
    QCOMPARE(QFileDialog::tr("Look in:"), QStringLiteral("Look in:"));

    // None for a language Qt has no translations for.
    QVERIFY(!xkt::ui::LoadQtTranslations(QLocale(QLocale::Welsh, QLocale::UnitedKingdom)));
}

// In the details list, sizes and dates are shown whole, not cut to "11,…KiB": each of those
// columns is as wide as its longest entry, and the name has more room than any other.
void FileChooserTest::detailsShowSizesAndDatesWhole()
{
    xkt::test::TempDir folder;
    for (const char* name : {"Pelkor.xkt", "zachyt-z-cely-dlouhe-smeny-na-zarizeni.xkt"})
        QVERIFY(QFile(QFile::decodeName((folder / name).c_str())).open(QIODevice::WriteOnly));
    QFile big(QFile::decodeName((folder / "velky.xkt").c_str()));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(987654321));
    big.close();

    xkt::ui::OpenFileRequest request = FirstRequest();
    request.folder = QFile::decodeName(folder.path().c_str());
    QFileDialog dialog;
    xkt::ui::ConfigureFileDialog(dialog, request);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>();
    QVERIFY(details);
    QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 3);
    QHeaderView* header = details->header();
    const QAbstractItemView* view = details;  // where the content's width is public
    for (const int column : {1, 3}) {  // size, date
        QTRY_VERIFY2(header->sectionSize(column) >= view->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("column %1: %2 px for %3 px of content")
                                    .arg(column).arg(header->sectionSize(column)).arg(view->sizeHintForColumn(column))));
    }
    for (int column = 1; column < header->count(); ++column)
        QVERIFY(header->sectionSize(0) > header->sectionSize(column));
}

XKT_SHELL_TEST_MAIN(FileChooserTest)
#include "FileChooserTest.moc"
