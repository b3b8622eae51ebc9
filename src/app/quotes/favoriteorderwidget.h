#pragma once

#include "app/quotes/quoterows.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QStackedLayout;

namespace app {

class FavoriteMag;
class FavoriteOrderList;
class KitSpinner;

// The favourites order editor ("自选管理"): drag a row by its handle, pin one to the top,
// tick several and delete them. Every change goes to the favourites manager and the editor
// then reloads from it, so it always shows the manager's order.
class FavoriteOrderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    static constexpr int kMaxHeight = 500;

    // The app's favourites manager unless one is given.
    explicit FavoriteOrderWidget(FavoriteMag* favorites = nullptr, QWidget* parent = nullptr);

    void _loadFavorites();
    // newIndex counts positions before the row is taken out (dropping row 0 below row 2 is 3).
    void _onReorder(int oldIndex, int newIndex);
    void _pinToTop(const QString& fullCode);
    void _deleteSelected();
    void _toggleSelection(const QString& fullCode);

    [[nodiscard]] const MineChooseList& favorites() const { return m_favorites; }
    [[nodiscard]] const QStringList& selection() const { return m_selection; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] int reloads() const { return m_reloads; }
    [[nodiscard]] QString deleteText() const;
    // "loading", "empty" or "list".
    [[nodiscard]] QString bodyState() const;
    [[nodiscard]] FavoriteOrderList* list() const { return m_list; }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }

    QSize sizeHint() const override;

private:
    void refresh();
    FavoriteMag& favoritesMag() const;

    FavoriteMag* m_mag;
    MineChooseList m_favorites;
    QStringList m_selection; // full codes in the order they were ticked
    bool m_loading = false;
    int m_reloads = 0;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QLabel* m_emptyView = nullptr;
    QWidget* m_listView = nullptr;
    QScrollArea* m_scroll = nullptr;
    FavoriteOrderList* m_list = nullptr;
    QWidget* m_delete = nullptr;
};

// The editor's rows: tick box, name over display code, pin button, drag handle. A press on the
// handle lifts the row at once (it rises to its elevation over 200 ms); releasing it drops the
// row between the rows it lies over.
class FavoriteOrderList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRaiseMs = 200;

    explicit FavoriteOrderList(FavoriteOrderWidget* editor);

    [[nodiscard]] QRect rowRect(int i) const;
    [[nodiscard]] QRect tickRect(int i) const;
    [[nodiscard]] QRect pinRect(int i) const;
    [[nodiscard]] QRect handleRect(int i) const;
    [[nodiscard]] std::optional<int> draggedRow() const { return m_drag; }
    // How far the lifted row has risen: 0 at rest, 1 at its full elevation.
    [[nodiscard]] qreal raiseProgress() const;
    // The rise of a lifted row (tests drive its time).
    [[nodiscard]] QVariantAnimation* raiseAnimation() const { return m_raise; }
    // Where the lifted row is drawn now (empty when none is).
    [[nodiscard]] QRect liftedRect() const;
    // The drop index (before removal) for the lifted row whose top sits at y.
    [[nodiscard]] static int dropIndex(int count, int oldIndex, int rowTop);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    [[nodiscard]] int rowCount() const;
    void paintRow(QPainter& p, const QRect& r, const MineChooseMo& row, bool raised) const;

    FavoriteOrderWidget* m_editor;
    QVariantAnimation* m_raise;
    std::optional<int> m_drag;
    int m_grabOffset = 0; // pointer y minus the row's top at the press
    int m_dragTop = 0;
};

} // namespace app
