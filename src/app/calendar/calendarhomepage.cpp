/*
 * Shows the calendar page, a date bar above one list for the chosen kind, and the separate bar
 * that picks the kind. The two meet only through selectedKindIndex and notifications: a picked
 * kind is stored and posted as strCalendarSwitch, on which the page goes to today and swaps its
 * list; a picked day is posted as ON_DATE_CHANGE, from which the page takes its dates. The
 * selected day and the focused week are kept apart, so turning weeks moves the strip and leaves
 * the list alone. A change between narrow and wide rebuilds the bars.
 */
#include "app/calendar/calendarhomepage.h"

#include "app/account/userinfomag.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendardatecontrols.h"
#include "app/calendar/calendarfilterpanel.h"
#include "app/calendar/calendarlists.h"
#include "app/core/collectdatamag.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/selection.h"
#include "uikit/widgets/sidepanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace app {

using corekit::NotifyKey;

namespace {

// Seven days of 86400 seconds.
constexpr qint64 kWeekSecs = 604800;

QWidget* svgIcon(const QString& light, const QString& dark, QSize size, QWidget* parent)
{
    AssetImageOptions o;
    o.size = size;
    // The skin is asked once, when the icon is built, so the picture changes only with a rebuild.
    // An empty dark path makes the light picture serve both skins.
    return MyImage::asset(SkinMgr::isDark() && !dark.isEmpty() ? dark : light, o, parent);
}

// The date bar's strip row on `surface`, its top-left corner rounded.
class StripRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path is a rounded rectangle plus two plain ones that square off every corner but the
        // top left. They overlap, and the default odd-even rule would cut holes where two of them
        // meet.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(rect(), 4, 4);
        path.addRect(QRect(rect().x(), rect().y() + 4, width(), height() - 4));
        path.addRect(QRect(rect().x() + 4, rect().y(), width() - 4, height()));
        p.fillPath(path, SkinMgr::surface());
    }
};

} // namespace

const QStringList& CalendarHomePage::kindTitles()
{
    // The position in this list is the kind number used by the tabs, the menu, selectedKindIndex
    // and the switch in rebuildList(). A further title needs its own case there and a higher bound
    // in CalendarBarView::rebuild().
    static const QStringList t = {QStringLiteral("宏观数据"), QStringLiteral("大事"), QStringLiteral("假期"),
                                  QStringLiteral("期货"),     QStringLiteral("A股"),  QStringLiteral("港股"),
                                  QStringLiteral("美股")};
    return t;
}

CalendarHomePage::CalendarHomePage(bool narrow, QWidget* parent)
    : QWidget(parent), m_narrow(narrow), m_selected(corekit::TimeZoneData::beijingWallNow()), m_focused(m_selected)
{
    setObjectName(QStringLiteral("CalendarHomePage"));
    // rebuildList() hands this text to the list as its first day, so it has to be set before the
    // list is built.
    _strDateTime = m_selected.date().toString(QStringLiteral("yyyy-MM-dd"));
    // A new page shows macro data: the bar must say so too.
    CalendarDaMag::instance().selectedKindIndex = 0;
    CalendarBarView::refreshAll();

    // Subscribed before the list view: on a date change the dates are set first.
    addNotify(NotifyKey::ON_DATE_CHANGE, [this](const QVariant& d) {
        // Moving both dates turns the strip to the week of the new day. Nothing is posted here,
        // since this handler answers that very notification and would set itself off again.
        m_selected = m_focused = d.toDateTime();
        redrawDateBar();
    });
    addNotify(NotifyKey::strCalendarSwitch, [this](const QVariant& d) { onSwitch(d.toInt()); });

    // Must exist before the two builders run. The bar goes in at index 0 and the list at the end,
    // so each can later be rebuilt without the other.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuildDateBar();
    rebuildList();
}

void CalendarHomePage::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // The list keeps its day; only the bar changes its layout, the rows follow WindowUtil.
    rebuildDateBar();
    if (m_list)
        m_list->redraw();
}

// Shows the message itself, so a caller only has to return on false.
bool CalendarHomePage::signedInOrToast()
{
    if (UserInfoMag::instance().isLoggedIn())
        return true;
    MyGlobal::showError(QStringLiteral("请先登录"));
    return false;
}

QString CalendarHomePage::jumpText() const { return m_selected.date().toString(QStringLiteral("yyyy-MM-dd")); }

void CalendarHomePage::stepWeek(int step)
{
    if (!signedInOrToast())
        return;
    // Only the focus moves, by -7 or +7 days: from 15 May a step of -1 leads to 8 May. The
    // selected day stays and nothing is posted, so the list keeps its day.
    m_focused = m_focused.addSecs(step * kWeekSecs);
    redrawDateBar();
}

void CalendarHomePage::_jumpToToday()
{
    if (!signedInOrToast())
        return;
    // Today is the Beijing day, which near midnight can differ from the date on the user's
    // machine.
    m_selected = m_focused = corekit::TimeZoneData::beijingWallNow();
    redrawDateBar();
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, m_selected);
}

void CalendarHomePage::tapDay(const QDateTime& selected, const QDateTime& focused)
{
    // Only the wide layout asks for a login here; the arrows and the today button ask in both
    // layouts.
    if (!m_narrow && !signedInOrToast())
        return;
    m_selected = selected;
    m_focused = focused;
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, selected);
    redrawDateBar();
}

void CalendarHomePage::pageWeek(const QDateTime& focused)
{
    // The strip reports its own paging here. Without this the next arrow step would count from the
    // week shown before.
    m_focused = focused;
    redrawDateBar();
}

void CalendarHomePage::_onPressJumpTime()
{
    // The button is null while the kind has no date bar. It is needed below to place the panel.
    if (!signedInOrToast() || !m_jumpButton)
        return;
    QWidget* host = window();
    // The panel is shown inside the window, so the button's corner is translated into window
    // coordinates.
    const QPoint at = m_jumpButton->mapTo(host, QPoint(0, 0));
    // The text is written by the lists through their report callback and need not be a date; the
    // picker then opens on today.
    QDate d = QDate::fromString(_strDateTime, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = corekit::TimeZoneData::beijingNow().date();
    // Midnight in the machine's own time zone, as QDateTime takes local time when no zone is
    // given.
    const qint64 secs = QDateTime(d, QTime(0, 0)).toSecsSinceEpoch();
    // The panel belongs to the window and may outlive the page. The guarded pointer turns null
    // when the page is destroyed, so the callback can tell.
    QPointer<CalendarHomePage> self(this);
    auto* panel = new ChartJumpTime(
        [self](const QDateTime& picked) {
            corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, picked);
            SidePanel::close();
            if (self)
                self->redrawDateBar();
        },
        secs);
    SidePanelOptions o;
    o.fBeginH = 258;
    SidePanel::show(panel, host, at.x(), at.y() - 15, 258, 360, o);
}

void CalendarHomePage::onSwitch(int kind)
{
    // Keeps the index into kindTitles() within range. A notification whose value is no number
    // arrives as 0, because QVariant::toInt() gives 0 on failure.
    if (kind < 0 || kind >= kindTitles().size())
        return;
    UsageEventArgs args;
    args.mn = QStringLiteral("导航块");
    args.opo = kindTitles()[kind];
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("日历页"), args);
    // Tested after the usage event, so picking the kind already shown is still counted but
    // rebuilds nothing.
    if (kind == m_kind)
        return;
    // Runs while the old list is still in place, so that list gets the date change, and the new
    // one is built from _strDateTime afterwards. Without a login this only shows the message, and
    // the switch of kind goes on.
    _jumpToToday();
    m_kind = kind;
    rebuildDateBar();
    rebuildList();
}

void CalendarHomePage::rebuildList()
{
    // Deleted at once and not through deleteLater(), so the old list has left the layout before
    // the new one comes in. Every branch below assigns m_list again, so the pointer does not
    // dangle.
    delete m_list;
    // Keeps the day text a list reports, as the starting day for the next list and for the date
    // picker. The bar is not redrawn for it.
    auto report = [this](const QString& d) { _strDateTime = d; };
    switch (m_kind) {
    case 0: m_list = new CalendarDateWidget(m_narrow, _strDateTime, report, this); break;
    case 1: m_list = new CalendarEventWidget(m_narrow, _strDateTime, report, this); break;
    case 2: m_list = new CalendarHolidayWidget(m_narrow, _strDateTime, report, this); break;
    case 3: m_list = new CalendarFuWidget(m_narrow, _strDateTime, report, this); break;
    case 4: m_list = new CalendarAStockView(_strDateTime, report, this); break;
    case 5: m_list = new CalendarHKStockView(m_narrow, _strDateTime, report, this); break;
    // onSwitch() lets only 0 to 6 through, so this branch stands for kind 6.
    default: m_list = new CalendarUSStockView(m_narrow, _strDateTime, report, this); break;
    }
    m_layout->addWidget(m_list, 1);
}

void CalendarHomePage::rebuildDateBar()
{
    // The strip, the jump button and its label live inside the bar and die with it. Their pointers
    // are cleared before the early return, because redrawDateBar() and _onPressJumpTime() test
    // them when the kind has no bar.
    delete m_dateBar;
    m_dateBar = nullptr;
    m_strip = nullptr;
    m_jumpButton = nullptr;
    m_jumpLabel = nullptr;
    if (!hasDateBar(m_kind))
        return;
    m_dateBar = new QWidget(this);
    m_dateBar->setObjectName(QStringLiteral("calendarDateBar"));

    auto arrow = [this](bool left) {
        QWidget* icon = svgIcon(left ? QStringLiteral("assets/svg/svg_chev_left.svg") : QStringLiteral("assets/svg/svg_chev_right.svg"),
                                left ? QStringLiteral("assets/dark/dark_rowLef.svg") : QStringLiteral("assets/dark/dark_rowRight.svg"),
                                QSize(16, 16), nullptr);
        HoverLightContainer::Options o;
        o.width = 32;
        o.height = 32;
        o.padding = QMargins(8, 8, 8, 8);
        o.onTap = [this, left] { stepWeek(left ? -1 : 1); };
        auto* b = new HoverLightContainer(icon, o);
        b->setObjectName(left ? QStringLiteral("weekPrev") : QStringLiteral("weekNext"));
        return b;
    };
    // Made without a parent, like the buttons below; the layouts hand them to the bar. Each of
    // them therefore has to be added in both the narrow and the wide branch, or it would be left
    // without an owner.
    m_strip = new CalendarWidget(
        m_selected, m_focused, [this](const QDateTime& s, const QDateTime& f) { tapDay(s, f); },
        [this](const QDateTime& f) { pageWeek(f); });

    // Jump button: calendar icon, the selected day, the down arrow.
    auto* jumpContent = new QWidget;
    auto* jl = new QHBoxLayout(jumpContent);
    jl->setContentsMargins(0, 0, 0, 0);
    jl->setSpacing(4);
    jl->addWidget(svgIcon(QStringLiteral("assets/svg/svg_calendar01.svg"), {}, QSize(24, 24), jumpContent));
    m_jumpLabel = new QLabel(jumpText(), jumpContent);
    m_jumpLabel->setObjectName(QStringLiteral("jumpDate"));
    m_jumpLabel->setFont(FontTable::digitFont(16, 600));
    m_jumpLabel->setStyleSheet(QStringLiteral("color:%1;").arg(SkinMgr::primary().name(QColor::HexArgb)));
    jl->addWidget(m_jumpLabel);
    jl->addWidget(svgIcon(QStringLiteral("assets/svg/svg_down_arrow.svg"), {}, QSize(16, 16), jumpContent));
    HoverLightContainer::Options jo;
    jo.height = 32;
    jo.normalColor = SkinMgr::primaryLight();
    jo.hoverColor = SkinMgr::primaryLight();
    jo.onTap = [this] { _onPressJumpTime(); };
    m_jumpButton = new HoverLightContainer(jumpContent, jo);
    m_jumpButton->setObjectName(QStringLiteral("jumpButton"));

    auto* todayText = new QLabel(QStringLiteral("今天"));
    todayText->setFont(FontTable::uiFont(14, 600));
    todayText->setStyleSheet(QStringLiteral("color:%1;").arg(SkinMgr::primary().name(QColor::HexArgb)));
    HoverLightContainer::Options to;
    to.height = 32;
    to.normalColor = SkinMgr::primaryLight();
    to.hoverColor = SkinMgr::primaryLight();
    to.onTap = [this] { _jumpToToday(); };
    auto* today = new HoverLightContainer(todayText, to);
    today->setObjectName(QStringLiteral("todayButton"));

    ExpandableMenu::Options mo;
    mo.showArrow = false;
    // The offset below is the negative of this width and has to change with it: the button sits at
    // the right end of its row, so the menu is shifted left by its full width.
    mo.menuWidth = 414;
    mo.menuOffsetX = -414;
    // Read when the menu opens: the page has no window of its own while it is built.
    mo.maxMenuHeightShare = 0.7;
    mo.menuPadding = QMargins(0, 13, 0, 4);
    mo.keepTitleHighlighted = true;
    mo.showHoverBackground = true;
    mo.titleWidget = svgIcon(QStringLiteral("assets/svg/setting_01.svg"), QStringLiteral("assets/dark/dark_setting_01.svg"),
                             QSize(16, 16), nullptr);
    mo.titleWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The factory makes a new panel each time it is called, which matters because the panel reads
    // the stored choices only while it is built.
    auto* filter = new ExpandableMenu(QString(), [](ExpandableMenu::SelectItem) -> QWidget* { return new CalendarFilterPanel; }, mo);
    filter->setObjectName(QStringLiteral("calendarFilterMenu"));

    auto* v = new QVBoxLayout(m_dateBar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* stripRow = new StripRow(m_dateBar);
    auto* sr = new QHBoxLayout(stripRow);
    sr->setContentsMargins(8, 4, 16, 4);
    sr->setSpacing(4);
    // Narrow gives the buttons a row of their own and lets the strip stretch below it; wide puts
    // everything in one row, with the strip fixed at 300.
    if (m_narrow) {
        auto* top = new QHBoxLayout;
        top->setContentsMargins(16, 16, 16, 8);
        top->setSpacing(8);
        top->addWidget(m_jumpButton);
        top->addWidget(today);
        top->addStretch(1);
        top->addWidget(filter);
        v->addLayout(top);
        sr->addWidget(arrow(true));
        sr->addWidget(m_strip, 1);
        sr->addWidget(arrow(false));
        v->addWidget(stripRow);
    } else {
        m_strip->setFixedWidth(300);
        sr->addWidget(arrow(true));
        sr->addWidget(m_strip);
        sr->addWidget(arrow(false));
        auto* rule = new QWidget;
        rule->setFixedSize(1, 24);
        rule->setStyleSheet(QStringLiteral("background:%1;").arg(SkinMgr::outLine().name(QColor::HexArgb)));
        sr->addSpacing(8);
        sr->addWidget(rule);
        sr->addSpacing(8);
        sr->addWidget(m_jumpButton);
        sr->addSpacing(8);
        sr->addWidget(today);
        sr->addStretch(1);
        sr->addWidget(filter);
        v->addWidget(stripRow);
    }
    // Index 0 keeps the bar on top when it is rebuilt while the list is already in the layout.
    m_layout->insertWidget(0, m_dateBar);
}

void CalendarHomePage::redrawDateBar()
{
    if (m_strip)
        m_strip->setDates(m_selected, m_focused);
    if (m_jumpLabel)
        m_jumpLabel->setText(jumpText());
}

// --- CalendarBarView ---

namespace {
QList<QPointer<CalendarBarView>>& liveBars()
{
    // The entries turn null by themselves when a bar is destroyed, so no bar has to sign off;
    // refreshAll() sweeps the null ones out.
    static QList<QPointer<CalendarBarView>> bars;
    return bars;
}
} // namespace

// The tabs: selecting is ours to decide, so a press only asks.
class KindTabs : public tabbarwidget::CustomTabBar {
public:
    KindTabs(CalendarBarView* bar) : CustomTabBar(CalendarHomePage::kindTitles(), bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("calendarKindTabs"));
        setUsesScrollButtons(false);
        setExpanding(false);
        setDrawBase(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base class is not called, so the press selects nothing by itself and choose() can
        // refuse it without a login. tabAt() gives -1 beside the tabs.
        const int i = tabAt(e->position().toPoint());
        if (i >= 0)
            m_bar->choose(i);
    }
    QSize tabSizeHint(int index) const override
    {
        QSize s = CustomTabBar::tabSizeHint(index);
        // Every tab is measured in the same font, selected or not, so its width stays put and its
        // neighbours do not shift when the selection moves. The 24 is room around the text.
        const QFont f = FontTable::uiFont(selectedFontSize, 600);
        s.setWidth(QFontMetrics(f).horizontalAdvance(tabText(index)) + 24);
        return s;
    }

private:
    CalendarBarView* m_bar;
};

CalendarBarView::CalendarBarView(bool narrow, QWidget* parent) : QWidget(parent), m_narrow(narrow)
{
    setObjectName(QStringLiteral("CalendarBarView"));
    liveBars().append(this);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    addNotify(NotifyKey::strCalendarSwitch, [this](const QVariant&) { refresh(); });
    rebuild();
}

void CalendarBarView::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

void CalendarBarView::refreshAll()
{
    for (const QPointer<CalendarBarView>& b : liveBars())
        if (b)
            b->refresh();
    // Swept after the loop, since removing entries during it would invalidate its iterators.
    liveBars().removeAll(nullptr);
}

void CalendarBarView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Reads the shared index again at each show, so a change made without a notification still
    // reaches the bar.
    refresh();
}

QString CalendarBarView::shownTitle() const
{
    // rebuild() creates either the menu or the tabs, so at most one of the two pointers is set.
    if (m_menu)
        return m_menu->selectedText();
    if (m_tabs)
        return m_tabs->tabText(m_tabs->currentIndex());
    return {};
}

void CalendarBarView::refresh()
{
    // Clamped because it serves as an index into the titles below.
    const int i = std::clamp(CalendarDaMag::instance().selectedKindIndex, 0, int(CalendarHomePage::kindTitles().size()) - 1);
    if (m_tabs && m_tabs->currentIndex() != i) {
        // The bar only follows a choice made elsewhere here, so currentChanged is held back.
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(i);
    }
    // Another title means a new menu, since the title is handed over at construction. The
    // comparison avoids a rebuild when the menu already shows the right one.
    if (m_menu && m_menu->selectedText() != CalendarHomePage::kindTitles()[i])
        rebuild();
}

void CalendarBarView::rebuild()
{
    // The menu or the tabs are children of this widget and go with it, so both pointers are
    // cleared right after.
    delete m_content;
    m_menu = nullptr;
    m_tabs = nullptr;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int sel = std::clamp(CalendarDaMag::instance().selectedKindIndex, 0, 6);
    if (!m_narrow) {
        row->addSpacing(12);
        m_tabs = new KindTabs(this);
        // The tabs are built with the bar as parent because they call back into it, then moved so
        // that the next rebuild deletes them along with the content.
        m_tabs->setParent(m_content);
        m_tabs->setCurrentIndex(sel);
        m_tabs->setMinimumWidth(m_tabs->sizeHint().width());
        row->addWidget(m_tabs);
        row->addSpacing(24);
        row->addStretch(1);
        return;
    }
    ExpandableMenu::Options o;
    o.maxMenuHeight = 380;
    o.menuWidth = 96;
    o.keepTitleHighlighted = false;
    QPointer<CalendarBarView> self(this);
    m_menu = new ExpandableMenu(
        CalendarHomePage::kindTitles()[sel],
        [self](ExpandableMenu::SelectItem select) -> QWidget* {
            return new SelectableListColumn(CalendarHomePage::kindTitles(), CalendarDaMag::instance().selectedKindIndex,
                                            [self, select](int i) {
                                                if (!UserInfoMag::instance().isLoggedIn()) {
                                                    MyGlobal::showError(QStringLiteral("请先登录"));
                                                    return; // the row stays marked, the menu open
                                                }
                                                CalendarDaMag::instance().selectedKindIndex = i;
                                                // Comes before the posting because refresh()
                                                // compares the menu's selected text with the new
                                                // title and, if they differ, deletes the menu, which
                                                // could happen while this callback of it is still
                                                // running.
                                                select(CalendarHomePage::kindTitles()[i]);
                                                corekit::NotifyCenter::instance().postNotification(NotifyKey::strCalendarSwitch, i);
                                            });
        },
        o, m_content);
    m_menu->setObjectName(QStringLiteral("calendarKindMenu"));
    m_menu->setFixedWidth(96);
    row->addSpacing(12);
    row->addWidget(m_menu);
    row->addStretch(1);
}

void CalendarBarView::choose(int index)
{
    if (!UserInfoMag::instance().isLoggedIn()) {
        MyGlobal::showError(QStringLiteral("请先登录"));
        return;
    }
    // Stored before the posting, because refresh() in each bar reads the index from here and not
    // from the notification's value.
    CalendarDaMag::instance().selectedKindIndex = index;
    // The tabs exist only in the wide layout. Moving the mark before the posting means this bar's
    // own refresh() finds nothing left to change.
    if (m_tabs) {
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    corekit::NotifyCenter::instance().postNotification(NotifyKey::strCalendarSwitch, index);
}

} // namespace app
