#include "app/newsview/newsrowparts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app::newsrow {

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString richEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QVBoxLayout* column(QWidget* w, int spacing)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

int adaptiveTitleWeight(const QWidget* w)
{
    return (w ? w->devicePixelRatioF() : 1.0) >= 1.5 ? 900 : 700;
}

} // namespace app::newsrow
