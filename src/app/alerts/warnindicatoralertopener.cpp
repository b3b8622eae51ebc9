#include "app/alerts/warnindicatoralertopener.h"

#include "app/alerts/indicatoralertpanels.h"
#include "app/alerts/pricewarnpanel.h"
#include "uikit/widgets/popuppanel.h"

namespace app {

namespace {

constexpr int kPopupWidth = 414;

IndicatorAlertPanel* panelFor(const QString& upper, const MarketCategoryMo& symbol, bool edit, std::optional<qint64> id)
{
    if (upper == QLatin1String("MACD"))
        return new IndicatorMacdAlertPanel(symbol, edit, id);
    if (upper == QLatin1String("KDJ"))
        return new IndicatorKdjAlertPanel(symbol, edit, id);
    if (upper == QLatin1String("BOLL"))
        return new IndicatorBollAlertPanel(symbol, edit, id);
    if (upper == QLatin1String("MA"))
        return new IndicatorMaAlertPanel(symbol, edit, id);
    if (upper == QLatin1String("RSI"))
        return new IndicatorRsiAlertPanel(symbol, edit, id);
    return nullptr;
}

CommonPopupPanel* pushPopup(QWidget* context, QWidget* content, const QString& title)
{
    CommonPopupPanel::Options o;
    o.title = title;
    o.fWidth = kPopupWidth;
    CommonPopupPanel* popup = CommonPopupPanel::push(context, content, o);
    if (!popup)
        delete content;
    return popup;
}

} // namespace

CommonPopupPanel* openIndicatorAlertPanel(QWidget* context, const QString& name, const MarketCategoryMo& symbol, bool bIsEdit,
                                          std::optional<qint64> existingWarnID)
{
    IndicatorAlertPanel* panel = panelFor(name.toUpper(), symbol, bIsEdit, existingWarnID);
    if (!panel)
        return nullptr;
    return pushPopup(context, panel, QStringLiteral("编辑 ") + name + QStringLiteral(" 警报"));
}

CommonPopupPanel* openPriceWarnEditPanel(QWidget* context, const MarketCategoryMo& symbol, const STWarn& warn)
{
    return pushPopup(context, new PriceWarnPanel(symbol, warn), QStringLiteral("价格预警"));
}

} // namespace app
