/*
 * Builds the editor for one indicator alert and passes its contents to the service behind the
 * saveWarn and deleteWarn overrides. The constructor fills the period, parameters and lines from
 * the family's defaults, lays a stored alert over them when editing, and only then creates the
 * controls, which take their first values from those members. From then on the change handlers
 * write each input back, so a save reads the members and not the widgets. A successful save or
 * delete closes the panel; a failed one leaves it open with its input.
 */
#include "app/alerts/indicatoralertpanels.h"

#include "app/alerts/alerteditorkit.h"
#include "app/alerts/indexwarnmag.h"
#include "app/core/collectdatamag.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/numberstepper.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Bounds of each parameter stepper. The hint text above the parameter rows spells out the same 3
// and 360, so the two have to change together.
constexpr int kPanelParamMin = 3;
constexpr int kPanelParamMax = 360;
// Starting value of each line, equal to one step of the value stepper.
constexpr double kDefaultValue = 0.01;

QLabel* panelLabel(const QString& text, const QFont& font, bool low, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // The callback may run after this function has returned, so it captures the label pointer and
    // low by value.
    SkinMgr::follow(l, [l, low] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, low ? SkinMgr::onSurfaceLow() : SkinMgr::onSurface());
        l->setPalette(pal);
    });
    return l;
}

QHBoxLayout* sectionTitle(const QString& title, const QString& hint, QWidget* parent, QVBoxLayout* into)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 14, 0, 6);
    row->setSpacing(8);
    row->addWidget(panelLabel(title, FontTable::uiFont(15, 500), false, parent));
    if (!hint.isEmpty())
        row->addWidget(panelLabel(hint, FontTable::uiFont(12), true, parent));
    row->addStretch(1);
    into->addLayout(row);
    return row;
}

// The returned row already ends in a stretch after its label, so whatever the caller adds lands at
// the right edge.
QHBoxLayout* fieldRow(const QString& label, QWidget* parent, QVBoxLayout* into)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* l = panelLabel(label, FontTable::uiFont(14), false, parent);
    l->setObjectName(QStringLiteral("indicatorFieldLabel"));
    row->addWidget(l);
    row->addStretch(1);
    into->addLayout(row);
    return row;
}

} // namespace

// The families are function statics because the panel keeps only a reference to its own. The order
// inside each one is binding: params[i] and lines[i] share their index with m_params and m_lines,
// which saveWarn copies by position into the service's arrays. Reordering the MACD rows, for
// example, would send 12, 26 and 9 to the wrong slots.
const IndicatorAlertPanel::Family& IndicatorAlertPanel::familyOf(IndexType type)
{
    static const Family ma{IndexType::ma, {{QStringLiteral("周期均线"), 5}}, {QStringLiteral("MA")},
                           QStringLiteral("设置MA指标预警"), QStringLiteral("修改MA指标预警")};
    static const Family macd{IndexType::macd,
                             {{QStringLiteral("信号时间段"), 12}, {QStringLiteral("慢速时间段"), 26}, {QStringLiteral("快速时间段"), 9}},
                             {QStringLiteral("DIFF"), QStringLiteral("DEA"), QStringLiteral("MACD")},
                             QStringLiteral("设置MACD指标预警"), QStringLiteral("修改MACD指标预警")};
    static const Family kdj{IndexType::kdj,
                            {{QStringLiteral("周期1（K线）"), 9}, {QStringLiteral("周期2（D线）"), 3}, {QStringLiteral("周期3（J线）"), 3}},
                            {QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("J")},
                            QStringLiteral("设置KDJ指标预警"), QStringLiteral("修改KDJ指标预警")};
    static const Family boll{IndexType::boll, {{QStringLiteral("周期"), 20}},
                             {QStringLiteral("UP"), QStringLiteral("MID"), QStringLiteral("LOW")},
                             QStringLiteral("设置BOLL指标预警"), QStringLiteral("修改BOLL指标预警")};
    static const Family rsi{IndexType::rsi,
                            {{QStringLiteral("周期1"), 6}, {QStringLiteral("周期2"), 12}, {QStringLiteral("周期3"), 24}},
                            {QStringLiteral("RSI1"), QStringLiteral("RSI2"), QStringLiteral("RSI3")},
                            QStringLiteral("设置RSI指标预警"), QStringLiteral("修改RSI指标预警")};
    switch (type) {
    case IndexType::ma: return ma;
    case IndexType::macd: return macd;
    case IndexType::kdj: return kdj;
    case IndexType::boll: return boll;
    case IndexType::rsi: return rsi;
    }
    // Reached only by a type outside the five cases, which then gets the MA rows.
    return ma;
}

// The position in this list is not the period code: 日K sits at index 3 but has code 5. The first
// entry is what a new alert starts with, since m_period begins at 0.
const QList<QPair<QString, int>>& IndicatorAlertPanel::periods()
{
    // The hour (4) and the periods the client builds itself are not offered.
    static const QList<QPair<QString, int>> list{{QStringLiteral("1分"), 1}, {QStringLiteral("5分"), 2},
                                                 {QStringLiteral("30分"), 3}, {QStringLiteral("日K"), 5},
                                                 {QStringLiteral("周K"), 6}, {QStringLiteral("月K"), 7},
                                                 {QStringLiteral("季K"), 8}, {QStringLiteral("年K"), 9}};
    return list;
}

// The position is the comparison type that a line stores, so 2 means 等于 and 0 means the line is
// not compared. The order must stay, and cmpItems in the constructor has to list the same indexes.
QStringList IndicatorAlertPanel::comparisons()
{
    return {QStringLiteral("不比较"), QStringLiteral("大于"), QStringLiteral("等于"), QStringLiteral("小于")};
}

// The family is held by reference and must outlive the panel, as the statics of familyOf do.
IndicatorAlertPanel::IndicatorAlertPanel(const Family& family, const MarketCategoryMo& symbol, bool bIsEdit,
                                         std::optional<qint64> existingWarnID, QWidget* parent)
    : QWidget(parent), m_family(family), m_symbol(symbol), m_isEdit(bIsEdit), m_warnId(existingWarnID)
{
    setObjectName(QStringLiteral("indicatorAlertPanel"));
    setMaximumHeight(kMaxHeight);
    // One entry per family row, whatever a stored record holds, so indexing by row below stays
    // within range.
    for (const auto& p : family.params)
        m_params << p.second;
    for (qsizetype i = 0; i < family.lines.size(); ++i)
        m_lines << IndexWarnLine{0, kDefaultValue};
    // A copy, since loadStored may append a period that the shared list lacks. It has to be filled
    // first because loadStored searches it.
    m_periods = periods();
    // Both conditions are needed: loadStored dereferences m_warnId without testing it.
    if (m_isEdit && m_warnId)
        loadStored();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    const QString display = symbol._displayCode().isEmpty() ? symbol.code : symbol._displayCode();
    auto* symbolLine = panelLabel(symbol.cn + QLatin1Char(' ') + display, FontTable::uiFont(15, 500), false, this);
    symbolLine->setObjectName(QStringLiteral("indicatorSymbolLine"));
    symbolLine->setContentsMargins(16, 12, 16, 4);
    col->addWidget(symbolLine);

    // Created without a parent; the scroll area takes ownership in setWidget.
    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(16, 0, 16, 8);
    bodyCol->setSpacing(0);

    sectionTitle(QStringLiteral("周期设置"), {}, body, bodyCol);
    // The select's items are indexes into m_periods, not period codes. Its label callback turns an
    // index into a name, and m_period holds the same index until a save looks up the code.
    QVariantList periodItems;
    for (int i = 0; i < m_periods.size(); ++i)
        periodItems << i;
    m_periodSelect = new CustomDropdownSelect(
        periodItems, m_period, [this](const QVariant& v) { return m_periods.value(v.toInt()).first; }, 160, 36, 0.5, body);
    m_periodSelect->setObjectName(QStringLiteral("indicatorPeriod"));
    connect(m_periodSelect, &CustomDropdownSelect::changed, this, [this](const QVariant& v) {
        m_period = v.toInt();
        m_periodSelect->setValue(v);
    });
    fieldRow(QStringLiteral("K线周期"), body, bodyCol)->addWidget(m_periodSelect);

    sectionTitle(QStringLiteral("当前参数设置"), QStringLiteral("参数设置限制：360≥数值≥3"), body, bodyCol);
    for (qsizetype i = 0; i < family.params.size(); ++i) {
        auto* field = new NumberStepper(m_params[i], kPanelParamMin, kPanelParamMax, 1, true, 160, body);
        field->setObjectName(QStringLiteral("indicatorParam"));
        // Each parsable text counts while it is typed, so the service's range check sees it.
        connect(field, &StepperField::changed, this, [this, i, field](double v) {
            m_params[i] = int(v);
            field->setValue(v);
            update();
        });
        m_paramFields << field;
        fieldRow(family.params[i].first, body, bodyCol)->addWidget(field);
    }

    sectionTitle(QStringLiteral("预警值设置"), {}, body, bodyCol);
    QVariantList cmpItems{0, 1, 2, 3};
    // The handlers capture the line index by value. It stays valid because m_lines keeps its size
    // once the constructor has filled it.
    for (qsizetype i = 0; i < family.lines.size(); ++i) {
        QHBoxLayout* row = fieldRow(family.lines[i], body, bodyCol);
        auto* cmp = new CustomDropdownSelect(
            cmpItems, m_lines[i].cmpType, [](const QVariant& v) { return comparisons().value(v.toInt()); }, 88, 36, 0.5, body);
        cmp->setObjectName(QStringLiteral("indicatorComparison"));
        connect(cmp, &CustomDropdownSelect::changed, this, [this, i, cmp](const QVariant& v) {
            m_lines[i].cmpType = v.toInt();
            cmp->setValue(v);
        });
        // Values below zero are accepted, as lines such as DIFF or J can turn negative.
        auto* value = new NumberStepper(m_lines[i].value, -999, 999, 0.01, false, 160, body);
        value->setObjectName(QStringLiteral("indicatorValue"));
        connect(value, &StepperField::changed, this, [this, i, value](double v) {
            m_lines[i].value = v;
            value->setValue(v);
        });
        m_cmpSelects << cmp;
        m_valueFields << value;
        row->addWidget(cmp);
        row->addWidget(value);
    }
    bodyCol->addStretch(1);

    // The middle part asks for at most 480 of the 600 pixels, leaving 120 for the symbol line and
    // the buttons. A body 350 high gets 350, one 700 high gets 480 and scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The body lies on its host's ground (setWidget turns its fill on).
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Room for the whole middle part when it fits within the panel's 600, else it scrolls.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), kMaxHeight - 120));
    col->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 0);
    buttons->setSpacing(12);
    // A new alert has no delete button, so m_delete and deleteButton() stay null.
    if (m_isEdit) {
        m_delete = alerteditor::button(QStringLiteral("删除"), false, [this] { _onDeleteClick(); }, this);
        buttons->addWidget(m_delete, 1);
    }
    buttons->addWidget(alerteditor::button(QStringLiteral("保存"), true, [this] { _onSaveClick(); }, this), 1);
    col->addLayout(buttons);
}

// Lays the stored alert over the defaults. If the manager has no record for the id, or the record
// belongs to another indicator, the defaults stay untouched.
void IndicatorAlertPanel::loadStored()
{
    const std::optional<STIndexWarn> stored = IndexWarnMag::instance().findWarnByID(*m_warnId);
    if (!stored || stored->iIndexType != int(m_family.type))
        return;
    // A period the list does not offer (the hour, say) is kept as the alert has it.
    const auto at = std::find_if(m_periods.cbegin(), m_periods.cend(),
                                 [&](const QPair<QString, int>& p) { return p.second == stored->iTimeType; });
    if (at != m_periods.cend()) {
        m_period = int(at - m_periods.cbegin());
    } else {
        // With the hour stored (code 4), the eight offered periods gain a ninth entry, 1小时, and
        // m_period becomes 8. Saving without touching the period then sends 4 again.
        m_periods << QPair<QString, int>{periodLabel(stored->iTimeType), stored->iTimeType};
        m_period = int(m_periods.size() - 1);
    }
    // Stops at the shorter list: missing settings keep their defaults and surplus ones are
    // ignored.
    for (qsizetype i = 0; i < m_params.size() && i < stored->vtSetting.size(); ++i)
        m_params[i] = stored->vtSetting[i];
    for (qsizetype i = 0; i < m_lines.size() && i < stored->vtCmp.size(); ++i) {
        const IndexWarnCmp& c = stored->vtCmp[i];
        // Only types 1 to 3 are taken over. A line stored with type 0 or an unknown type keeps the
        // default, no comparison and 0.01, whatever value it was stored with.
        if (c.iCmpType < 0 || c.iCmpType >= comparisons().size() || c.iCmpType == 0)
            continue;
        m_lines[i] = IndexWarnLine{c.iCmpType, warnUnscale(c.iValue)};
    }
}

QString IndicatorAlertPanel::periodLabel(int code)
{
    for (const auto& p : periods())
        if (p.second == code)
            return p.first;
    if (code == 4)
        return QStringLiteral("1小时");
    // A code without a name still gets a readable label; 10 becomes 周期10.
    return QStringLiteral("周期%1").arg(code);
}

void IndicatorAlertPanel::_onSaveClick()
{
    // Turns the index into the code to send, falling back to the first offered period if the index
    // were out of range.
    const int periodCode = m_periods.value(m_period, periods().first()).second;
    if (!saveWarn(periodCode))
        return; // the service told the user why; the input stays
    // The usage event is recorded only once the save has succeeded.
    UsageEventArgs a;
    a.opt = m_isEdit ? m_family.editText : m_family.newText;
    a.opo = m_symbol.cn;
    // The object is dumped to text first and that text is wrapped again, so opp is a JSON string
    // containing JSON, not a nested object.
    a.opp = ordered_json(
        corekit::dumpJson(ordered_json{{"code", m_symbol.code.toStdString()}, {"exchange", m_symbol.exchange.toStdString()}})
            .toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情指标预警页"), a);
    close();
}

void IndicatorAlertPanel::_onDeleteClick()
{
    // Without a positive id there is nothing to delete, so the service is not called and the panel
    // stays open.
    if (!m_warnId || *m_warnId <= 0) {
        MyGlobal::showError(QStringLiteral("预警ID无效，无法删除"));
        return;
    }
    if (deleteWarn(*m_warnId))
        close();
}

// Hides QWidget::close, so the plain close() calls above go to the panel's holder instead of
// closing just this widget.
void IndicatorAlertPanel::close() { alerteditor::closeHolder(this); }

} // namespace app
