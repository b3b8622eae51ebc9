/*
 * Shows the order panel beside the chart: header, distribution bars, long/short box and the
 * resistance and support figures, or an offer to users who are not members. Two inputs drive it,
 * the chart's main-pane reports through onBodyData and the order book through getMarketOrder and
 * onMarketOrder. Whichever comes last, setupRS works from both, fills m_analyseRows and hands the
 * levels back to the chart. Changes end in rebuild, which places the child widgets and asks for a
 * paint. The rect methods serve painting and mouse hits alike, so the two agree.
 */
#include "app/chart/orderdistribution/orderdistributioncontainer.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/market/marketerror.h"
#include "app/market/marketrequest.h"
#include "corekit/logutils.h"
#include "corekit/timezonedata.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app::chart {

namespace {

constexpr const char* kHelpPath = "/activities/vip_propaganda_page/index.html#/";
constexpr const char* kBenefitsPath = "/vip/vip_benefit_intro/index.html#/?tab=挂单分布";

const char* const kResistanceLabels[] = {"第一阻力", "第二阻力", "第三阻力"};
const char* const kSupportLabels[] = {"第一支撑", "第二支撑", "第三支撑"};

std::array<std::array<OrderDistributionContainer::TextMo, 2>, 3> emptyRows()
{
    std::array<std::array<OrderDistributionContainer::TextMo, 2>, 3> rows;
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)] = {OrderDistributionContainer::TextMo{QStringLiteral("--"), QString::fromUtf8(kResistanceLabels[i])},
                           OrderDistributionContainer::TextMo{QStringLiteral("--"), QString::fromUtf8(kSupportLabels[i])}};
    return rows;
}

// Our own still picture in place of the animation: mirrored bars about a centre line.
QPixmap placeholderPicture(qreal dpr)
{
    // Sized in device pixels, drawn in logical ones: at a ratio of 2 the pixmap is 208 by 336
    // while the code below still works in 104 by 168.
    QPixmap pm(QSize(104, 168) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rise = QColor::fromRgba(0xFFE14454), fall = QColor::fromRgba(0xFF49AA76);
    const double widths[] = {10, 18, 26, 14, 34, 22, 40, 28, 16, 30, 20, 12, 24, 8};
    const int n = int(std::size(widths));
    for (int i = 0; i < n; ++i) {
        const double y = 14 + i * 10.0;
        // The sells reuse the buy widths in another order: 5 and 14 share no factor, so i * 5 + 3
        // reaches each index once, beginning with 3, 8, 13, 4.
        const double buy = widths[i], sell = widths[(i * 5 + 3) % n];
        QColor r = rise, f = fall;
        r.setAlphaF(0.35 + 0.04 * (i % 5));
        f.setAlphaF(0.35 + 0.04 * ((i + 2) % 5));
        p.fillRect(QRectF(52, y, buy, 7), r);
        p.fillRect(QRectF(52 - sell, y, sell, 7), f);
    }
    QPen dash(QColor(0x5A, 0x82, 0xE6), 1, Qt::DashLine);
    p.setPen(dash);
    p.drawLine(QPointF(4, 44.5), QPointF(100, 44.5));
    p.setPen(QPen(QColor(0xF4, 0x5E, 0xE5), 1, Qt::DashLine));
    p.drawLine(QPointF(4, 124.5), QPointF(100, 124.5));
    return pm;
}

// The long/short box over the distribution chart.
class LsBoxView : public QWidget {
public:
    // A widget of its own, because what the panel paints itself lies under its child widgets, the
    // chart among them.
    LsBoxView(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

OrderDistributionContainer::OrderDistributionContainer(OrderChartLinkLookup chartLink, QWidget* parent)
    : QWidget(parent)
    , BaseState(this)
    , ChartParamsMixin(this)
    , m_chartLink(std::move(chartLink))
    , m_analyseRows(emptyRows())
    , m_registerTimer(OrderTimers::make(true))
    , m_bodyTimer(OrderTimers::make(true))
    , m_rebuildKlineTimer(OrderTimers::make(true))
{
    setFixedWidth(kWidth);
    m_chart = new OrderDistributionChartWidget(this);
    m_chart->hide();
    m_lsBox = new LsBoxView(this, [this](QPainter& p) { paintLsBox(p); });
    m_lsBox->hide();
    m_chart->onLongPress = [this](QPointF local) {
        // The lookup may be empty or give null, so the link is asked for at each use and not kept.
        if (OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr)
            link->longPressByOrder(local);
    };
    m_chart->onLongPressEnd = [this](QPointF) {
        if (OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr)
            link->longPressByOrder(std::nullopt);
    };
    m_registerTimer->onTimeout = [this] { registerWithChart(); };
    m_bodyTimer->onTimeout = [this] {
        if (!mounted() || !m_pendingBody)
            return;
        // Taken out before the work, so a report arriving meanwhile waits as a new pending one.
        const KLineMainBodyData next = *m_pendingBody;
        m_pendingBody.reset();
        // An equal report ends here, so a redraw that leaves the main pane as it was does not
        // start the computation again.
        if (m_bodyData && *m_bodyData == next)
            return;
        m_bodyData = next;
        computeLSPanel();
        setupRS();
    };
    m_rebuildKlineTimer->onTimeout = [this] {
        if (OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr)
            link->rebuildKline();
    };
    m_pageAnimation = new QVariantAnimation(this);
    m_pageAnimation->setDuration(200);
    m_pageAnimation->setEasingCurve(QEasingCurve::InQuad);
    connect(m_pageAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pageOffset = v.toDouble();
        update();
    });
    m_skin = SkinMgr::follow(this, [this] { update(); });
    initState();
    // Registers for the chart's reports after the first frame.
    m_registerTimer->start(0);
}

OrderDistributionContainer::~OrderDistributionContainer() { dispose(); }

// Once the panel is no longer mounted, only the base class is called. Otherwise the timers stop
// first, so that no deferred work runs on a panel being taken down.
void OrderDistributionContainer::dispose()
{
    if (!mounted())
        return BaseState::dispose();
    m_registerTimer->stop();
    m_bodyTimer->stop();
    m_rebuildKlineTimer->stop();
    // The chart view outlives the panel: it must not call into a panel that is gone.
    if (m_registered)
        if (OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr)
            link->removeOnKLineMainBodyDataChanged(this);
    m_registered = false;
    disconnect(m_skin);
    BaseState::dispose();
}

void OrderDistributionContainer::registerWithChart()
{
    if (!mounted() || m_registered)
        return;
    OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr;
    if (!link)
        return;
    m_registered = true;
    link->addOnKLineMainBodyDataChangedImmediately(this, [this](const KLineMainBodyData& d) { onBodyData(d); });
}

// Keeps just the newest report and defers the work to a later turn of the event loop: three
// reports in a row cause one update, with the third.
void OrderDistributionContainer::onBodyData(const KLineMainBodyData& data)
{
    if (!mounted())
        return;
    m_pendingBody = data;
    if (!m_bodyTimer->isActive())
        m_bodyTimer->start(0);
}

bool OrderDistributionContainer::isVip() const { return UserInfoMag::instance().isVipUser(); }

// The part before the first dot: a code ABC.DEF gives ABC, and one without a dot comes back whole.
QString OrderDistributionContainer::currentPair() const
{
    return getMarketCategory().fullCode().section(QLatin1Char('.'), 0, 0);
}

// Asks only for members and a known pair. The answer comes to onMarketOrder; a failure is logged
// and the order on show stays.
void OrderDistributionContainer::getMarketOrder()
{
    if (!mounted() || !isVip())
        return;
    const QString pair = currentPair();
    if (pair.isEmpty())
        return;
    MarketRequest::getMarketOrder(
        pair, this,
        [this](MarketOrderMo order) { onMarketOrder(std::move(order)); },
        [](const std::exception_ptr& e) {
            corekit::LogUtil::e(QStringLiteral("order book: ") + describeError(e));
        });
}

void OrderDistributionContainer::onMarketOrder(MarketOrderMo order)
{
    if (!mounted())
        return;
    // Replies carry no mark of their request: one for a pair we have left is dropped.
    if (order.pair && *order.pair != currentPair())
        return;
    // Copied before the order is moved away. A reply without a pair has passed the check above and
    // is accepted.
    m_levels = order.levels.value_or(QList<LevelMo>());
    m_marketOrder = std::move(order);
    // setupRS may return early, with no levels or no price yet, so the rebuild below is needed in
    // any case.
    setupRS();
    rebuild();
}

void OrderDistributionContainer::refreshSymbol()
{
    m_marketOrder.reset();
    m_levels = {};
    rebuild();
    getMarketOrder();
}

void OrderDistributionContainer::setSecondaryIndicator(const QStringList& secondary)
{
    m_secondary = secondary;
    rebuild();
}

// The small form is for the one indicator 资金炸弹 alone; any other single one, or two and more, gives
// the large form.
OrderDistributionContainer::AnalysisForm OrderDistributionContainer::analysisForm() const
{
    if (m_secondary.isEmpty())
        return AnalysisForm::none;
    if (m_secondary.size() == 1 && m_secondary.first() == QStringLiteral("资金炸弹"))
        return AnalysisForm::small;
    return AnalysisForm::large;
}

void OrderDistributionContainer::setupRS()
{
    if (m_levels.isEmpty())
        return;
    // The callers are a timer callback and a reply handler, so standard exceptions end here.
    // computeRS swaps in new rows only once they are complete; a failure before that leaves the
    // former ones.
    try {
        computeRS();
    } catch (const std::exception& e) {
        corekit::LogUtil::e(QStringLiteral("order book resistance/support: ") + QString::fromUtf8(e.what()));
    }
}

// Shortest text that reads back as the same number, with .0 added to a plain whole one: 5 becomes
// 5.0, 0.25 stays 0.25, and a text with an exponent is left as it is.
QString OrderDistributionContainer::shortestDecimal(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1String("inf")))
        s += QStringLiteral(".0");
    return s;
}

// Picks up to three resistance prices above the newest price and three support prices below it. It
// leaves out the levels nearest the price, ranks the remaining by volume, sells for resistance and
// buys for support, then orders the winners by distance from the price. Without both inputs, or
// with a price of 0, it does nothing.
void OrderDistributionContainer::computeRS()
{
    if (!m_marketOrder || !m_bodyData || m_levels.isEmpty())
        return;
    const double P = m_bodyData->newestPrice;
    if (P == 0)
        return;

    QList<LevelMo> S = m_levels;
    std::stable_sort(S.begin(), S.end(), [](const LevelMo& a, const LevelMo& b) { return a.price < b.price; });

    int k = 0;
    std::optional<LevelMo> atPrice;
    // When a level at or above the price is found, k becomes the index just before it. For prices
    // 1 to 40 and a newest price of 20.5, the level 21 at index 20 ends the search with k 19.
    for (int i = 0; i < S.size(); ++i) {
        if (S.at(i).price == P) {
            atPrice = S.at(i);
            k = i - 1;
            break;
        }
        if (S.at(i).price > P) {
            k = i - 1;
            break;
        }
    }

    QList<LevelMo> candidates;
    // The 8 nearest levels are passed over: with k 19 it begins at index 11, price 12, and leaves
    // out 13 to 20. At most 60 are taken, prepended so that the list stays ascending.
    for (int j = k - 8; j >= 0 && candidates.size() < 60; --j)
        candidates.prepend(S.at(j));
    int base = k + 1;
    if (atPrice) {
        candidates << *atPrice;
        // The level at the price fills index k + 1, so the upper side begins one further on and
        // still passes over 8 levels.
        base = k + 2;
    }
    for (int j = base + 8; j <= base + 59 && j < S.size(); ++j)
        if (j >= 0)
            candidates << S.at(j);

    QList<LevelMo> bySell = candidates;
    std::stable_sort(bySell.begin(), bySell.end(), [](const LevelMo& a, const LevelMo& b) { return a.os > b.os; });
    QList<LevelMo> resistance;
    // Takes the four largest sell volumes above the price; the strict comparison keeps out a level
    // at the price itself.
    for (const LevelMo& l : bySell) {
        if (resistance.size() >= 4)
            break;
        if (l.price > P)
            resistance << l;
    }
    // Nearest first, and only three are used below: strongest sells at 130, 112, 125 and 118 give
    // 112, 118 and 125.
    std::stable_sort(resistance.begin(), resistance.end(), [](const LevelMo& a, const LevelMo& b) { return a.price < b.price; });

    QList<LevelMo> byBuy = candidates;
    std::stable_sort(byBuy.begin(), byBuy.end(), [](const LevelMo& a, const LevelMo& b) { return a.ol > b.ol; });
    QList<LevelMo> support;
    for (const LevelMo& l : byBuy) {
        if (support.size() >= 4)
            break;
        if (l.price < P)
            support << l;
    }
    // Support falls in price for the same reason: 90, 96, 82 and 88 give 96, 90 and 88.
    std::stable_sort(support.begin(), support.end(), [](const LevelMo& a, const LevelMo& b) { return a.price > b.price; });

    auto rows = emptyRows();
    for (int i = 0; i < 3; ++i) {
        if (i < resistance.size())
            rows[size_t(i)][0].value = shortestDecimal(resistance.at(i).price);
        if (i < support.size())
            rows[size_t(i)][1].value = shortestDecimal(support.at(i).price);
    }
    m_analyseRows = rows;

    if (OrderChartLink* link = m_chartLink ? m_chartLink() : nullptr) {
        std::vector<double> r, s;
        // The chart gets the same three per side as the rows; a side may hold fewer or none.
        for (int i = 0; i < std::min<int>(3, int(resistance.size())); ++i)
            r.push_back(resistance.at(i).price);
        for (int i = 0; i < std::min<int>(3, int(support.size())); ++i)
            s.push_back(support.at(i).price);
        link->setResistanceSupportLevels(r, s);
    }
    // Starting the 10 ms anew folds results in quick succession into one redraw of the chart.
    m_rebuildKlineTimer->stop();
    m_rebuildKlineTimer->start(10);
    rebuild();
}

void OrderDistributionContainer::computeLSPanel()
{
    if (m_bodyData && m_bodyData->longPressPrice != 0 && m_marketOrder && m_marketOrder->levels
        && !m_marketOrder->levels->isEmpty()) {
        const double A = m_bodyData->longPressPrice;
        const double step = m_marketOrder->step;
        for (const LevelMo& l : m_levels)
            if (l.price - step < A && A <= l.price + step)
                m_lsPanel = {l.price, l.ol, l.os};
    } else {
        // Price 0 means there is nothing to show: lsBoxRect is then empty and the volumes left in
        // m_lsPanel are not drawn.
        m_lsPanel.price = 0;
    }
    rebuild();
}

bool OrderDistributionContainer::showsPlaceholder() const { return !isVip(); }

// Also the test the rect methods rely on: text comes back only for a member with body data and an
// order, so they may read m_bodyData after it. A missing time gives dashes, never an empty text.
QString OrderDistributionContainer::headerText() const
{
    if (!isVip() || !m_bodyData || !m_marketOrder)
        return {};
    // The order book's time is an instant: shown on the Beijing clock like every other time.
    const QString time = m_marketOrder->time
                             ? corekit::TimeZoneData::beijingAt(*m_marketOrder->time).toString(QStringLiteral("HH:mm"))
                             : QStringLiteral("--:--");
    return QStringLiteral("更新于 ") + time;
}

void OrderDistributionContainer::rebuild()
{
    if (!mounted())
        return;
    layoutParts();
    update();
}

void OrderDistributionContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void OrderDistributionContainer::layoutParts()
{
    const bool shown = isVip() && m_bodyData && m_marketOrder;
    m_chart->setVisible(shown);
    const QRectF box = lsBoxRect();
    m_lsBox->setVisible(!box.isEmpty());
    if (!box.isEmpty()) {
        m_lsBox->setGeometry(box.toAlignedRect());
        m_lsBox->raise();
        // The figures can change while the place stays the same, and an unchanged geometry brings
        // no repaint.
        m_lsBox->update();
    }
    if (!shown)
        return;
    // Same top and height as the chart's main pane, so that the bars share its price scale.
    m_chart->setGeometry(QRectF(0, m_bodyData->mainChartBodyRawTop, width(), m_bodyData->mainChartBodySize.height()).toRect());
    m_chart->setData(m_bodyData, m_marketOrder);
}

QRectF OrderDistributionContainer::helpIconRect() const
{
    if (headerText().isEmpty())
        return {};
    // The header strip reaches from the panel's top to the main pane: with 30 px the icon sits at
    // y 5.
    const double h = m_bodyData->mainChartBodyRawTop;
    return QRectF(width() - 12 - 20, (h - 20) / 2, 20, 20);
}

QRectF OrderDistributionContainer::lsBoxRect() const
{
    if (headerText().isEmpty() || m_lsPanel.price == 0)
        return {};
    const double top = m_bodyData->mainChartBodyRawTop;
    const double h = m_bodyData->mainChartBodySize.height();
    return QRectF(5, top + (h - 60) / 2, 80, 60);
}

// Lies in the space under the main pane. The large form starts 30 px down at a fixed height; the
// small one is centred there and moves up 12 px on a landscape screen.
QRectF OrderDistributionContainer::analysisRect() const
{
    if (headerText().isEmpty() || analysisForm() == AnalysisForm::none)
        return {};
    const double top = m_bodyData->mainChartBodyRawTop + m_bodyData->mainChartBodySize.height();
    const QRectF area(0, top, width(), std::max(0.0, height() - top));
    if (analysisForm() == AnalysisForm::large)
        return QRectF(8, area.top() + 30, width() - 16, kLargeFormHeight);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const bool landscape = screen && screen->geometry().width() > screen->geometry().height();
    const double y = area.top() + (area.height() - kSmallFormHeight) / 2 - (landscape ? 12 : 0);
    return QRectF(0, y, width(), kSmallFormHeight);
}

// Empty on the first page, which both hides the arrow and makes the hit test fail; smallNextRect
// does the same on the last.
QRectF OrderDistributionContainer::smallPrevRect() const
{
    const QRectF a = analysisRect();
    if (a.isEmpty() || analysisForm() != AnalysisForm::small || m_page <= 0)
        return {};
    return QRectF(a.left(), a.top(), 12, a.height());
}

QRectF OrderDistributionContainer::smallNextRect() const
{
    const QRectF a = analysisRect();
    if (a.isEmpty() || analysisForm() != AnalysisForm::small || m_page >= 2)
        return {};
    return QRectF(a.right() - 12, a.top(), 12, a.height());
}

void OrderDistributionContainer::turnSmallPage(int delta)
{
    const int next = std::clamp(m_page + delta, 0, 2);
    if (next == m_page)
        return;
    m_pageAnimation->stop();
    // Starts from the offset on screen, so a click during a slide does not jump: at 0.4 on the way
    // to page 1, the next click slides from 0.4 to 2.
    m_pageAnimation->setStartValue(m_pageOffset);
    m_pageAnimation->setEndValue(double(next));
    m_page = next;
    m_pageAnimation->start();
}

QRectF OrderDistributionContainer::placeholderRect() const
{
    // 264 px, the sum of the steps paintPlaceholder takes down the column; the two must change
    // together. In a panel 500 px high the column starts at y 118.
    const double h = 168 + 26 + 16 + 2 + 14 + 14 + 8 + 16;
    return QRectF((width() - 104) / 2.0, (height() - h) / 2.0, 104, h);
}

void OrderDistributionContainer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // Comes first: without membership the rects below are empty and the whole panel is one link.
    if (!isVip()) {
        // A tap anywhere on the offer opens the membership benefits.
        const QString url = AccountHosts::url(AccountHost::Web, QString::fromUtf8(kBenefitsPath));
        OpenWebViewMag::instance().launchQuvioWebView(url, url);
        return;
    }
    if (helpIconRect().contains(at)) {
        OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("help"),
                                                     AccountHosts::url(AccountHost::Web, QString::fromUtf8(kHelpPath)));
        return;
    }
    if (smallPrevRect().contains(at))
        turnSmallPage(-1);
    else if (smallNextRect().contains(at))
        turnSmallPage(1);
}

void OrderDistributionContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isVip()) {
        paintPlaceholder(p);
        return;
    }
    // A member without data yet sees an empty panel.
    if (!m_bodyData || !m_marketOrder)
        return;
    paintHeader(p);
    paintAnalysis(p);
}

void OrderDistributionContainer::paintHeader(QPainter& p)
{
    const double h = m_bodyData->mainChartBodyRawTop;
    if (h <= 0)
        return;
    const QColor low = SkinMgr::palette().onSurfaceLow;
    p.setPen(low);
    p.setFont(FontTable::uiFont(11));
    const QRectF icon = helpIconRect();
    p.drawText(QRectF(12, 0, icon.left() - 12, h), Qt::AlignLeft | Qt::AlignVCenter, headerText());
    // The help icon: a ring with a question mark.
    p.setPen(QPen(low, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(icon.adjusted(3, 3, -3, -3));
    p.setFont(FontTable::uiFont(10, 700));
    p.drawText(icon, Qt::AlignCenter, QStringLiteral("?"));
}

void OrderDistributionContainer::paintLsBox(QPainter& p)
{
    if (lsBoxRect().isEmpty())
        return;
    // Coordinates are those of the box widget; lsBoxRect speaks in the panel's and serves here
    // only as the test for showing.
    const QRectF box(0, 0, 80, 60);
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    p.fillPath(path, QColor::fromRgba(0xA0000000));
    p.setPen(Qt::white);
    const QRectF text = box.adjusted(5, 4, -2, -4);
    const double line = text.height() / 3;
    p.setFont(FontTable::digitFont(11));
    p.drawText(QRectF(text.left(), text.top(), text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(m_lsPanel.price, 'f', std::max(0, getMarketCategory().decimal)));
    p.setFont(FontTable::uiFont(11));
    p.drawText(QRectF(text.left(), text.top() + line, text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("多：") + shortestDecimal(m_lsPanel.longVolume));
    p.drawText(QRectF(text.left(), text.top() + 2 * line, text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("空：") + shortestDecimal(m_lsPanel.shortVolume));
}

void OrderDistributionContainer::paintRow(QPainter& p, const QRectF& r, int row, double inset)
{
    const SkinPalette& skin = SkinMgr::palette();
    const QRectF left(r.left() + inset, r.top(), r.width() / 2 - inset, r.height());
    const QRectF right(r.center().x(), r.top(), r.width() / 2 - inset, r.height());
    const double block = 13 + 3 + 12;
    // Value, gap and label make 28 px, centred as a block: in a row 60 px high it starts 16 down.
    const double top = r.top() + (r.height() - block) / 2;
    const auto cell = [&](const QRectF& c, const TextMo& t, const QColor& valueColor, Qt::Alignment align) {
        p.setPen(valueColor);
        p.setFont(FontTable::digitFont(11, 700));
        p.drawText(QRectF(c.left(), top, c.width(), 13), align | Qt::AlignVCenter, t.value);
        p.setPen(skin.onSurfaceLow);
        p.setFont(FontTable::uiFont(10));
        p.drawText(QRectF(c.left(), top + 16, c.width(), 12), align | Qt::AlignVCenter, t.label);
    };
    cell(left, m_analyseRows[size_t(row)][0], skin.primary, Qt::AlignLeft);
    cell(right, m_analyseRows[size_t(row)][1], skin.onSurfaceLow, Qt::AlignRight);
}

void OrderDistributionContainer::paintAnalysis(QPainter& p)
{
    const QRectF a = analysisRect();
    if (!a.isEmpty()) {
        if (analysisForm() == AnalysisForm::large) {
            const double rowH = a.height() / 3;
            for (int i = 0; i < 3; ++i)
                paintRow(p, QRectF(a.left(), a.top() + i * rowH, a.width(), rowH), i, 0);
        } else {
            p.save();
            p.setClipRect(a);
            for (int i = 0; i < 3; ++i) {
                // Pages lie side by side and slide by the offset: at 0.5 and width 200, page 0
                // starts at -100, page 1 at 100, and page 2 at 300 is skipped.
                const QRectF page(a.left() + (i - m_pageOffset) * a.width(), a.top(), a.width(), a.height());
                if (page.intersects(a))
                    paintRow(p, page, i, 12);
            }
            p.restore();
            const QColor arrow = SkinMgr::palette().onSurfaceLow;
            p.setPen(QPen(arrow, 1.5));
            const auto chevron = [&p](const QRectF& r, bool left) {
                if (r.isEmpty())
                    return;
                const QPointF c = r.center();
                const double dx = left ? 2 : -2;
                p.drawPolyline(QPolygonF{QPointF(c.x() - dx, c.y() - 4), QPointF(c.x() + dx, c.y()), QPointF(c.x() - dx, c.y() + 4)});
            };
            chevron(smallPrevRect(), true);
            chevron(smallNextRect(), false);
        }
    }
}

void OrderDistributionContainer::paintPlaceholder(QPainter& p)
{
    const SkinPalette& skin = SkinMgr::palette();
    const QRectF r = placeholderRect();
    p.drawPixmap(QPointF(r.left(), r.top()), placeholderPicture(devicePixelRatioF()));
    double y = r.top() + 168 + 26;
    p.setPen(skin.onSurface);
    p.setFont(FontTable::uiFont(12, 700));
    p.drawText(QRectF(r.left() - 8, y, r.width() + 16, 16), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("挂单分布"));
    y += 16 + 2;
    p.setPen(skin.onSurfaceLow);
    p.setFont(FontTable::uiFont(10));
    p.drawText(QRectF(r.left() - 8, y, r.width() + 16, 14), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("大型经济商后台数据，"));
    y += 14;
    p.drawText(QRectF(r.left() - 8, y, r.width() + 16, 14), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("随时识别阻力支撑"));
    y += 14 + 8;
    p.setFont(FontTable::uiFont(10));
    const QString link = QStringLiteral("查看详情");
    // Measured with the font set just above; the text, a 3 px gap and the 6 px arrow are centred
    // as one: a text 40 wide starts 24.5 left of the middle.
    const double tw = QFontMetricsF(p.font()).horizontalAdvance(link);
    const double total = tw + 3 + 6;
    const double x = r.center().x() - total / 2;
    p.setPen(skin.zvip);
    p.drawText(QRectF(x, y, tw + 1, 16), Qt::AlignLeft | Qt::AlignVCenter, link);
    p.setPen(QPen(skin.zvip, 1.2));
    const double ax = x + tw + 3, ay = y + 8;
    p.drawPolyline(QPolygonF{QPointF(ax, ay - 3.5), QPointF(ax + 3.5, ay), QPointF(ax, ay + 3.5)});
}

} // namespace app::chart
