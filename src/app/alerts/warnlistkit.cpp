#include "app/alerts/warnlistkit.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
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

} // namespace app
