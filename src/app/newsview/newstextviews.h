#pragma once

#include "app/news/newsmodel.h"
#include "app/newsview/newsrowparts.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace app {

// "HH:mm:ss" at UTC+8 in the row's time colour (VIP records in the VIP colour); while the
// record is being read aloud, the pause/resume control follows the text.
class NewsTimeWidget : public QLabel {
    Q_OBJECT
public:
    NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, QWidget* parent = nullptr);
    NewsTimeWidget(const NewsModel& model, const QColor& timeColor, NewsItemType place, bool isVoicing,
                   QWidget* parent = nullptr);
    // The voice control (none unless voicing).
    [[nodiscard]] QWidget* voiceButton() const { return m_voice; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* m_voice = nullptr;
};

// The title line; none is made for an empty title (see makeTitle). A title without badges
// paints itself until the pointer enters it or label() is asked for.
class NewsTitleWidget : public newsrow::StandInText {
    Q_OBJECT
public:
    // `width`: what the row gives the title line, badges included (0: not known).
    NewsTitleWidget(const NewsModel& model, NewsItemType place, QWidget* parent = nullptr, int width = 0);
    // Made on first need.
    [[nodiscard]] QLabel* label() const;
    [[nodiscard]] static NewsTitleWidget* make(const NewsModel& model, NewsItemType place, QWidget* parent, int width = 0);

private:
    void makeLabel(int rowWidth) override;
    QLabel* addLabel(const QString& text, const QFont& font, const QColor& color, NewsItemType place, int width);
    QHBoxLayout* row();

    NewsItemType m_place;
};

// Text cut to `maxLines` lines ending in "..." and the expand link.
class HideText : public newsrow::RowText {
    Q_OBJECT
public:
    HideText(QString text, QFont font, QColor color, int maxLines, qreal maxWidth, qreal reservedWidth,
             std::function<void()> onExpand, QWidget* parent = nullptr);
    [[nodiscard]] bool isFolded() const { return m_folded; }
    [[nodiscard]] int shownChars() const { return m_shown; }
    // Another text in the same label (a reused row).
    void setContent(const QString& text, const QFont& font, const QColor& color, int maxLines, qreal maxWidth, qreal reservedWidth);
    // The label's rich text (also what a row's height is measured from).
    [[nodiscard]] static QString html(const QString& text, const QFont& font, const QColor& color, int maxLines,
                                      qreal maxWidth, qreal reservedWidth, bool* folded = nullptr, int* shown = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool m_folded = false;
    int m_shown = 0;
};

// The content text with the fold rule at `width`. Without the plus badge it paints itself
// until the pointer enters it or textLabel() is asked for.
class NewsContentTextWidget : public newsrow::StandInText {
    Q_OBJECT
public:
    NewsContentTextWidget(const NewsModelPtr& model, const QColor& textColor, NewsItemType place, int width,
                          std::function<void()> onChanged, QWidget* parent = nullptr);
    enum class Mode { Whole, Folded, Unfolded };
    struct Form {
        Mode mode = Mode::Whole;
        bool badge = false; // the plus badge leads the text
        QFont font;
        QString html;
    };
    // What the widget shows for `model` at `width`, without making it.
    [[nodiscard]] static Form form(const NewsModel& model, const QColor& textColor, int width);
    [[nodiscard]] Mode mode() const { return m_mode; }
    // Made on first need.
    [[nodiscard]] QLabel* textLabel() const;
    // The link of the folded or unfolded form.
    void toggle();

private:
    void makeLabel(int rowWidth) override;
    void addLabel(const Form& f);

    NewsModelPtr m_model;
    std::function<void()> m_onChanged;
    Mode m_mode = Mode::Whole;
    QColor m_textColor;
    NewsItemType m_place;
    int m_width = 0;
    Form m_form;
};

} // namespace app
