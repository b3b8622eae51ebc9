/*
 * Builds four stacked panes (spinner, error, empty text, list) and brings one to the front
 * according to the row count, loading flag and error last handed in. Two round buttons and an
 * optional top bar float over the list pane outside its layout, so their place and visibility are
 * worked out by hand in one routine. Scrolling, resizing, a state change and the placement setters
 * all end in that routine, each storing its new value first because the routine reads only members
 * and current widget sizes. Clicks on retry and refresh go to callbacks the owner may set at any
 * time.
 */
#include "app/detail/listtab.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// The comparison is strict: at a scroll value of 300 the refresh button may still show, at 301 the
// top button replaces it.
constexpr int kTopAfter = 300;

// The object name is the link back to this label: the list receives it at construction, and the
// scaffold later looks it up by that name to colour it. Changing the name here alone would leave
// the footer unstyled.
QLabel* listTabFooter()
{
    auto* footer = new QLabel(QStringLiteral("没有更多了"));
    footer->setObjectName(QStringLiteral("listTabNoMore"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(FontTable::uiFont(12));
    footer->setFixedHeight(40);
    return footer;
}

QToolButton* listTabIconButton(QWidget* parent, const QString& tip, int side)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setFixedSize(side, side);
    return b;
}

} // namespace

ListTabScaffold::ListTabScaffold(InfiniteListView::RowFactory rows, const QString& emptyText, QWidget* parent)
    : ListTabScaffold(new InfiniteListView(std::move(rows), listTabFooter()), emptyText, parent)
{
}

ListTabScaffold::ListTabScaffold(InfiniteListView::RowPainter rows, const QString& emptyText, QWidget* parent)
    : ListTabScaffold(new InfiniteListView(std::move(rows), listTabFooter()), emptyText, parent)
{
}

// Both public constructors end here with a finished list. The panes and buttons must exist before
// the closing showState call, which touches the stack and both buttons.
ListTabScaffold::ListTabScaffold(InfiniteListView* list, const QString& emptyText, QWidget* parent)
    : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("ListTabScaffold"));
    m_stack = new QStackedLayout(this);

    // The ring keeps its own small size; the stack would put it in the top left corner.
    m_spinner = new QWidget(this);
    auto* sv = new QVBoxLayout(m_spinner);
    sv->addWidget(new KitSpinner(m_spinner), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);

    m_errorPane = new QWidget(this);
    auto* ev = new QVBoxLayout(m_errorPane);
    ev->addStretch();
    m_errorText = new QLabel(m_errorPane);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(FontTable::uiFont(14));
    ev->addWidget(m_errorText);
    ev->addSpacing(8);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPane);
    m_retry->setCursor(Qt::PointingHandCursor);
    // The callback is read at click time, so one set after construction works and an unset one
    // makes the click do nothing.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    ev->addWidget(m_retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    m_stack->addWidget(m_errorPane);

    m_empty = new QLabel(emptyText, this);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(FontTable::uiFont(14));
    m_stack->addWidget(m_empty);

    m_listPane = new QWidget(this);
    auto* lv = new QVBoxLayout(m_listPane);
    lv->setContentsMargins(0, 0, 0, 0);
    m_list->setParent(m_listPane);
    lv->addWidget(m_list);
    // Null when no such label lies under the list, hence the check before styling it.
    m_footer = m_list->findChild<QLabel*>(QStringLiteral("listTabNoMore"));
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });

    m_top = listTabIconButton(m_listPane, QString(), 30);
    m_top->setIconSize(QSize(30, 30));
    // With no start value set, the animation runs from the current scroll position. Each step
    // changes the scroll bar and so passes through onScroll, which hides this button once the
    // value is down to 300.
    connect(m_top, &QToolButton::clicked, this, [this] {
        auto* anim = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
        anim->setDuration(400);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
    m_refresh = listTabIconButton(m_listPane, QStringLiteral("刷新"), m_refreshIcon + 8);
    m_refresh->setIconSize(QSize(m_refreshIcon, m_refreshIcon));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_onRefresh)
            m_onRefresh();
    });
    m_stack->addWidget(m_listPane);

    SkinMgr::follow(this, [this] {
        const QString low = QStringLiteral("color: %1;").arg(SkinMgr::onSurfaceLow().name());
        m_errorText->setStyleSheet(low);
        m_empty->setStyleSheet(low);
        if (m_footer)
            m_footer->setStyleSheet(low);
        m_retry->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                   .arg(SkinMgr::primary().name()));
        m_top->setIcon(QIcon(SkinMgr::isDark() ? QStringLiteral(":/assets/dark/dark_onTop.png")
                                               : QStringLiteral(":/assets/image/upTop_01.png")));
        // The icon is a pixmap drawn in one colour, size and pixel ratio, so a skin change has to
        // render it again.
        m_refresh->setIcon(QIcon(SvgIcon::pixmap(QStringLiteral("assets/svg/refresh.svg"), QSize(m_refreshIcon, m_refreshIcon),
                                                 devicePixelRatioF(), SkinMgr::onSurfaceLow())));
        if (m_topBar) {
            QPalette bar = m_topBar->palette();
            QColor ground = SkinMgr::surface();
            ground.setAlphaF(0.95f);
            bar.setColor(QPalette::Window, ground);
            bar.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
            m_topBar->setPalette(bar);
        }
        m_list->viewport()->update();
    });
    showState(true, std::nullopt, 0);
}

void ListTabScaffold::setOnLoadMore(InfiniteListView::AsyncAction a) { m_list->setOnLoadMore(std::move(a)); }

void ListTabScaffold::setRefreshOverRows(int rows)
{
    m_refreshOver = rows;
    placeOverlays();
}

// A negative height counts as 0. The bottom margin shortens the list but not the pane, and the
// buttons are children of the pane, so they can sit in the freed strip.
void ListTabScaffold::setButtonBand(int height)
{
    m_buttonBand = std::max(0, height);
    m_listPane->layout()->setContentsMargins(0, 0, 0, m_buttonBand);
    placeOverlays();
}

void ListTabScaffold::setRefreshAt(int iconSize, int top, int right)
{
    m_refreshIcon = iconSize;
    // The point is used as a pair, not as a position: x holds the distance from the top, y the
    // distance from the right edge.
    m_refreshAt = QPoint(top, right);
    m_refresh->setFixedSize(iconSize + 8, iconSize + 8);
    m_refresh->setIconSize(QSize(iconSize, iconSize));
    m_refresh->setIcon(QIcon(SvgIcon::pixmap(QStringLiteral("assets/svg/refresh.svg"), QSize(iconSize, iconSize), devicePixelRatioF(),
                                             SkinMgr::onSurfaceLow())));
    placeOverlays();
}

void ListTabScaffold::setEmptyText(const QString& text) { m_empty->setText(text); }

// The bar becomes a child of the list pane and keeps the height it already has. Its text is looked
// at only when the overlays are placed, so a later text change shows or hides it at the next
// scroll, resize or state change.
void ListTabScaffold::setTopBar(QLabel* bar)
{
    m_topBar = bar;
    bar->setParent(m_listPane);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    QColor ground = SkinMgr::surface();
    ground.setAlphaF(0.95f);
    pal.setColor(QPalette::Window, ground);
    pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
    bar->setPalette(pal);
    placeOverlays();
}

int ListTabScaffold::scrollPosition() const { return m_list->verticalScrollBar()->value(); }

void ListTabScaffold::showState(bool loading, const std::optional<QString>& error, int rowCount)
{
    // Stored before placing the overlays, which compare it with the refresh threshold.
    m_rowCount = rowCount;
    if (rowCount > 0)
        m_stack->setCurrentWidget(m_listPane);
    else if (loading)
        m_stack->setCurrentWidget(m_spinner);
    else if (error) {
        m_errorText->setText(*error);
        m_stack->setCurrentWidget(m_errorPane);
    } else
        m_stack->setCurrentWidget(m_empty);
    placeOverlays();
}

void ListTabScaffold::onScroll()
{
    m_topShown = scrollPosition() > kTopAfter;
    // Emitted before the overlays are placed, so a bar text set by a directly connected slot takes
    // effect in the same pass.
    emit scrolled(scrollPosition());
    placeOverlays();
}

void ListTabScaffold::placeOverlays()
{
    const int w = m_listPane->width();
    if (m_topBar) {
        m_topBar->setVisible(!m_topBar->text().isEmpty());
        // The 16 px left free keep the bar off the scroll bar; the lower bound of 0 covers a pane
        // narrower than that.
        m_topBar->setGeometry(0, 0, std::max(0, w - 16), m_topBar->height());
        m_topBar->raise();
    }
    m_top->setVisible(m_topShown);
    m_refresh->setVisible(!m_topShown && m_rowCount > m_refreshOver);
    const int h = m_listPane->height();
    // Centred in the band under the list when there is one, else 24 above the bottom.
    const auto topOf = [&](const QWidget* b) {
        // For a 30 px button in a pane 600 high, a band of 40 gives 600 - 40 + 5 = 565, and no
        // band gives 600 - 24 - 30 = 546.
        return m_buttonBand > 0 ? h - m_buttonBand + (m_buttonBand - b->height()) / 2 : h - 24 - b->height();
    };
    m_top->move(w - 24 - m_top->width(), topOf(m_top));
    // The requested distances apply to the icon, not to the larger button around it. With icon
    // size 20, top 10, right 12 and a pane 400 wide, the button is 28 and pad is 4, so it moves to
    // (364, 6) and the icon spans 368 to 388, 12 from the edge.
    const int pad = (m_refresh->width() - m_refreshIcon) / 2;
    if (m_refreshAt)
        m_refresh->move(w - m_refreshAt->y() - m_refreshIcon - pad, m_refreshAt->x() - pad);
    else
        m_refresh->move(w - 24 - m_refresh->width(), topOf(m_refresh));
    m_top->raise();
    m_refresh->raise();
}

void ListTabScaffold::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace app::detail
