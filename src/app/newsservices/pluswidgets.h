#pragma once

#include "uikit/widgets/basestate.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace app {

class MarqueeText;

// The top bar's plus teaser: the latest plus-only flash for readers who are not plus
// members. Follows membership and the top-flash text; takes no room while hidden.
class PlusTopFlashSegment : public HoverWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 240;
    static constexpr int kMarqueeMaxWidth = 150;
    explicit PlusTopFlashSegment(QWidget* parent = nullptr);
    // Not a plus member and the text is not empty.
    [[nodiscard]] static bool isVisibleForUser();
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] MarqueeText* marquee() const { return m_marquee; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BaseState m_state;
    QString m_text;
    MarqueeText* m_marquee = nullptr;
    QLabel* m_when = nullptr;
};

// The inline "PLUS" mark in front of a plus-exclusive item's text.
class NewsPlusWidget : public QWidget {
    Q_OBJECT
public:
    explicit NewsPlusWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The width a row keeps for the badge in front of its text (the gap after it aside).
    static constexpr int kRowLead = 40;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The button of a plus link remark: plus icon, text, chevron; no hover look.
class NewsPlusLinkRemarkBtnWidget : public HoverWidget {
    Q_OBJECT
public:
    NewsPlusLinkRemarkBtnWidget(QString text, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString title() const { return m_text; }
    void click()
    {
        if (m_onTap)
            m_onTap();
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    std::function<void()> m_onTap;
};

// The top bar's plus filter button: compact (filter icon and a "PLUS" badge) or, while the
// filter is on, the pill "PLUS 过滤中" with the counts. A plus member gets the filter panel,
// anyone else the membership dialog.
class PlusFilterButton : public HoverWidget {
    Q_OBJECT
public:
    explicit PlusFilterButton(QWidget* parent = nullptr);
    void tap();
    [[nodiscard]] bool isFilteringLook() const { return m_filtering; }
    // "显示N条 / 过滤M条", or empty while a count is unknown.
    [[nodiscard]] QString countLine() const { return m_counts; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BaseState m_state;
    bool m_filtering = false;
    QString m_counts;
};

} // namespace app
