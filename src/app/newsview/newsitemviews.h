#pragma once

#include "app/calendar/calendarmorelessitem.h"
#include "app/news/newsmodel.h"
#include "app/newsservices/pluswidgets.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace app {

// --- Looks shared by the row views (pure, so tests read them without painting) ---

struct NewsRowColors {
    QColor text;
    QColor time;
};
// Plus-exclusive over VIP over important over the main text colour; the time only follows
// the important colour.
[[nodiscard]] NewsRowColors newsRowColors(const NewsModel& m);
[[nodiscard]] bool isFloating(NewsItemType place);
[[nodiscard]] QFont newsTimeFont(NewsItemType place);
[[nodiscard]] QFont newsTitleFont(NewsItemType place);
[[nodiscard]] QColor newsTitleColor(const NewsModel& m);
[[nodiscard]] QFont newsContentFont(const NewsModel& m);
[[nodiscard]] QColor newsContentColor(const NewsModel& m, const QColor& textColor);
// sourceTime (UTC) shown at UTC+8, "HH:mm:ss".
[[nodiscard]] QString newsTimeText(const NewsModel& m);
// The viewer holds a plus membership.
[[nodiscard]] bool viewerIsPlusMember();
// Only web addresses go to the system browser; anything else is logged and dropped.
[[nodiscard]] bool isWebAddress(const QString& url);
// `text` in at most `lines` lines of `width`, the last ending in "..." when the text is longer.
[[nodiscard]] QString elidedLines(const QString& text, const QFont& font, int width, int lines);
bool launchWebAddress(const QString& url);

struct CalendarNameLook {
    QColor color;
    int weight = 400;
};
[[nodiscard]] CalendarNameLook calendarNameLook(qint64 stars);


// --- Views ---

// A floating window's appearance (one per float engine): background opacity (1.0, kept
// within 0..1), card colours (on), important items only (off) and text shadow (off).
class SubWindowAppearance : public QObject {
    Q_OBJECT
public:
    static SubWindowAppearance& instance();
    [[nodiscard]] bool fontShadow() const { return m_fontShadow; }
    void setFontShadow(bool on);
    [[nodiscard]] double backgroundOpacity() const { return m_backgroundOpacity; }
    void setBackgroundOpacity(double v);
    [[nodiscard]] bool cardColorMode() const { return m_cardColorMode; }
    void setCardColorMode(bool on);
    [[nodiscard]] bool onlyPushImportant() const { return m_onlyPushImportant; }
    void setOnlyPushImportant(bool on);
    // Back to the defaults (tests).
    void reset();

signals:
    void fontShadowChanged(bool on);
    void backgroundOpacityChanged(double v);
    void cardColorModeChanged(bool on);
    void onlyPushImportantChanged(bool on);

private:
    bool m_fontShadow = false;
    double m_backgroundOpacity = 1.0;
    bool m_cardColorMode = true;
    bool m_onlyPushImportant = false;
};
// Puts the floating windows' text shadow on `label` (only in floating windows) and keeps it in
// step with the switch.
void followFontShadow(QWidget* label, NewsItemType place);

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

// The title line; none is made for an empty title (see makeTitle).
class NewsTitleWidget : public QWidget {
    Q_OBJECT
public:
    NewsTitleWidget(const NewsModel& model, NewsItemType place, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] static NewsTitleWidget* make(const NewsModel& model, NewsItemType place, QWidget* parent);

private:
    QLabel* m_label = nullptr;
};

// Text cut to `maxLines` lines ending in "..." and the expand link.
class HideText : public QLabel {
    Q_OBJECT
public:
    HideText(QString text, QFont font, QColor color, int maxLines, qreal maxWidth, qreal reservedWidth,
             std::function<void()> onExpand, QWidget* parent = nullptr);
    [[nodiscard]] bool isFolded() const { return m_folded; }
    [[nodiscard]] int shownChars() const { return m_shown; }
    // The label's rich text (also what a row's height is measured from).
    [[nodiscard]] static QString html(const QString& text, const QFont& font, const QColor& color, int maxLines,
                                      qreal maxWidth, qreal reservedWidth, bool* folded = nullptr, int* shown = nullptr);

private:
    bool m_folded = false;
    int m_shown = 0;
};

// The content text with the fold rule at `width`.
class NewsContentTextWidget : public QWidget {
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
    [[nodiscard]] QLabel* textLabel() const { return m_label; }
    // The link of the folded or unfolded form.
    void toggle();

private:
    NewsModelPtr m_model;
    std::function<void()> m_onChanged;
    Mode m_mode = Mode::Whole;
    QLabel* m_label = nullptr;
};

// A remark chip: icon, title, arrow.
class NewsRemarkBtnWidget : public QLabel {
    Q_OBJECT
public:
    NewsRemarkBtnWidget(const QString& iconAsset, const QString& title, bool showIcon, int arrowQuarterTurns, bool isPlus,
                        std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] bool showsIcon() const { return m_showIcon; }
    [[nodiscard]] int arrowQuarterTurns() const { return m_turns; }
    void click()
    {
        if (m_onTap)
            m_onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_title;
    bool m_showIcon;
    int m_turns;
    std::function<void()> m_onTap;
};

// The hot-level chip (25 x 25).
QLabel* makeHotChip(const QString& hot, QWidget* parent);

// Picture strip, remark buttons (reverse list order) and the one unfolded note.
class NewsRemarkWidget : public QWidget {
    Q_OBJECT
public:
    NewsRemarkWidget(const NewsModelPtr& model, std::function<void(bool)> onExpandChanged, const QString& hot,
                     NewsItemType place, QWidget* parent = nullptr);
    [[nodiscard]] QList<NewsRemarkBtnWidget*> buttons() const { return m_buttons; }
    // The plus link remarks, in the order shown.
    [[nodiscard]] QList<NewsPlusLinkRemarkBtnWidget*> plusLinkButtons() const { return m_plusLinks; }
    [[nodiscard]] int pictureCount() const { return m_pictures; }
    [[nodiscard]] QStringList unfoldedNotes() const { return m_notes; }
    void _menuCallback(RemarkModel& remark);

private:
    NewsModelPtr m_model;
    std::function<void(bool)> m_onExpandChanged;
    NewsItemType m_place;
    QList<NewsRemarkBtnWidget*> m_buttons;
    QList<NewsPlusLinkRemarkBtnWidget*> m_plusLinks;
    QStringList m_notes;
    int m_pictures = 0;
};

class NewsImageWidget : public QWidget {
    Q_OBJECT
public:
    NewsImageWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& hot, NewsItemType place,
                    QWidget* parent = nullptr);
};

class NewsArticlWidget : public QWidget {
    Q_OBJECT
public:
    // `width`: the row's text width; the picture and its gap take 192 of it.
    NewsArticlWidget(const NewsModelPtr& model, const QColor& textColor, std::function<void()> onOpen, int width,
                     QWidget* parent = nullptr);
};

class NewsGroupArticleWidget : public QWidget {
    Q_OBJECT
public:
    NewsGroupArticleWidget(const NewsModelPtr& model, NewsItemType place, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    NewsModelPtr m_model;
    NewsItemType m_place;
};

// The plus lock (plus-exclusive records seen without membership) or the VIP lock.
class NewsVipWidget : public QWidget {
    Q_OBJECT
public:
    NewsVipWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place, QWidget* parent = nullptr);
    [[nodiscard]] bool isPlusLock() const { return m_plus; }
    void unlock();

private:
    NewsModelPtr m_model;
    NewsItemType m_place;
    bool m_plus = false;
};

class NewsCalendarWidget : public QWidget {
    Q_OBJECT
public:
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       QWidget* parent = nullptr);
    // A bookmark card's calendar value: its time line is `bookmarkTime` (none when empty).
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                       QWidget* parent = nullptr);
    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }

private:
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       const std::optional<QString>& bookmarkTime, QWidget* parent);
    bool m_narrow = false;
    QLabel* m_name = nullptr;
};


} // namespace app
