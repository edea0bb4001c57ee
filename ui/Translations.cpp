#include "Translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace xkt::ui {

std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // Tries the locale's languages in turn ("cs_CZ", then "cs").
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

}  // namespace xkt::ui
