/*
 * Builds the bar at the top of the news page, its clock pill and the cards of the about panel.
 * rebuild() empties the row and makes it again on a skin, membership or subscribed notification,
 * so the member pointers to row widgets hold only until the next rebuild. Between rebuilds a
 * one-second timer runs tick(), which touches nothing but the date and clock texts. eventFilter()
 * counts presses on the date, paints the settings icon and closes the open settings panel on
 * Escape. The press count is judged only when the tap timer runs out.
 */
#include "app/newsview/newtopwidget.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/core/session.h"
#include "app/core/windowutil.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/pluswidgets.h"
#include "app/newsview/newseditionsegment.h"
#include "app/newsview/newsfilterpanel.h"
#include "app/newsview/newstopslidelist.h"
#include "app/newsview/voicewidget.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using corekit::NotifyKey;

// --- NewsClockBox ---

NewsClockBox::NewsClockBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsClock"));
    setFixedSize(sizeHint());
}

// Measuring and painting both take the font from here; a different font in either would make the
// digits miss the width worked out for them.
QFont NewsClockBox::clockFont() { return FontTable::digitFont(14, 500); }

// paintEvent() centres the text, so the 10 extra pixels leave about 5 on each side.
int NewsClockBox::minimumBoxWidth() { return QFontMetrics(clockFont()).horizontalAdvance(QStringLiteral("88:88:88")) + 10; }

QSize NewsClockBox::sizeHint() const
{
    // The larger of the two widths wins: if the sample box is 70 px, a text measuring 55 still
    // gets 70, while one measuring 66 gets 76. An empty text keeps the minimum.
    return {std::max(minimumBoxWidth(), QFontMetrics(clockFont()).horizontalAdvance(m_text) + 10), 24};
}

void NewsClockBox::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // m_text has to be set by now, because sizeHint() measures it.
    setFixedSize(sizeHint());
    update();
}

void NewsClockBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half the height as radius makes the ends half circles: 12 px for the 24 px box.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, SkinMgr::surfaceLight());
    p.setPen(SkinMgr::onSurface());
    p.setFont(clockFont());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// --- AboutView ---

namespace {

// The card is returned without a parent; the layout it is added to gives it one.
QWidget* aboutCard(const QString& heading, const QList<QPair<QString, QString>>& rows)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("aboutCard"));
    card->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto* h = new QLabel(heading, card);
    h->setFont(FontTable::uiFont(15, 600));
    col->addWidget(h);
    // Labels are sorted by ink while they are made: the heading and the values take the strong
    // colour, the row names the dimmer one.
    QList<QLabel*> mains{h}, lows;
    for (const auto& [label, value] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* l = new QLabel(label + QLatin1Char(':'), card);
        // A fixed width lines the values up in one column across the rows.
        l->setFixedWidth(80);
        l->setFont(FontTable::uiFont(13, 400));
        lows << l;
        auto* v = new QLabel(value, card);
        v->setObjectName(QStringLiteral("aboutValue"));
        v->setFont(FontTable::uiFont(13, 500));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        mains << v;
        row->addWidget(l);
        row->addWidget(v, 1);
        col->addLayout(row);
    }
    // The callback holds plain label pointers. They are children of the card, so they live as long
    // as the card that the callback is tied to.
    SkinMgr::follow(card, [card, mains, lows] {
        QPalette pal = card->palette();
        pal.setColor(QPalette::Window, SkinMgr::surfaceLight());
        card->setPalette(pal);
        auto tint = [](QLabel* l, const QColor& c) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, c);
            l->setPalette(p);
        };
        for (QLabel* l : mains)
            tint(l, SkinMgr::onSurface());
        for (QLabel* l : lows)
            tint(l, SkinMgr::onSurfaceLow());
    });
    return card;
}

} // namespace

AboutView::AboutView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutView"));
    // No fill of its own: the panel's rounded corners show below the cards.
    setFixedHeight(360);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The second selector reaches the body, which is a child of the viewport, itself a child of
    // the scroll area.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(12);
    col->addWidget(aboutCard(QStringLiteral("应用信息"),
                             {{QStringLiteral("应用名称"), QStringLiteral("Quvio")}, {QStringLiteral("发布者"), QStringLiteral("quvio")}}));
    col->addWidget(aboutCard(QStringLiteral("版本信息"), {{QStringLiteral("显示版本"), QStringLiteral("1.3.17_2026.08.05")},
                                                       {QStringLiteral("应用版本"), QStringLiteral("1.3.17")},
                                                       {QStringLiteral("更新版本"), QStringLiteral("27")}}));
    // Takes the spare height, so short cards stay at the top instead of being stretched.
    col->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// --- NewTopWidget ---

QString NewTopWidget::dateText(const QDateTime& localNow)
{
    // Month and day are padded to two digits: 5 August gives "08月05日 · 今天". The suffix is added
    // whatever date is passed in, so callers pass the current one.
    return localNow.toString(QStringLiteral("MM月dd日")) + QStringLiteral(" · 今天");
}

NewTopWidget::NewTopWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newTopWidget"));
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(12);

    m_tapTimer.setSingleShot(true);
    m_tapTimer.setInterval(kTapWindowMs);
    // The count is judged once no further call to _handleTripleTap() has come for 500 ms. Calls at
    // 0, 300 and 600 ms lead to one timeout at 1100 ms with a count of 3, which opens the panel; a
    // count of 2 is dropped. Either way the next run starts from zero.
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        const bool open = m_tapCount > 2;
        m_tapCount = 0;
        if (open)
            openAbout();
    });
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { tick(); });
    m_clockTimer.start();

    // The payload is ignored because rebuild() reads the window mode and user state afresh.
    for (NotifyKey k : {NotifyKey::strChangeWindows, NotifyKey::strSetTopNewsKey})
        m_state.addNotify(k, [this](const QVariant&) { rebuild(); });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this](int) { rebuild(); });
    // Registered last: rebuild() works on m_row, which must exist before the callback can run.
    SkinMgr::follow(this, [this] { rebuild(); });
}

NewTopWidget::~NewTopWidget()
{
    m_tapTimer.stop();
    m_state.dispose();
}

// Reads the real time on each run instead of adding a second, so a late timer does not make the
// clock drift. Both pointers are null until the first rebuild().
void NewTopWidget::tick()
{
    const QDateTime now = corekit::TimeZoneData::beijingNow();
    if (m_clock)
        m_clock->setText(now.toString(QStringLiteral("HH:mm:ss")));
    // The date turns at Beijing midnight with the clock beside it.
    if (m_date) {
        const QString date = dateLabelText(now);
        // The text differs once a day; the comparison spares the label a needless update each
        // second.
        if (m_date->text() != date)
            m_date->setText(date);
    }
}

// Uses the mode remembered by the last rebuild(), not the current one, so tick() cannot switch the
// date's form before the rest of the row has changed.
QString NewTopWidget::dateLabelText(const QDateTime& now) const
{
    return m_miniDate ? now.toString(QStringLiteral("MM月dd日")) : dateText(now);
}

void NewTopWidget::rebuild()
{
    // A layout item does not own its widget, so both are disposed of separately. The widgets go
    // through deleteLater() because a rebuild can be set off while one of them is still handling
    // an event.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const bool mini = WindowUtil::instance().isMiniWindow();
    // The mini window's 414 px hold the date, the clock and every control only with tighter gaps.
    m_row->setContentsMargins(mini ? 10 : 16, 0, mini ? 10 : 16, 0);
    m_row->setSpacing(mini ? 7 : 12);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, SkinMgr::surface());
    setPalette(bg);
    // Beijing time, as every flash item beside it.
    const QDateTime now = corekit::TimeZoneData::beijingNow();

    // In the mini window the day alone: "· 今天" would leave the voice control no room.
    m_miniDate = mini;
    // dateLabelText() reads m_miniDate, which is why the flag is set first.
    m_date = new QLabel(dateLabelText(now), this);
    m_date->setObjectName(QStringLiteral("newTopDate"));
    m_date->setFont(FontTable::uiFont(15, 600));
    QPalette dp = m_date->palette();
    dp.setColor(QPalette::WindowText, SkinMgr::onSurface());
    m_date->setPalette(dp);
    // A QLabel has no click signal, so presses are caught in eventFilter(). Each new label needs
    // its own hook.
    m_date->installEventFilter(this);
    m_row->addWidget(m_date);

    m_clock = new NewsClockBox(this);
    // Filled at once; otherwise the pill would stay empty until the next tick, up to a second
    // later.
    m_clock->setText(now.toString(QStringLiteral("HH:mm:ss")));
    m_row->addWidget(m_clock);

    // The old widgets are already due for deletion. In the mini window these stay null, so callers
    // of the accessors must expect null.
    m_edition = nullptr;
    m_slides = nullptr;
    m_plusTop = nullptr;
    if (!mini) {
        m_edition = new NewsEditionSegment(this);
        m_row->addWidget(m_edition);
        auto* divider = new QWidget(this);
        divider->setObjectName(QStringLiteral("newTopDivider"));
        divider->setFixedSize(1, 16);
        divider->setAutoFillBackground(true);
        QPalette vp = divider->palette();
        vp.setColor(QPalette::Window, SkinMgr::outLine());
        divider->setPalette(vp);
        m_row->addWidget(divider);
        m_slides = new NewsTopSlideList(this);
        // The stretch gives the strip the width left over and pushes the controls to the right
        // edge; the mini window uses an empty stretch for the same end.
        m_row->addWidget(m_slides, 1);
        // Asked only while the row is built, which is why a membership change has to rebuild it.
        if (PlusTopFlashSegment::isVisibleForUser()) {
            m_plusTop = new PlusTopFlashSegment(this);
            m_row->addWidget(m_plusTop);
        }
    } else {
        m_row->addStretch(1);
    }

    m_voice = new VoiceWidget(this);
    m_row->addWidget(m_voice);
    m_row->addWidget(new PlusFilterButton(this));

    auto* bookmark = new HoverableSelectableThemeSvgIcon(
        QStringLiteral("assets/svg/bookmark_btn.svg"), QStringLiteral("assets/dark/dark_bookmark_btn.svg"),
        QStringLiteral("assets/svg/bookmark_btn.svg"), QSize(16, 16), false, true, QStringLiteral("书签"),
        [this] { openBookmarks(); }, this);
    bookmark->setObjectName(QStringLiteral("newTopBookmark"));
    bookmark->setToolTip(QStringLiteral("书签"));
    m_bookmark = bookmark;
    m_row->addWidget(bookmark);

    ExpandableMenu::Options o;
    o.showArrow = false;
    o.menuWidth = NewsFilterPanel::kWidth;
    o.menuOffsetX = -NewsFilterPanel::kWidth; // ends where the button begins
    o.maxMenuHeightShare = 0.7;
    o.keepTitleHighlighted = true;
    o.showHoverBackground = true;
    auto* icon = new QWidget;
    icon->setFixedSize(16, 16);
    // Presses pass through the icon to the menu button beneath it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setObjectName(QStringLiteral("settingIcon"));
    o.titleWidget = icon;
    // Escape closes the open panel wherever the focus is in this window; the watch is on
    // only while the panel is open.
    o.onExpandChanged = [this](bool open) {
        // The flag keeps installing and removing in pairs: a repeated report of the same state
        // changes nothing.
        if (open && !m_escapeWatch)
            qApp->installEventFilter(this);
        else if (!open && m_escapeWatch)
            qApp->removeEventFilter(this);
        m_escapeWatch = open;
    };
    m_settings = new ExpandableMenu(
        QString(), [](ExpandableMenu::SelectItem) -> QWidget* { return new NewsFilterPanel; }, o, this);
    m_settings->setObjectName(QStringLiteral("newTopSettings"));
    m_settings->setFixedSize(24, 24);
    icon->setParent(m_settings);
    // Centres the 16 px icon in the 24 px button: (24 - 16) / 2 = 4.
    icon->move(4, 4);
    icon->installEventFilter(this);
    m_row->addWidget(m_settings);
}

// While the Escape watch is on, this sees the events of every object in the application, so each
// branch first checks the event type or the watched object. Returning true keeps the event from
// its receiver.
bool NewTopWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (m_escapeWatch && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A key event can pass through a window object that is not a widget first; the cast then
        // gives null and the event travels on to the widget. Escape pressed in another window is
        // left alone.
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == window()) {
            // Closed some other way (a pick, the window going inactive): the watch ends here
            // and the key goes on.
            qApp->removeEventFilter(this);
            m_escapeWatch = false;
            if (m_settings->isOpen()) {
                // Closed as a pick of nothing closes it: the menu is made again with the row
                // (skin, window mode), so nothing that outlives one menu may hold its close.
                m_settings->selectItem(QString());
                return true;
            }
        }
    }
    if (watched == m_date && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _handleTripleTap();
        return true;
    }
    // The drawing is chosen at each paint, so it matches the skin of that moment. Returning true
    // replaces the widget's own painting.
    if (watched->objectName() == QLatin1String("settingIcon") && event->type() == QEvent::Paint) {
        auto* w = static_cast<QWidget*>(watched);
        QPainter p(w);
        SvgIcon::paint(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_setting_01.svg") : QStringLiteral("assets/svg/setting_01.svg"),
                       QRectF(w->rect()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Nothing opens here: waiting for the timeout lets extra presses join the same run instead of
// opening a second panel.
void NewTopWidget::_handleTripleTap()
{
    ++m_tapCount;
    m_tapTimer.start(); // restarts a pending one
}

void NewTopWidget::openAbout()
{
    ++m_aboutOpened;
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("关于");
    o.fWidth = 414;
    // m_about is a QPointer, so aboutPanel() gives null by itself once the panel is destroyed.
    m_about = CommonPopupPanel::push(this, new AboutView, o);
}

void NewTopWidget::openBookmarks()
{
    // The token is read at the tap, so a login or logout counts without a rebuild.
    if (!Session::current().token().isEmpty())
        BookmarkActions::openBookmarkPanel(this);
    else
        LoginPageRequest::show(this);
}

} // namespace app
