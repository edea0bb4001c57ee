// Qt's own translations: the texts of the file dialog and the message boxes' buttons.
#pragma once

#include <QLocale>
#include <memory>

class QTranslator;

namespace xkt::ui {

// Qt's translations for `locale` (qtbase, from Qt's translations folder, which Debian fills
// from qt6-translations-l10n), or nullptr when there are none for it.
std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale);

}  // namespace xkt::ui
