/*
 * Shows the tab names in a strip that scrolls sideways, with a turning ring in its place while the
 * list loads. _loadTabs fetches the list, waiting if another loader is busy, and applyTabs builds
 * one item per tab and then reports to the owner. The selected index lives in the options:
 * setSelectedIndex passes it on to the items and scrolls the strip, but does not call onTap. A tap
 * is only handed to the owner, who answers with setSelectedIndex.
 */
#include "app/quotes/quotationtabbar.h"

#include "app/core/windowutil.h"
#include "corekit/console.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace app {

QuotationTabItem::QuotationTabItem(QString name, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_selected(selected), m_onTap(std::move(onTap))
{
    setFixedWidth(sizeHint().width());
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(QuotationTabBar::kHeight);
    // Tabs keep their width; the strip scrolls instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Called for each item when the selection moves, so the early return leaves unaffected tabs
// without a repaint.
void QuotationTabItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setFixedWidth(sizeHint().width());
    update();
}

// Measures at weight 600 in both states, though an unselected tab is drawn at 400. The width thus
// does not depend on the selection, and neighbours do not shift when it moves.
QSize QuotationTabItem::sizeHint() const
{
    const QFontMetrics fm(FontTable::uiFont(14, 600));
    return {fm.horizontalAdvance(m_name), QuotationTabBar::kHeight};
}

void QuotationTabItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(FontTable::uiFont(14, m_selected ? 600 : 400));
    p.setPen(m_selected ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
    p.drawText(rect(), Qt::AlignCenter, m_name);
}

void QuotationTabItem::mouseReleaseEvent(QMouseEvent* e)
{
    // A press can be called off by releasing outside the tab. The item is still used after m_onTap
    // returns, so a handler must not delete it directly; applyTabs uses deleteLater for this
    // reason.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(e);
}

QuotationTabBar::QuotationTabBar(Options options, QWidget* parent) : QWidget(parent), m_o(std::move(options))
{
    setFixedHeight(kHeight);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    // Wheel events over the strip arrive at the viewport, so eventFilter() has to watch that and
    // not the scroll area.
    m_strip->viewport()->installEventFilter(this);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(12, 0, 12, 0);
    m_rowLayout->setSpacing(WindowUtil::instance().isMiniWindow() ? kMiniTabGap : kTabGap);
    m_strip->setWidget(m_row);
    // Has to follow setWidget(), which turns the automatic background back on.
    m_row->setAutoFillBackground(false); // the strip lies on the page's colour
    m_strip->hide();
    lay->addWidget(m_strip);

    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // A loop count of -1 repeats until applyTabs() stops it; each step asks for a repaint of the
    // ring.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin->start();

    m_scroll = new QPropertyAnimation(m_strip->horizontalScrollBar(), "value", this);
    m_scroll->setDuration(kScrollMs);
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);

    // Comes last, as the callback works on the strip, the row and both animations.
    _loadTabs();
}

QuotationTabBar::~QuotationTabBar()
{
    m_scroll->stop();
    m_itemKeys.clear();
}

QuotationTabMag& QuotationTabBar::mag() const { return m_o.tabs ? *m_o.tabs : QuotationTabMag::instance(); }

// A callback given to the caller's scheduler may come after the bar is gone and is then dropped.
// The timer needs no such guard, having the bar as its context.
void QuotationTabBar::later(int ms, std::function<void()> fn)
{
    if (m_o.schedule) {
        m_o.schedule(ms, [self = QPointer<QuotationTabBar>(this), fn = std::move(fn)] {
            if (self)
                fn();
        });
        return;
    }
    QTimer::singleShot(ms, this, std::move(fn));
}

// Ends in applyTabs() in each case where the bar is still there: with the tabs, with an empty list
// once the retries are used up, or with an empty list after an exception. The owner therefore also
// hears of a failed load.
void QuotationTabBar::_loadTabs()
{
    QPointer<QuotationTabBar> self(this);
    mag().loadTabModelListData([self] {
        if (!self)
            return;
        QuotationTabBar* bar = self;
        try {
            const QList<TabLabelRef> tabs = bar->mag().tabModelList();
            // Another loader's wait is still running: its list comes, not an empty one.
            if (tabs.isEmpty() && bar->mag().isLoading() && bar->m_loadRetries < QuotationTabMag::kWaits * 2) {
                ++bar->m_loadRetries;
                // Capturing the plain pointer is enough here, because later() runs the step only
                // while the bar lives.
                bar->later(QuotationTabMag::kWaitMs, [bar] { bar->_loadTabs(); });
                return;
            }
            bar->applyTabs(tabs);
        } catch (const std::exception& e) {
            corekit::Console::out(QStringLiteral(" [QuotationTabBar] 加载标签数据失败: ") + QString::fromUtf8(e.what()));
            corekit::Console::out(QStringLiteral("[QuotationTabBar] 堆栈: _loadTabs"));
            bar->applyTabs({});
        }
    });
}

void QuotationTabBar::applyTabs(const QList<TabLabelRef>& tabs)
{
    m_loading = false;
    m_spin->stop();
    m_tabs = tabs;
    // Drops the keys past the new end: going from five tabs to three erases 3 and 4, while 0 to 2
    // are overwritten below.
    for (auto it = m_itemKeys.begin(); it != m_itemKeys.end();)
        it = it.key() >= tabs.size() ? m_itemKeys.erase(it) : std::next(it);
    // takeAt() hands over only the layout item, so the widget and the item are released
    // separately.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < tabs.size(); ++i) {
        // A null or nameless tab still gets an item with empty text, so that item positions and
        // tab indexes stay equal.
        const QString name = tabs[i] ? tabs[i]->name.value_or(QString()) : QString();
        auto* item = new QuotationTabItem(name, i == m_o.selectedIndex, [this, i] {
            if (m_o.onTap)
                m_o.onTap(i);
        }, m_row);
        m_itemKeys[i] = item;
        m_rowLayout->addWidget(item);
    }
    m_rowLayout->addStretch(1);
    m_strip->setVisible(!tabs.isEmpty());
    update();
    // Put off so that the owner has finished its own setup and the new items can be laid out. The
    // report comes before the scroll because the owner may correct the selected index in it.
    later(0, [this] {
        if (m_o.onDataLoaded)
            m_o.onDataLoaded(m_tabs, int(m_tabs.size()));
        if (!m_tabs.isEmpty())
            _scrollToSelectedIndex();
    });
}

// Before the tabs are loaded this just stores the index, which applyTabs() uses when it creates
// the items.
void QuotationTabBar::setSelectedIndex(int index)
{
    if (index == m_o.selectedIndex)
        return;
    m_o.selectedIndex = index;
    for (auto it = m_itemKeys.cbegin(); it != m_itemKeys.cend(); ++it)
        if (it.value())
            it.value()->setSelected(it.key() == index);
    later(0, [this] { _scrollToSelectedIndex(); });
}

QuotationTabItem* QuotationTabBar::tabItem(int index) const { return m_itemKeys.value(index).data(); }

int QuotationTabBar::scrollOffset() const { return m_strip->horizontalScrollBar()->value(); }

int QuotationTabBar::maxScrollOffset() const { return m_strip->horizontalScrollBar()->maximum(); }

void QuotationTabBar::_scrollToSelectedIndex()
{
    try {
        QuotationTabItem* item = tabItem(m_o.selectedIndex);
        if (!item || !m_strip->isVisible())
            return;
        // Brings the item positions up to date first; freshly added items would otherwise still
        // have their old geometry.
        m_row->layout()->activate();
        QScrollBar* bar = m_strip->horizontalScrollBar();
        // Aims to put the item in the middle of the viewport. A centre at 300 in a viewport 400
        // wide gives 100; a centre at 90 gives -110, which the clamp turns into the bar's minimum.
        const int centre = item->geometry().center().x() - m_strip->viewport()->width() / 2;
        const int target = std::clamp(centre, bar->minimum(), bar->maximum());
        // Stopped even when the strip is already in place, since a running animation would carry
        // it off to an earlier target.
        m_scroll->stop();
        if (target == bar->value())
            return;
        m_scroll->setStartValue(bar->value());
        m_scroll->setEndValue(target);
        m_scroll->start();
    } catch (const std::exception& e) {
        corekit::Console::out(QStringLiteral("[QuotationTabBar] 滚动到选中项失败: ") + QString::fromUtf8(e.what()));
    }
}

// Turns vertical wheel movement into sideways scrolling at double speed: an angle of -120 becomes
// a delta of 120 and moves the strip 240 further, within the bar's range. Such events end here;
// one without vertical movement goes on as usual.
bool QuotationTabBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A wheel turned down (a negative angle) moves the strip towards its end.
        const int delta = -(wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->angleDelta().y());
        if (delta != 0) {
            // A running animation would overwrite the value set by the wheel on its next step.
            m_scroll->stop();
            QScrollBar* bar = m_strip->horizontalScrollBar();
            bar->setValue(std::clamp(bar->value() + 2 * delta, bar->minimum(), bar->maximum()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuotationTabBar::paintEvent(QPaintEvent*)
{
    if (!m_loading)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18); // 20 x 20 with its stroke of 2
    p.setPen(QPen(SkinMgr::primary(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive, so the minus
    // sign makes the ring turn clockwise. At 90 degrees the start is -1440, and the span of 270 *
    // 16 leaves a quarter of the circle open.
    const int start = int(-m_spin->currentValue().toDouble() * 16);
    p.drawArc(circle, start, 270 * 16);
}

} // namespace app
