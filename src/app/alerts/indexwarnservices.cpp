/*
 * Checks what was entered for an indicator alert, turns it into an STIndexWarn and passes it to
 * IndexWarnMag. save runs the whole path: parameter range, at least one comparison, signed-in
 * user, then buildWarn and send. The first check that fails shows its message and stops the save.
 * IndexWarnRules supplies the texts for each indicator, and nothing is kept between calls.
 */
#include "app/alerts/indexwarnservices.h"

#include "app/alerts/indexwarnmag.h"
#include "app/alerts/warnchannel.h"
#include "uikit/myglobal.h"

namespace app {

namespace {

// Both limits are allowed values: 3 and 360 pass, 2 and 361 are refused.
constexpr int kParamMin = 3;
constexpr int kParamMax = 360;

QString rangeMessage(const char* row) { return QString::fromUtf8(row) + QStringLiteral("不能大于360和小于3"); }

} // namespace

const IndexWarnRules& IndexWarnRules::of(IndexType type)
{
    // The rule sets are function-local statics, built once on the first call, so the returned
    // references stay valid for callers to keep.
    static const IndexWarnRules ma{IndexType::ma, {rangeMessage("周期")}, QStringLiteral("请至少设置一项比较方式和预警值（MA）")};
    static const IndexWarnRules macd{IndexType::macd,
                                           {rangeMessage("信号时间段"), rangeMessage("慢速时间段"), rangeMessage("快速时间段")},
                                           QStringLiteral("请至少设置一项比较方式和预警值（DIFF、DEA或MACD）")};
    static const IndexWarnRules kdj{IndexType::kdj, {rangeMessage("周期1"), rangeMessage("周期2"), rangeMessage("周期3")},
                                          QStringLiteral("请至少设置一项比较方式和预警值（K、D或J）")};
    static const IndexWarnRules boll{IndexType::boll, {rangeMessage("周期")},
                                           QStringLiteral("请至少设置一项比较方式和预警值（UP、MID或LOW）")};
    static const IndexWarnRules rsi{IndexType::rsi, {rangeMessage("周期1"), rangeMessage("周期2"), rangeMessage("周期3")},
                                          QStringLiteral("请至少设置一项比较方式和预警值（RSI1、RSI2或RSI3）")};
    switch (type) {
    case IndexType::ma: return ma;
    case IndexType::macd: return macd;
    case IndexType::kdj: return kdj;
    case IndexType::boll: return boll;
    case IndexType::rsi: return rsi;
    }
    // Reached only by a value outside the five cases, which then gets the MA rules.
    return ma;
}

bool indexwarnservice::validateParams(const IndexWarnRules& rules, const QList<int>& params)
{
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (params[i] < kParamMin || params[i] > kParamMax) {
            // The message is chosen by the parameter's position, so paramMessages must be in the
            // order of params: MACD values 9, 2, 12 fail at index 1 and show the second text. A
            // position without a text falls back to the first one.
            MyGlobal::showError(rules.paramMessages.value(i, rules.paramMessages.value(0)));
            return false;
        }
    }
    return true;
}

bool indexwarnservice::validateConditions(const IndexWarnRules& rules, const QList<int>& cmpTypes)
{
    for (int c : cmpTypes)
        if (c != 0)
            return true;
    MyGlobal::showError(rules.conditionMessage);
    return false;
}

// Shows no message itself; save and deleteWarn do that when it returns false.
bool indexwarnservice::validateUser() { return WarnChannel::currentUserId() != 0; }

STIndexWarn indexwarnservice::buildWarn(IndexType type, std::optional<qint64> warnId, const MarketCategoryMo& symbol,
                                        int period, const QList<int>& params, const QList<IndexWarnLine>& lines)
{
    STIndexWarn w;
    w.iState = 0;
    w.iUserID = WarnChannel::currentUserId();
    // No id means a new alert, sent as 0; an existing id makes the command change that alert.
    w.iWarnID = warnId.value_or(0);
    w.strCode = symbol.codeWithEX();
    w.iTimeType = period;
    w.iIndexType = int(type);
    for (int p : params)
        w.vtSetting << p;
    for (const IndexWarnLine& line : lines) {
        IndexWarnCmp c;
        if (line.cmpType != 0) {
            c.iCmpType = line.cmpType;
            c.iValue = warnScale(line.value);
        }
        // A line that compares nothing is still appended, with the default IndexWarnCmp, so that
        // entry i stays tied to line i. Its typed value is dropped: codes 0 and 1 with values 50
        // and 70 give two entries, and only the second carries a scaled value.
        w.vtCmp << c;
    }
    return w;
}

bool indexwarnservice::save(const IndexWarnRules& rules, std::optional<qint64> warnId, const MarketCategoryMo& symbol,
                            int period, const QList<int>& params, const QList<IndexWarnLine>& lines)
{
    if (!validateParams(rules, params))
        return false;
    QList<int> cmps;
    for (const IndexWarnLine& l : lines)
        cmps << l.cmpType;
    if (!validateConditions(rules, cmps))
        return false;
    if (!validateUser()) {
        MyGlobal::showError(QStringLiteral("用户未登录"));
        return false;
    }
    try {
        return send(buildWarn(rules.type, warnId, symbol, period, params, lines));
    } catch (const std::exception& e) {
        // A value too large for the wire.
        MyGlobal::showError(QStringLiteral("添加指标预警失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Taken by value because requestAddWarnIndex needs a non-const reference. A true result means that
// the record was handed to the manager, not that the service accepted it.
bool indexwarnservice::send(STIndexWarn warn)
{
    try {
        IndexWarnMag::instance().requestAddWarnIndex(warn);
        IndexWarnMag::instance().requestSetWarnIndex(warn);
        return true;
    } catch (const std::exception& e) {
        MyGlobal::showError(QStringLiteral("添加指标预警失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool indexwarnservice::deleteWarn(qint64 warnId)
{
    if (!validateUser()) {
        MyGlobal::showError(QStringLiteral("用户未登录"));
        return false;
    }
    if (warnId <= 0) {
        MyGlobal::showError(QStringLiteral("预警ID无效"));
        return false;
    }
    try {
        // The delete request uses only the user id and the alert id, so the other fields keep
        // their defaults.
        STIndexWarn w;
        w.iUserID = WarnChannel::currentUserId();
        w.iWarnID = warnId;
        IndexWarnMag::instance().requestDeleteWarnIndex(w);
        return true;
    } catch (const std::exception& e) {
        MyGlobal::showError(QStringLiteral("删除指标预警失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace app
