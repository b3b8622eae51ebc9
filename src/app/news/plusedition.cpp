/*
 * Decides whether plus-exclusive items are shown, from the membership code and an optional manual
 * choice that overrides it. Changing the choice or logging out resets voice state where needed and
 * then posts one edition notification, so observers read the new state. A second singleton holds
 * the teaser text and announces each update.
 */
#include "app/news/plusedition.h"

#include "app/core/session.h"
#include "app/news/newsmodel.h"
#include "app/news/plusfilter.h"
#include "app/news/voicemag.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"

namespace app {

PlusEditionMag& PlusEditionMag::instance()
{
    static PlusEditionMag s;
    return s;
}

bool PlusEditionMag::isEnhancedEdition() { return Session::current().membershipCode() == 4; }

// With no choice made and a code other than 4, an exclusive item is suppressed here but not by
// shouldSuppressPlusFromList, which also requires code 4. With code 4 and the normal edition
// chosen, both suppress it.
bool PlusEditionMag::shouldSuppressPlusUserFacing(const NewsModel& item) const
{
    return item.isPlusExclusive() && !uiShowEnhancedEdition();
}

bool PlusEditionMag::shouldSuppressPlusFromList(const NewsModel& item) const
{
    return item.isPlusExclusive() && isEnhancedEdition() && !uiShowEnhancedEdition();
}

void PlusEditionMag::setUiShowEnhancedEdition(bool v)
{
    // An unset choice equals neither true nor false, so the first call goes through even when it
    // matches the default.
    if (m_choice == v)
        return;
    m_choice = v;
    auto name = [](bool enhanced) { return enhanced ? QStringLiteral("增强版") : QStringLiteral("普通版"); };
    const bool plus = isEnhancedEdition();
    corekit::LogUtils::i(QStringLiteral("[NewsEdition] 手动切换: ") + name(v) + QStringLiteral("，plus=")
                         + (plus ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("，当前UI: ")
                         + name(uiShowEnhancedEdition()) + QStringLiteral("，业务接口: ") + name(plus));
    if (!v)
        VoiceMag::instance().onEditionSwitchedToNormal();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strNewsEditionChanged);
}

void PlusEditionMag::resetOnLogout()
{
    m_choice.reset();
    VoiceMag::instance().onEditionSwitchedToNormal();
    PlusFilterBridge::syncWithAuth();
    corekit::LogUtils::i(QStringLiteral("[NewsEdition] 退出登录，切回普通版"));
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strNewsEditionChanged);
}

PlusTopFlashMag& PlusTopFlashMag::instance()
{
    static PlusTopFlashMag s;
    return s;
}

void PlusTopFlashMag::update(const QString& text)
{
    m_text = text.trimmed();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strSetTopNewsKey);
}

} // namespace app
