/*
 * Maps an indicator name to the settings dialog that edits it, and leaves the opening to a
 * callback installed at run time. A row from find goes into a request together with the record to
 * edit, and open hands that request to the callback. The table is fixed once built; the installed
 * opener is the only state that changes.
 */
#include "app/chart/indicatordialogs.h"

#include "corekit/logutils.h"

namespace app::chart {

IndicatorDialogFactory& IndicatorDialogFactory::instance()
{
    static IndicatorDialogFactory factory;
    return factory;
}

const std::vector<IndicatorDialogRow>& IndicatorDialogFactory::table()
{
    // Built on the first call and kept until the process ends, so a reference to it stays valid.
    // Titles are stored rather than derived from the name: "VPC水平支撑阻力" has the title "VPC设置".
    static const std::vector<IndicatorDialogRow> rows{
        {QStringLiteral("MA"), QStringLiteral("MaConfigDialog"), QStringLiteral("MA设置"), QStringLiteral("maConfig")},
        {QStringLiteral("BOLL"), QStringLiteral("BollConfigDialog"), QStringLiteral("BOLL设置"), QStringLiteral("bollConfig")},
        {QStringLiteral("聪明钱"), QStringLiteral("SmcConfigDialog"), QStringLiteral("聪明钱设置"), QStringLiteral("smcConfig")},
        {QStringLiteral("银弹"), QStringLiteral("AstConfigDialog"), QStringLiteral("银弹设置"), QStringLiteral("astConfig")},
        {QStringLiteral("假突破雷达"), QStringLiteral("FbrConfigDialog"), QStringLiteral("假突破雷达设置"),
         QStringLiteral("fbrConfig")},
        {QStringLiteral("筹码峰"), QStringLiteral("VpConfigDialog"), QStringLiteral("筹码峰设置"), QStringLiteral("vpConfig")},
        {QStringLiteral("PinBar"), QStringLiteral("PinBarConfigDialog"), QStringLiteral("PinBar设置"),
         QStringLiteral("pinBarConfig")},
        {QStringLiteral("孕线"), QStringLiteral("PglConfigDialog"), QStringLiteral("孕线设置"), QStringLiteral("pglConfig")},
        {QStringLiteral("吞没"), QStringLiteral("EpiConfigDialog"), QStringLiteral("吞没设置"), QStringLiteral("epiConfig")},
        {QStringLiteral("MACD"), QStringLiteral("MacdConfigDialog"), QStringLiteral("MACD设置"), QStringLiteral("macdConfig")},
        {QStringLiteral("KDJ"), QStringLiteral("KdjConfigDialog"), QStringLiteral("KDJ设置"), QStringLiteral("kdjConfig")},
        {QStringLiteral("RSI"), QStringLiteral("RsiConfigDialog"), QStringLiteral("RSI设置"), QStringLiteral("rsiConfig")},
        {QStringLiteral("ATR"), QStringLiteral("AtrConfigDialog"), QStringLiteral("ATR设置"), QStringLiteral("atrConfig")},
        {QStringLiteral("VPC水平支撑阻力"), QStringLiteral("AiVpcConfigDialog"), QStringLiteral("VPC设置"),
         QStringLiteral("aiVpcConfig")},
        {QStringLiteral("趋势线"), QStringLiteral("AiTrendConfigDialog"), QStringLiteral("趋势线设置"),
         QStringLiteral("aiTrendConfig")},
        {QStringLiteral("斐波那契回调"), QStringLiteral("AiFibonacciConfigDialog"), QStringLiteral("斐波那契设置"),
         QStringLiteral("aiFibonacciConfig")},
    };
    return rows;
}

// A linear scan with a case-sensitive comparison, so "MA" is found and "ma" gives nullopt. The row
// is returned as a copy the caller may keep.
std::optional<IndicatorDialogRow> IndicatorDialogFactory::find(const QString& name)
{
    for (const IndicatorDialogRow& row : table())
        if (row.name == name)
            return row;
    return std::nullopt;
}

// The opener runs inside this call and gets the request by reference, so one that shows its dialog
// later must copy what it needs first.
void IndicatorDialogFactory::open(const IndicatorDialogRequest& request) const
{
    if (m_opener) {
        m_opener(request);
        return;
    }
    corekit::LogUtils::e(QStringLiteral("IndicatorDialogFactory: no dialogs installed, ") + request.row.name + QStringLiteral(" not opened"));
}

} // namespace app::chart
