#pragma once

#include <QLabel>
#include <QList>
#include <optional>

namespace app {

class SmartSelectableText;

// For a label with a text control (rich or selectable text), right after its text is set
// or it is resized: its document is laid out once, when the label next paints, measures
// or hit-tests, instead of once for each part of its state the label sets before that.
void layOutLabelTextOnceWhenNeeded(QLabel* label);

// Every live selectable text of the engine, so that a press in one drops the selection
// of all others.
class SmartSelectableTextController {
public:
    static SmartSelectableTextController& instance();
    void registerText(SmartSelectableText* text);
    void unregister(SmartSelectableText* text);
    void clearOthers(SmartSelectableText* keep);
    [[nodiscard]] int count() const { return int(m_texts.size()); }

private:
    QList<SmartSelectableText*> m_texts;
};

// Text whose characters can be selected and copied; at most one such text holds a
// selection at a time. A floating news window makes its texts not selectable.
class SmartSelectableText : public QLabel {
    Q_OBJECT
public:
    SmartSelectableText(const QString& text, bool selectable, std::optional<int> maxLines = std::nullopt,
                        QWidget* parent = nullptr);
    ~SmartSelectableText() override;

    [[nodiscard]] bool selectionEnabled() const { return m_selectable; }
    void clearSelection();
    // As QLabel's, laid out once when next needed.
    void setText(const QString& text);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void applyElide();

    QString m_fullText;
    bool m_selectable;
    std::optional<int> m_maxLines;
};

} // namespace app
