#include "app/alerts/warnlistkit.h"

#include "app/alerts/assetheaderwidget.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QStringList>

namespace app {

QString warnlist::priceRowText(const STWarn& warn, int decimals)
{
    const QString upper = QString::number(warnUnscale(warn.warnMore), 'f', decimals);
    const QString lower = QString::number(warnUnscale(warn.warnLess), 'f', decimals);
    if (!warnHasUpperBound(warn.warnMore))
        return QStringLiteral("价格小于 ") + lower;
    if (!warnHasLowerBound(warn.warnLess))
        return QStringLiteral("价格大于 ") + upper;
    return QStringLiteral("价格上限达到 ") + upper + QStringLiteral("，或下限达到 ") + lower;
}

MarketCategoryMo warnlist::symbolFromCode(const QString& fullCode)
{
    const qsizetype first = fullCode.indexOf(QLatin1Char('.'));
    const qsizetype last = fullCode.lastIndexOf(QLatin1Char('.'));
    const QString head = first < 0 ? fullCode : fullCode.left(first);
    MarketCategoryMo s({head, head, last < 0 ? QString() : fullCode.mid(last + 1)});
    s.decimal = 2;
    return s;
}

QString warnlist::indicatorName(const STIndexWarn& warn)
{
    const auto type = warn.indexType();
    if (!type)
        return QStringLiteral("未知指标(%1)").arg(warn.iIndexType);
    const QString name = indextype::displayName(*type);
    if (warn.vtSetting.isEmpty())
        return name + QStringLiteral("指标");
    QStringList parts;
    for (qint32 v : warn.vtSetting)
        parts << QString::number(v);
    return name + QStringLiteral("指标(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QWidget* warnlist::emptyText(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("您尚未设置预警哦"), parent);
    l->setObjectName(QStringLiteral("warnListEmpty"));
    l->setAlignment(Qt::AlignCenter);
    l->setFont(FontTable::uiFont(14));
    l->setMinimumHeight(160);
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        l->setPalette(pal);
    });
    return l;
}

QWidget* warnlist::firedTag(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("已提醒"), parent);
    l->setObjectName(QStringLiteral("warnFiredTag"));
    l->setFont(FontTable::uiFont(11));
    l->setContentsMargins(6, 1, 6, 1);
    l->setAutoFillBackground(true);
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, SkinMgr::primary());
        pal.setColor(QPalette::WindowText, SkinMgr::onPrimary());
        l->setPalette(pal);
    });
    return l;
}

QString warnlist::editIconPath()
{
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_modify_icon.svg") : QStringLiteral("assets/svg/modify_icon.svg");
}

QWidget* warnlist::editIcon(std::function<void()> onTap, QWidget* parent)
{
    auto* icon = new QWidget;
    auto* lay = new QHBoxLayout(icon);
    lay->setContentsMargins(0, 0, 0, 0);
    const auto fill = [icon, lay] {
        while (QLayoutItem* item = lay->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        lay->addWidget(MyImage::asset(editIconPath(), {QSize(16, 16), std::nullopt}, icon));
    };
    SkinMgr::follow(icon, fill);
    HoverLightContainer::Options o;
    o.padding = QMargins(4, 4, 4, 4);
    o.message = QStringLiteral("修改");
    o.onTap = std::move(onTap);
    auto* box = new HoverLightContainer(icon, o, parent);
    box->setObjectName(QStringLiteral("warnEditIcon"));
    return box;
}

QWidget* warnlist::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    SkinMgr::follow(line, [line] {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, SkinMgr::outLine());
        line->setPalette(pal);
    });
    return line;
}

MarketCategoryMo warnlist::symbolFor(const QHash<QString, MarketCategoryMo>& known, const QString& code)
{
    const auto it = known.constFind(code);
    return it != known.cend() ? *it : symbolFromCode(code);
}

QWidget* warnlist::groupedList(const QList<ListGroup>& groups, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("warnListScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(0, 0, 0, 8);
    bodyCol->setSpacing(0);
    for (const ListGroup& g : groups) {
        auto* group = new QWidget(body);
        group->setObjectName(QStringLiteral("warnGroup"));
        group->setProperty("fullCode", g.code);
        auto* groupCol = new QVBoxLayout(group);
        groupCol->setContentsMargins(0, 0, 0, 8);
        groupCol->setSpacing(0);
        groupCol->addWidget(new AssetHeaderWidget(g.symbol, g.code, group));
        groupCol->addWidget(divider(group));
        for (const ListRow& r : g.rows) {
            auto* rowBox = new QWidget(group);
            rowBox->setObjectName(QStringLiteral("warnRow"));
            auto* row = new QHBoxLayout(rowBox);
            row->setContentsMargins(16, 6, 12, 6);
            row->setSpacing(8);
            auto* text = new QLabel(r.text, rowBox);
            text->setObjectName(QStringLiteral("warnRowText"));
            text->setFont(FontTable::uiFont(14));
            SkinMgr::follow(text, [text] {
                QPalette pal = text->palette();
                pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
                text->setPalette(pal);
            });
            row->addWidget(text);
            if (r.fired)
                row->addWidget(firedTag(rowBox));
            row->addStretch(1);
            row->addWidget(editIcon(r.onEdit, rowBox));
            groupCol->addWidget(rowBox);
        }
        bodyCol->addWidget(group);
    }
    bodyCol->addStretch(1);
    scroll->setWidget(body);
    // The body lies on its host's ground (setWidget turns its fill on).
    body->setAutoFillBackground(false);
    // As tall as the groups need within the list's 500 (less its tab bar), then it scrolls.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 456));
    return scroll;
}

} // namespace app
