#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class BookmarkListCard;
class FlashBookmarkFolderRow;
class InfiniteListView;
class RightSlidePopupPanel;
struct BookmarkListState;

// One folder's list as the panels show it: error box, spinner, empty view or the endless
// list of cards, rebuilt from the shared controller whenever it changes.
class BookmarkListArea : public QWidget {
    Q_OBJECT
public:
    // followCurrent: the controller's current folder (the bookmark panel); otherwise
    // `folderId` (a single-folder popup, whose cards have no folder label).
    BookmarkListArea(bool followCurrent, qint64 folderId, QWidget* parent = nullptr);
    ~BookmarkListArea() override;

    void setFolderError(std::optional<QString> error);
    void setFolderNames(QHash<qint64, QString> names) { m_names = std::move(names); }
    // "spinner", "error", "empty" or "list".
    [[nodiscard]] QString mode() const { return m_mode; }
    [[nodiscard]] InfiniteListView* list() const { return m_list; }
    [[nodiscard]] QWidget* errorBox() const { return m_error; }
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] BookmarkListCard* card(const QString& key) const;
    // How many times a card was filled since the area was built: a new card, or a kept one
    // given another entry, skin or fold (a row shown again as it was counts nothing).
    [[nodiscard]] int cardsMade() const { return m_cardsMade; }
    [[nodiscard]] QString folderLabelFor(const BookmarkListItemModel& item) const;
    [[nodiscard]] static QString keyOf(const BookmarkListItemModel& item);
    void refreshFromController();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    [[nodiscard]] BookmarkListState state() const;
    [[nodiscard]] int cardWidth() const;
    void show(const QString& mode);
    void syncRows(const BookmarkListState& s);
    void remeasure();
    QWidget* makeCard(const QString& key);
    // Puts the entry of `key` into a row whose card showed another (or the same) entry.
    bool bindCard(QWidget* row, const QString& key);
    void showEntry(BookmarkListCard* card, const QString& key);
    // The measured height of a row once one of its cards was made, else an estimate.
    [[nodiscard]] int rowHeight(const QString& key) const;

    bool m_followCurrent;
    qint64 m_folderId;
    std::optional<QString> m_folderError;
    QHash<qint64, QString> m_names;
    QString m_mode;
    QVBoxLayout* m_column;
    QWidget* m_error = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_empty = nullptr;
    InfiniteListView* m_list = nullptr;
    QHash<QString, BookmarkListItemModel> m_items;
    QHash<QString, bool> m_expanded; // the cards' expanded flags, by entry
    QHash<QString, int> m_heights;   // measured row heights, by entry (at m_measuredWidth)
    int m_measuredWidth = 0;
    int m_cardsMade = 0;
};

// "我的书签": the folder strip and the list of the chosen folder.
class FlashBookmarkPopupPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    explicit FlashBookmarkPopupPanel(QWidget* parent = nullptr);
    ~FlashBookmarkPopupPanel() override;

    // Pushes the right-slide panel "我的书签" (with the create and edit actions).
    static RightSlidePopupPanel* open(QWidget* context);

    [[nodiscard]] qint64 selectedFolderId() const { return m_selected; }
    void selectFolder(qint64 id);
    [[nodiscard]] FlashBookmarkFolderRow* folderRow() const { return m_row; }
    [[nodiscard]] BookmarkListArea* listArea() const { return m_area; }
    [[nodiscard]] bool isLoadingFolders() const { return m_foldersLoading; }
    [[nodiscard]] const QList<BookmarkFolderModel>& folders() const { return m_folders; }
    [[nodiscard]] QString _folderNameFor(qint64 folderId) const;

    void _bootstrap();
    void _loadFolders();

private:
    QList<BookmarkFolderModel> m_folders;
    bool m_foldersLoading = false;
    std::optional<QString> m_folderError;
    qint64 m_selected = 0;
    FlashBookmarkFolderRow* m_row = nullptr;
    BookmarkListArea* m_area = nullptr;
    QMetaObject::Connection m_folderListListener;
};

// The bookmarks of one folder (> 0), from the folder chip of a card.
class BookmarkFolderPopupPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 560;
    explicit BookmarkFolderPopupPanel(qint64 folderId, QWidget* parent = nullptr);
    [[nodiscard]] qint64 folderId() const { return m_folderId; }
    [[nodiscard]] BookmarkListArea* listArea() const { return m_area; }

private:
    qint64 m_folderId;
    BookmarkListArea* m_area;
};

} // namespace app
