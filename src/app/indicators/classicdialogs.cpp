/*
 * Builds the settings dialogs for seven chart indicators on a shared dialog base. Each constructor
 * adds its rows in order, binds them straight to fields of m_modify through small getters and
 * setters, and ends with finishContent(). The rows hold pointers into m_modify, so it has to stay
 * in place for as long as they exist. Three of the dialogs describe their rows as a table and let
 * buildOscillatorRows() lay them out; the others add them one by one.
 */
#include "app/indicators/configdialogs.h"

#include "app/chart/head/chartswitch.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace app::indicators {

using candlegraph::IndicatorConfigItemMo;

namespace {

IndicatorNumberRules classicRange(double min, double max)
{
    // Only the limits are set; the remaining rules keep their defaults.
    IndicatorNumberRules r;
    r.min = min;
    r.max = max;
    return r;
}

// A box over an item's value, the fraction kept.
NumberBox::Options classicItemValue(IndicatorConfigItemMo* item, double max, IndicatorConfigDialog* dialog,
                                    bool redraw)
{
    // The item and dialog pointers are kept by the callbacks, so both must outlive the box. The
    // redraw flag decides whether a new value refreshes the dialog at once: the oscillator rows
    // ask for it, while the moving-average rows and the BOLL period do not.
    NumberBox::Options o;
    o.rules = classicRange(1, max);
    o.get = [item] { return item->value; };
    o.set = [item, dialog, redraw](double v) {
        item->value = v;
        if (redraw)
            dialog->redraw();
    };
    return o;
}

} // namespace

// Builds four rows, one per moving average, each pairing a check box with a value box over the
// same item. The check box switches the line on or off, and the value box accepts input only while
// the line is on.
MaConfigDialog::MaConfigDialog(const candlegraph::MaConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("MaConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent)
{
    addSectionHeader(QStringLiteral("均线参数设置"), QStringLiteral("参数范围1-999"));
    // Pointers to members let one loop reach the four separately named fields.
    IndicatorConfigItemMo candlegraph::MaConfigMo::*lines[4] = {&candlegraph::MaConfigMo::ma1,
                                                                 &candlegraph::MaConfigMo::ma2,
                                                                 &candlegraph::MaConfigMo::ma3,
                                                                 &candlegraph::MaConfigMo::ma4};
    for (int i = 0; i < 4; ++i) {
        // This is the address of the field, not a copy, so the callbacks see new values even if
        // m_modify is assigned as a whole.
        IndicatorConfigItemMo* item = &(m_modify.*lines[i]);
        addGap(12);
        auto* row = new QWidget(contentWidget());
        row->setFixedHeight(45);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(18);
        // The check box works on its own small model, separate from the item. The dialog owns that
        // model and frees it in the destructor.
        m_items[std::size_t(i)] = new chart::CheckBoxItemMo{item->name, item->enable};
        chart::CheckBoxItemMo* check = m_items[std::size_t(i)];
        auto* box = new chart::CheckBoxItemWidget(
            *check,
            [this, item](chart::CheckBoxItemMo&, chart::CheckBoxItemWidget*) {
                // Only the item changes here. The model's tick is brought in line by the
                // onRedraw() callback below, which is why redraw() must follow.
                item->enable = !item->enable;
                redraw();
            },
            SkinMgr::onSurface(), row);
        box->setObjectName(QStringLiteral("maCheck%1").arg(i + 1));
        h->addWidget(box, 1);
        // The label and its check box need more room than a 248 box leaves in a 328 row.
        NumberBox::Options o = classicItemValue(item, 999, this, false);
        // In a 328 row with a spacing of 18, a width of 200 leaves 110 for the check box; 248
        // would leave 62.
        o.width = 200;
        NumberBox* number = makeNumberBox(std::move(o), row);
        h->addWidget(number, 0, Qt::AlignVCenter);
        // Copies the item's state to the widgets. After a click that turns a line off, the item's
        // enable is false, so the tick goes and the value box stops taking input.
        onRedraw([check, box, number, item] {
            check->name = item->name;
            check->on = item->enable;
            box->refresh();
            number->setInputEnabled(item->enable);
        });
        addToColumn(row);
    }
    addDivider(12, 0);
    addIntro(QStringLiteral("采用统计学中”移动平均”的原理，将一段时期内的价格平均值连成曲线，用来显示价格的历史波动情况，"
                            "进而反映价格指数未来发展趋势的技术分析方法。"));
    finishContent();
}

MaConfigDialog::~MaConfigDialog()
{
    // The check rows hold references to the items: they go first.
    delete contentWidget();
    // These models were made with new and have no parent widget, so nothing else frees them.
    for (chart::CheckBoxItemMo* item : m_items)
        delete item;
}

BollConfigDialog::BollConfigDialog(const candlegraph::BollConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("BollConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent, true)
{
    addGap(12);
    addHint(QStringLiteral("参数范围1-999"));
    addGap(12);
    // The lambda is called on the spot, just to adjust the options before they are passed on. The
    // period is written without an immediate redraw, and redrawAfterTyping is set in its place.
    addNumberRow(QStringLiteral("周期"), [this] {
        NumberBox::Options o = classicItemValue(&m_modify.period, 999, this, false);
        o.redrawAfterTyping = true;
        return o;
    }());
    const std::pair<QString, IndicatorConfigItemMo*> lines[] = {{QStringLiteral("上线"), &m_modify.upper},
                                                                {QStringLiteral("中线"), &m_modify.middle},
                                                                {QStringLiteral("下线"), &m_modify.lower}};
    for (const auto& [label, item] : lines) {
        addGap(18);
        // A plain copy of the pointer, because C++17 does not let a lambda capture a structured
        // binding. It also keeps the callbacks independent of the local array, which ends with the
        // constructor.
        IndicatorConfigItemMo* it = item;
        addWidthColorRow(
            label, [it] { return it->lineSize; }, [it](double w) { it->lineSize = w; }, [it] { return it->lineColor; },
            [it](quint32 c) { it->lineColor = c; }, true);
    }
    addDivider(12, 0);
    addIntro(QStringLiteral("BOLL指标是股市技术分析的常用工具之一，通过计算股价的“标准差”，再求股价的“信赖区间”"));
    finishContent();
}

AtrConfigDialog::AtrConfigDialog(const candlegraph::AtrConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("AtrConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent)
{
    addGap(18);
    NumberBox::Options o;
    o.rules = classicRange(1, 100);
    // The length is stored as a whole number while the box works with doubles, hence the
    // conversions both ways.
    o.get = [this] { return double(m_modify.len); };
    o.set = [this](double v) {
        // Drops the fraction, so 14.9 is stored as 14. Values from 1 upwards cannot fall to 0 this
        // way. The redraw then lets the box show what was stored and not what was typed.
        m_modify.len = qint64(std::trunc(v));
        redraw();
    };
    addNumberRow(QStringLiteral("长度"), std::move(o));
    addDivider(12, 0);
    addIntro(QStringLiteral("ATR指标（平均真实波幅），通过计算最高价、最低价与前收盘价的最大差值，反映市场波动强度。"
                            "它不预判方向，但能动态调整止损位（如3倍ATR跟踪止盈），量化仓位风险（亏损预算/ATR值），"
                            "并识别趋势动能（低ATR预警变盘）。需搭配趋势指标综合研判。"));
    finishContent();
}

namespace {

// One row of the oscillator dialogs: a line row (value, width, colour) or a value row.
struct OscillatorRow {
    QString label;
    // Not owned; it points into the m_modify of the dialog being built.
    IndicatorConfigItemMo* item;
    bool line;
    // Zero or more gives a plain gap of that size in place of the divider. The value is ignored on
    // the first row.
    int gapBefore = -1; // -1: a divider before the row (none before the first)
};

// Lays out a table of rows and closes it with a divider; the caller still adds the intro and calls
// finishContent(). For the five RSI rows this gives dividers before rows two, three and four, and
// a gap of 8 before row five.
void buildOscillatorRows(IndicatorConfigDialog* dialog, const std::vector<OscillatorRow>& rows)
{
    dialog->addGap(18);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OscillatorRow& r = rows[i];
        if (i > 0) {
            if (r.gapBefore >= 0)
                dialog->addGap(r.gapBefore);
            else
                dialog->addDivider(18, 18);
        }
        // The callbacks outlive the table, which is a temporary in the callers, so they capture
        // the item pointer by value and not the row.
        IndicatorConfigItemMo* it = r.item;
        if (r.line)
            dialog->addLineRow(
                r.label, classicItemValue(it, 999, dialog, true), [it] { return it->lineSize; },
                [it](double w) { it->lineSize = w; }, [it] { return it->lineColor; },
                [it](quint32 c) { it->lineColor = c; });
        else
            dialog->addNumberRow(r.label, classicItemValue(it, 999, dialog, true));
    }
    dialog->addDivider(12, 0);
}

} // namespace

// The base class has set up m_modify before this body runs, so its names and addresses can be used
// in the table. The names are read once, here; unlike the moving-average labels they are not
// refreshed on redraw. The signal row has a value but no width or colour.
MacdConfigDialog::MacdConfigDialog(const candlegraph::MacdConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("MacdConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent)
{
    // Each row is labelled by its own item's name: the fast line, the slow line, the signal.
    buildOscillatorRows(this, {{m_modify.fastPeriodConfig.name, &m_modify.fastPeriodConfig, true},
                               {m_modify.slowPeriodConfig.name, &m_modify.slowPeriodConfig, true},
                               {m_modify.signalPeriodConfig.name, &m_modify.signalPeriodConfig, false}});
    addIntro(QStringLiteral("指数平滑移动平均线，是从双指数移动平均线发展而来的，由快的指数移动平均线（EMA12）减去慢的指数移动平均线（EMA26）"
                            "得到快线DF再用2×（快线DF-DF的9日加权移动均线DEA）得到MACD"));
    finishContent();
}

// All three rows are line rows with value, width and colour, under fixed labels and not the items'
// own names.
KdjConfigDialog::KdjConfigDialog(const candlegraph::KdjConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("KdjConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent)
{
    buildOscillatorRows(this, {{QStringLiteral("周期3"), &m_modify.kConfig, true},
                               {QStringLiteral("周期2"), &m_modify.dConfig, true},
                               {QStringLiteral("周期1"), &m_modify.jConfig, true}});
    addIntro(QStringLiteral("又叫随机指标，起先用于期货市场的分析，后被广泛用于股市的中短期趋势分析，是期货和股票市场上最常用的技术分析工具。"));
    finishContent();
}

// Three line rows are followed by two value rows. The 8 on the last one replaces its divider,
// which keeps the two value rows together as a pair.
RsiConfigDialog::RsiConfigDialog(const candlegraph::RsiConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("RsiConfigDialog"), ConfirmLook::plain, record, std::move(confirm), parent)
{
    buildOscillatorRows(this, {{QStringLiteral("周期1"), &m_modify.period1Config, true},
                               {QStringLiteral("周期2"), &m_modify.period2Config, true},
                               {QStringLiteral("周期3"), &m_modify.period3Config, true},
                               {QStringLiteral("超买"), &m_modify.overbought, false},
                               {QStringLiteral("超卖"), &m_modify.oversold, false, 8}});
    addIntro(QStringLiteral("相对强弱指数RS是根据一定时期内上涨点数和涨跌点数之和的比率制作出的一种技术曲线。能够反映出市场在一定时期内的景气程度。"));
    finishContent();
}

// Like the ATR dialog it edits one whole-number length from 1 to 100, but it uses the highlighted
// confirm look and gives the intro a page path as well.
AstConfigDialog::AstConfigDialog(const candlegraph::AstConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("AstConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    addGap(18);
    NumberBox::Options o;
    o.rules = classicRange(1, 100);
    o.get = [this] { return double(m_modify.atrLen); };
    // Stores the whole part and leaves the typed text as it is.
    o.set = [this](double v) { m_modify.atrLen = qint64(std::trunc(v)); };
    addNumberRow(QStringLiteral("长度"), std::move(o));
    addDivider(12, 0);
    addIntro(QStringLiteral("银弹指标由多策略融合，监测主力埋伏区、多周期趋势跟踪、识别大单入场加速，从趋势遇阻、转向到加速，"
                            "捕捉行情演变的每一个重要节点，帮助投资者精准出击。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=silver_bullet"));
    finishContent();
}

} // namespace app::indicators
