#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace app {

// What a bookmark button does for one item: a login when signed out, one usage event,
// the add or remove on the service, then the key set, the lists and a toast. Built anew
// for each tap; the callbacks outlive it.
class BookmarkActions {
public:
    BookmarkActions(QWidget* context, QString itemId, QString itemType, QString pageName,
                    std::function<void(bool busy)> onBusy);

    void handleToggleTap(bool isBookmarked);
    void activateDefault() { activateToFolder(0, {}); }
    void activateToFolder(qint64 folderId, const QString& folderName);
    void deactivate(bool removeFromList = false, bool useFlashToast = false);
    void showBookmarkFolderPicker();
    void showMyBookmarkPanel() { openBookmarkPanel(m_s->context); }
    [[nodiscard]] bool isBusy() const { return m_s->busy; }
    [[nodiscard]] QString cacheKey() const;

    // "我的书签" from this context's window.
    static void openBookmarkPanel(QWidget* context);
    // "删除书签"? done(true) only for "删除".
    static void showDeactivateConfirmDialog(QWidget* context, std::function<void(bool)> done);

private:
    struct State {
        QPointer<QWidget> context;
        QString itemId, itemType, pageName;
        std::function<void(bool)> onBusy;
        bool busy = false;
    };
    static void _setBusy(const std::shared_ptr<State>& s, bool value);
    static bool mounted(const std::shared_ptr<State>& s);
    // A fresh object for the same item and context (a toast's or the picker's follow-up).
    explicit BookmarkActions(const State& s);
    std::shared_ptr<State> m_s;
};

[[nodiscard]] BookmarkActions flashBookmarkActions(QWidget* context, const QString& pageName, const QString& itemId,
                                                   std::function<void(bool busy)> onBusy);

} // namespace app
