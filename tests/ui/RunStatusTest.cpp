// The main window's status line after a run: counts in Czech, misses, an open end, and
// where a failed run stopped.
#include <QtTest>

#include "ExtractionSettings.h"
#include "ProgressReporter.h"
#include "RunStatus.h"
#include "SectionTally.h"

namespace {

// A run that counted `lines` lines and read `read` of them.
struct Run {
    // Declared before tap, so the reporter the tap is bound to already exists when the tap is
    // built.
    xkt::NullProgressReporter nobody;
    // The tap passes reports on to nobody. It keeps the maximum and the last position, which the
    // status text reads to say how far a failed run got.
    xkt::ui::ProgressTap tap{nobody};
    xkt::SectionTally tally;
    xkt::ExtractionSettings settings = xkt::ExtractionSettings::Defaults();

    Run(int32_t lines, int32_t read)
    {
        // A negative line count stands for a run that failed before counting its input, so no
        // maximum is ever reported.
        if (lines < 0)
            return;
        tap.SetMaximum(lines);
        // Positions 1..read are reported one by one, as a run would; read 0 reports none.
        for (int32_t n = 1; n <= read; ++n)
            tap.SetPosition(n);
    }
    // `sections` sections of `lines` lines each (separator included).
    void Append(xkt::Channel channel, int sections, int lines, const char* file)
    {
        // Each section is one SectionStarted, lines − 1 LineCopied and one SectionCompleted. The
        // completion supplies the last line: lines = 3 gives two copies plus the completion, shown
        // as 3 řádky.
        for (int s = 0; s < sections; ++s) {
            tally.SectionStarted(channel, file);
            for (int l = 1; l < lines; ++l)
                tally.LineCopied(channel);
            tally.SectionCompleted(channel);
        }
    }
    QString Text(bool failed = false, const QString& failure = QString())
    {
        // The outcome points at this Run's members, which stay alive for the whole call.
        xkt::ui::RunOutcome outcome;
        outcome.inputName = QStringLiteral("in.xkt");
        outcome.settings = &settings;
        outcome.tally = &tally;
        outcome.progress = &tap;
        outcome.failed = failed;
        outcome.failure = failure;
        return xkt::ui::RunStatusText(outcome);
    }
};

}  // namespace

class RunStatusTest : public QObject {
    Q_OBJECT

private slots:
    void countsTakeTheirCzechForms_data();
    void countsTakeTheirCzechForms();
    void namesOutputsThatGotNothing();
    void tellsOfASectionLeftOpen();
    void nothingFoundPointsToTheSettings_data();
    void nothingFoundPointsToTheSettings();
    void largeCountsAreGroupedByThousands();
    void defaultsUsedOverStoredSettingsAreNamed();
    void runningAndUnanalysedInputs();
    void failureSaysWhereTheRunStopped();
};

void RunStatusTest::countsTakeTheirCzechForms_data()
{
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shown");
    // Czech takes three forms: 1 takes the singular, 2 to 4 the nominative plural, 5 and up the
    // genitive plural. A non-breaking space joins number and noun.
    QTest::newRow("one") << 1 << 1 << QStringLiteral("1\u00A0úsek, 1\u00A0řádek");
    // 2 sections of 4 lines give 8 lines, hence řádků.
    QTest::newRow("two to four") << 2 << 4 << QStringLiteral("2\u00A0úseky, 8\u00A0řádků");
    QTest::newRow("four") << 4 << 1 << QStringLiteral("4\u00A0úseky, 4\u00A0řádky");
    QTest::newRow("five on") << 5 << 1 << QStringLiteral("5\u00A0úseků, 5\u00A0řádků");
    // 22 takes the genitive plural although it ends in 2: the form follows the whole number, not
    // its last digit.
    QTest::newRow("twenty-two") << 22 << 1 << QStringLiteral("22\u00A0úseků, 22\u00A0řádků");
}

void RunStatusTest::countsTakeTheirCzechForms()
{
    QFETCH(int, sections);
    QFETCH(int, lines);
    QFETCH(QString, shown);
    Run run(100, 100);
    run.Append(xkt::Channel::RegisterListing, sections, lines, "REGISTR.TXT");
    // The register listing comes first, and its part ends with a semicolon because the other
    // outputs follow.
    QVERIFY2(run.Text().startsWith(QStringLiteral("in.xkt: REGISTR.TXT: ") + shown + u';'), qPrintable(run.Text()));
}

void RunStatusTest::namesOutputsThatGotNothing()
{
    Run run(9, 9);
    run.settings.nvRamTextListing.outputFileName = "V\xDDPIS.TXT";  // Windows-1250 "VÝPIS.TXT"
    run.Append(xkt::Channel::NvRamDump, 1, 3, "dump/UE_RAM.NVR");
    // Every output named in the settings appears, in the order register listing, dump, text
    // listing. One with no section reads nic nenalezeno, and the Windows-1250 name comes back
    // decoded.
    QCOMPARE(run.Text(), QStringLiteral("in.xkt: REGISTR.TXT: nic nenalezeno; dump/UE_RAM.NVR: 1\u00A0úsek, 3\u00A0řádky; "
                                        "VÝPIS.TXT: nic nenalezeno."));
}

void RunStatusTest::tellsOfASectionLeftOpen()
{
    Run run(5, 5);
    run.tally.SectionStarted(xkt::Channel::NvRamTextListing, "UE_RAM.TXT");
    run.tally.LineCopied(xkt::Channel::NvRamTextListing);
    // The open section counts only the one copied line, with no completion line added, and the
    // status marks the last section as unfinished.
    run.tally.SectionLeftOpen(xkt::Channel::NvRamTextListing);
    QVERIFY2(run.Text().endsWith(QStringLiteral("UE_RAM.TXT: 1\u00A0úsek, 1\u00A0řádek (poslední neukončen).")),
             qPrintable(run.Text()));
}

void RunStatusTest::nothingFoundPointsToTheSettings_data()
{
    // The participle agrees with the count as the noun does.
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("searched");
    // Zero takes the genitive plural, like five.
    QTest::newRow("none") << 0 << QStringLiteral("0\u00A0řádků prohledáno");
    QTest::newRow("one") << 1 << QStringLiteral("1\u00A0řádek prohledán");
    QTest::newRow("three") << 3 << QStringLiteral("3\u00A0řádky prohledány");
    QTest::newRow("five") << 5 << QStringLiteral("5\u00A0řádků prohledáno");
    // The searched count comes from the maximum, since no position is reported in these rows.
    // Digits are grouped in threes with non-breaking spaces.
    QTest::newRow("thousands") << 1200000 << QStringLiteral("1\u00A0200\u00A0000\u00A0řádků prohledáno");
}

void RunStatusTest::nothingFoundPointsToTheSettings()
{
    QFETCH(int, lines);
    QFETCH(QString, searched);
    // With no section in any output, one whole-run message replaces the per-output list and points
    // to the marks in the settings.
    Run run(lines, 0);
    QCOMPARE(run.Text(), QStringLiteral("in.xkt: nenalezen žádný úsek (") + searched +
                             QStringLiteral("). Zkontrolujte značky v Nastavení."));
}

void RunStatusTest::largeCountsAreGroupedByThousands()
{
    // 60 000 sections of 20 lines give 1 200 000 lines, and each count is grouped by thousands.
    Run run(2500000, 2500000);
    run.Append(xkt::Channel::RegisterListing, 60000, 20, "REGISTR.TXT");
    QVERIFY2(run.Text().startsWith(QStringLiteral("in.xkt: REGISTR.TXT: 60\u00A0000\u00A0úseků, 1\u00A0200\u00A0000\u00A0řádků;")),
             qPrintable(run.Text()));
    // The stopping point pairs the last position with the maximum, both grouped, and an en dash
    // leads into the failure text.
    Run stopped(2500000, 1234567);
    QVERIFY2(stopped.Text(true, QStringLiteral("Disk full"))
                 .startsWith(QStringLiteral("in.xkt: zastaveno na řádku 1\u00A0234\u00A0567 z 2\u00A0500\u00A0000 – ")),
             qPrintable(stopped.Text(true, QStringLiteral("Disk full"))));
}

void RunStatusTest::defaultsUsedOverStoredSettingsAreNamed()
{
    const QString hint = QStringLiteral(" Použito výchozí nastavení; uložené platí až po otevření Nastavení.");
    Run found(5, 5);
    found.Append(xkt::Channel::RegisterListing, 1, 3, "REGISTR.TXT");
    Run nothing(5, 5);
    Run failed(5, 2);
    for (Run* run : {&found, &nothing, &failed}) {
        // Only the third run fails. The first found a section and the second none, so the hint is
        // checked after each kind of message.
        const bool fails = run == &failed;
        const QString plain = run->Text(fails, QStringLiteral("Disk full"));
        QVERIFY2(!plain.contains(hint), qPrintable(plain));
        xkt::ui::RunOutcome outcome;
        outcome.inputName = QStringLiteral("in.xkt");
        outcome.settings = &run->settings;
        outcome.tally = &run->tally;
        outcome.progress = &run->tap;
        outcome.failed = fails;
        outcome.failure = QStringLiteral("Disk full");
        // Apart from this flag the outcome matches what Text builds, so the result must be the
        // plain text with the hint appended exactly.
        outcome.storedSettingsNotLoaded = true;
        QCOMPARE(xkt::ui::RunStatusText(outcome), plain + hint);
    }
}

void RunStatusTest::runningAndUnanalysedInputs()
{
    QCOMPARE(xkt::ui::RunStartedText(QStringLiteral("Záznam č.1.xkt")), QStringLiteral("Záznam č.1.xkt: probíhá analýza…"));
    // No unanalysed inputs give an empty string. Otherwise the text has a leading space, unquoted
    // names joined by comma and space, and a full stop.
    QCOMPARE(xkt::ui::NotAnalysedText({}), QString());
    QCOMPARE(xkt::ui::NotAnalysedText({QStringLiteral("b.xkt"), QStringLiteral("c d.xkt")}),
             QStringLiteral(" Nezpracováno: b.xkt, c d.xkt."));
}

void RunStatusTest::failureSaysWhereTheRunStopped()
{
    const QString failure = QStringLiteral("File access denied: UE_RAM.NVR");
    // No maximum means stopped before analysis with nothing written. A maximum but no position
    // means stopped before the first line. A position gives the line reached of the total, then
    // what was written so far.
    Run counting(-1, 0);
    QCOMPARE(counting.Text(true, QStringLiteral("File not found")),
             QStringLiteral("in.xkt: zastaveno před analýzou, nic nezapsáno – File not found."));
    Run opening(7, 0);
    QCOMPARE(opening.Text(true, QStringLiteral("Too many open files")),
             QStringLiteral("in.xkt: zastaveno před prvním řádkem – Too many open files."));
    Run midway(7, 5);
    midway.Append(xkt::Channel::RegisterListing, 1, 3, "REGISTR.TXT");
    QCOMPARE(midway.Text(true, failure),
             QStringLiteral("in.xkt: zastaveno na řádku 5 z 7 – File access denied: UE_RAM.NVR. "
                            "Dosud zapsáno: REGISTR.TXT: 1\u00A0úsek, 3\u00A0řádky."));
}

// Only text-building functions run, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(RunStatusTest)
#include "RunStatusTest.moc"
