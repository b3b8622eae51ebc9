/*
 * Keeps one shared set of appearance values for floating windows and announces changes by signal.
 * The setters ignore a value equal to the current one, so listeners hear real changes only.
 * followFontShadow() is such a listener: it applies the current state once, then follows the
 * signal.
 */
#include "app/newsview/subwindowappearance.h"

#include "uikit/skinmgr.h"

#include <algorithm>
#include <QGraphicsDropShadowEffect>

namespace app {

SubWindowAppearance& SubWindowAppearance::instance()
{
    static SubWindowAppearance a;
    return a;
}

void SubWindowAppearance::setFontShadow(bool on)
{
    if (on == m_fontShadow)
        return;
    m_fontShadow = on;
    emit fontShadowChanged(on);
}

void SubWindowAppearance::setBackgroundOpacity(double v)
{
    // NaN is the only value unequal to itself and becomes 1.0; otherwise 1.4 ends at 1.0 and -0.2
    // at 0.0.
    const double clamped = v == v ? std::clamp(v, 0.0, 1.0) : 1.0;
    if (clamped == m_backgroundOpacity)
        return;
    m_backgroundOpacity = clamped;
    emit backgroundOpacityChanged(clamped);
}

void SubWindowAppearance::setCardColorMode(bool on)
{
    if (on == m_cardColorMode)
        return;
    m_cardColorMode = on;
    emit cardColorModeChanged(on);
}

void SubWindowAppearance::setOnlyPushImportant(bool on)
{
    if (on == m_onlyPushImportant)
        return;
    m_onlyPushImportant = on;
    emit onlyPushImportantChanged(on);
}

void SubWindowAppearance::reset()
{
    setFontShadow(false);
    setBackgroundOpacity(1.0);
    setCardColorMode(true);
    setOnlyPushImportant(false);
}

void followFontShadow(QWidget* label, NewsItemType place)
{
    if (!label || !isFloating(place))
        return;
    auto apply = [label](bool on) {
        if (!on) {
            label->setGraphicsEffect(nullptr);
            return;
        }
        auto* shadow = new QGraphicsDropShadowEffect(label);
        shadow->setColor(QColor(0, 0, 0, SkinMgr::isDark() ? 128 : 26));
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(1);
        // The label owns its effect, and setting another or null deletes the old one.
        label->setGraphicsEffect(shadow);
    };
    apply(SubWindowAppearance::instance().fontShadow());
    // With the label as context, the connection ends when the label is destroyed.
    QObject::connect(&SubWindowAppearance::instance(), &SubWindowAppearance::fontShadowChanged, label, apply);
}

} // namespace app
