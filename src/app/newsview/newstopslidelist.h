#pragma once

#include "app/news/topslides.h"

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QWidget>
#include <array>
#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace app {

class ExpandableMenu;

// The colours of a slide chip, by its position in the list.
struct NewsTopSlideColor {
    QString lightBackground, lightText, darkBackground, darkText;

    [[nodiscard]] static const std::array<NewsTopSlideColor, 10>& table();
    [[nodiscard]] static const NewsTopSlideColor& at(int index) { return table()[static_cast<size_t>(index) % 10]; }
    [[nodiscard]] QColor background(bool dark) const;
    [[nodiscard]] QColor text(bool dark) const;
};

// The grid of every slide that the mini-window strip's drop-down shows, three a row.
class _HotSlideGridPanel : public QWidget {
    Q_OBJECT
public:
    _HotSlideGridPanel(QList<NewsTopSlideModel> slides, std::function<void(const NewsTopSlideModel&)> onTap,
                       int maxHeight, QWidget* parent = nullptr);
};

// The strip of slide chips in the top bar; a wheel turn moves it sideways.
class NewsTopSlideList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideHeight = 48;
    static constexpr int kMiniHeight = 38;
    static constexpr int kArrowTurnMs = 200;

    explicit NewsTopSlideList(QWidget* parent = nullptr);
    ~NewsTopSlideList() override;

    // The address a slide opens, or none when it has no redirect address.
    [[nodiscard]] static std::optional<QString> redirectAddress(const QString& raw);
    void _onTapItem(const NewsTopSlideModel& slide);

    [[nodiscard]] const QList<NewsTopSlideModel>& slides() const { return m_slides; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }
    [[nodiscard]] ExpandableMenu* gridMenu() const { return m_menu; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    // The mini-window arrow's turn in degrees: 0 closed, 180 open, eased between.
    [[nodiscard]] double arrowAngle() const { return m_angle; }
    [[nodiscard]] QVariantAnimation* arrowTurn() const { return m_turn; }
    [[nodiscard]] QList<QWidget*> chips() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void showSlides(const QList<NewsTopSlideModel>& slides);
    void rebuild();
    void setOpen(bool open);

    QList<NewsTopSlideModel> m_slides;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    ExpandableMenu* m_menu = nullptr;
    bool m_open = false;
    double m_angle = 0;
    QVariantAnimation* m_turn = nullptr;
};

} // namespace app
