/*
 * Shows either the given content widget or a row of price figures for one bar, as two pages of a
 * stacked layout. An update copies the bar's figures into fields, works out change and percent,
 * and calls rebuild(), which discards the old row and has buildRow() make a new one from those
 * fields. Ending the reading goes through the same rebuild(), which then brings the content page
 * back. A skin change runs it too, so the stored fields must be enough to redraw the row without a
 * new update.
 */
#include "app/chart/view/klineinfowidget.h"

#include "app/core/windowutil.h"
#include "corekit/timezonedata.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/onelinetext.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace app::chart {

namespace {

constexpr int kGap = 16;
constexpr int kLabelGap = 11;
// A minimum for the last mini column alone, the one with percent over change.
constexpr int kMiniBoxWidth = 80;

OneLineText* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new OneLineText(text, MyTextStyle{12, 400, std::nullopt}, [] { return SkinMgr::onSurfaceLow(); }, parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Pinned to its own text, so spare width in a pair goes to the value, which has the stretch
    // factor.
    label->setFixedWidth(label->sizeHint().width());
    return label;
}

OneLineText* makeValue(const QString& name, const QString& text, QColor color, QWidget* parent)
{
    // The colour is captured by value and stays as built; unlike the label's, it changes only when
    // the row is rebuilt.
    auto* value = new OneLineText(text, MyTextStyle{14, 600, std::nullopt}, [color] { return color; }, parent);
    value->setFont(FontTable::digitFont(14, 600));
    value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    value->setObjectName(QStringLiteral("value_") + name);
    return value;
}

QWidget* makePair(const QString& label, const QString& value, QColor color, QWidget* parent, int boxWidth = 0)
{
    auto* pair = new QWidget(parent);
    pair->setObjectName(QStringLiteral("pair_") + label);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeLabel(label, pair));
    row->addSpacing(kLabelGap);
    row->addWidget(makeValue(label, value, color, pair), 1);
    // The figures' substitute font runs wider than the design's; the box grows rather than
    // cutting the value.
    if (boxWidth > 0)
        pair->setMinimumWidth(boxWidth);
    return pair;
}

} // namespace

// A null content is replaced by an empty widget, so the stack has a page to return to. Adding the
// content to the layout makes it a child of this widget, which then owns it.
KlineInfoWidget::KlineInfoWidget(QWidget* content, QWidget* parent)
    : QWidget(parent), BaseState(this), ChartParamsMixin(this), m_content(content ? content : new QWidget(this))
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_content);
    // Follows the creation of the stack because rebuild() works on it.
    SkinMgr::follow(this, [this] { rebuild(); });
    initState();
}

void KlineInfoWidget::onLongPressUpdate(const candlegraph::CandleMo& bar, const candlegraph::CandleMo& previous,
                                        int period, const QuoteMo& quote)
{
    setState([&] {
        m_reading = true;
        m_high = bar.high;
        m_low = bar.low;
        m_open = bar.open;
        m_close = bar.close;
        m_time = bar.time;
        // Time-share bars are measured against the quote's histClose, other periods against the
        // previous bar's close. A close of 102.5 over a reference of 100 gives a change of 2.5 and
        // a percent of 2.5.
        const double reference = period == kTimeSharePeriod ? quote.histClose : previous.close;
        m_change = bar.close - reference;
        // A zero reference reads as no movement rather than an infinite percent.
        m_zeroReference = reference == 0;
        m_changePercent = m_zeroReference ? 0.0 : m_change / reference * 100;
        rebuild();
    });
}

void KlineInfoWidget::onLongPressEnd()
{
    setState([this] {
        // The flag alone decides which page shows; the old figures stay in the fields, unread
        // until the next update overwrites them.
        m_reading = false;
        rebuild();
    });
}

QString KlineInfoWidget::timeText(qint64 epochSeconds)
{
    // Zero means no time, and gives an empty text instead of the epoch's date.
    if (epochSeconds == 0)
        return {};
    // Bar times are the feed's clock (the Beijing wall clock as seconds), not instants.
    return corekit::TimeZoneData::serverClockAt(epochSeconds).toString(QStringLiteral("MM/dd HH:mm:ss"));
}

QString KlineInfoWidget::percentText(double change, double percent, bool zeroReference)
{
    // With a zero reference the percent was set to 0, so the sign is fixed as plus and the text is
    // " +0.00%" whatever the change.
    const bool plus = zeroReference ? true : change >= 0;
    // Only the plus is added by hand, as number() writes the minus itself: 2.5 gives " +2.50%" and
    // -1.234 gives " -1.23%".
    return QStringLiteral(" ") + (plus ? QStringLiteral("+") : QString()) + QString::number(percent, 'f', 2)
           + QStringLiteral("%");
}

QString KlineInfoWidget::changeText(double change, int decimals)
{
    // Zero counts as positive here: with two decimals it reads " +0.00", though valueColor() gives
    // it the neutral colour.
    return QStringLiteral(" ") + (change >= 0 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', decimals);
}

QColor KlineInfoWidget::valueColor(double change)
{
    if (change > 0)
        return QColor::fromRgba(kRise);
    if (change < 0)
        return QColor::fromRgba(kFall);
    return SkinMgr::onSurfaceLow();
}

void KlineInfoWidget::rebuild()
{
    // The old row leaves the stack and the widget tree at once, so a lookup by object name finds
    // only the new one. Its deletion waits for the event loop, in case this call came from an
    // event one of its children is still handling.
    if (m_row) {
        m_stack->removeWidget(m_row);
        m_row->hide();
        m_row->setParent(nullptr);
        m_row->deleteLater();
        m_row = nullptr;
    }
    if (!m_reading) {
        m_stack->setCurrentWidget(m_content);
        return;
    }
    // Read anew on each rebuild, so a change of window mode shows from the next update on.
    m_mini = WindowUtil::instance().isMiniWindow();
    m_row = buildRow(m_mini);
    m_stack->addWidget(m_row);
    m_stack->setCurrentWidget(m_row);
}

QWidget* KlineInfoWidget::buildRow(bool mini)
{
    const int decimals = getMarketCategory().decimal;
    // One colour for all six figures: high, low and open are also tinted by the change, not by
    // their own movement.
    const QColor color = valueColor(m_change);
    auto price = [decimals](double v) { return QString::number(v, 'f', decimals); };

    auto* row = new QWidget(this);
    row->setObjectName(mini ? QStringLiteral("readoutMini") : QStringLiteral("readout"));
    row->setFixedHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);

    auto* timeBlock = new QWidget(row);
    auto* timeColumn = new QVBoxLayout(timeBlock);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setSpacing(0);
    timeColumn->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    auto* timeLabel = new OneLineText(QStringLiteral("时间"), MyTextStyle{12, 400, std::nullopt}, [] { return SkinMgr::onSurface(); }, timeBlock);
    auto* timeValue = new QLabel(timeText(m_time), timeBlock);
    timeValue->setObjectName(QStringLiteral("timeValue"));
    timeValue->setFont(FontTable::digitFont(14, 600));
    // A plain QLabel has no colour callback like the caption above it, so its colour is set once
    // here and renewed by the rebuild on a skin change.
    QPalette pal = timeValue->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    timeValue->setPalette(pal);
    timeColumn->addWidget(timeLabel);
    timeColumn->addWidget(timeValue);
    line->addWidget(timeBlock);

    struct Pair { QString label; QString value; };
    // The order matters to the mini layout, which takes the entries two by two: high over low,
    // open over close, percent over change.
    const Pair pairs[6] = {
        {QStringLiteral("高"), price(m_high)},
        {QStringLiteral("低"), price(m_low)},
        {QStringLiteral("开"), price(m_open)},
        {QStringLiteral("收"), price(m_close)},
        {QStringLiteral("幅"), percentText(m_change, m_changePercent, m_zeroReference)},
        {QStringLiteral("额"), changeText(m_change, decimals)},
    };
    if (!mini) {
        for (const Pair& pair : pairs) {
            line->addSpacing(kGap);
            line->addWidget(makePair(pair.label, pair.value, color, row));
        }
    } else {
        for (int column = 0; column < 3; ++column) {
            line->addSpacing(kGap);
            auto* box = new QWidget(row);
            box->setObjectName(QStringLiteral("column_%1").arg(column));
            auto* stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            const int width = column == 2 ? kMiniBoxWidth : 0;
            for (int i = 0; i < 2; ++i) {
                // Column 1, for example, takes entries 2 and 3. Adding a figure means changing the
                // array size and these loop bounds together.
                const Pair& pair = pairs[column * 2 + i];
                stack->addWidget(makePair(pair.label, pair.value, color, box, width));
            }
            line->addWidget(box);
        }
    }
    // Takes the leftover width, keeping the figures packed to the left.
    line->addStretch(1);
    return row;
}

} // namespace app::chart
