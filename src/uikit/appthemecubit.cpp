/*
 * Resolves a requested theme to the index in force, stores it and hands it to the skin before
 * signalling it, with start-up, explicit and system changes all passing through the same update.
 */
#include "uikit/appthemecubit.h"

#include "uikit/skincontroller.h"
#include "corekit/localstorageutil.h"

namespace app {

AppThemeCubit::AppThemeCubit(bool systemDark, SkinController* skin, QObject* parent)
    : QObject(parent)
    , m_skin(skin ? skin : &SkinRegistry::main())
    , m_systemDark(systemDark)
{
    const auto stored = corekit::LocalStorageUtil::getInt(QString::fromLatin1(kThemeKey));
    updateTheme(static_cast<int>(stored.value_or(0)));
}

void AppThemeCubit::updateTheme(int index)
{
    if (corekit::LocalStorageUtil::getBool(QString::fromLatin1(kAutoThemeKey)).value_or(false))
        index = m_systemDark ? 1 : 0;
    corekit::LocalStorageUtil::setData(QString::fromLatin1(kThemeKey), index);
    m_skin->setSkinIndex(index);
    emit themeApplied(index);
    const AppThemeState next{AppThemeState::Kind::Update, index};
    // The initial state has another kind, so the first update counts as a change even for index 0.
    // It runs in the constructor, before a listener can connect, so listeners must read state()
    // for the starting value.
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged(m_state);
}

void AppThemeCubit::onSystemDarkChanged(bool dark)
{
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    if (corekit::LocalStorageUtil::getBool(QString::fromLatin1(kAutoThemeKey)).value_or(false))
        updateTheme(m_state.idark);
}

} // namespace app
