/*
 * Builds the parts that the price alert editors have in common and handles their closing and usage
 * record. The header's formSections() ties the layout together: it takes a container from
 * newBody(), creates the rise and fall sections with callbacks that edit the form and then
 * refresh, and passes all three to sectionsIn(), which stacks them in a scroll area.
 */
#include "app/alerts/alerteditorkit.h"

#include "app/alerts/alertsectionwidget.h"
#include "app/chart/chartcontrolkit.h"
#include "app/core/collectdatamag.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QFrame>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

void alerteditor::closeHolder(QWidget* editor)
{
    // The walk starts at the parent, so the editor itself is never taken for its holder. A null
    // editor, or one with no such panel above it, ends the loop with nothing closed.
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* popup = qobject_cast<CommonPopupPanel*>(w)) {
            // After the tap that asked for it has been handled.
            QTimer::singleShot(0, popup, [popup] { popup->hidePanel(); });
            return;
        }
        if (auto* side = qobject_cast<RightSlidePopupPanel*>(w)) {
            // The panel is the timer's context object, so the call is dropped if the panel is
            // destroyed first.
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
    // The object is dumped to text and that text is wrapped again, so opp is a JSON string
    // containing JSON, not a nested object.
    a.opp = ordered_json(
        corekit::dumpJson(ordered_json{{"code", symbol.code.toStdString()}, {"exchange", symbol.exchange.toStdString()}})
            .toStdString());
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("行情价格预警页"), a);
}

AlertSectionWidget* alerteditor::riseSection(bool on, double price, double percent, SectionCallbacks cb, QWidget* parent)
{
    // The values are positional. Price and percent are both doubles, so swapping them would
    // compile without complaint.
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

QWidget* alerteditor::newBody()
{
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    // Zero margins and spacing let sectionsIn() take the sum of the two section heights as the
    // full content height.
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return body;
}

alerteditor::Sections alerteditor::sectionsIn(AlertSectionWidget* rise, AlertSectionWidget* fall, QWidget* body, int heightCap,
                                              QWidget* parent)
{
    // The body must come from newBody(): the cast to QVBoxLayout is unchecked.
    auto* col = static_cast<QVBoxLayout*>(body->layout());
    col->addWidget(rise);
    col->addWidget(fall);
    // The stretch takes spare height, so the sections stay together at the top when the area is
    // taller than they are.
    col->addStretch(1);
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The body lies on its host's ground.
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the widget's background filling on.
    body->setAutoFillBackground(false);
    const int tall = rise->sizeHint().height() + fall->sizeHint().height();
    // With two sections of 150 and a cap of 240 the minimum is 240 and the rest scrolls; with a
    // cap of 0 it is 300. This is only a lower bound, so a layout may still make the area taller.
    scroll->setMinimumHeight(heightCap > 0 ? qMin(tall, heightCap) : tall);
    return {rise, fall, scroll};
}

QWidget* alerteditor::band(const QString& objectName, QWidget* parent)
{
    auto* band = new QFrame(parent);
    band->setObjectName(objectName);
    band->setFixedHeight(8);
    // Filling uses the palette's Window role, which is why the skin callback below changes that
    // colour.
    band->setAutoFillBackground(true);
    SkinMgr::follow(band, [band] {
        QPalette pal = band->palette();
        pal.setColor(QPalette::Window, SkinMgr::surfaceLight());
        band->setPalette(pal);
    });
    return band;
}

QWidget* alerteditor::button(const QString& text, bool primary, std::function<void()> onTap, QWidget* parent)
{
    // A function, not fixed colours, so each call reads the current skin. It captures primary by
    // value because it outlives this function.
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
