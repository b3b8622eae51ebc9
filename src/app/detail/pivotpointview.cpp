/*
 * Shows a symbol's pivot levels as a table under a scrolling row of period buttons. The
 * constructor queues _initSymbolAndLoad, which finds the symbol and calls _loadData; a period
 * click or the retry button leads there again. Each load clears the rows, shows the spinner and
 * sends a numbered fetch, whose answer fills m_items or m_error. showState then picks the visible
 * pane from those members and m_loading, so it has to run after they change. The table widget
 * reads m_items directly through a pointer.
 */
#include "app/detail/pivotpointview.h"

#include "app/chartdata/chartsession.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app::detail {

namespace {

constexpr QRgb kPivotRed = 0xFFE14454;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A turning arc in the primary colour, stroke 2.
class PivotSpinner : public QWidget {
public:
    // The animation loops without end from construction on. 0 and 360 degrees are the same
    // position, so the restart shows no jump.
    explicit PivotSpinner(QWidget* parent) : QWidget(parent)
    {
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(0);
        anim->setEndValue(360);
        anim->setDuration(1000);
        anim->setLoopCount(-1);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toInt();
            update();
        });
        anim->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(SkinMgr::primary(), 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF r(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
        // drawArc counts in sixteenths of a degree, counter-clockwise, so the minus turns the arc
        // clockwise. The span of 270 degrees leaves a quarter open: at angle 90 it starts at -1440
        // and spans 4320.
        p.drawArc(r, -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

// Five equal columns: the level's name, then the four formulas' values.
class PivotTableWidget : public QWidget {
public:
    // Keeps a pointer to the caller's list without owning it. The list must outlive painting, and
    // whoever changes it has to call update().
    PivotTableWidget(const QList<PivotItemMo>* rows, QWidget* parent) : QWidget(parent), m_rows(rows)
    {
        // Room for the header, a gap and seven rows: 20 + 8 + 7 * 40 = 308. In a lower pane the
        // scroll area scrolls instead of squeezing the rows.
        setMinimumHeight(kHeader + 8 + 7 * kRow);
    }
    static constexpr int kHeader = 20;
    static constexpr int kRow = 40;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int col = width() / 5;
        p.setFont(FontTable::uiFont(12, 600));
        p.setPen(SkinMgr::onSurfaceLow());
        const QStringList heads{QStringLiteral("计算公式"), QStringLiteral("经典"), QStringLiteral("伍迪"),
                                QStringLiteral("斐波那契"), QStringLiteral("卡玛利拉")};
        for (int i = 0; i < heads.size(); ++i)
            p.drawText(QRect(i * col, 0, col, kHeader), (i ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, heads[i]);
        int y = kHeader + 8;
        for (const PivotItemMo& row : *m_rows) {
            // Matches the row names written by pivotTableOf, character for character.
            const bool red = row.name == QStringLiteral("第一阻力") || row.name == QStringLiteral("第一支撑");
            p.setFont(FontTable::uiFont(14));
            p.setPen(red ? QColor::fromRgba(kPivotRed) : SkinMgr::onSurface());
            p.drawText(QRect(0, y, col, kRow), Qt::AlignLeft | Qt::AlignVCenter, row.name);
            p.setFont(FontTable::digitFont(14));
            p.setPen(red ? QColor::fromRgba(kPivotRed) : SkinMgr::onSurfaceHigh());
            const QStringList values{row.classic, row.woodie, row.fibonacci, row.camarilla};
            for (int i = 0; i < values.size(); ++i)
                p.drawText(QRect((i + 1) * col, y, col, kRow), Qt::AlignCenter, values[i]);
            y += kRow;
        }
    }

private:
    const QList<PivotItemMo>* m_rows;
};

} // namespace

// ---------------------------------------------------------------- period selector

PeriodSelectorWidget::PeriodSelectorWidget(QStringList labels, int selected, OnSelect onSelect, QWidget* parent)
    : QWidget(parent), m_labels(std::move(labels)), m_selected(selected), m_onSelect(std::move(onSelect))
{
    setFixedHeight(44);
    // Without tracking, move events come just while a button is held, and hovering would not show.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

void PeriodSelectorWidget::setSelected(int index)
{
    // Does not call m_onSelect, so the owner can set the selection from inside that callback
    // without a loop.
    m_selected = index;
    update();
}

QRect PeriodSelectorWidget::buttonRect(int index) const
{
    // Measures in the selected weight even for unselected buttons, so choosing another one does
    // not shift the row. The 24 below is the space around the text: a text 30 wide makes a button
    // of 54.
    const QFontMetrics fm(FontTable::uiFont(12, 600));
    int x = -m_offset;
    for (int i = 0; i < m_labels.size(); ++i) {
        const int w = fm.horizontalAdvance(m_labels[i]) + 24;
        if (i == index)
            return {x, (height() - kButtonHeight) / 2, w, kButtonHeight};
        x += w + kGap;
    }
    return {};
}

QSize PeriodSelectorWidget::sizeHint() const
{
    // right() is the last pixel and already has the offset taken off. One button 54 wide at offset
    // 20 runs from -20 to 33, and 33 + 20 + 1 gives 54 again. Without labels the null rectangle's
    // right() is -1 and the width comes out as 0.
    const QRect last = buttonRect(int(m_labels.size()) - 1);
    return {last.right() + m_offset + 1, 44};
}

int PeriodSelectorWidget::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < m_labels.size(); ++i)
        if (buttonRect(i).contains(pos))
            return i;
    return -1;
}

void PeriodSelectorWidget::mouseMoveEvent(QMouseEvent* e)
{
    const int at = indexAt(e->position().toPoint());
    if (at != m_hover) {
        m_hover = at;
        update();
    }
}

void PeriodSelectorWidget::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void PeriodSelectorWidget::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    const int max = std::max(0, sizeHint().width() - width());
    // A notch of 120 moves the row by 60 px: down raises the offset, up lowers it, within 0 and
    // the hidden width.
    m_offset = std::clamp(m_offset - dy / 2, 0, max);
    update();
    e->accept();
}

void PeriodSelectorWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int at = indexAt(e->position().toPoint());
    // m_selected is left alone here; the owner confirms the choice by calling setSelected.
    if (at >= 0 && at != m_selected && m_onSelect)
        m_onSelect(at);
}

void PeriodSelectorWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect r = buttonRect(i);
        const bool on = i == m_selected;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? withAlpha(SkinMgr::primary(), 0.15) : withAlpha(SkinMgr::surfaceLight(), i == m_hover ? 0.8 : 0.5));
        p.drawRoundedRect(r, 4, 4);
        p.setFont(FontTable::uiFont(12, on ? 600 : 400));
        p.setPen(on ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
        p.drawText(r, Qt::AlignCenter, m_labels[i]);
    }
}

// ---------------------------------------------------------------- view

PivotPointView::PivotPointView(QWidget* parent, Fetch fetch)
    : QWidget(parent), m_fetch(fetch ? std::move(fetch) : Fetch(&PivotPointRepository::fetchPivotPoint))
{
    setObjectName(QStringLiteral("PivotPointView"));
    setAutoFillBackground(true);
    QStringList labels;
    // Labels follow the order of getDefaultPeriods, so button i stands for period i of that list
    // in selectPeriodIndex.
    for (int period : PivotPeriodUtil::getDefaultPeriods())
        labels << PivotPeriodUtil::labelOf(period);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 16, 0);
    col->setSpacing(0);
    m_selector = new PeriodSelectorWidget(labels, 0, [this](int i) { selectPeriodIndex(i); }, this);
    col->addWidget(m_selector);

    auto* content = new QWidget(this);
    m_stack = new QStackedLayout(content);
    col->addWidget(content, 1);

    // Panes join the stack as spinner 0, error 1, table 2 and empty 3. showState selects the table
    // by the number 2, so this order must hold.
    m_spinner = new PivotSpinner(content);
    m_stack->addWidget(m_spinner);

    m_errorPane = new QWidget(content);
    auto* ev = new QVBoxLayout(m_errorPane);
    ev->addStretch();
    m_errorText = new QLabel(m_errorPane);
    // The text can carry an exception's message; plain format keeps the label from reading it as
    // rich text.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setFont(FontTable::uiFont(14));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    ev->addWidget(m_errorText);
    ev->addSpacing(8);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPane);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(FontTable::uiFont(14));
    // Looks the symbol up again before loading, so a retry also helps when no symbol was found the
    // first time.
    connect(m_retry, &QPushButton::clicked, this, [this] { _initSymbolAndLoad(); });
    ev->addWidget(m_retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    m_stack->addWidget(m_errorPane);

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_table = new PivotTableWidget(&m_items, scroll);
    m_table->setAutoFillBackground(false);
    scroll->setWidget(m_table);
    m_stack->addWidget(scroll);

    m_empty = new QLabel(QStringLiteral("暂无枢轴点数据"), content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(FontTable::uiFont(14));
    m_stack->addWidget(m_empty);
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        if (m_errorText)
            m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(SkinMgr::onSurfaceLow().name()));
        if (m_retry)
            m_retry->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                       .arg(SkinMgr::primary().name()));
        if (m_empty)
            m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(SkinMgr::onSurfaceLow().name()));
    });


    showState();
    // Deferred to the event loop, so the symbol lookup starts after the constructor has returned.
    QTimer::singleShot(0, this, [this] { _initSymbolAndLoad(); });
}

void PivotPointView::_initSymbolAndLoad()
{
    const QString code = ChartSessionScope::symbolFullCodeOf(this);
    if (code.isEmpty()) {
        m_error = QStringLiteral("未获取到当前品种，无法加载枢轴点数据");
        showState();
        return;
    }
    m_symbol = code;
    m_error.reset();
    _loadData();
}

void PivotPointView::selectPeriodIndex(int index)
{
    const QList<int> periods = PivotPeriodUtil::getDefaultPeriods();
    if (index < 0 || index >= periods.size() || periods[index] == m_period)
        return;
    // Stored before loading. With no symbol yet, _loadData returns at once, but the chosen period
    // stays and a later retry uses it.
    m_period = periods[index];
    m_selector->setSelected(index);
    _loadData();
}

void PivotPointView::_loadData()
{
    if (m_symbol.isEmpty())
        return;
    m_loading = true;
    m_error.reset();
    // Rows outrank the loading flag in showState, so they must go first for the spinner to appear.
    m_items.clear();
    showState();
    // An answer for an earlier period must not fill the table under the button now chosen.
    const quint64 generation = ++m_generation;
    QPointer<PivotPointView> self(this);
    m_fetch(m_symbol, PivotPeriodUtil::kTypeOf(m_period), this, [self, generation](PivotPointResponse response) {
        // If a second click raises the counter from 4 to 5, the answer numbered 4 is dropped here.
        // It leaves m_loading set, because load 5 is still running.
        if (!self || generation != self->m_generation)
            return;
        // An exception while building the table becomes the error text, so the lines after the
        // catch still end the loading state.
        try {
            const PivotTable table = pivotTableOf(response);
            self->m_items = table.rows;
            self->m_error = table.error;
        } catch (const std::exception& e) {
            self->m_error = QStringLiteral("加载枢轴点数据失败: ") + QString::fromUtf8(e.what());
        }
        self->m_loading = false;
        self->showState();
    });
}

void PivotPointView::showState()
{
    // The order is the priority: rows, then loading, then error, then the empty notice.
    if (!m_items.isEmpty()) {
        m_stack->setCurrentIndex(2);
        // Changing the current pane does nothing when the table is already in front, so new rows
        // need their own repaint.
        m_table->update();
    } else if (m_loading) {
        m_stack->setCurrentWidget(m_spinner);
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorPane);
    } else {
        m_stack->setCurrentWidget(m_empty);
    }
}

} // namespace app::detail
