/*
 * Loads Qt's qtbase catalogue for Chinese (China) from Qt's own translations directory and
 * installs it; a null application or a failed load gives false.
 */
#include "uikit/toolkittranslations.h"

#include "corekit/console.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

bool installToolkitTranslations(QCoreApplication* app)
{
    if (!app)
        return false;
    // Owned by the application, because an installed translator must stay alive while in use.
    auto* translator = new QTranslator(app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        corekit::Console::info(QStringLiteral("toolkit translations not found in ") + dir);
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace app
