#include "Program.h"

#include <QApplication>
#include <QTimer>

#include "LineFile.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace xkt::ui {

int RunProgram(const ProgramStarted& started)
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
    if (started)
        QTimer::singleShot(0, &form1, [&] { started(form1, form2, form3); });
    // Closing the main window, the last one shown, ends the loop.
    QApplication::exec();
    return 0;
}

}  // namespace xkt::ui
