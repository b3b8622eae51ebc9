/*
 * Holds the settings shared by all charts of the process in function-local statics, each created
 * on first use. Getters that return a reference hand out the stored object itself, so an
 * assignment through it changes what later callers read.
 */
#include "candlegraph/core/klineglobal.h"

#include "corekit/clock.h"

#include <optional>

namespace candlegraph {
namespace {
std::optional<qint64>& serverTimeSlot()
{
    static std::optional<qint64> t;
    return t;
}
bool& darkFlag()
{
    static bool dark = false;
    return dark;
}
} // namespace

// fromRgba keeps the alpha in the top byte, here 0xDD or 221 of 255; the QColor(QRgb) constructor
// would ignore it and give opaque black.
QColor KLineGlobal::boardLineColor() { return QColor::fromRgba(0xDD000000u); }

QColor& KLineGlobal::riseColor()
{
    static QColor c = Qt::white;
    return c;
}

QColor& KLineGlobal::fallColor()
{
    static QColor c = Qt::white;
    return c;
}

QColor KLineGlobal::boardBgColor() { return Qt::white; }

BoxDecoration KLineGlobal::boardBgDecor()
{
    return {Qt::white, 2, QColor::fromRgba(0x0D000000u), 5, 5};
}

QStringList& KLineGlobal::deltaConfigs()
{
    static QStringList l{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("XAUUSD.FXCM")};
    return l;
}

QStringList& KLineGlobal::fssConfigs()
{
    static QStringList l{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("Gold.CBF"), QStringLiteral("XAGUSD.GOODS"),
                         QStringLiteral("Silver.CBF")};
    return l;
}

QStringList& KLineGlobal::symbolToRmbConfigs()
{
    static QStringList l{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("XAGUSD.GOODS")};
    return l;
}

qint64 KLineGlobal::serverTime()
{
    // Filled once, with milliseconds cut to whole seconds (1999 gives 1). Later reads return that
    // same value until setServerTime replaces it.
    if (!serverTimeSlot())
        serverTimeSlot() = corekit::Clock::nowMs() / 1000;
    return *serverTimeSlot();
}

void KLineGlobal::setServerTime(qint64 epochSeconds) { serverTimeSlot() = epochSeconds; }

bool KLineGlobal::isDarkMode() { return darkFlag(); }
void KLineGlobal::setDarkMode(bool dark) { darkFlag() = dark; }

} // namespace candlegraph
