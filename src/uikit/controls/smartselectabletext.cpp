#include "uikit/controls/smartselectabletext.h"

#include <QMouseEvent>
#include <QTextDocument>
#include <QTextLayout>

namespace app {

void layOutLabelTextOnceWhenNeeded(QLabel* label)
{
    // The label lays its document out again for each part of its state it sets before
    // painting (the text, the wrap option, the frame's margin, then the width), reshaping
    // every line each time. With an empty page the document skips those layouts; the label
    // gives it its width, and so its one layout, before it paints, measures or hit-tests,
    // since a new text or size always marks its layout as stale.
    if (auto* doc = label->findChild<QTextDocument*>())
        doc->setPageSize(QSizeF(0, 0));
}

SmartSelectableTextController& SmartSelectableTextController::instance()
{
    static SmartSelectableTextController c;
    return c;
}

void SmartSelectableTextController::registerText(SmartSelectableText* text)
{
    if (!m_texts.contains(text))
        m_texts.append(text);
}

void SmartSelectableTextController::unregister(SmartSelectableText* text) { m_texts.removeAll(text); }

void SmartSelectableTextController::clearOthers(SmartSelectableText* keep)
{
    const auto copy = m_texts;
    for (SmartSelectableText* t : copy)
        if (t != keep)
            t->clearSelection();
}

SmartSelectableText::SmartSelectableText(const QString& text, bool selectable, std::optional<int> maxLines,
                                         QWidget* parent)
    : QLabel(parent), m_fullText(text), m_selectable(selectable), m_maxLines(maxLines)
{
    setWordWrap(true);
    QLabel::setText(text);
    if (selectionEnabled()) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus);
        SmartSelectableTextController::instance().registerText(this);
    } else {
        setTextInteractionFlags(Qt::NoTextInteraction);
    }
    layOutLabelTextOnceWhenNeeded(this);
}

void SmartSelectableText::setText(const QString& text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    layOutLabelTextOnceWhenNeeded(this);
}

SmartSelectableText::~SmartSelectableText()
{
    if (selectionEnabled())
        SmartSelectableTextController::instance().unregister(this);
}

void SmartSelectableText::clearSelection()
{
    if (hasSelectedText() || selectionStart() >= 0)
        setSelection(0, 0);
    // Re-setting the text drops any selection the label keeps.
    const QString t = text();
    QLabel::setText(QString());
    QLabel::setText(t);
    layOutLabelTextOnceWhenNeeded(this);
    if (hasFocus())
        clearFocus();
}

void SmartSelectableText::mousePressEvent(QMouseEvent* e)
{
    if (selectionEnabled()) {
        SmartSelectableTextController::instance().clearOthers(this);
        setFocus(Qt::MouseFocusReason);
    }
    QLabel::mousePressEvent(e);
}

void SmartSelectableText::focusOutEvent(QFocusEvent* e)
{
    QLabel::focusOutEvent(e);
    // A context menu takes focus for a moment; keep the selection for it.
    if (selectionEnabled() && e->reason() != Qt::PopupFocusReason)
        clearSelection();
}

void SmartSelectableText::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // The label has marked its layout stale for the new width.
    layOutLabelTextOnceWhenNeeded(this);
    if (!selectionEnabled() && m_maxLines)
        applyElide();
}

void SmartSelectableText::applyElide()
{
    // Cut to maxLines lines with an ellipsis at the end.
    const QFontMetrics fm(font());
    const int w = std::max(1, contentsRect().width());
    QTextLayout layout(m_fullText, font());
    layout.beginLayout();
    int lines = 0;
    int cutAt = -1;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        if (++lines == *m_maxLines) {
            cutAt = line.textStart();
            QTextLine next = layout.createLine();
            if (!next.isValid())
                cutAt = -1;
            break;
        }
    }
    layout.endLayout();
    if (cutAt < 0) {
        setText(m_fullText);
        return;
    }
    const QString head = m_fullText.left(cutAt);
    const QString last = fm.elidedText(m_fullText.mid(cutAt).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, w);
    setText(head + last);
}

} // namespace app
