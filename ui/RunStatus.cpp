#include "RunStatus.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include "ExtractionSettings.h"
#include "SectionTally.h"
#include "Windows1250.h"

namespace xkt::ui {

void ProgressTap::SetMaximum(int32_t lineCount)
{
    counted_ = true;
    lineCount_ = lineCount;
    target_.SetMaximum(lineCount);
}

void ProgressTap::SetPosition(int32_t lineNumber)
{
    lineNumber_ = lineNumber;
    target_.SetPosition(lineNumber);
}

namespace {

// A number as Czech writes it: digits grouped by threes with a no-break space
// ("1 200 000"), so that a wrapped line never splits it.
QString Number(int64_t n)
{
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(qlonglong(n));
}

// The Czech form a word takes after the count n: 1 úsek, 2 až 4 úseky, 0 and 5 on úseků.
const char16_t* FormFor(int64_t n, const char16_t* one, const char16_t* few, const char16_t* many)
{
    return n == 1 ? one : (n >= 2 && n <= 4) ? few : many;
}

// A no-break space after the number: a wrapped line never ends in "3" with "úseky" below.
QString Counted(int64_t n, const char16_t* one, const char16_t* few, const char16_t* many)
{
    return Number(n) + QChar(0x00A0) + QString::fromUtf16(FormFor(n, one, few, many));
}

QString Sections(int64_t n) { return Counted(n, u"úsek", u"úseky", u"úseků"); }
QString Lines(int64_t n) { return Counted(n, u"řádek", u"řádky", u"řádků"); }
// "1 řádek prohledán", "3 řádky prohledány", "5 řádků prohledáno": the participle agrees.
QString LinesSearched(int64_t n)
{
    return Lines(n) + u' ' + QString::fromUtf16(FormFor(n, u"prohledán", u"prohledány", u"prohledáno"));
}

// The output's name as the run opened it (beside the input when relative).
QString OutputName(const std::string& fileName)
{
    return fileName.empty() ? QStringLiteral("standardní výstup")
                            : QFile::decodeName(QByteArray::fromStdString(fileName));
}

// "REGISTR.TXT: 1 úsek, 3 řádky" for every channel that appended something, in the order
// of the settings; with `settings`, "UE_RAM.TXT: nic nenalezeno" for the others.
QStringList ChannelReports(const xkt::SectionTally& tally, const xkt::ExtractionSettings* settings)
{
    QStringList reports;
    for (const xkt::Channel channel :
         {xkt::Channel::RegisterListing, xkt::Channel::NvRamDump, xkt::Channel::NvRamTextListing}) {
        const xkt::SectionTally::Tally& t = tally.Of(channel);
        if (t.matched) {
            QString report = OutputName(t.fileName) + QStringLiteral(": ") + Sections(t.sections) +
                             QStringLiteral(", ") + Lines(t.linesAppended);
            if (t.leftOpen)
                report += QStringLiteral(" (poslední neukončen)");
            reports << report;
        } else if (settings) {
            const std::string name = xkt::Windows1250ToUtf8((*settings)[channel].outputFileName);
            reports << OutputName(name) + QStringLiteral(": nic nenalezeno");
        }
    }
    return reports;
}

}  // namespace

namespace {

QString StatusBody(const RunOutcome& outcome)
{
    const QString prefix = outcome.inputName + QStringLiteral(": ");
    const xkt::SectionTally empty;
    const xkt::SectionTally& tally = outcome.tally ? *outcome.tally : empty;
    const ProgressTap* progress = outcome.progress;

    if (outcome.failed) {
        QString where;
        if (!progress || !progress->Counted())
            where = QStringLiteral("zastaveno před analýzou, nic nezapsáno");
        else if (progress->LineNumber() == 0)
            where = QStringLiteral("zastaveno před prvním řádkem");
        else
            where = QStringLiteral("zastaveno na řádku %1 z %2")
                        .arg(Number(progress->LineNumber()), Number(progress->LineCount()));
        QString text = prefix + where + QStringLiteral(" – ") + outcome.failure + u'.';
        const QStringList appended = ChannelReports(tally, nullptr);
        if (!appended.isEmpty())
            text += QStringLiteral(" Dosud zapsáno: ") + appended.join(QStringLiteral("; ")) + u'.';
        return text;
    }

    if (!tally.AnythingFound()) {
        const int32_t lines = progress ? progress->LineCount() : 0;
        return prefix + QStringLiteral("nenalezen žádný úsek (") + LinesSearched(lines) +
               QStringLiteral("). Zkontrolujte značky v Nastavení.");
    }
    return prefix + ChannelReports(tally, outcome.settings).join(QStringLiteral("; ")) + u'.';
}

}  // namespace

QString RunStatusText(const RunOutcome& outcome)
{
    QString text = StatusBody(outcome);
    // Otherwise a user who set the markers and output names, restarted the program and
    // dropped a capture finds sections in files named by the defaults, with no word why.
    if (outcome.storedSettingsNotLoaded)
        text += QStringLiteral(" Použito výchozí nastavení; uložené platí až po otevření Nastavení.");
    return text;
}

QString RunStartedText(const QString& inputName)
{
    return inputName + QStringLiteral(": probíhá analýza…");
}

QString NotAnalysedText(const QStringList& inputNames)
{
    if (inputNames.isEmpty())
        return QString();
    return QStringLiteral(" Nezpracováno: ") + inputNames.join(QStringLiteral(", ")) + u'.';
}

}  // namespace xkt::ui
