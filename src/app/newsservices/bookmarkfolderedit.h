/*
 * Declares a folder editing panel and the controller that holds its ticks and busy flag. The panel
 * listens to the controller's signal and redraws from its own row list, while the owner supplies
 * the delete and rename calls and reports each result through `done`. The controller is not owned
 * by the panel, so it may be replaced or destroyed first.
 */
#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace app {

class BookmarkFillButton;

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
    // Also guards against a second delete while one is running, because the panel enables its
    // button from this.
    [[nodiscard]] bool canDelete() const { return !m_selection.isEmpty() && !m_busy; }
    // Compares sizes only, which relies on the selection being a subset of m_selectable. An empty
    // list does not count as all selected.
    [[nodiscard]] bool isAllSelected() const { return !m_selectable.isEmpty() && m_selection.size() == m_selectable.size(); }
    [[nodiscard]] bool toggleAllEnabled() const { return !m_busy && !m_selectable.isEmpty(); }
    [[nodiscard]] QList<qint64> selectedIdsForDelete() const;
    [[nodiscard]] const QList<qint64>& selection() const { return m_selection; }

signals:
    // Carries no details; listeners read the whole state again.
    void changed();

private:
    QList<qint64> m_selection; // insertion order
    // The ids of the current folders except 0, in list order.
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

    // `to` is a gap between rows, not a final index.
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
    // Reloads and the release of busy after a call act only while this is true.
    [[nodiscard]] bool shown() const { return isVisible(); }

    // Becomes null when the controller is destroyed, so each use checks it first.
    QPointer<FlashBookmarkFolderEditController> m_ctrl;
    // The order on screen, including the folder with id 0; a row's index here matches its index in
    // m_rowWidgets.
    QList<BookmarkFolderModel> m_rows;
    DeleteCallback m_onDelete;
    RenameCallback m_onRename;
    // True while a reload started by a cache version change is pending.
    bool m_syncing = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QWidget*> m_rowWidgets;
    BookmarkFillButton* m_delete = nullptr;
    // Index of the row being dragged; empty when there is no drag, so stray moves and releases are
    // passed on.
    std::optional<int> m_dragFrom;
    // Kept so the controller's connection can be cut alone when the controller is replaced.
    QMetaObject::Connection m_ctrlConn, m_versionConn;
};

} // namespace app
