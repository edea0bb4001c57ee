#include "Program.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include "LineFile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace xkt::ui {

QStringList FilesFromArguments(const QStringList& arguments)
{
    QStringList files;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString name = url.isLocalFile() ? url.toLocalFile() : argument;
        files << QFileInfo(name).absoluteFilePath();
    }
    return files;
}

int RunProgram(const ProgramStarted& started, const QStringList& files)
{
    // A windowed program has no standard output for an empty output file name.
    LineFile::SetStandardOutputAvailable(false);

    // Destroyed in the reverse order of their creation, when this scope ends.
    TForm1 form1;
    form1.setObjectName(QStringLiteral("Form1"));
    TForm2 form2(&form1);
    form2.setObjectName(QStringLiteral("Form2"));
    TForm3 form3(&form1);
    form3.setObjectName(QStringLiteral("Form3"));
    form1.SetForms(&form2, &form3);

    form1.show();
    form1.OpenFiles(files);
    if (started)
        QTimer::singleShot(0, &form1, [&] { started(form1, form2, form3); });
    // Closing the main window, the last one shown, ends the loop.
    QApplication::exec();
    return 0;
}

}  // namespace xkt::ui
