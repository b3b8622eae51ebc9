/*
 * Carries out the bookmark actions behind a button, from the tap to the toast. A tap ends in
 * activateToFolder or deactivate, which share one shape: check the id and type, refuse if busy,
 * mark busy, send the request, and handle success and failure in one "ended" callback that clears
 * busy last. The data lives in a shared State, which the callbacks hold so that they still work
 * after the BookmarkActions object is gone. Follow-ups from a toast or the folder picker run on a
 * fresh copy of that State.
 */
#include "app/newsservices/bookmarkactions.h"

#include "app/account/loginpagerequest.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkfolderpicker.h"
#include "app/newsservices/bookmarkfolders.h"
#include "app/newsservices/bookmarklistcontroller.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsservices/bookmarkrequestmag.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

namespace app {

// The context is held in a QPointer and turns null when the widget is destroyed, so it has to be
// tested again after each wait. Plain copies of this object share one State, including the busy
// flag.
BookmarkActions::BookmarkActions(QWidget* context, QString itemId, QString itemType, QString pageName,
                                 std::function<void(bool)> onBusy)
    : m_s(std::make_shared<State>())
{
    m_s->context = context;
    m_s->itemId = std::move(itemId);
    m_s->itemType = std::move(itemType);
    m_s->pageName = std::move(pageName);
    m_s->onBusy = std::move(onBusy);
}

// Clones the State instead of sharing it. Busy must be reset: the clone for the toast is made
// before "ended" clears the flag, and a copied true would never be cleared. The clone keeps
// onBusy, so the same button still reports progress.
BookmarkActions::BookmarkActions(const State& s) : m_s(std::make_shared<State>(s)) { m_s->busy = false; }

QString BookmarkActions::cacheKey() const { return BookmarkCacheMag::buildKey(m_s->itemId.trimmed(), m_s->itemType); }

// Static and given the State, so the request callbacks can call it without a live BookmarkActions.
// The flag changes before onBusy runs, so a callback that asks isBusy sees the new value.
void BookmarkActions::_setBusy(const std::shared_ptr<State>& s, bool value)
{
    s->busy = value;
    if (s->onBusy)
        s->onBusy(value);
}

// False once the widget is destroyed or hidden, also through a hidden parent. The "ended"
// callbacks then skip everything except clearing busy.
bool BookmarkActions::mounted(const std::shared_ptr<State>& s) { return s->context && s->context->isVisible(); }

void BookmarkActions::handleToggleTap(bool isBookmarked)
{
    // Sign-in is tested first, so a signed-out tap shows the login page and records no usage
    // event. The tap is not resumed after login.
    if (!Session::current().isSignedIn()) {
        LoginPageRequest::show(m_s->context);
        return;
    }
    // Comes before the usage event, so a second tap during a running request is not counted.
    if (m_s->busy)
        return;
    // An empty page name switches the usage event off. The is_bookmarked value names the action
    // asked for, not the current state: a tap on a bookmarked item sends "取消收藏".
    if (!m_s->pageName.isEmpty()) {
        UsageEventArgs a;
        a.opo = QStringLiteral("书签");
        a.opp = ordered_json{{"id", m_s->itemId.toStdString()}, {"is_bookmarked", isBookmarked ? "取消收藏" : "收藏"}};
        CollectDataMag::instance().addEventData(QStringLiteral("1"), m_s->pageName, a);
    }
    if (isBookmarked)
        deactivate(false, true);
    else
        activateDefault();
}

// Folder id 0 means the default place without a folder, and it also decides which toast appears on
// success.
void BookmarkActions::activateToFolder(qint64 folderId, const QString& folderName)
{
    const QString id = m_s->itemId.trimmed();
    const QString type = m_s->itemType.trimmed();
    if (id.isEmpty() || type.isEmpty()) {
        MyGlobal::showError(QStringLiteral("书签ID无效"));
        return;
    }
    if (m_s->busy || !m_s->context)
        return;
    // Set before the request goes out, so even a reply delivered at once finds busy set and clears
    // it afterwards.
    _setBusy(m_s, true);
    const auto s = m_s;
    const QString key = cacheKey();
    // Handles both outcomes: a null exception pointer means success. The key is computed
    // beforehand and captured because this object may no longer exist when the reply arrives.
    const auto ended = [s, key, folderId, folderName](const std::exception_ptr& error) {
        if (mounted(s)) {
            if (error) {
                // The HTTP client has told the user about a failed transfer already.
                if (const BookmarkFailure f = BookmarkFailure::of(error); !f.clientShown)
                    MyGlobal::showMessageToast(QStringLiteral("收藏失败：") + f.message, true);
            } else {
                if (!key.isEmpty())
                    BookmarkCacheMag::instance().setBookmarkedKey(key, true);
                // The toast button can be pressed much later, so the lambda holds a QPointer,
                // which yields null instead of a dangling pointer if the widget has gone.
                QPointer<QWidget> ctx = s->context;
                auto openPanel = [ctx] { openBookmarkPanel(ctx); };
                if (folderId != 0) {
                    // A blank folder name falls back to the id: folder 12 with a name of spaces is
                    // shown as "文件夹 12".
                    const QString label = folderName.trimmed().isEmpty() ? QStringLiteral("文件夹 ") + QString::number(folderId)
                                                                          : folderName.trimmed();
                    MyGlobal::showActionToast(QStringLiteral("已添加到文件夹（") + label + QStringLiteral("）"), openPanel);
                } else {
                    // Captured by value, so the toast owns its own copy of the item's data. The
                    // lambda is mutable because showBookmarkFolderPicker is not const.
                    BookmarkActions again(*s);
                    MyGlobal::showActionToast(QStringLiteral("已添加到书签"), openPanel,
                                              [again]() mutable { again.showBookmarkFolderPicker(); },
                                              QStringLiteral("添加到文件夹"));
                }
            }
        }
        // Runs on every outcome, even when the context is gone, or the flag would stay set and
        // block further requests. An onBusy handler must therefore cope with its widget having
        // been destroyed.
        _setBusy(s, false);
    };
    BookmarkRequestMag::activeBookmark(
        id, type, folderId, s->context, [ended](const ordered_json&) { ended(nullptr); }, ended);
}

// With useFlashToast the user sees an error for a missing id and gets a toast that opens the
// bookmark panel; without it a missing id returns silently and success shows a plain message.
void BookmarkActions::deactivate(bool removeFromList, bool useFlashToast)
{
    const QString id = m_s->itemId.trimmed();
    const QString type = m_s->itemType.trimmed();
    if (id.isEmpty() || type.isEmpty()) {
        if (useFlashToast)
            MyGlobal::showError(QStringLiteral("书签ID无效"));
        return;
    }
    if (m_s->busy || !m_s->context)
        return;
    _setBusy(m_s, true);
    const auto s = m_s;
    const QString key = cacheKey();
    const auto ended = [s, key, id, type, removeFromList, useFlashToast](const std::exception_ptr& error) {
        if (mounted(s)) {
            if (error) {
                if (const BookmarkFailure f = BookmarkFailure::of(error); !f.clientShown)
                    MyGlobal::showMessageToast(QStringLiteral("操作失败：") + f.message, true);
            } else {
                QPointer<QWidget> ctx = s->context;
                if (!key.isEmpty())
                    BookmarkCacheMag::instance().setBookmarkedKey(key, false);
                if (useFlashToast)
                    MyGlobal::showActionToast(QStringLiteral("已取消书签"), [ctx] { openBookmarkPanel(ctx); });
                else
                    MyGlobal::showMessageToast(QStringLiteral("已取消收藏"), false);
                // Last: the list may drop the card that asked.
                if (removeFromList)
                    BookmarkCacheMag::instance().listController().removeByItem(id, type);
            }
        }
        // Uses only the State, so it still works if removing the list entry above destroyed the
        // widget that asked.
        _setBusy(s, false);
    };
    BookmarkRequestMag::deactivateBookmark(
        id, type, s->context, [ended](const ordered_json&) { ended(nullptr); }, ended);
}

void BookmarkActions::showBookmarkFolderPicker()
{
    QWidget* context = m_s->context;
    if (!context)
        return;
    // The picker's callback needs the panel, but the panel is created only by the push below,
    // which takes the picker. The shared holder is captured empty and filled afterwards; its
    // QPointer turns null if the panel is destroyed first.
    auto panel = std::make_shared<QPointer<CommonPopupPanel>>();
    const auto s = m_s;
    auto* picker = new BookmarkFolderPickerPanel([s, panel](qint64 folderId, const QString& name) {
        // A choice made after the original widget has gone is dropped, since activateToFolder
        // needs a context.
        if (!s->context)
            return;
        if (*panel)
            (*panel)->hidePanel();
        // A fresh object starts with busy cleared, so a request still running on the original
        // State does not swallow the choice.
        BookmarkActions(*s).activateToFolder(folderId, name);
    });
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("添加到文件夹");
    o.fWidth = 414;
    o.rightWidget = new FlashBookmarkFolderActionBar(false);
    *panel = CommonPopupPanel::push(context, picker, o);
}

void BookmarkActions::openBookmarkPanel(QWidget* context) { FlashBookmarkPopupPanel::open(context); }

void BookmarkActions::showDeactivateConfirmDialog(QWidget* context, std::function<void(bool)> done)
{
    BookmarkDialogs::confirm(context, QStringLiteral("删除书签"), QStringLiteral("确定要删除该书签吗？"), QStringLiteral("删除"),
                             SkinMgr::important(), std::move(done));
}

// Fixes the item type to "flash". The page name comes before the item id here, the reverse of the
// constructor, and both are strings, so the compiler will not catch a swap.
BookmarkActions flashBookmarkActions(QWidget* context, const QString& pageName, const QString& itemId,
                                     std::function<void(bool)> onBusy)
{
    return BookmarkActions(context, itemId, QStringLiteral("flash"), pageName, std::move(onBusy));
}

} // namespace app
