/*
 * Declares a widget that shows folder tiles in a strip or a grid and reports the id of the tile
 * tapped. The list, the loading flag and the selection come from outside through setFolders, while
 * the expanded form also changes from within, by its toggles and by a pick. The widget fixes its
 * own height to suit the form.
 */
#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QList>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVariantAnimation;

namespace app {

// The folder strip of "我的书签": a sideways row of tiles, or all of them in a grid.
class FlashBookmarkFolderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 78;
    // Also sets the least width the grid is computed for: 5 * 68 = 340, even if the widget is
    // narrower.
    static constexpr int kTileWidth = 68;
    static constexpr int kGap = 4;
    // The toggle to the grid appears from the seventh folder on.
    static constexpr int kCollapseAfter = 6;
    static constexpr int kPerGridRow = 5;
    static constexpr int kAnimMs = 220;

    FlashBookmarkFolderRow(QList<BookmarkFolderModel> folders, bool loading, qint64 selectedId,
                           std::function<void(qint64)> onSelect, QWidget* parent = nullptr);

    void setFolders(QList<BookmarkFolderModel> folders, bool loading, qint64 selectedId);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] bool hasAllToggle() const;
    [[nodiscard]] int tileCount() const { return int(m_tiles.size()); }
    [[nodiscard]] QWidget* tile(int index) const { return m_tiles.value(index); }
    [[nodiscard]] QString tileIcon(int index) const;
    [[nodiscard]] bool isTileSelected(int index) const;
    void pick(qint64 id);
    [[nodiscard]] QScrollArea* strip() const { return m_strip; }
    // The height the current form wants (what the animation moves to).
    [[nodiscard]] int targetHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    void animateTo(int height);

    QList<BookmarkFolderModel> m_folders;
    bool m_loading = false;
    qint64 m_selected = 0;
    bool m_expanded = false;
    std::function<void(qint64)> m_onSelect;
    // Replaced whole by each rebuild; m_strip, m_tiles and m_allToggle point into it and are reset
    // with it.
    QWidget* m_body = nullptr;
    QScrollArea* m_strip = nullptr;
    QList<QWidget*> m_tiles;
    QWidget* m_allToggle = nullptr;
    QVariantAnimation* m_anim = nullptr;
};

} // namespace app
