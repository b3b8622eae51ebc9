/*
 * Fills the bodies of nine indicator settings dialogs: the constructors add their rows from top to
 * bottom, then an introduction with a web page path, and call finishContent last. The rows are
 * given no values, only getter and setter functions that reach into the dialog's m_modify, often
 * through raw pointers to its fields. Those pointers hold because m_modify is a member of the
 * dialog the rows belong to. The vip helpers make such accessors for numbers and colours,
 * buildPatternMarks serves the three candle pattern dialogs, and callbacks given to onRedraw
 * repaint their widgets.
 */
#include "app/indicators/configdialogs.h"

#include "app/chart/chartcontrolkit.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app::indicators {

using candlegraph::IndicatorConfigItemMo;
using chart::uiFont;

namespace {

// A box whose setter keeps the whole part of the value and redraws.
NumberBox::Options vipWholeNumber(qint64* field, double min, double max, IndicatorConfigDialog* dialog, int width = 248)
{
    // The limits are only handed to the box as its rules; the setter below does no clamping of its
    // own.
    NumberBox::Options o;
    o.rules.min = min;
    o.rules.max = max;
    o.width = width;
    // The box works in double while the field is an integer, hence the conversion here and the cut
    // in the setter. The field pointer is captured by value and must outlive the box.
    o.get = [field] { return double(*field); };
    // Truncation goes toward zero, so 4.9 is stored as 4, not 5.
    o.set = [field, dialog](double v) {
        *field = qint64(std::trunc(v));
        // Called after the store, so that whatever is redrawn reads the new value.
        dialog->redraw();
    };
    return o;
}

// A box over a decimal value, the fraction kept; redraws after every change.
NumberBox::Options vipDecimal(double* field, double min, double max, IndicatorConfigDialog* dialog)
{
    // No width is set here, so a decimal box keeps the default of NumberBox, where a whole number
    // box gets 248 or the caller's width.
    NumberBox::Options o;
    o.rules.min = min;
    o.rules.max = max;
    o.get = [field] { return *field; };
    // The value is stored as it comes: 14.5 stays 14.5, where the whole number setter would leave
    // 14.
    o.set = [field, dialog](double v) {
        *field = v;
        dialog->redraw();
    };
    return o;
}

std::function<quint32()> vipColorOf(quint32* c)
{
    // The pointer is captured, not the colour, so each call returns the colour as it is now and a
    // change made elsewhere in the dialog is seen.
    return [c] { return *c; };
}
std::function<void(quint32)> vipSetColor(quint32* c)
{
    // Only stores the colour; unlike the number setters it does not call redraw itself.
    return [c](quint32 v) { *c = v; };
}

} // namespace

// ---- SMC

SmcConfigDialog::SmcConfigDialog(const candlegraph::SmcConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("SmcConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    using candlegraph::SmcConfigMo;
    // _buildBlockMarketStructureUi
    addGap(18);
    addSectionHeader(QStringLiteral("市场结构"));
    // The pointer to member tells the builder which structure of m_modify to bind, so the internal
    // and swing sections share one layout and differ only in label and target.
    buildDisplayStructureUi(QStringLiteral("显示内部结构"), &SmcConfigMo::internalSb);
    addGap(12);
    buildDisplayStructureUi(QStringLiteral("显示摆动结构"), &SmcConfigMo::swingSb);
    addDivider(12, 0);
    // _buildBlockOrderUi
    addGap(18);
    addSectionHeader(QStringLiteral("订单块"));
    // Same scheme as the structures: one builder, called once for each order block member.
    buildDisplayOrderUi(QStringLiteral("显示内部订单块"), &SmcConfigMo::internalOb);
    addGap(12);
    buildDisplayOrderUi(QStringLiteral("显示摆动订单块"), &SmcConfigMo::swingOb);
    addDivider(12, 0);
    // _buildBlockEqHighLowUi
    addGap(18);
    addSectionHeader(QStringLiteral("等高/等低点"));
    addSwitchRow(QStringLiteral("显示等高/等低点"), [this] { return m_modify.eq.enable; },
                 [this](bool on) { m_modify.eq.enable = on; });
    // Limited to 1 to 5 and 200 wide instead of the helper's default 248, as is the other number
    // row of this dialog.
    addNumberRow(QStringLiteral("K线数量"), vipWholeNumber(&m_modify.eq.len, 1, 5, this, 200));
    addDivider(12, 0);
    // _buildBlockFvgUi
    addGap(18);
    addSectionHeader(QStringLiteral("公允价值缺口"));
    addSwitchRow(QStringLiteral("显示公允价值缺口"), [this] { return m_modify.fvg.enable; },
                 [this](bool on) { m_modify.fvg.enable = on; });
    // A separate flag from the switch above: turning the gaps off leaves the stored isAuto value
    // as it was.
    addSwitchRow(QStringLiteral("自动过滤"), [this] { return m_modify.fvg.isAuto; },
                 [this](bool on) { m_modify.fvg.isAuto = on; });
    addColorRow(QStringLiteral("多头公允价值缺口颜色"), vipColorOf(&m_modify.fvg.bullColor), vipSetColor(&m_modify.fvg.bullColor));
    addGap(12);
    addColorRow(QStringLiteral("空头公允价值缺口颜色"), vipColorOf(&m_modify.fvg.bearColor), vipSetColor(&m_modify.fvg.bearColor));
    addGap(12);
    addNumberRow(QStringLiteral("FVG延伸距离"), vipWholeNumber(&m_modify.fvg.extend, 1, 50, this, 200));
    addDivider(12, 0);
    addIntro(QStringLiteral("聪明钱指标通过市场结构逆转与突破、订单块识别机构资金成交区域、价值缺口趋势失衡的回踩机会、"
                            "等高等低点的潜在反转信号，精准把握信号，适配多级别行情，助力捕捉反转与延续机会。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=smc"));
    // Comes after the last row, as in the other constructors here; add new rows above it.
    finishContent();
}

void SmcConfigDialog::buildDisplayStructureUi(const QString& label,
                                              candlegraph::StructureConfigMo candlegraph::SmcConfigMo::*sb)
{
    // Resolved once to an address inside m_modify. The lambdas then need only s, which stays valid
    // as long as the dialog does.
    candlegraph::StructureConfigMo* s = &(m_modify.*sb);
    addSwitchRow(label, [s] { return s->enable; }, [s](bool on) { s->enable = on; });
    // _buildItemStructureUi: the option picker and, 12 apart, the colour picker.
    const auto structureRow = [this](const QString& rowLabel, qint64* option, quint32* color) {
        // Holds the two controls side by side, so that addLabelRow can take them as a single
        // right-hand widget.
        auto* right = new QWidget(contentWidget());
        auto* h = new QHBoxLayout(right);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        // _buildOptionStructureUi
        OptionBox::Options o;
        o.kind = OptionBox::Kind::choice;
        o.choices = {QStringLiteral("全部"), QStringLiteral("BOS"), QStringLiteral("CH")};
        // Passes 1 and 2 through and reads anything else as 0, the first choice. A stored 7 is
        // thus shown as 0, while the field keeps 7 until a choice is made.
        o.get = [option] { return double(*option == 1 || *option == 2 ? *option : 0); };
        o.set = [option](double v) { *option = qint64(v); };
        auto* picker = new OptionBox(this, std::move(o), right);
        // The name is not unique: the dialog has four of these pickers, two for each structure, so
        // a lookup by name must expect several.
        picker->setObjectName(QStringLiteral("structureOption"));
        // The picker is created here by hand, so it has to be registered for repainting here too.
        onRedraw([picker] { picker->update(); });
        h->addWidget(picker);
        h->addWidget(makeColorPicker(vipColorOf(color), vipSetColor(color), right));
        addLabelRow(rowLabel, right);
    };
    // The lambda copies the field addresses into the accessors, so nothing refers to this
    // function's locals after it returns.
    structureRow(QStringLiteral("多头结构"), &s->bullOption, &s->bullColor);
    addGap(12);
    structureRow(QStringLiteral("空头结构"), &s->bearOption, &s->bearColor);
}

// Accepts a block type that has enable, bullColor and bearColor; Ob is deduced from the member
// pointer. The body is in this source file, so code in another one cannot instantiate it from
// there.
template <class Ob>
void SmcConfigDialog::buildDisplayOrderUi(const QString& label, Ob candlegraph::SmcConfigMo::*ob)
{
    // Same lifetime rule as in the structure builder: the address points into m_modify and is
    // captured by value.
    Ob* o = &(m_modify.*ob);
    addSwitchRow(label, [o] { return o->enable; }, [o](bool on) { o->enable = on; });
    addColorRow(QStringLiteral("多头订单块颜色"), vipColorOf(&o->bullColor), vipSetColor(&o->bullColor));
    addGap(12);
    addColorRow(QStringLiteral("空头订单块颜色"), vipColorOf(&o->bearColor), vipSetColor(&o->bearColor));
}

// ---- FBR

FbrConfigDialog::FbrConfigDialog(const candlegraph::FbrConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("FbrConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    // _buildBlockParamsUi
    addGap(18);
    addSectionHeader(QStringLiteral("触发参数"));
    // Uses the decimal helper because the range starts at 0.1, which a whole number box would cut
    // to 0.
    addNumberRow(QStringLiteral("突破阈值"), vipDecimal(&m_modify.threshold, 0.1, 1200, this));
    addDivider(12, 0);
    // _buildBlockOrderUi
    addGap(18);
    addSectionHeader(QStringLiteral("订单块"));
    // The braced list needs both blocks to be of one type. The lambdas capture the pointer ob by
    // value; by reference they would dangle once the loop moves on.
    for (auto* ob : {&m_modify.internalOb, &m_modify.swingOb}) {
        // The header already stands above the first block, so only the second one gets a
        // separating gap.
        if (ob == &m_modify.swingOb)
            addGap(18);
        // The label is chosen by address, so it stays right even if the order of the list changes.
        addSwitchRow(ob == &m_modify.internalOb ? QStringLiteral("显示内部订单块") : QStringLiteral("显示摆动订单块"),
                     [ob] { return ob->enable; }, [ob](bool on) { ob->enable = on; });
        addColorRow(QStringLiteral("多头订单块颜色"), vipColorOf(&ob->bullColor), vipSetColor(&ob->bullColor));
        addGap(18);
        addColorRow(QStringLiteral("空头订单块颜色"), vipColorOf(&ob->bearColor), vipSetColor(&ob->bearColor));
    }
    addDivider(12, 0);
    addIntro(QStringLiteral("假突破指价格短暂突破关键位置后迅速反向。在聪明钱交易策略中，这被称为“流动性获取”，即聪明钱利用散户止损单制造波动。"
                            "假突破雷达可帮助交易者识别这一现象，抓住潜在反转机会。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=radar"));
    finishContent();
}

// ---- VP

VpConfigDialog::VpConfigDialog(const candlegraph::VpConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("VpConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    addGap(18);
    addSectionHeader(QStringLiteral("参数设置"));
    addGap(18);
    addNumberRow(QStringLiteral("范围"), vipWholeNumber(&m_modify.range, 1, 200, this));
    addGap(18);
    addNumberRow(QStringLiteral("数量"), vipWholeNumber(&m_modify.num, 1, 100, this));
    addGap(18);
    // The only number in this dialog that may be 0; the two above start at 1.
    addNumberRow(QStringLiteral("价值区域"), vipWholeNumber(&m_modify.worth, 0, 100, this));
    addGap(18);
    addSectionHeader(QStringLiteral("颜色设置"));
    // Pairs each label with the field it edits, in display order. A further colour needs only one
    // more line here.
    const std::pair<QString, quint32*> colors[] = {
        {QStringLiteral("上涨颜色成交量"), &m_modify.riseVolumeColor},
        {QStringLiteral("下跌颜色成交量"), &m_modify.fallVolumeColor},
        {QStringLiteral("上涨数值成交量"), &m_modify.riseValueColor},
        {QStringLiteral("下跌数值成交量"), &m_modify.fallValueColor},
        {QStringLiteral("控制点"), &m_modify.pocColor},
    };
    for (const auto& [label, c] : colors) {
        addGap(18);
        // The helpers copy the pointer, so the rows do not depend on the local array, which ends
        // with the constructor.
        addColorRow(label, vipColorOf(c), vipSetColor(c));
    }
    addDivider(12, 0);
    addIntro(QStringLiteral("筹码峰指标，专为分析用户自定义时间段内的成交量在不同价格区间的分布而设计。它通过可视化柱状图，"
                            "直观展示市场在特定价格上的交易活跃度，帮助识别成交密集区域、趋势方向及潜在突破信号。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=chip_peak"));
    finishContent();
}

// ---- the three patterns

namespace {

// _buildBlockColorUi: the two marks, each a switch over its colour.
void buildPatternMarks(IndicatorConfigDialog* dialog, IndicatorConfigItemMo* icon0, IndicatorConfigItemMo* icon1)
{
    // The labels are fixed texts shared by the dialogs that call this; only the two icon records
    // differ.
    for (const auto& [label, icon] : {std::pair{QStringLiteral("DRAWICON0"), icon0}, std::pair{QStringLiteral("DRAWICON1"), icon1}}) {
        // A plain copy of the pointer is needed because C++17 does not let a lambda capture a
        // structured binding.
        IndicatorConfigItemMo* it = icon;
        dialog->addSwitchRow(label, [it] { return it->enable; }, [it](bool on) { it->enable = on; });
        dialog->addColorRow(QStringLiteral("样式颜色"), [it] { return it->lineColor; }, [it](quint32 c) { it->lineColor = c; });
    }
    // The divider belongs to the helper, which is why callers add their first number row straight
    // after it without a gap.
    dialog->addDivider(18, 18);
}

QStringList patternChoices(const std::vector<candlegraph::IndicatorOptionMo>& options)
{
    // Keeps the names in the order of the options, so a position in the result is the same
    // position in the source list. An empty list gives no choices.
    QStringList out;
    for (const auto& o : options)
        out << o.name;
    return out;
}

} // namespace

PinBarConfigDialog::PinBarConfigDialog(const candlegraph::PinBarConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("PinBarConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    // Called first because it appends to the column: the marks stand above the number rows.
    buildPatternMarks(this, &m_modify.icon0, &m_modify.icon1);
    addNumberRow(QStringLiteral("N"), vipWholeNumber(&m_modify.n, 1, 100, this));
    addGap(18);
    addNumberRow(QStringLiteral("SHORT"), vipWholeNumber(&m_modify.shortValue, 1, 100, this));
    addGap(18);
    addNumberRow(QStringLiteral("LONG"), vipWholeNumber(&m_modify.longValue, 1, 100, this));
    // Built once, since the rows for the previous and the current candle offer the same names;
    // each writes its own field.
    const QStringList choices = patternChoices(candlegraph::PinBarConfigMo::options());
    addGap(18);
    addChoiceRow(QStringLiteral("PinBar前一根K线"), choices, [this] { return m_modify.previous; },
                 [this](qint64 v) { m_modify.previous = v; });
    addGap(18);
    addChoiceRow(QStringLiteral("PinBar当前K线"), choices, [this] { return m_modify.current; },
                 [this](qint64 v) { m_modify.current = v; });
    addDivider(18, 0);
    addIntro(QStringLiteral("PinBar是一种具有长影线的K线形态，通常表现为实体较小，影线较长。影线可以是上影线或下影线，分别代表市场在某一方向上的强烈拒绝。"
                            "PinBar是裸K交易体系中的重要反转信号，表明多空力量出现短暂失衡，短期内行情可能反转。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=pinbar"));
    finishContent();
}

PglConfigDialog::PglConfigDialog(const candlegraph::PglConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("PglConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    buildPatternMarks(this, &m_modify.icon0, &m_modify.icon1);
    addNumberRow(QStringLiteral("N"), vipWholeNumber(&m_modify.n, 1, 100, this));
    addGap(18);
    addNumberRow(QStringLiteral("长度"), vipWholeNumber(&m_modify.length, 1, 100, this));
    addGap(18);
    // The list is needed by one row only, so it is built in place.
    addChoiceRow(QStringLiteral("位置"), patternChoices(candlegraph::PglConfigMo::options()),
                 [this] { return m_modify.location; }, [this](qint64 v) { m_modify.location = v; });
    addDivider(18, 0);
    addIntro(QStringLiteral("孕线由两根K线组成，左侧K线（母线）完全包住右侧K线（子线），即母线的最高点高于子线的最高点，母线的最低点低于子线的最低点。"
                            "孕线形态表明市场进入收敛状态，多空力量暂时平衡，行情可能进入盘整或反转。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=pregnancyline"));
    finishContent();
}

EpiConfigDialog::EpiConfigDialog(const candlegraph::EpiConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("EpiConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    buildPatternMarks(this, &m_modify.icon0, &m_modify.icon1);
    // Like the other pattern dialogs, the numbers here are whole and limited to 1 to 100.
    addNumberRow(QStringLiteral("N"), vipWholeNumber(&m_modify.n, 1, 100, this));
    addGap(18);
    addNumberRow(QStringLiteral("影线占比"), vipWholeNumber(&m_modify.shadowLine, 1, 100, this));
    addDivider(18, 0);
    addIntro(QStringLiteral("吞没形态由两根K线组成，右侧K线完全包住左侧K线，即右侧K线的最高点高于左侧K线的最高点，右侧K线的最低点低于左侧K线的最低点。"
                            "吞没形态表明市场力量发生显著变化，可能预示趋势反转。"),
             QStringLiteral("/activities/2025/indicator_intro/index.html?type=swallowing"));
    finishContent();
}

// ---- the AI drawings

AiTrendConfigDialog::AiTrendConfigDialog(const candlegraph::AiTrendConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("AiTrendConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    addGap(18);
    // The period is held as a double, so it goes through the decimal helper, and a fraction that
    // is entered is kept.
    addNumberRow(QStringLiteral("周期"), vipDecimal(&m_modify.period.value, 1, 200, this));
    addGap(18);
    addColorRow(QStringLiteral("支撑线"), vipColorOf(&m_modify.support.lineColor), vipSetColor(&m_modify.support.lineColor));
    addGap(18);
    addColorRow(QStringLiteral("阻力线"), vipColorOf(&m_modify.resistance.lineColor),
                vipSetColor(&m_modify.resistance.lineColor));
    addDivider(18, 0);
    addIntro(QStringLiteral("趋势线由两种线组成，k线下方的蓝色趋势线充当支撑位，k线上方的黄色趋势线充当市场阻力位，实线是指标能够确定的趋势线，"
                            "虚线部分是趋势延续的建议方向，以及价格和趋势线之间潜在相互作用的区域。"),
             QStringLiteral("/app_pages/pages/AIPaint/index.html?first=qushi"));
    finishContent();
}

FibonacciLevelRow::FibonacciLevelRow(int position, double level, std::function<bool()> selected,
                                     std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_position(position), m_level(level), m_selected(std::move(selected))
{
    // The row has a fixed height and keeps no selected flag. It asks the function it was given, so
    // the dialog's list of levels stays the one source of the state.
    setFixedHeight(50);
    takeTaps(std::move(onTap));
}

QString FibonacciLevelRow::text() const
{
    // One decimal is always written, so 50 shows as 50.0. Position 2 with 23.6 gives "Level 2
    // 23.6".
    return QStringLiteral("Level %1   %2").arg(m_position).arg(QString::number(m_level, 'f', 1));
}

void FibonacciLevelRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read once for the whole pass, so that the fill, the font weight and the text colour agree.
    const bool on = selected();
    QPainterPath box;
    // The 0.5 pen is centred on the path and reaches 0.25 to each side. Without this inset its
    // outer half would fall outside the widget and be clipped.
    box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
    if (on) {
        p.fillPath(box, SkinMgr::zviplight());
    } else {
        // No brush is set, so an unselected row gets an outline only and the background shows
        // through.
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.drawPath(box);
    }
    // Painted over the box but before the text, so the hover tint does not cover the label.
    if (isHovered())
        paintHoverFill(p, 2);
    p.setFont(uiFont(15, on ? 600 : 400));
    p.setPen(on ? SkinMgr::onzviplight() : SkinMgr::onSurface());
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The small check mark at the end of every row.
    p.setFont(uiFont(12));
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("✓"));
}

const std::array<double, 9>& AiFibonacciConfigDialog::fixedLevels()
{
    // Created on first use and kept until the program ends, so the returned reference stays valid.
    // The values are matched by exact double equality: a stored 61.8 belongs to level 5, while
    // 61.81 belongs to none. The order here also sets the row numbers.
    static const std::array<double, 9> levels{0.0, 23.6, 38.2, 50.0, 61.8, 88.6, 100.0, 161.8, 261.8};
    return levels;
}

AiFibonacciConfigDialog::AiFibonacciConfigDialog(const candlegraph::AiFibonacciConfigMo& record, Confirm confirm,
                                                 QWidget* parent)
    : ConfigDialogOf(QStringLiteral("AiFibonacciConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm),
                     parent)
{
    addGap(18);
    addNumberRow(QStringLiteral("深度"), vipDecimal(&m_modify.depth.value, 1, 400, this));
    addDivider(18, 18);
    addColorRow(QStringLiteral("周期线"), vipColorOf(&m_modify.periodLine.lineColor),
                vipSetColor(&m_modify.periodLine.lineColor));
    addGap(18);
    addColorRow(QStringLiteral("水平线"), vipColorOf(&m_modify.levelLine.lineColor),
                vipSetColor(&m_modify.levelLine.lineColor));
    addBand(8);
    addGap(18);
    for (std::size_t i = 0; i < fixedLevels().size(); ++i) {
        // Copied for each round, because the two lambdas below keep it after the loop has ended.
        const double level = fixedLevels()[i];
        auto* row = new FibonacciLevelRow(
            int(i) + 1, level,
            [this, level] {
                const auto& l = *m_modify.levels;
                return std::find(l.begin(), l.end(), level) != l.end();
            },
            [this, level] { toggleLevel(level); }, contentWidget());
        // Numbered from 1 like the visible position, giving fibLevel1 to fibLevel9.
        row->setObjectName(QStringLiteral("fibLevel%1").arg(i + 1));
        // Lets the redraw at the end of toggleLevel repaint the row, as the row itself is not told
        // of the change.
        onRedraw([row] { row->update(); });
        addToColumn(row);
        addGap(18);
    }
    addBand(8);
    addIntro(QStringLiteral("斐波那契回调线作为常用技术指标，被交易者用来识别支撑位、阻力位、入场点、出场点。\n具有提前性，可以帮助交易者更好地提前布局。"),
             QStringLiteral("/app_pages/pages/AIPaint/index.html?first=feibo"));
    finishContent();
}

QList<FibonacciLevelRow*> AiFibonacciConfigDialog::levelRows() const
{
    // Searches the widget tree instead of keeping a list, which works because the rows are created
    // under contentWidget().
    return contentWidget()->findChildren<FibonacciLevelRow*>();
}

void AiFibonacciConfigDialog::toggleLevel(double level)
{
    // The list is held by pointer and may be absent; the first tap then creates it and leaves just
    // the tapped level in it.
    if (!m_modify.levels)
        m_modify.levels = std::make_shared<std::vector<double>>();
    auto& l = *m_modify.levels;
    // A level that comes back is added at the end, so the list follows the order of taps, not of
    // values. From 0, 50, 100, tapping 50 gives 0, 100, and tapping it again gives 0, 100, 50.
    if (const auto it = std::find(l.begin(), l.end(), level); it != l.end())
        l.erase(it);
    else
        l.push_back(level);
    // Needed after either branch, since the rows read their state from the list only when they
    // repaint.
    redraw();
}

AiVpcConfigDialog::AiVpcConfigDialog(const candlegraph::AiVpcConfigMo& record, Confirm confirm, QWidget* parent)
    : ConfigDialogOf(QStringLiteral("AiVpcConfigDialog"), ConfirmLook::highlighted, record, std::move(confirm), parent)
{
    addGap(18);
    addNumberRow(QStringLiteral("周期"), vipDecimal(&m_modify.period.value, 1, 30, this));
    addGap(18);
    // The count is also held as a double and takes the decimal helper, with a range of 1 to 10.
    addNumberRow(QStringLiteral("支撑/阻力数量"), vipDecimal(&m_modify.count.value, 1, 10, this));
    addDivider(18, 18);
    // One pass for support and one for resistance, with the gap placed only between them.
    for (auto* item : {&m_modify.support, &m_modify.resistance}) {
        if (item == &m_modify.resistance)
            addGap(18);
        IndicatorConfigItemMo* it = item;
        // The width getter cuts the fraction: a stored 1.5 reads as 1, while the field keeps 1.5
        // until a new width is set. The setter stores the width exactly as it is given.
        addWidthColorRow(
            it == &m_modify.support ? QStringLiteral("支撑线") : QStringLiteral("阻力线"),
            [it] { return std::trunc(it->lineSize); }, [it](double w) { it->lineSize = w; },
            [it] { return it->lineColor; }, [it](quint32 c) { it->lineColor = c; });
    }
    addDivider(18, 0);
    addIntro(QStringLiteral("价格在水平支撑位阻力位之间进行波动的阶段，视作震荡行情，可利用VPC指标高抛低吸；\n当价格突破阻力位，意味着市场处于上涨趋势，反之，支撑位被突破时，市场处于下跌趋势。"),
             QStringLiteral("/app_pages/pages/AIPaint/index.html?first=vpc"));
    finishContent();
}

} // namespace app::indicators
