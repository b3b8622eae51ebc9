#pragma once

#include "app/news/newsmodel.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace app {

class SubWindowTitleBar;
class SubWindowResizeLayer;

// The float window's news cards, newest first: rows present at start are history; one newly
// added, unseen item is highlighted (it slides in) until its entry ends.
class SubWindowNewsView : public QScrollArea {
    Q_OBJECT
public:
    explicit SubWindowNewsView(QWidget* parent = nullptr);
    ~SubWindowNewsView() override;

    // The item's id, or the ISO-8601 text of its source time when it has none.
    [[nodiscard]] static QString calcNewsId(const NewsModel& item);
    [[nodiscard]] bool isHistoryRow(const QString& rowId) const;
    [[nodiscard]] const std::optional<QString>& highlightedId() const { return m_highlighted; }
    [[nodiscard]] const QList<NewsModelPtr>& items() const { return m_items; }
    [[nodiscard]] QList<QWidget*> cards() const { return m_cards; }
    // The cards are made for the view's present size (a resize makes them again after it).
    [[nodiscard]] bool isSettled() const { return !needsRebuild(); }
    // The share of their own size that the pictures of a shown row are drawn at.
    [[nodiscard]] double pictureScaleOf(const QString& rowId) const;

    void onNewsChanged(const NewsModelPtr& latest);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // How a card fits the room under the title bar: its pictures' scale, its height with them
    // at their own size and (when worked out) at the least size.
    struct Fit {
        double scale = 1.0;
        int natural = 0;
        int least = -1;
    };
    [[nodiscard]] static Fit fitCard(const NewsModel& item, int width, int room);
    [[nodiscard]] static QString fitKey(const NewsModel& item);
    [[nodiscard]] bool fitsChangeAt(int room) const;
    [[nodiscard]] bool needsRebuild() const;
    void rebuild();

    QList<NewsModelPtr> m_items;
    QSet<QString> m_seen;
    std::optional<QString> m_highlighted;
    int m_listener = 0;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QWidget*> m_cards;
    int m_builtWidth = -1;
    int m_builtRoom = -1;
    int m_builtInset = -1;
    QHash<QString, Fit> m_fits;
};

// The float window's whole screen: the skin's gradient at the chosen opacity in a rounded
// box, the title bar, the news cards and the resize handles.
class SubWindowPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHairlineOpacity = 0.05;

    explicit SubWindowPage(std::optional<qint64> windowId, QWidget* parent = nullptr);
    ~SubWindowPage() override;

    [[nodiscard]] SubWindowNewsView* newsView() const { return m_news; }
    [[nodiscard]] SubWindowTitleBar* titleBar() const { return m_titleBar; }
    [[nodiscard]] SubWindowResizeLayer* resizeLayer() const { return m_resize; }
    [[nodiscard]] bool showsHairline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void remakeNewsView();
    void applyInsets();

    std::optional<qint64> m_windowId;
    bool m_dark = false;
    QVBoxLayout* m_layout = nullptr;
    SubWindowTitleBar* m_titleBar = nullptr;
    SubWindowNewsView* m_news = nullptr;
    SubWindowResizeLayer* m_resize = nullptr;
    std::optional<quint64> m_darkListener;
    bool m_started = false;
};

} // namespace app
