/*
 * Builds the menu and turns a tap into a tab change. rebuild() is the centre: it reads the menu
 * items again, picks the wide column or the narrow bottom bar, fixes the panel's size to match and
 * swaps the old body for the new one. Login, membership, skin and expansion changes all come back
 * to it. A tapped tab goes through changeLeftWidget(), which stores the choice and announces it,
 * while setTabValue() takes a choice made elsewhere without announcing anything.
 */
#include "app/home/homeleftpanel.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/modaloverlay.h"
#include "app/core/windowutil.h"
#include "app/home/leftpanellayoutbuilder.h"
#include "app/home/menuitembuilder.h"
#include "corekit/notifycenter.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {
namespace {

// The narrow window's bar: leftPanelColor with a hairline in outLine along the top.
class BottomTabBar : public QWidget {
public:
    BottomTabBar()
    {
        setObjectName(QStringLiteral("bottomTabBar"));
        // Tells Qt not to clear the background first, so paintEvent() must cover the whole
        // rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::leftPanelColor());
        p.fillRect(QRect(0, 0, width(), 1), SkinMgr::outLine());
    }
};

constexpr HomeTab kMainTabs[] = {HomeTab::news, HomeTab::vip, HomeTab::quotation, HomeTab::database, HomeTab::calendar};

} // namespace

HomeLeftPanel::HomeLeftPanel(bool expanded, int tabValue, QWidget* parent)
    : QWidget(parent)
    , m_expanded(expanded)
    , m_tabValue(tabValue)
    , m_selected(HomePageIndex::fromValueOrDefault(tabValue))
{
    setObjectName(QStringLiteral("left_panel"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    m_membership = connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this] { rebuild(); });
    addNotify(corekit::NotifyKey::strLoginSucces, [this](const QVariant&) { rebuild(); });
    // The profile card hangs off the login entry; after a resize it would point elsewhere.
    addNotify(corekit::NotifyKey::strOnWinResized, [](const QVariant&) { ModalOverlay::hideAll(); });
    // Builds now and again after every skin switch (icons and colours are read at build).
    SkinMgr::follow(this, [this] { rebuild(); });
}

HomeLeftPanel::~HomeLeftPanel()
{
    // The connected lambda calls rebuild(), which must not run while the panel is being torn down.
    disconnect(m_membership);
}

void HomeLeftPanel::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

void HomeLeftPanel::setTabValue(int value)
{
    if (value == m_tabValue)
        return;
    m_tabValue = value;
    const HomeTab tab = HomePageIndex::fromValueOrDefault(value);
    // After a tap on the vip entry m_selected is already vip when the home page passes the value
    // back; only m_tabValue is updated and the menu is not built a second time.
    if (tab == m_selected)
        return;
    m_selected = tab;
    rebuild();
}

void HomeLeftPanel::changeLeftWidget(HomeTab tab)
{
    m_selected = tab;
    const int value = HomePageIndex::value(tab);
    // The value is stored before the notification goes out, so a listener that reads HomeMag finds
    // the new tab.
    HomeMag::instance().setValue(value);
    // Old entries are only deleted later: this runs inside the tapped entry's handler.
    rebuild();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHomeSwitch, value);
}

void HomeLeftPanel::onLoginTap()
{
    // The card needs the user's record, not only a token (see HeadWidget::onTap).
    if (UserInfoMag::instance().hasSignedInUser()) {
        toggleOverlay();
        return;
    }
    LoginPageRequest::show(this);
}

void HomeLeftPanel::toggleOverlay()
{
    if (!m_loginEntry)
        return;
    ModalOverlay::showProfile(this, m_loginEntry->mapToGlobal(QPoint(0, 0)), m_loginEntry->size());
}

const MenuItemConfig& HomeLeftPanel::itemFor(HomeTab tab, bool lastWhenMissing) const
{
    for (const MenuItemConfig& c : m_items) {
        if (c.tab == tab)
            return c;
    }
    // A missing tab falls back to the last or first item, so m_items must not be empty. The
    // reference points into m_items and ends with the next rebuild().
    return lastWhenMissing ? m_items.back() : m_items.front();
}

QWidget* HomeLeftPanel::buildWindowsLayout()
{
    QList<QWidget*> main;
    for (HomeTab tab : kMainTabs) {
        MenuItemOptions o;
        o.leftPadding = 31;
        auto* item = MenuItemBuilder(itemFor(tab, false), m_selected == tab, m_expanded, [this, tab] {
                         changeLeftWidget(tab);
                     }).build(o);
        m_mainEntries << item;
        main << item;
    }

    MenuItemOptions bottom;
    bottom.margin = QMargins(0, 0, 0, 12);
    bottom.leftPadding = 31;
    m_loginEntry = MenuItemBuilder(itemFor(HomeTab::login, false), m_selected == HomeTab::login, m_expanded, [this] {
                       onLoginTap();
                   }).build(bottom);
    m_loginEntry->setObjectName(QStringLiteral("loginAnchor"));
    // Settings falls back to the last menu item, the other entries to the first.
    m_settingsEntry = MenuItemBuilder(itemFor(HomeTab::settings, true), m_selected == HomeTab::settings, m_expanded, [this] {
                          changeLeftWidget(HomeTab::settings);
                      }).build(bottom);

    return LeftPanelLayoutBuilder(m_expanded, UserInfoMag::instance().isPlusMember(), main, m_loginEntry, m_settingsEntry)
        .buildWindowsLayout();
}

QWidget* HomeLeftPanel::buildBottomTabBar()
{
    auto* bar = new BottomTabBar;
    auto* row = new QHBoxLayout(bar);
    // The top margin of 1 keeps the cells off the painted line.
    row->setContentsMargins(0, 1, 0, 3);
    row->setSpacing(0);
    for (const MenuItemConfig& c : m_items) {
        MenuItemOptions o;
        o.margin = QMargins();
        o.showTextOverride = true;
        o.directionOverride = Qt::Vertical;
        const HomeTab tab = c.tab;
        // The cell is built as not expanded, so the options must turn the label on themselves.
        auto* cell = MenuItemBuilder(c, m_selected == tab, false, [this, tab] { changeLeftWidget(tab); }).build(o);
        row->addWidget(cell, 1, Qt::AlignVCenter);
        m_cells << cell;
    }
    return bar;
}

void HomeLeftPanel::rebuild()
{
    m_items = MenuConfigManager::buildMenuItems();
    // These pointers refer to widgets of the old body, which is deleted below, so they are cleared
    // before the build fills them again.
    m_mainEntries.clear();
    m_loginEntry = nullptr;
    m_settingsEntry = nullptr;
    m_cells.clear();

    m_bottomBar = WindowUtil::instance().isMiniWindow();
    QWidget* body = m_bottomBar ? buildBottomTabBar() : buildWindowsLayout();
    if (m_bottomBar) {
        // setFixedWidth() and setFixedHeight() set both limits, so the width fixed by the wide
        // form must be released before the bar can stretch. The other branch does the same for the
        // height.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(int(SizeHelper::h(80)));
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(int(SizeHelper::w(m_expanded ? 189 : 90)));
    }

    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    layout()->addWidget(m_body);
}

} // namespace app
