/*
 * Measures the text against the widget's width and, when it is too wide, runs a looping animation
 * from 0 to 1 that the painting turns into a shift to the left. Layout changes store the wanted
 * state, and a zero timer applies it once control is back in the event loop. Whether m_controller
 * exists is the scrolling state that painting and the getters read.
 */
#include "uikit/controls/marqueetext.h"

#include "uikit/controls/controlrules.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace app {

MarqueeText::MarqueeText(QString text, Style style, double velocity, double gap, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)), m_velocity(velocity), m_gap(gap)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(m_style.font).height());
}

QSize MarqueeText::sizeHint() const
{
    const QFontMetrics fm(m_style.font);
    return {fm.horizontalAdvance(m_text), fm.height()};
}

void MarqueeText::setConfig(const QString& text, const Style& style, double gap)
{
    if (text == m_text && style == m_style && gap == m_gap)
        return;
    m_text = text;
    m_style = style;
    m_gap = gap;
    setFixedHeight(QFontMetrics(m_style.font).height());
    // The old animation goes at once, so no paint pairs the new text with the old distance.
    disposeController();
    // relayout() replaces these values, except at zero width, where it returns early and scrolling
    // stays off.
    scheduleControllerSync(false, 0);
    relayout();
    update();
}

bool MarqueeText::isScrolling() const { return m_controller != nullptr; }

int MarqueeText::cycleMs() const { return m_controller ? m_controller->duration() : 0; }

double MarqueeText::offset() const
{
    return m_controller ? m_controller->currentValue().toDouble() * m_distance : 0;
}

void MarqueeText::resizeEvent(QResizeEvent*) { relayout(); }

void MarqueeText::relayout()
{
    const int maxWidth = width();
    if (maxWidth <= 0)
        return;
    const double w = QFontMetricsF(m_style.font).horizontalAdvance(m_text);
    // A text 100 wide with a gap of 12 in a box of 80 scrolls over 112; in a box of 100 it fits
    // and stays still.
    scheduleControllerSync(w > maxWidth, w + m_gap);
}

void MarqueeText::scheduleControllerSync(bool enabled, double distance)
{
    m_pendingEnabled = enabled;
    m_pendingDistance = distance;
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    // Several layouts within one turn of the event loop lead to one sync with the last values.
    QTimer::singleShot(0, this, [this] {
        m_syncScheduled = false;
        applyPendingControllerSync();
    });
}

void MarqueeText::applyPendingControllerSync()
{
    if (m_pendingEnabled) {
        // A resize that leaves the distance alone keeps the running animation, so the text does
        // not jump back to its start.
        if (m_controller && m_distance == m_pendingDistance)
            return;
        disposeController();
        m_distance = m_pendingDistance;
        m_controller = new QVariantAnimation(this);
        m_controller->setStartValue(0.0);
        m_controller->setEndValue(1.0);
        m_controller->setDuration(marqueerules::cycleMs(m_distance, m_velocity));
        m_controller->setLoopCount(-1);
        connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_controller->start();
        update();
    } else if (m_controller) {
        disposeController();
        update();
    }
}

void MarqueeText::disposeController()
{
    delete m_controller;
    m_controller = nullptr;
    m_distance = 0;
}

void MarqueeText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.setFont(m_style.font);
    p.setPen(m_style.color);
    const QFontMetricsF fm(m_style.font);
    const double baseline = fm.ascent();
    if (!m_controller) {
        p.drawText(QPointF(0, baseline), m_text);
        return;
    }
    // The text, a gap, and the text again, moved left by the cycle's share of the distance.
    const double x = -offset();
    p.drawText(QPointF(x, baseline), m_text);
    // At the end of a cycle x is -m_distance and this copy stands at 0, where the first copy
    // starts the next cycle, so the loop shows no seam.
    p.drawText(QPointF(x + m_distance, baseline), m_text);
}

} // namespace app
