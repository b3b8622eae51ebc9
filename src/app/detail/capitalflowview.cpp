/*
 * Shows a symbol's capital flow: a header with the latest value over a list of dated rows, or an
 * introduction page for users without membership. The data comes from a CapitalMag; its signals
 * repaint the header and make the view compare the manager's entries with the rows it already has.
 * The rows carry just their index as key, and painting looks the entry up in m_entries, so the two
 * have to stay in step. A membership change rebuilds the whole body.
 */
#include "app/detail/capitalflowview.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/detail/listtab.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "webpane/webviewpanel.h"
#include "corekit/timezonedata.h"

#include <QDateTime>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// Shown on the Beijing clock, as every other time in the app.
QDateTime beijingAt(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toOffsetFromUtc(8 * 3600); }

// Takes epoch milliseconds: 1700000000000, which is 22:13:20 UTC, gives "06:13:20".
QString capitalClock(qint64 ms) { return beijingAt(ms).toString(QStringLiteral("HH:mm:ss")); }

} // namespace

// ---------------------------------------------------------------- header

CapitalFlowHeader::CapitalFlowHeader(CapitalMag& mag, QWidget* parent) : QWidget(parent), m_mag(mag)
{
    setObjectName(QStringLiteral("CapitalFlowHeader"));
    setFixedHeight(kHeight);
    auto* help = new QToolButton(this);
    help->setObjectName(QStringLiteral("capitalFlowHelp"));
    help->setAutoRaise(true);
    help->setCursor(Qt::PointingHandCursor);
    help->setFixedSize(28, 28);
    help->setIconSize(QSize(24, 24));
    connect(help, &QToolButton::clicked, this, [] {
        const QString url = CapitalFlowView::helpUrl();
        OpenWebViewMag::instance().launchQuvioWebView(url, url);
    });
    m_help = help;
    // The header keeps no copy of the data, so a repaint is enough; paintEvent reads the latest
    // item afresh.
    connect(&m_mag, &CapitalMag::latestChanged, this, [this] { update(); });
    connect(&m_mag, &CapitalMag::changed, this, [this] { update(); });
    SkinMgr::follow(this, [this, help] {
        // The icon is a rendered pixmap with one file for dark and one for light, so it has to be
        // rebuilt when the skin changes; a repaint alone would keep the old one.
        help->setIcon(QIcon(SvgIcon::pixmap(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_chart_help_01.svg")
                                                               : QStringLiteral("assets/svg/chart_help_01.svg"),
                                            QSize(24, 24), devicePixelRatioF())));
        update();
    });
}

QString CapitalFlowHeader::flowText() const
{
    const auto& latest = m_mag.latestItem();
    return latest ? CapitalFlowFormatter::headerText(latest->moneyFlow) : QString();
}

void CapitalFlowHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The help icon sits before "更新时间" at the right edge.
    const int label = QFontMetrics(FontTable::uiFont(12)).horizontalAdvance(QStringLiteral("更新时间"));
    // Counted from the right edge: margin 16, label, gap 4, icon. With a width of 400 and a label
    // of 48 the 28 wide icon lands at 304. paintEvent uses the same figures, so change both
    // together.
    m_help->move(width() - 16 - label - 4 - m_help->width(), 8);
}

void CapitalFlowHeader::paintEvent(QPaintEvent*)
{
    const auto& latest = m_mag.latestItem();
    // Icon and text appear together: without a latest item the header stays empty.
    m_help->setVisible(latest.has_value());
    if (!latest)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int right = width() - 16;
    const int label = QFontMetrics(FontTable::uiFont(12)).horizontalAdvance(QStringLiteral("更新时间"));
    const int rightColumn = label + 4 + m_help->width();
    // The left column ends 8 short of the right one. At a width of 400 with a label of 48, the
    // right column is 80 and this is 384 - 80 - 8 = 296. The lower bound of 0 keeps a very narrow
    // header from giving a negative width.
    const QRect left(0, 8, std::max(0, right - rightColumn - 8), 28);
    p.setFont(FontTable::digitFont(20, 600));
    p.setPen(CapitalFlowFormatter::colourOf(latest->moneyFlow));
    p.drawText(left, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(flowText(), Qt::ElideRight, left.width()));
    if (latest->mktStatus && !latest->mktStatus->isEmpty()) {
        p.setFont(FontTable::uiFont(13));
        p.setPen(SkinMgr::onSurfaceLow());
        p.drawText(QRect(0, 38, left.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(*latest->mktStatus, Qt::ElideRight, left.width()));
    }
    p.setFont(FontTable::uiFont(12));
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(right - label, 8, label, 28), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("更新时间"));
    p.setFont(FontTable::digitFont(12));
    p.setPen(SkinMgr::onSurfaceHigh());
    // The time gets the full right column, below both the label and the icon.
    p.drawText(QRect(right - rightColumn, 38, rightColumn, 18), Qt::AlignRight | Qt::AlignVCenter, capitalClock(latest->timeMill));
}

// ---------------------------------------------------------------- view

QString CapitalFlowView::introUrl()
{
    // The page that build puts in place of the list for users without membership.
    return AccountHosts::baseUrl(AccountHost::Web) + QStringLiteral("/activities/2025/indicator_intro/index.html?type=capital_flow");
}

QString CapitalFlowView::helpUrl()
{
    return AccountHosts::baseUrl(AccountHost::Web) + QStringLiteral("/activities/2025/indicator_intro/test/index.html?type=capital_flow");
}

QString CapitalFlowView::timeText(qint64 ms) { return capitalClock(ms); }

// Both dates have to be on the Beijing calendar, or "今天" lands on the wrong day near midnight.
// 1700000000000 is still 14 November in UTC but gives "11月15日".
QString CapitalFlowView::dateLine(qint64 dayMs, const QDate& today)
{
    const QDate day = beijingAt(dayMs).date();
    QString text = day.toString(QStringLiteral("MM月dd日"));
    if (day == today)
        text += QStringLiteral(" 今天");
    return text;
}

// Without a manager passed in, the view uses the shared instance, which other views may point at
// another symbol; showEvent deals with that.
CapitalFlowView::CapitalFlowView(const QVariantMap& config, QWidget* parent, CapitalMag* mag)
    : QWidget(parent), m_mag(mag ? mag : &CapitalMag::instance()), m_config(config)
{
    setObjectName(QStringLiteral("CapitalFlowView"));
    setProperty("extraData", config);
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
    });
    connect(m_mag, &CapitalMag::changed, this, [this] { sync(); });
    // The membership is asked each time the view is built.
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this] { build(); });
    build();
    // The first load starts after the first frame.
    QTimer::singleShot(0, this, [this] {
        // Set together with the first load, so a show event that comes earlier does not start a
        // load of its own. With the view as context, the call is dropped if the view is destroyed
        // first.
        m_started = true;
        if (m_mag)
            m_mag->initialize(m_config);
    });
}

// Takes the manager back only if it follows another config; otherwise each return to this view
// would load again.
void CapitalFlowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The manager is shared and follows the last initialize: a kept view shown again after
    // another symbol's takes it back, or it would show that symbol's series and room.
    if (m_started && m_mag && !m_mag->follows(m_config))
        m_mag->initialize(m_config);
}

// Builds the body anew for the current membership; runs at construction and on each membership
// change.
void CapitalFlowView::build()
{
    // Deletes the child widgets as well, so the pointers to them are cleared below. sync tests
    // m_frame and would otherwise use a deleted one.
    delete m_body;
    m_body = nullptr;
    m_frame = nullptr;
    m_header = nullptr;
    m_intro = nullptr;
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!UserInfoMag::instance().isVipUser()) {
        webpane::WebViewPanel::Options o;
        o.url = introUrl();
        m_intro = new webpane::WebViewPanel(std::move(o), m_body);
        column->addWidget(m_intro);
        // m_frame stays null on this path, which makes sync return at once while the introduction
        // is shown.
        return;
    }
    m_header = new CapitalFlowHeader(*m_mag, m_body);
    column->addWidget(m_header);
    // The key handed to the painter is the row number that sync wrote as text, turned back into an
    // index here.
    m_frame = new ListTabScaffold(
        [this](QPainter& p, const QRect& rect, const QString& key, bool) { paintRow(p, rect, key.toInt()); },
        QStringLiteral("暂无资金流向数据"), m_body);
    column->addWidget(m_frame, 1);
    m_frame->setOnRetry([this] { m_mag->loadFirstPage(); });
    m_frame->setOnRefresh([this] { m_mag->loadFirstPage(); });
    // At the bottom right, in the top button's place whenever that is hidden, short lists too.
    m_frame->setRefreshOverRows(0);
    // The amounts stand right-aligned where those buttons are: a band of one row keeps them
    // clear of every row, the last in view and the last of the list.
    m_frame->setButtonBand(kValueRowHeight);
    m_frame->list()->setLoadMoreWithin(100);
    // The completion callback is passed on to the manager, which is the one to know when the page
    // has arrived.
    m_frame->setOnLoadMore([this](std::function<void()> done) { m_mag->loadMore(std::move(done)); });
    // The new list has no rows, so the old entries are dropped to match it; sync then fills it
    // from what the manager already holds.
    m_entries.clear();
    sync();
}

// Brings the list in line with the manager. If the old entries are still the beginning of the new
// ones, rows are added at the end; otherwise the list is emptied and filled again.
void CapitalFlowView::sync()
{
    if (!m_frame)
        return;
    const CapitalMag& mag = *m_mag;
    const QList<CapitalFlowListEntry> entries = mag.buildListEntries();
    InfiniteListView* list = m_frame->list();
    // Rows are keyed by place; the list changes only by a new first page or pages at its end.
    const bool appended = entries.size() >= m_entries.size() && list->itemCount() == m_entries.size()
                          && std::equal(m_entries.begin(), m_entries.end(), entries.begin(), [](const auto& a, const auto& b) {
                                 // Values are compared by time alone, so a changed amount at the
                                 // same time does not cause a rebuild. Such a row still shows the
                                 // new amount, as m_entries is replaced and the viewport repainted
                                 // below.
                                 return a.isHeader == b.isHeader && a.day == b.day
                                        && (a.isHeader || a.item->timeMill == b.item->timeMill);
                             });
    if (!appended)
        list->clearRows();
    QList<ListRow> rows;
    // Starts at the rows already present: growing from 30 to 50 entries adds the keys "30" to
    // "49". After clearRows it starts from the beginning.
    for (int i = list->itemCount(); i < entries.size(); ++i)
        rows.push_back({QString::number(i), entries[i].isHeader ? kDateRowHeight : kValueRowHeight});
    // Replaced before the rows go in, because paintRow looks up their keys in m_entries.
    m_entries = entries;
    list->insertRows(list->itemCount(), rows);
    list->setHasMore(mag.hasMore());
    // The error takes the list's place even over loaded rows.
    const bool error = mag.errorText().has_value();
    // The loading state is shown only while nothing has been loaded yet, so fetching a further
    // page leaves the rows in view. An error passes a count of 0.
    m_frame->showState(mag.loading() && !mag.loaded(), mag.errorText(), error ? 0 : int(m_entries.size()));
    list->viewport()->update();
}

void CapitalFlowView::paintRow(QPainter& p, const QRect& rect, int index) const
{
    // A key that no longer has an entry paints nothing instead of reading past the end.
    if (index < 0 || index >= m_entries.size())
        return;
    const CapitalFlowListEntry& e = m_entries[index];
    p.save();
    if (e.isHeader) {
        p.setFont(FontTable::digitFont(15, 600));
        p.setPen(SkinMgr::onSurfaceHigh());
        p.drawText(rect.adjusted(0, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, dateLine(e.day, corekit::TimeZoneData::beijingNow().date()));
        p.restore();
        return;
    }
    // Header entries have returned above, so an item is expected here; an entry that is not a
    // header has to carry one.
    const CapitalFlowItemMo& item = *e.item;
    const QRect row = rect.adjusted(0, 0, -16, 0);
    p.setFont(FontTable::digitFont(12));
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(row.left(), row.top(), 80, row.height()), Qt::AlignLeft | Qt::AlignVCenter, capitalClock(item.timeMill));
    // The amount gets up to 210 after the 80 kept for the time. In a row 360 wide starting at 0 it
    // spans 150 to 359, leaving 150 - 2 - 80 = 68 for the status. In a row 250 wide the amount
    // shrinks to 170 and the status to 0.
    const int flowWidth = std::min(210, std::max(0, row.width() - 80));
    // QRect::right() is left + width - 1, hence the + 1 that makes the amount end exactly at the
    // row's edge.
    const QRect flow(row.right() - flowWidth + 1, row.top(), flowWidth, row.height());
    if (item.mktStatus && !item.mktStatus->isEmpty()) {
        const QRect status(row.left() + 80, row.top(), std::max(0, flow.left() - 2 - row.left() - 80), row.height());
        p.setFont(FontTable::uiFont(12));
        p.drawText(status, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(*item.mktStatus, Qt::ElideRight, status.width()));
    }
    p.setFont(FontTable::digitFont(14, 500));
    p.setPen(CapitalFlowFormatter::colourOf(item.moneyFlow));
    p.drawText(flow, Qt::AlignRight | Qt::AlignVCenter,
               p.fontMetrics().elidedText(CapitalFlowFormatter::rowText(item.moneyFlow), Qt::ElideRight, flow.width()));
    p.restore();
}

} // namespace app::detail
