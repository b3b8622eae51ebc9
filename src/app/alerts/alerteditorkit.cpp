#include "app/alerts/alerteditorkit.h"

#include "app/alerts/alertsectionwidget.h"
#include "app/chart/chartcontrolkit.h"
#include "app/core/collectdatamag.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QTimer>

namespace app {

void alerteditor::closeHolder(QWidget* editor)
{
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* popup = qobject_cast<CommonPopupPanel*>(w)) {
            // After the tap that asked for it has been handled.
            QTimer::singleShot(0, popup, [popup] { popup->hidePanel(); });
            return;
        }
        if (auto* side = qobject_cast<RightSlidePopupPanel*>(w)) {
            QTimer::singleShot(0, side, [side] { side->close(); });
            return;
        }
    }
}

void alerteditor::recordUsage(const QString& operation, const MarketCategoryMo& symbol)
{
    UsageEventArgs a;
    a.mn = operation;
    a.opo = symbol.cn;
    a.opp = ordered_json(
        corekit::dumpJson(ordered_json{{"code", symbol.code.toStdString()}, {"exchange", symbol.exchange.toStdString()}})
            .toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情价格预警页"), a);
}

AlertSectionWidget* alerteditor::riseSection(bool on, double price, double percent, SectionCallbacks cb, QWidget* parent)
{
    return new AlertSectionWidget({QStringLiteral("设置上涨提醒"), on, std::move(cb.onSwitch), QStringLiteral("价格大于等于"), price,
                                   std::move(cb.onPrice), QStringLiteral("幅度超过(%)"), percent, std::move(cb.onPercent)},
                                  parent);
}

AlertSectionWidget* alerteditor::fallSection(bool on, double price, double percent, SectionCallbacks cb, QWidget* parent)
{
    return new AlertSectionWidget({QStringLiteral("设置下跌提醒"), on, std::move(cb.onSwitch), QStringLiteral("价格小于等于"), price,
                                   std::move(cb.onPrice), QStringLiteral("幅度低过(%)"), percent, std::move(cb.onPercent)},
                                  parent);
}

QWidget* alerteditor::button(const QString& text, bool primary, std::function<void()> onTap, QWidget* parent)
{
    auto look = [primary] {
        if (primary)
            return chart::ChartTextButton::Look{SkinMgr::primary(), SkinMgr::onPrimary(), FontTable::uiFont(15, 600)};
        return chart::ChartTextButton::Look{SkinMgr::surfaceLight(), SkinMgr::onSurface(), FontTable::uiFont(15, 600)};
    };
    auto* b = new chart::ChartTextButton(text, look, std::move(onTap), parent);
    b->setFixedHeight(40);
    b->setObjectName(primary ? QStringLiteral("alertPrimaryButton") : QStringLiteral("alertSecondaryButton"));
    return b;
}

} // namespace app
