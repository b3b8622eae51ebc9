/*
 * Runs the voice broadcast switch in the top bar, with the stored "voiceBroadcast" flag as the
 * reference and the widget's m_enabled and switch as mirrors of it. A flip goes through
 * applyToggle, which checks login and news filter when turning on, writes the flag, starts or
 * empties the voice queue and posts strVoiceBroadcastChanged. Each VoiceWidget listens for that
 * notification and rereads the flag, so several instances stay in step. Token changes come in by a
 * second listener, which can show the switch off while the stored flag is still on.
 */
#include "app/newsview/voicewidget.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/core/windowutil.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsmag.h"
#include "app/news/voicemag.h"
#include "app/newsview/voicebroadpanel.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {

using corekit::LocalStorageUtil;
using corekit::NotifyKey;

// --- VoiceBroadcastActions ---

bool VoiceBroadcastActions::readEnabled() { return LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")).value_or(false); }

// Both targets are optional: an empty setter or a null switch is skipped, and the other still gets
// the stored value.
void VoiceBroadcastActions::syncSwitchUi(const Setter& setShown, CustomSwitchAdvanced* sw)
{
    const bool on = readEnabled();
    if (setShown)
        setShown(on);
    if (sw)
        sw->updateState(on);
}

void VoiceBroadcastActions::handleTokenChanged(const Setter& setShown, CustomSwitchAdvanced* sw, const QString& token)
{
    if (!token.isEmpty()) {
        syncSwitchUi(setShown, sw);
        return;
    }
    // Signed out: off is shown directly instead of through syncSwitchUi, because the store may
    // still say true.
    VoiceBroadcastDeps::voiceMag().cleanVoice();
    if (setShown)
        setShown(false);
    if (sw)
        sw->updateState(false);
}

void VoiceBroadcastActions::applyToggle(QWidget* context, CustomSwitchAdvanced* sw, bool value, std::function<void(bool)> done)
{
    // The usage event is recorded before the checks, so a refused flip is counted too.
    UsageEventArgs ev;
    ev.opt = QStringLiteral("语音播报");
    ev.opo = value ? QStringLiteral("open") : QStringLiteral("close");
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), ev);
    // The refusal may run from the dialog, after the switch is gone; the guarded pointer then
    // skips the update, while done(false) is still called.
    QPointer<CustomSwitchAdvanced> shown(sw);
    auto refuse = [shown, done] {
        if (shown)
            shown->updateState(false);
        if (done)
            done(false);
    };
    // Both checks apply only to turning on; a flip to off goes through even without a token.
    if (value && Session::current().token().isEmpty()) {
        LoginPageRequest::show(context);
        refuse();
        return;
    }
    if (value && !NewsFilterFacade::canEnableVoice()) {
        // The refusal is handed to the dialog rather than run here, so done(false) does not come
        // from this function itself on this path.
        DialogUtils::showInfoDialog(QStringLiteral("语音播报功能仅在「Quvio快讯」且未筛选快讯时可用"), context,
                                    QStringLiteral("提示"), true, refuse);
        return;
    }
    if (value) {
        LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), true);
        NewsMag& news = NewsMag::instance();
        // Without a main category nothing is played now, but the flag stays on and the flip still
        // counts as applied.
        if (NewsCategoryPtr main = news.getCategoryModelById(news.mainId()))
            VoiceBroadcastDeps::voiceMag().tryPlayLatestHistoryVoice(main);
    } else {
        // What is playing ends by itself; nothing follows it.
        VoiceBroadcastDeps::voiceMag().cleanVoice();
        LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), false);
    }
    // Posted after the store is written in both branches, since the listeners reread the flag and
    // would otherwise show the old value.
    corekit::NotifyCenter::instance().postNotification(NotifyKey::strVoiceBroadcastChanged);
    if (done)
        done(true);
}

// --- VoiceWidget ---

namespace {

// The voice icon, tinted in the skin's text colour.
class VoiceIcon : public QWidget {
public:
    explicit VoiceIcon(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("voiceIcon"));
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is asked for at each paint, so a repaint after a skin change picks up the new
        // one.
        QPainter p(this);
        SvgIcon::paint(p, QStringLiteral("assets/mono_svg/dark_voice.svg"), QRectF(rect()), SkinMgr::onSurface());
    }
};

} // namespace

VoiceWidget::VoiceWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voiceWidget"));
    m_enabled = VoiceBroadcastActions::readEnabled();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(WindowUtil::instance().isMiniWindow() ? 4 : 6);

    m_icon = new VoiceIcon(this);
    row->addWidget(m_icon);

    ExpandableMenu::Options o;
    o.menuWidth = kMenuWidth;
    // The offset is negative: -264 in the mini window, -394 otherwise.
    o.menuOffsetX = -(WindowUtil::instance().isMiniWindow() ? kMiniMenuShift : kMenuShift);
    o.maxMenuHeightShare = kMaxMenuShare;
    o.keepTitleHighlighted = true;
    // Each opening builds a fresh panel, which reads the store and applies the stored speed.
    m_menu = new ExpandableMenu(
        QStringLiteral("语音播报"), [](ExpandableMenu::SelectItem) -> QWidget* { return new VoiceBroadPanel; }, o, this);
    m_menu->setObjectName(QStringLiteral("voiceMenu"));
    // The title is the only way to the panel: it keeps its width in the narrow bar.
    m_menu->setMinimumWidth(m_menu->sizeHint().width());
    row->addWidget(m_menu);

    CustomSwitchAdvanced::Options so;
    so.autoRefresh = true;
    m_switch = new CustomSwitchAdvanced(m_enabled, so, this);
    m_switch->setObjectName(QStringLiteral("voiceSwitch"));
    m_switch->setAccessibleName(QStringLiteral("语音播报"));
    connect(m_switch, &CustomSwitchAdvanced::changed, this, [this](bool v) { flip(v); });
    row->addWidget(m_switch);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("voiceDivider"));
    divider->setFixedSize(1, 16);
    // Without this Qt would not fill the 1 by 16 px widget with the palette's Window colour set
    // below.
    divider->setAutoFillBackground(true);
    row->addWidget(divider);
    SkinMgr::follow(divider, [divider] {
        QPalette p = divider->palette();
        p.setColor(QPalette::Window, SkinMgr::outLine());
        divider->setPalette(p);
    });

    // Copied into both listeners, and it captures this; the destructor therefore drops both.
    auto setShown = [this](bool v) { m_enabled = v; };
    m_tokenListener = connect(&UserInfoMag::instance(), &UserInfoMag::tokenChanged, this, [this, setShown](const QString& token) {
        VoiceBroadcastActions::handleTokenChanged(setShown, m_switch, token);
        update();
    });
    m_state.addNotify(NotifyKey::strVoiceBroadcastChanged, [this, setShown](const QVariant&) {
        VoiceBroadcastActions::syncSwitchUi(setShown, m_switch);
        update();
    });
}

VoiceWidget::~VoiceWidget()
{
    // Done by hand, before the members the listeners use are destroyed; QObject's own disconnect
    // would come only after that.
    disconnect(m_tokenListener);
    m_state.dispose();
}

void VoiceWidget::flip(bool value)
{
    // The result can arrive after this widget is destroyed, so the callback goes through a guarded
    // pointer. A refused flip leaves m_enabled as it was.
    QPointer<VoiceWidget> self(this);
    VoiceBroadcastActions::applyToggle(this, m_switch, value, [self, value](bool applied) {
        if (applied && self)
            self->m_enabled = value;
    });
}

} // namespace app
