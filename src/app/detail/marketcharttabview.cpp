/*
 * Draws a horizontally scrolling strip of tabs, reports the chosen one to its owner, and loads the
 * entries that depend on the symbol. The first show or a later symbol change starts a load; the
 * default source joins two requests into one answer, and applyDynamicTabs stores it in members
 * that tabs() combines with the fixed entries. Painting, hit testing and sizing compose that list
 * afresh, so an index means a place in the current list. Scrolling goes through setOffset, which
 * keeps the shared m_offset within the content's width.
 */
#include "app/detail/marketcharttabview.h"

#include "app/detail/tabconfig.h"
#include "app/market/marketordermo.h"
#include "app/market/marketrequest.h"
#include "corekit/console.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>

namespace app::detail {

namespace {

std::shared_ptr<MarketTabSource>& installedTabSource()
{
    static std::shared_ptr<MarketTabSource> source;
    return source;
}

QString errorText(const std::exception_ptr& e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

constexpr int kBadgeW = 56;
constexpr int kBadgeH = 13;

} // namespace

// Hands out a plain reference without sharing ownership, so it must not be kept across an install
// that may drop the source.
MarketTabSource& MarketTabSource::instance()
{
    static BuilderTabSource fallback;
    const auto& s = installedTabSource();
    return s ? *s : fallback;
}

std::shared_ptr<MarketTabSource> MarketTabSource::install(std::shared_ptr<MarketTabSource> source)
{
    return std::exchange(installedTabSource(), std::move(source));
}

void BuilderTabSource::load(const MarketCategoryMo& symbol, QObject* context, Done done, Fail fail)
{
    // Shared state of the two requests. The callbacks hold it by shared_ptr, which keeps matcher
    // and builder alive until the last callback is gone.
    struct Join {
        TabMatcher matcher;
        TabBuilder builder{matcher};
        int pending = 2;
        std::optional<QList<MarketTabMo>> tabs;
        std::optional<QString> error;
        std::optional<ProViewConfig> pro;
        Done done;
        Fail fail;
        void settle()
        {
            // The first answer takes pending from 2 to 1 and returns, the second reaches 0 and
            // reports. Pending is 2 before either request starts, so even an immediate answer
            // cannot report early.
            if (--pending > 0)
                return;
            // The tab list alone decides between done and fail; a missing PRO part just leaves pro
            // empty.
            if (tabs)
                done(Result{*tabs, pro});
            else
                fail(error.value_or(QString()));
        }
    };
    auto join = std::make_shared<Join>();
    join->done = std::move(done);
    join->fail = std::move(fail);

    // Keeps what stands before the first dot: "ABC.XY" gives "ABC", and a code without a dot stays
    // whole.
    const QString symbolText = symbol.fullCode().section(QLatin1Char('.'), 0, 0);
    MarketRequest::getMarketHeaderConfig(
        symbol.code, symbol.exchange, context,
        [join, symbolText](MarketHeaderConfigMo header) {
            join->pro = MarketProUtil::processProViewConfig(SkinMgr::isDark(), header.groupId.value_or(QString()),
                                                            header.type.value_or(QString()), symbolText);
            join->settle();
        },
        [join](const std::exception_ptr& e) {
            corekit::Console::debug(QStringLiteral("[MarketChartTabView] 加载 PRO指标配置失败: ") + errorText(e));
            join->pro.reset();
            join->settle();
        });
    join->builder.buildTabs(
        symbol, context,
        [join](QList<MarketTabMo> tabs) {
            join->tabs = std::move(tabs);
            join->settle();
        },
        [join](const QString& error) {
            join->error = error;
            join->settle();
        });
}

// ---------------------------------------------------------------- strip

MarketChartTabView::MarketChartTabView(int initialIndex, OnTab onTab, MarketCategoryMo symbol, QWidget* parent)
    : QWidget(parent), m_onTab(std::move(onTab)), m_symbol(std::move(symbol)), m_selectedIndex(std::max(0, initialIndex))
{
    // The start index is raised to at least 0 but has no upper check, as the configured entries
    // are not loaded yet. Index 5 matches none of the three fixed entries and shows once enough
    // others arrive.
    setObjectName(QStringLiteral("marketChartTabView"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

MarketChartTabView::~MarketChartTabView() = default;

QList<TabItem> MarketChartTabView::tabs() const
{
    QList<TabItem> out{TabItem{QStringLiteral("图表"), false, MarketTabType::chart, std::nullopt, std::nullopt},
                       TabItem{QStringLiteral("快讯"), false, MarketTabType::flash, std::nullopt, std::nullopt},
                       TabItem{QStringLiteral("头条"), false, MarketTabType::news, std::nullopt, std::nullopt}};
    if (m_proTabItem)
        out << *m_proTabItem;
    out << m_dynamicTabs;
    if (m_postTabItem) {
        // News stands at 2, so posts go in at 3 and push PRO, if present, from 3 to 4 and the
        // configured entries one further.
        for (int i = 0; i < out.size(); ++i)
            if (out[i].type == MarketTabType::news) {
                out.insert(i + 1, *m_postTabItem);
                break;
            }
    }
    return out;
}

void MarketChartTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    loadDynamicTabs();
}

void MarketChartTabView::setSymbol(const MarketCategoryMo& symbol)
{
    if (symbol.fullCode() == m_symbol.fullCode())
        return;
    m_symbol = symbol;
    // Before the first show the new symbol is just stored, and showEvent loads it later.
    if (m_shownOnce)
        loadDynamicTabs();
}

void MarketChartTabView::loadDynamicTabs()
{
    // Numbers this load so its callbacks can tell whether a later one has started. Going from
    // symbol A to B and back satisfies the code check for both A loads; the number lets just the
    // latest through.
    const quint64 generation = ++m_generation;
    ++m_loads;
    const QString code = m_symbol.fullCode();
    QPointer<MarketChartTabView> self(this);
    MarketTabSource::instance().load(
        m_symbol, this,
        [self, generation, code](MarketTabSource::Result result) {
            // A load for a symbol no longer shown would set the wrong entries.
            if (!self || generation != self->m_generation || code != self->m_symbol.fullCode())
                return;
            self->applyDynamicTabs(result);
        },
        [self, generation](const QString& error) {
            if (!self || generation != self->m_generation)
                return;
            corekit::Console::debug(QStringLiteral("[MarketChartTabView] 加载动态标签失败: ") + error);
        });
}

void MarketChartTabView::applyDynamicTabs(const MarketTabSource::Result& result)
{
    m_proTabItem.reset();
    if (result.pro)
        m_proTabItem = TabItem{QStringLiteral("PRO指标"), false, MarketTabType::pro, std::nullopt, result.pro};
    m_dynamicTabs.clear();
    m_postTabItem.reset();
    // Takes the first entry of a type, so later duplicates are ignored.
    const auto first = [&result](MarketTabType type) -> const MarketTabMo* {
        for (const MarketTabMo& t : result.tabs)
            if (t.type == type)
                return &t;
        return nullptr;
    };
    // This list sets the display order, whatever order the source used; types not named here are
    // dropped.
    for (MarketTabType type : {MarketTabType::dingpan, MarketTabType::capitalFlow, MarketTabType::pivot,
                               MarketTabType::fluctuation, MarketTabType::post, MarketTabType::data}) {
        const MarketTabMo* t = first(type);
        if (!t)
            continue;
        TabItem item{t->title, type == MarketTabType::dingpan, type, *t, std::nullopt};
        if (type == MarketTabType::post)
            m_postTabItem = item;
        else
            m_dynamicTabs << item;
    }
    // Runs after the members are filled, because the limit comes from tabs(). A shorter list can
    // put the old offset past the new end, and this pulls it back.
    setOffset(m_offset);
    rebuild();
    updateGeometry();
    QTimer::singleShot(0, this, [this] { scrollToSelectedIndex(); });
}

void MarketChartTabView::switchToFirstTab()
{
    if (m_selectedIndex == 0)
        return;
    m_previousIndex = m_selectedIndex;
    m_selectedIndex = 0;
    m_barProgress = 1.0;
    rebuild();
}

void MarketChartTabView::selectTab(int index)
{
    const QList<TabItem> list = tabs();
    if (index < 0 || index >= list.size() || index == m_selectedIndex)
        return;
    m_previousIndex = m_selectedIndex;
    m_selectedIndex = index;
    if (!m_barAnim) {
        m_barAnim = new QVariantAnimation(this);
        m_barAnim->setDuration(200);
        m_barAnim->setStartValue(0.0);
        m_barAnim->setEndValue(1.0);
        connect(m_barAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_barProgress = v.toDouble();
            update();
        });
    }
    m_barAnim->stop();
    m_barProgress = 0.0;
    m_barAnim->start();
    rebuild();
    QTimer::singleShot(0, this, [this] { scrollToSelectedIndex(); });
    // Comes last, so the owner sees the new currentIndex(). The item is from the local list, which
    // stays valid if the callback changes the entries.
    if (m_onTab)
        m_onTab(index, list[index]);
}

void MarketChartTabView::rebuild()
{
    ++m_builds;
    update();
}

int MarketChartTabView::entryWidth(const TabItem& tab, bool selected) const
{
    if (tab.type == MarketTabType::dingpan)
        return kBadgeW;
    // The selected title is larger and heavier, so selecting can move the entries after it.
    // paintEvent must use the same two fonts, or text and rectangles drift apart.
    return QFontMetrics(FontTable::uiFont(selected ? 16 : 14, selected ? 600 : 400)).horizontalAdvance(tab.title);
}

QRect MarketChartTabView::tabRect(int index) const
{
    const QList<TabItem> list = tabs();
    // Adds widths and gaps from the left edge. With entries 30 wide and offset 10, index 2 starts
    // at -10 + 46 + 46 = 82. An index outside the list gives a null rectangle.
    int x = -m_offset;
    for (int i = 0; i < list.size(); ++i) {
        const int w = entryWidth(list[i], i == m_selectedIndex);
        if (i == index)
            return {x, 0, w, kHeight};
        x += w + kSpacing;
    }
    return {};
}

QSize MarketChartTabView::sizeHint() const
{
    const QList<TabItem> list = tabs();
    int w = 0;
    for (int i = 0; i < list.size(); ++i)
        w += entryWidth(list[i], i == m_selectedIndex) + (i ? kSpacing : 0);
    return {w, kHeight};
}

int MarketChartTabView::maxScrollOffset() const { return std::max(0, sizeHint().width() - width()); }

void MarketChartTabView::setOffset(int offset)
{
    const int clamped = std::clamp(offset, 0, maxScrollOffset());
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    update();
}

void MarketChartTabView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setOffset(m_offset);
}

void MarketChartTabView::scrollToSelectedIndex()
{
    if (!isVisible() || m_selectedIndex >= tabs().size())
        return;
    const QRect r = tabRect(m_selectedIndex);
    if (r.isNull())
        return;
    // tabRect has the offset already taken off, so it is added back to get a content position.
    // Offset 100, centre 250 and width 300 give 100 + 250 - 150 = 200 before clamping.
    const int target = std::clamp(m_offset + r.center().x() - width() / 2, 0, maxScrollOffset());
    if (target == m_offset)
        return;
    if (!m_scrollAnim) {
        m_scrollAnim = new QVariantAnimation(this);
        m_scrollAnim->setDuration(300);
        m_scrollAnim->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_scrollAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toInt()); });
    }
    m_scrollAnim->stop();
    m_scrollAnim->setStartValue(m_offset);
    m_scrollAnim->setEndValue(target);
    m_scrollAnim->start();
}

void MarketChartTabView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch (120) is a 60 px step; downward moves towards the later entries.
    const int dy = event->pixelDelta().y() != 0 ? -event->pixelDelta().y() : -event->angleDelta().y() / 2;
    if (dy == 0) {
        event->ignore();
        return;
    }
    // A running scroll would overwrite the wheel's offset on its next step.
    if (m_scrollAnim)
        m_scrollAnim->stop();
    // One notch down has an angle delta of -120, so dy is 60 and the offset grows by 120 px.
    setOffset(m_offset + 2 * dy);
    event->accept();
}

void MarketChartTabView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int count = int(tabs().size());
    for (int i = 0; i < count; ++i)
        if (tabRect(i).contains(e->position().toPoint())) {
            selectTab(i);
            return;
        }
}

void MarketChartTabView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<TabItem> list = tabs();
    const QColor accent = QColor::fromRgba(kAccent);
    static const QPixmap badge(QStringLiteral(":/assets/image/pro_icon.png"));
    for (int i = 0; i < list.size(); ++i) {
        const TabItem& tab = list[i];
        const QRect r = tabRect(i);
        if (r.right() < 0 || r.left() > width())
            continue;
        const bool on = i == m_selectedIndex;
        const QFont f = FontTable::uiFont(on ? 16 : 14, on ? 600 : 400);
        const int textH = tab.type == MarketTabType::dingpan ? kBadgeH : QFontMetrics(f).height();
        // Centres text, gap and bar as one block. For the badge that is 13 + 2 + 2 = 17, so top is
        // (44 - 17) / 2 = 13 and the bar lies at 28.
        const int top = (kHeight - (textH + 2 + 2)) / 2;
        if (tab.type == MarketTabType::dingpan) {
            p.drawPixmap(QRect(r.left(), top, kBadgeW, kBadgeH), badge);
        } else {
            p.setFont(f);
            p.setPen(tab.highlight ? accent : on ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
            p.drawText(QRect(r.left(), top, r.width(), textH), Qt::AlignCenter, tab.title);
        }
        // The new bar grows as the old one shrinks: at progress 0.25 they are 5 and 15 px wide.
        double barW = 0;
        if (on)
            barW = 20 * m_barProgress;
        else if (i == m_previousIndex)
            barW = 20 * (1.0 - m_barProgress);
        if (barW > 0.01) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            // QRect::center() names a pixel, and half a pixel more gives its middle. An entry from
            // 0 with width 41 has centre 20, so a full bar runs from 10.5 to 30.5.
            p.drawRect(QRectF(r.center().x() + 0.5 - barW / 2, top + textH + 2, barW, 2));
        }
    }
}

} // namespace app::detail
