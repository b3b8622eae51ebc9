/*
 * Lets QTextLayout break a text into lines of a given width and copies each line's characters out,
 * shortening the last one when the line limit leaves text over.
 */
#include "uikit/textlines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace app {

QStringList wrapText(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int consumed = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A width of zero or less is raised to 1.
        line.setLineWidth(std::max<qreal>(1, width));
        lines << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
        if (maxLines > 0 && lines.size() == maxLines)
            break;
    }
    layout.endLayout();
    for (QString& l : lines) {
        while (l.endsWith(QLatin1Char('\n')))
            l.chop(1);
    }
    if (maxLines > 0 && consumed < text.size() && !lines.isEmpty()) {
        const QFontMetricsF fm(font);
        // Last line and remainder are joined before eliding, so the cut falls as late as the width
        // allows.
        lines.last() = fm.elidedText(lines.last() + text.mid(consumed), Qt::ElideRight, width);
    }
    return lines;
}

} // namespace app
