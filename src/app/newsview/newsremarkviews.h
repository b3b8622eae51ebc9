#pragma once

#include "app/news/newsmodel.h"
#include "app/newsservices/pluswidgets.h"

#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace app {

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

// The remark buttons side by side at their own width, in a 25-high list that scrolls
// sideways when they need more room than the row has.
class RemarkButtonList : public QScrollArea {
    Q_OBJECT
public:
    RemarkButtonList(const QList<QWidget*>& buttons, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The hot-level chip (25 x 25).
QLabel* makeHotChip(const QString& hot, QWidget* parent);

// Picture strip, remark buttons (reverse list order) and the one unfolded note.
class NewsRemarkWidget : public QWidget {
    Q_OBJECT
public:
    NewsRemarkWidget(const NewsModelPtr& model, std::function<void(bool)> onExpandChanged, const QString& hot,
                     NewsItemType place, QWidget* parent = nullptr, double pictureScale = 1.0);
    [[nodiscard]] QList<NewsRemarkBtnWidget*> buttons() const { return m_buttons; }
    // The plus link remarks, in the order shown.
    [[nodiscard]] QList<NewsPlusLinkRemarkBtnWidget*> plusLinkButtons() const { return m_plusLinks; }
    // The scrolling list that holds the buttons, or none without buttons.
    [[nodiscard]] RemarkButtonList* buttonList() const { return m_buttonList; }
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
    RemarkButtonList* m_buttonList = nullptr;
    int m_pictures = 0;
};

} // namespace app
