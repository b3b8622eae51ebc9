/*
 * Applies the shared controller's skin to controls, resource paths and layered colours.
 */
#include "uikit/skinmgr.h"

namespace app {

QMetaObject::Connection SkinMgr::follow(QObject* context, std::function<void()> apply)
{
    if (!apply)
        return {};
    apply();
    // With context as receiver, Qt drops the connection when context is destroyed, so apply may
    // capture it.
    return QObject::connect(&SkinRegistry::main(), &SkinController::skinChanged, context,
                            [apply = std::move(apply)] { apply(); });
}

QString SkinMgr::assetPath(const QString& lightPath, const QString& darkPath)
{
    const QString& p = (isDark() && !darkPath.isEmpty()) ? darkPath : lightPath;
    if (p.startsWith(QLatin1String(":/")) || p.isEmpty())
        return p;
    return QStringLiteral(":/") + p;
}

QColor SkinMgr::blendOver(const QColor& top, const QColor& base)
{
    const double ta = top.alphaF();
    const double ba = base.alphaF();
    const double a = ta + ba * (1 - ta);
    // Two fully transparent colours would otherwise divide by zero below.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    // QColor channels are not premultiplied, hence the division: white at alpha 0.5 over opaque
    // black gives 0.5 per channel.
    const auto channel = [&](double t, double b) { return (t * ta + b * ba * (1 - ta)) / a; };
    return QColor::fromRgbF(float(channel(top.redF(), base.redF())), float(channel(top.greenF(), base.greenF())),
                            float(channel(top.blueF(), base.blueF())), float(a));
}

} // namespace app
