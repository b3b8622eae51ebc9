/*
 * Drives a widget's fixed height with a variant animation. animateTo() either applies the height
 * directly or starts the animation, whose values arrive in apply(); apply() also moves a centred
 * widget and then calls the owner's step callback.
 */
#include "uikit/widgets/animatedheight.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace app {

AnimatedHeight::AnimatedHeight(QWidget* target, int durationMs, Anchor anchor)
    : QObject(target), m_widget(target), m_durationMs(durationMs), m_anchor(anchor), m_anim(new QVariantAnimation(this))
{
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toInt()); });
}

AnimatedHeight::~AnimatedHeight() { m_anim->stop(); }

bool AnimatedHeight::isRunning() const { return m_anim->state() == QAbstractAnimation::Running; }

void AnimatedHeight::animateTo(int height)
{
    // Compared with the last requested height, not the current one, so repeating a request does
    // not restart a running animation.
    if (!m_widget || height == m_target)
        return;
    m_target = height;
    m_anim->stop();
    const int from = m_widget->height();
    if (!m_widget->isVisible() || m_durationMs <= 0 || from == height) {
        apply(height);
        return;
    }
    m_fromTop = m_widget->y();
    m_fromHeight = from;
    m_anim->setDuration(m_durationMs);
    m_anim->setStartValue(from);
    m_anim->setEndValue(height);
    m_anim->start();
}

void AnimatedHeight::apply(int height)
{
    if (!m_widget)
        return;
    m_widget->setFixedHeight(height);
    // A top at 100 with the height growing from 40 to 60 moves to 90. Before the first animation
    // m_fromHeight is 0 and the position is left alone.
    if (m_anchor == Anchor::center && !m_widget->isWindow() && m_fromHeight > 0)
        m_widget->move(m_widget->x(), m_fromTop - (height - m_fromHeight) / 2);
    if (m_onStep)
        m_onStep();
}

} // namespace app
