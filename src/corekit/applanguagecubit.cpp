/*
 * Reads the saved language code during construction, maps it to a locale, and passes that to
 * S::load before publishing the state, so listeners react after S has it. Nobody can be connected
 * during that first load, so an owner takes the starting locale from state().
 */
#include "corekit/applanguagecubit.h"

#include "corekit/console.h"
#include "corekit/localstorageutil.h"

#include <QDebug>

namespace corekit {

AppLanguageCubit::AppLanguageCubit(QObject* parent)
    : QObject(parent)
{
    loadLanguage();
}

void AppLanguageCubit::loadLanguage()
{
    const QString code = LocalStorageUtil::getString(QStringLiteral("strLangKey")).value_or(QStringLiteral("zh"));
    Console::info(QStringLiteral("languageCode:") + code);
    const AppLocale locale{QStringLiteral("zh"),
                           code == QLatin1String("zh_Hant") ? QStringLiteral("Hant") : QStringLiteral("Hans")};
    changeLanguage(locale);
}

void AppLanguageCubit::changeLanguage(const AppLocale& locale)
{
    Console::info(QStringLiteral("Changing language to: ") + locale.toLanguageTag());
    S::load(locale);
    emitState({AppLanguageState::Kind::Update, locale});
    emitState({AppLanguageState::Kind::Update, locale});
}

void AppLanguageCubit::emitState(const AppLanguageState& state)
{
    // The first load still gets through for zh/Hans, because its Kind differs from the default
    // Initial.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

} // namespace corekit
