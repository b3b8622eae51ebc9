/*
 * Builds label-based views for bookmark cards and installs them as one set of functions. Building
 * and refolding a folded text both go through plainFoldedHtml, so the same input is cut at the
 * same place either way. The refill functions recognise a view by the object name its builder gave
 * it, and return false without changing it when it does not fit.
 */
#pragma once

#include "app/news/newsmodel.h"
#include "app/newsservices/bookmarkcard.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTextLayout>

namespace testsupport {

// Plain stand-ins for the flash screens' views that bookmark cards borrow, for test programs
// on the bookmark floor, which cannot link the real ones (the app installs those).
namespace plainbookmarkviews {

inline QLabel* cardLabel(const QString& text, const QFont& font, QColor color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // Fixed before the text is set: left to detect the format itself, QLabel could render angle
    // brackets in the text as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

inline QString cssColor(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF()); }

// The folded text in plain form: the lines up to the limit, the last one cut for
// "..." and the marker.
inline QString plainFoldedHtml(const QString& text, const QFont& font, const QColor& color, int maxLines, int width)
{
    // The first pass wraps the text at the given width and keeps the characters of at most
    // maxLines lines. A shorter text ends the loop early and is kept whole at this stage.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString shown;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        shown += text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Make room on the last line for the ellipsis and the marker.
    while (!shown.isEmpty()) {
        // The suffix is measured together with the text because it can spill onto a line of its
        // own. With maxLines 2 and a full second line, text plus suffix takes 3 lines, so one
        // character is dropped and the layout repeated until it takes 2. If nothing is left, the
        // result is just the ellipsis and the marker.
        QTextLayout probe(shown + QStringLiteral("...") + app::BookmarkListCard::kExpand, font);
        probe.beginLayout();
        int lines = 0;
        while (true) {
            QTextLine l = probe.createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(width);
            ++lines;
        }
        probe.endLayout();
        if (lines <= maxLines)
            break;
        shown.chop(1);
    }
    // Passing the strings to a single arg call substitutes them in one pass, so a "%3" inside the
    // text stays as written; chained calls would replace it. Escaping comes after the cut, so an
    // escaped character is never split.
    return QStringLiteral("<span style=\"color:%1\">%2...</span><a href=\"expand\" style=\"color:%3;text-decoration:none\">%4</a>")
        .arg(cssColor(color), shown.toHtmlEscaped(), cssColor(app::SkinMgr::primary()), app::BookmarkListCard::kExpand.toHtmlEscaped());
}

inline QWidget* plainFoldedText(const QString& text, const QFont& font, const QColor& color, int maxLines, int width,
                           std::function<void()> onExpand, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("foldedText"));
    l->setFont(font);
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    l->setText(plainFoldedHtml(text, font, color, maxLines, width));
    // The HTML holds one link, so its target needs no check. The label is also the context, which
    // ends the connection with it.
    QObject::connect(l, &QLabel::linkActivated, l, [onExpand](const QString&) {
        if (onExpand)
            onExpand();
    });
    return l;
}

inline bool plainRefoldText(QWidget* folded, const QString& text, const QFont& font, const QColor& color, int maxLines, int width)
{
    // The expand handler connected when the view was built stays in place, so a click after
    // refolding still runs the callback given then.
    auto* l = qobject_cast<QLabel*>(folded);
    if (!l || l->objectName() != QLatin1String("foldedText"))
        return false;
    l->setFont(font);
    l->setText(plainFoldedHtml(text, font, color, maxLines, width));
    return true;
}

inline QWidget* plainCalendar(const app::NewsModelPtr& model, const QColor& timeColor, const QString& timeText, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("bookmarkCalendar"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    if (!timeText.isEmpty())
        col->addWidget(cardLabel(timeText, app::FontTable::digitFont(13), timeColor, w));
    // A null model gives an empty label rather than no label, which keeps the label count that
    // plainRefillCalendar relies on.
    col->addWidget(cardLabel(model ? model->content : QString(), app::FontTable::uiFont(15, 600), app::SkinMgr::onSurface(), w));
    return w;
}

// The same view given another value: false when it has a time line and the value none, or
// the other way round.
inline bool plainRefillCalendar(QWidget* view, const app::NewsModelPtr& model, const QColor& timeColor, const QString& timeText)
{
    if (!view || view->objectName() != QLatin1String("bookmarkCalendar"))
        return false;
    // Direct children come in the order they were created: the time label first, if there is one,
    // and the content label last. The count is checked before any label is touched, so a refused
    // view keeps its old value.
    const QList<QLabel*> labels = view->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (labels.size() != (timeText.isEmpty() ? 1 : 2))
        return false;
    if (!timeText.isEmpty()) {
        labels.first()->setText(timeText);
        QPalette pal = labels.first()->palette();
        pal.setColor(QPalette::WindowText, timeColor);
        labels.first()->setPalette(pal);
    }
    labels.last()->setText(model ? model->content : QString());
    return true;
}
} // namespace plainbookmarkviews

inline void installPlainBookmarkCardViews()
{
    // The functions are matched to their slots by position; the third slot gets an empty value.
    app::BookmarkCardViews::install({plainbookmarkviews::plainCalendar, plainbookmarkviews::plainFoldedText, {},
                                     plainbookmarkviews::plainRefoldText, plainbookmarkviews::plainRefillCalendar});
}

} // namespace testsupport
