#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QGridLayout;
class QVariantAnimation;

namespace app {

class BookmarkFillButton;
class BookmarkIconButton;

[[nodiscard]] QString bookmarkFolderIcon(int position);       // "assets/svg/floder_" + position mod 11
[[nodiscard]] QString bookmarkPickerFolderIcon(int position); // "assets/svg/floder_" + (position mod 10) + 1

// The edit panel's selection and busy flag; `changed` on every change.
class FlashBookmarkFolderEditController : public QObject {
    Q_OBJECT
public:
    explicit FlashBookmarkFolderEditController(const QList<BookmarkFolderModel>& folders, QObject* parent = nullptr);

    void setFolders(const QList<BookmarkFolderModel>& folders);
    [[nodiscard]] bool isSelected(qint64 id) const { return m_selection.contains(id); }
    void toggleFolder(qint64 id);
    void toggleAll();
    void clearSelection();
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool canDelete() const { return !m_selection.isEmpty() && !m_busy; }
    [[nodiscard]] bool isAllSelected() const { return !m_selectable.isEmpty() && m_selection.size() == m_selectable.size(); }
    [[nodiscard]] bool toggleAllEnabled() const { return !m_busy && !m_selectable.isEmpty(); }
    [[nodiscard]] QList<qint64> selectedIdsForDelete() const;
    [[nodiscard]] const QList<qint64>& selection() const { return m_selection; }

signals:
    void changed();

private:
    QList<qint64> m_selection; // insertion order
    QList<qint64> m_selectable;
    bool m_busy = false;
};

// "编辑书签": tick and delete, rename or delete one, drag to reorder (kept on this machine).
// The folder calls come from the owner's callbacks.
class FlashBookmarkFolderEditPanel : public QWidget {
    Q_OBJECT
public:
    using DeleteCallback = std::function<void(QList<qint64> ids, std::function<void(bool ok)> done)>;
    using RenameCallback = std::function<void(qint64 id, QString name, std::function<void(bool ok)> done)>;
    static constexpr int kHeight = 520;
    static constexpr int kRowHeight = 56;

    FlashBookmarkFolderEditPanel(FlashBookmarkFolderEditController* controller, const QList<BookmarkFolderModel>& folders,
                                 DeleteCallback onDelete, RenameCallback onRename, QWidget* parent = nullptr);
    ~FlashBookmarkFolderEditPanel() override;

    void setController(FlashBookmarkFolderEditController* controller);
    void setFolders(const QList<BookmarkFolderModel>& folders);
    [[nodiscard]] const QList<BookmarkFolderModel>& rows() const { return m_rows; }
    [[nodiscard]] QWidget* rowWidget(int index) const;
    [[nodiscard]] BookmarkFillButton* deleteButton() const { return m_delete; }

    void _onReorder(int from, int to);
    void _deleteSelected();
    void _renameFolder(qint64 id);
    void _syncFolderListFromCache();
    // Drag of the row at `from` released over the list at `y` (list coordinates).
    void dropRowAt(int from, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onCtrl();
    void rebuild();
    void takeCache(bool emptyWhenMissing, bool clearSelection, std::function<void()> then = {});
    [[nodiscard]] bool shown() const { return isVisible(); }

    QPointer<FlashBookmarkFolderEditController> m_ctrl;
    QList<BookmarkFolderModel> m_rows;
    DeleteCallback m_onDelete;
    RenameCallback m_onRename;
    bool m_syncing = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QWidget*> m_rowWidgets;
    BookmarkFillButton* m_delete = nullptr;
    std::optional<int> m_dragFrom;
    QMetaObject::Connection m_ctrlConn, m_versionConn;
};

// The folder strip of "我的书签": a sideways row of tiles, or all of them in a grid.
class FlashBookmarkFolderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 78;
    static constexpr int kTileWidth = 68;
    static constexpr int kGap = 4;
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
    QWidget* m_body = nullptr;
    QScrollArea* m_strip = nullptr;
    QList<QWidget*> m_tiles;
    QWidget* m_allToggle = nullptr;
    QVariantAnimation* m_anim = nullptr;
};

// "添加到文件夹": the real folders; a tap picks one.
class BookmarkFolderPickerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 460;
    explicit BookmarkFolderPickerPanel(std::function<void(qint64 id, QString name)> onPicked, QWidget* parent = nullptr);

    void _loadFolders();
    void _pick(int index);
    [[nodiscard]] const QList<BookmarkFolderModel>& folders() const { return m_folders; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] std::optional<QString> error() const { return m_error; }
    [[nodiscard]] QWidget* rowWidget(int index) const { return m_rows.value(index); }
    [[nodiscard]] QString rowIcon(int index) const;

private:
    void rebuild();
    std::function<void(qint64, QString)> m_onPicked;
    bool m_loading = false;
    bool m_inFlight = false;
    std::optional<QString> m_error;
    QList<BookmarkFolderModel> m_folders;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QList<QWidget*> m_rows;
};

// The right end of a bookmark popup's title bar: "创建", and "编辑" when asked for.
class FlashBookmarkFolderActionBar : public QWidget {
    Q_OBJECT
public:
    explicit FlashBookmarkFolderActionBar(bool withEdit, QWidget* parent = nullptr);

    void _onCreateFolder();
    void _onEditFolder();
    [[nodiscard]] QWidget* createAction() const { return m_create; }
    [[nodiscard]] QWidget* editAction() const { return m_edit; }

    // The edit panel's folder calls: deletes one after another, then one folder fetch.
    static void deleteFolders(QList<qint64> ids, QObject* context, std::function<void(bool ok)> done);
    static void renameFolder(qint64 id, const QString& name, QObject* context, std::function<void(bool ok)> done);

private:
    QWidget* m_create = nullptr;
    QWidget* m_edit = nullptr;
};

} // namespace app
