#include "app/chart/chartcontrolkit.h"

#include "uikit/fonttable.h"
#include "uikit/svgicon.h"

#include <QPainter>
#include <QPainterPath>
#include <tuple>

namespace app::chart {

ChartTextButton::ChartTextButton(QString text, LookFn look, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_text(std::move(text)), m_look(std::move(look)), m_onTap(std::move(onTap))
{
    takeTaps([this] { tap(); });
}

void ChartTextButton::setText(const QString& text)
{
    m_text = text;
    update();
}

void ChartTextButton::tap()
{
    if (m_onTap)
        m_onTap();
}

void ChartTextButton::paintEvent(QPaintEvent*)
{
    const Look l = m_look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor bg = l.background;
    if (isHovered())
        bg.setAlphaF(bg.alphaF() * l.hoverOpacity);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()), l.radius, l.radius);
    p.setPen(l.text);
    p.setFont(l.font);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

namespace {

void drawStandIn(QPainter& p, const QRectF& r, StandIn kind, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(r.width(), r.height());
    const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    QPen pen(c, std::max<qreal>(1.2, s / 14));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF in = b.adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15);
    switch (kind) {
    case StandIn::none: break;
    case StandIn::uncheck: p.drawEllipse(in); break;
    case StandIn::check:
    case StandIn::checkFilled: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(in);
        QPen w(Qt::white, std::max<qreal>(1.4, s / 12));
        w.setCapStyle(Qt::RoundCap);
        p.setPen(w);
        QPainterPath tick;
        tick.moveTo(in.left() + in.width() * 0.27, in.center().y());
        tick.lineTo(in.left() + in.width() * 0.45, in.top() + in.height() * 0.68);
        tick.lineTo(in.left() + in.width() * 0.75, in.top() + in.height() * 0.35);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case StandIn::close:
        p.drawLine(in.topLeft() + QPointF(s * 0.1, s * 0.1), in.bottomRight() - QPointF(s * 0.1, s * 0.1));
        p.drawLine(in.topRight() + QPointF(-s * 0.1, s * 0.1), in.bottomLeft() + QPointF(s * 0.1, -s * 0.1));
        break;
    case StandIn::gear: {
        p.drawEllipse(in.center(), s * 0.14, s * 0.14);
        QPainterPath path;
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            const QPointF d(std::cos(a), std::sin(a));
            p.drawLine(in.center() + d * s * 0.24, in.center() + d * s * 0.34);
        }
        p.drawEllipse(in.center(), s * 0.25, s * 0.25);
        break;
    }
    case StandIn::help:
        p.drawEllipse(in);
        p.setFont(uiFont(s * 0.5, 700));
        p.drawText(in, Qt::AlignCenter, QStringLiteral("?"));
        break;
    case StandIn::vip: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFE8B96A));
        p.drawRoundedRect(r.adjusted(0, r.height() * 0.1, 0, -r.height() * 0.1), 3, 3);
        p.setPen(QColor::fromRgba(0xFF5A3A10));
        p.setFont(uiFont(r.height() * 0.55, 700));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("VIP"));
        break;
    }
    case StandIn::pen: {
        p.drawLine(in.bottomLeft(), in.topRight());
        p.drawLine(in.bottomLeft(), in.bottomLeft() + QPointF(s * 0.25, 0));
        break;
    }
    case StandIn::bell: {
        QPainterPath path;
        path.moveTo(in.left() + in.width() * 0.15, in.top() + in.height() * 0.8);
        path.lineTo(in.left() + in.width() * 0.85, in.top() + in.height() * 0.8);
        path.lineTo(in.left() + in.width() * 0.75, in.top() + in.height() * 0.6);
        path.lineTo(in.left() + in.width() * 0.75, in.top() + in.height() * 0.35);
        path.quadTo(in.center().x(), in.top() - in.height() * 0.05, in.left() + in.width() * 0.25, in.top() + in.height() * 0.35);
        path.lineTo(in.left() + in.width() * 0.25, in.top() + in.height() * 0.6);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(in.center().x() - s * 0.08, in.bottom()), QPointF(in.center().x() + s * 0.08, in.bottom()));
        break;
    }
    case StandIn::search:
        p.drawEllipse(QRectF(in.left(), in.top(), in.width() * 0.7, in.height() * 0.7));
        p.drawLine(in.topLeft() + QPointF(in.width() * 0.6, in.height() * 0.6), in.bottomRight());
        break;
    case StandIn::plus:
        p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        break;
    case StandIn::expand: {
        const qreal k = in.width() * 0.3;
        for (const auto& [c, dx, dy] : {std::tuple{in.topLeft(), 1, 1}, {in.topRight(), -1, 1}, {in.bottomLeft(), 1, -1}, {in.bottomRight(), -1, -1}}) {
            p.drawLine(c, c + QPointF(dx * k, 0));
            p.drawLine(c, c + QPointF(0, dy * k));
        }
        break;
    }
    case StandIn::grid:
        p.drawRect(in);
        p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        break;
    case StandIn::swap: {
        const qreal y1 = in.top() + in.height() * 0.32, y2 = in.top() + in.height() * 0.68;
        p.drawLine(QPointF(in.left(), y1), QPointF(in.right(), y1));
        p.drawLine(QPointF(in.right(), y1), QPointF(in.right() - s * 0.2, y1 - s * 0.15));
        p.drawLine(QPointF(in.left(), y2), QPointF(in.right(), y2));
        p.drawLine(QPointF(in.left(), y2), QPointF(in.left() + s * 0.2, y2 + s * 0.15));
        break;
    }
    }
    p.restore();
}

} // namespace

void paintIcon(QPainter& p, const QString& path, const QRectF& rect, StandIn standIn, const QColor& color,
               std::optional<QColor> tint)
{
    if (!path.isEmpty() && SvgIcon::exists(path)) {
        if (path.endsWith(QLatin1String(".svg")))
            SvgIcon::paint(p, path, rect, tint);
        else
            p.drawImage(rect, QImage(SvgIcon::resourcePath(path)));
        return;
    }
    drawStandIn(p, rect, standIn, color);
}

QFont digitFont(double px, int weight) { return FontTable::digitFont(px, weight); }
QFont uiFont(double px, int weight) { return FontTable::uiFont(px, weight); }

} // namespace app::chart
