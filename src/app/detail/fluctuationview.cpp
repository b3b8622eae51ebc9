#include "app/detail/fluctuationview.h"

#include "app/market/chartsession.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::detail {

namespace {

QToolButton* fluctuationIconButton(QWidget* parent, const QString& tip, int size)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setFixedSize(size + 6, size + 6);
    b->setIconSize(QSize(size, size));
    return b;
}

} // namespace

FluctuationView::FluctuationView(QWidget* parent, EventsFetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : EventsFetch(&FluctuationRepository::fetchFluctuationEvents))
{
    setObjectName(QStringLiteral("FluctuationView"));
    setAutoFillBackground(true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    box->addWidget(content);
    m_stack = new QStackedLayout(content);

    m_spinner = new KitSpinner(content);
    m_stack->addWidget(m_spinner);

    m_errorPane = new QWidget(content);
    auto* ev = new QVBoxLayout(m_errorPane);
    ev->addStretch();
    m_errorText = new QLabel(m_errorPane);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(FontTable::uiFont(14));
    ev->addWidget(m_errorText);
    ev->addSpacing(8);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPane);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { _initCodeAndLoad(); });
    ev->addWidget(m_retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    m_stack->addWidget(m_errorPane);

    m_empty = new QLabel(QStringLiteral("暂无异动数据"), content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(FontTable::uiFont(14));
    m_stack->addWidget(m_empty);

    m_listPane = new QWidget(content);
    auto* lv = new QVBoxLayout(m_listPane);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* footer = new QLabel(QStringLiteral("没有更多了"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(FontTable::uiFont(12));
    footer->setFixedHeight(40);
    m_list = new InfiniteListView(
        [this](QPainter& p, const QRect& rect, const QString& key, bool) { paintRow(p, rect, key.toInt()); }, footer, m_listPane);
    m_list->setOnLoadMore([this](std::function<void()> done) { _loadMore(std::move(done)); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _handleScroll(); });
    lv->addWidget(m_list);
    m_dateBar = new QLabel(m_listPane);
    m_dateBar->setTextFormat(Qt::PlainText);
    m_dateBar->setFont(FontTable::uiFont(14, 600));
    m_dateBar->setFixedHeight(fluctuation::kHeaderRowHeight);
    m_dateBar->setAutoFillBackground(true);
    m_top = fluctuationIconButton(m_listPane, QString(), 30);
    m_top->setFixedSize(30, 30);
    connect(m_top, &QToolButton::clicked, this, [this] {
        auto* anim = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
        anim->setDuration(400);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setEndValue(0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
    m_refresh = fluctuationIconButton(m_listPane, QStringLiteral("刷新"), 24);
    m_refresh->setIcon(QIcon(QStringLiteral(":/assets/svg/refresh.svg")));
    connect(m_refresh, &QToolButton::clicked, this, [this] { _refresh(); });
    m_stack->addWidget(m_listPane);

    SkinMgr::follow(this, [this, footer] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        QPalette bar = m_dateBar->palette();
        QColor ground = SkinMgr::surface();
        ground.setAlphaF(0.95f);
        bar.setColor(QPalette::Window, ground);
        bar.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
        m_dateBar->setPalette(bar);
        const QString low = QStringLiteral("color: %1;").arg(SkinMgr::onSurfaceLow().name());
        m_errorText->setStyleSheet(low);
        m_empty->setStyleSheet(low);
        footer->setStyleSheet(low);
        m_retry->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                   .arg(SkinMgr::primary().name()));
        m_top->setIcon(QIcon(SkinMgr::isDark() ? QStringLiteral(":/assets/dark/dark_onTop.png")
                                               : QStringLiteral(":/assets/image/upTop_01.png")));
        m_list->viewport()->update();
    });
    showState();
    QTimer::singleShot(0, this, [this] { _initCodeAndLoad(); });
}

void FluctuationView::_initCodeAndLoad()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        m_error = QStringLiteral("未获取到当前品种，无法加载异动数据");
        showState();
        return;
    }
    m_code = code;
    _refresh();
}

void FluctuationView::_refresh()
{
    if (m_code.isEmpty())
        return;
    // A page still under way belongs to the list being replaced.
    ++m_generation;
    m_events.clear();
    m_lastId = 0;
    m_hasMore = true;
    m_error.reset();
    m_loading = true;
    m_loadingMore = false;
    regroup();
    _loadMore();
    FluctuationRepository::fetchFluctuationInfo(m_code, this, [](std::optional<FluctuationInfoMo>) {});
}

void FluctuationView::_loadMore(std::function<void()> finished)
{
    if (m_loadingMore || !m_hasMore || m_code.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    m_loadingMore = true;
    m_error.reset();
    const quint64 generation = m_generation;
    QPointer<FluctuationView> self(this);
    const auto end = [self, finished] {
        if (!self)
            return;
        self->m_loadingMore = false;
        self->m_loading = false;
        self->m_list->setHasMore(self->m_hasMore);
        self->showState();
        if (finished)
            finished();
    };
    m_fetch(
        m_code, m_lastId, this,
        [self, generation, end](FluctuationEventResponse page) {
            if (!self || generation != self->m_generation)
                return;
            if (page.events.isEmpty()) {
                self->m_hasMore = false;
            } else {
                self->m_events << page.events;
                if (page.events.last().id)
                    self->m_lastId = *page.events.last().id;
                if (!page.hasMore)
                    self->m_hasMore = false;
                self->regroup();
            }
            end();
        },
        [self, generation, end](const QString&) {
            if (!self || generation != self->m_generation)
                return;
            self->m_error = QStringLiteral("加载异动数据失败，请稍后重试");
            end();
        });
    showState();
}

void FluctuationView::regroup()
{
    m_grouping = fluctuation::groupItemsByDate(m_events, m_sticky, QDateTime::currentDateTime());
    m_sticky = m_grouping.stickyDate;
    QList<ListRow> rows;
    for (int i = 0; i < m_grouping.rows.size(); ++i)
        rows.push_back({QString::number(i), m_grouping.rows[i].type == FluctuationListItemType::dateHeader
                                                ? fluctuation::kHeaderRowHeight
                                                : fluctuation::kEventRowHeight});
    m_list->clearRows();
    m_list->insertRows(0, rows);
    _handleScroll();
}

void FluctuationView::_handleScroll()
{
    const int pos = m_list->verticalScrollBar()->value();
    m_topShown = pos > 300;
    m_sticky = fluctuation::stickyDateAt(m_grouping, pos, m_sticky);
    placeOverlays();
}

void FluctuationView::showState()
{
    const bool rows = !m_grouping.rows.isEmpty();
    if (m_loading && !rows)
        m_stack->setCurrentWidget(m_spinner);
    else if (m_error && !rows) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorPane);
    } else if (!rows)
        m_stack->setCurrentWidget(m_empty);
    else
        m_stack->setCurrentWidget(m_listPane);
    placeOverlays();
}

void FluctuationView::placeOverlays()
{
    m_dateBar->setVisible(m_sticky.has_value());
    m_dateBar->setText(m_sticky.value_or(QString()));
    m_dateBar->setGeometry(0, 0, std::max(0, m_listPane->width() - 16), fluctuation::kHeaderRowHeight);
    m_top->setVisible(m_topShown);
    m_refresh->setVisible(!m_topShown && m_grouping.rows.size() > 10);
    const int right = m_listPane->width() - 24;
    const int bottom = m_listPane->height() - 24;
    m_top->move(right - m_top->width(), bottom - m_top->height());
    m_refresh->move(right - m_refresh->width(), bottom - m_refresh->height());
    m_dateBar->raise();
    m_top->raise();
    m_refresh->raise();
}

void FluctuationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void FluctuationView::paintRow(QPainter& p, const QRect& rect, int index) const
{
    if (index < 0 || index >= m_grouping.rows.size())
        return;
    const FluctuationListItem& row = m_grouping.rows[index];
    p.save();
    if (row.type == FluctuationListItemType::dateHeader) {
        p.setFont(FontTable::uiFont(14, 600));
        p.setPen(SkinMgr::onSurfaceHigh());
        p.drawText(rect.adjusted(0, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop, row.date);
        p.restore();
        return;
    }
    const FluctuationItemMo& e = *row.event;
    const auto time = fluctuation::parseTime(e.time, QDateTime::currentDateTime());
    const QString timeText = time ? fluctuation::formatTime(*time) : e.time.value_or(QString());
    p.setFont(FontTable::uiFont(12));
    p.setPen(SkinMgr::onSurfaceLow());
    const QRect timeRect(rect.left(), rect.top() + 12, rect.width(), 16);
    p.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter, timeText);
    const QString text = e.text.value_or(QString());
    if (!text.isEmpty()) {
        // Drawn as plain text with formats, so markup in an event stays text.
        QTextLayout layout(text, FontTable::uiFont(14));
        QList<QTextLayout::FormatRange> formats;
        const std::optional<QColor> colour = fluctuation::directionColour(e.direction);
        for (const auto& r : fluctuation::highlightRanges(text, e.highlight)) {
            QTextCharFormat f;
            f.setFontWeight(500);
            f.setForeground(colour.value_or(SkinMgr::onSurfaceHigh()));
            formats.push_back({r.start, r.end - r.start, f});
        }
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(rect.width() - 16);
        layout.endLayout();
        p.setPen(SkinMgr::onSurfaceHigh());
        layout.draw(&p, QPointF(rect.left(), timeRect.bottom() + 5));
    }
    p.restore();
}

} // namespace app::detail
