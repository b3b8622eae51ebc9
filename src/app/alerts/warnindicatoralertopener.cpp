/*
 * Opens the editor of an indicator alert or a price alert in a popup of fixed width. The indicator
 * path first turns the name into an editor widget and stops there when the name is unknown; the
 * price path builds its panel directly. Both then pass the widget to one helper, which places the
 * new popup relative to the one it was opened from and deletes the widget when no popup comes
 * back.
 */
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

// An editor opened from a card (the alert panel or the list) lies over it a step down and to
// the right, so the cards stack in order instead of overlapping at random.
std::optional<QPointF> cascadeFrom(QWidget* context, QWidget* content)
{
    constexpr int kStep = 24;
    CommonPopupPanel* opener = nullptr;
    for (QWidget* w = context; w && !opener; w = w->parentWidget())
        opener = qobject_cast<CommonPopupPanel*>(w);
    // With no popup among context and its parents, or one not inserted, there is no card to step
    // away from and no offset is given.
    if (!opener || !opener->isInserted())
        return std::nullopt;
    const QRect from = opener->panelRect();
    const QSize area = opener->size();
    const int height = CommonPopupPanel::kTitleHeight + content->sizeHint().height();
    // The wanted corner becomes an offset from the centred one. In a 1200 x 800 area a 414 x 400
    // card centres at (393, 200); an opener at (300, 100) asks for (324, 124), so the offset is
    // (-69, -76).
    const QPointF centred((area.width() - kPopupWidth) / 2.0, (area.height() - height) / 2.0);
    return QPointF(from.left() + kStep, from.top() + kStep) - centred;
}

CommonPopupPanel* pushPopup(QWidget* context, QWidget* content, const QString& title)
{
    CommonPopupPanel::Options o;
    o.title = title;
    o.fWidth = kPopupWidth;
    o.centerOffset = cascadeFrom(context, content);
    CommonPopupPanel* popup = CommonPopupPanel::push(context, content, o);
    if (!popup)
        delete content;
    return popup;
}

} // namespace

CommonPopupPanel* openIndicatorAlertPanel(QWidget* context, const QString& name, const MarketCategoryMo& symbol, bool bIsEdit,
                                          std::optional<qint64> existingWarnID)
{
    // The upper-case name serves the lookup alone: "macd" finds the MACD editor, but the title
    // shows it as passed.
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
