/*
 * Puts the create and edit actions on a bar and carries the folder changes to the server. Creating
 * runs from the name dialog to the request to a folder fetch; editing first gets the list from the
 * cache, then opens a popup whose panel calls back into deleteFolders and renameFolder. The
 * changes end in refreshFolderListFromServer, after a refusal too, so the list is taken from the
 * server and not patched here. Callbacks that need the bar hold it by QPointer, as it can be gone
 * when an answer comes.
 */
#include "app/newsservices/bookmarkfolders.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkfolderedit.h"
#include "app/newsservices/bookmarkfolderparts.h"
#include "app/newsservices/bookmarkrequestmag.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace app {

namespace {

// Colours the text through the palette's WindowText role, which QLabel draws with. palette() gives
// a read-only reference, so a copy is changed and set back.
QLabel* folderText(const QString& text, int px, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(FontTable::uiFont(px, weight));
    l->setText(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}


// A tap target with an icon and a label in a row. Both children let presses through, so a tap on
// the icon or the text counts as one on the item.
class ActionItem : public BookmarkFolderSurface {
public:
    ActionItem(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
        : BookmarkFolderSurface(QColor(Qt::transparent), SkinMgr::primaryLight(), std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("actionItem"));
        setToolTip(label);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(4);
        h->addWidget(new BookmarkFolderSvg(icon, QSize(16, 16), 1.0, this));
        auto* l = folderText(label, 14, 600, SkinMgr::primary(), this);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(l);
        setRadius(4);
        setFixedHeight(30);
    }
};

} // namespace

FlashBookmarkFolderActionBar::FlashBookmarkFolderActionBar(bool withEdit, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("folderActionBar"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    QPointer<FlashBookmarkFolderActionBar> self(this);
    m_create = new ActionItem(QStringLiteral("assets/svg/bookmark_add.svg"), QStringLiteral("创建"), [self] {
        if (self)
            self->_onCreateFolder();
    }, this);
    h->addWidget(m_create);
    if (withEdit) {
        auto* line = new QWidget(this);
        line->setFixedSize(1, 14);
        // A plain QWidget draws no ground by itself; this flag makes it paint the palette's Window
        // colour.
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, SkinMgr::outLine());
        line->setPalette(pal);
        h->addWidget(line);
        m_edit = new ActionItem(QStringLiteral("assets/svg/bookmark_edit.svg"), QStringLiteral("编辑"), [self] {
            if (self)
                self->_onEditFolder();
        }, this);
        h->addWidget(m_edit);
    }
}

void FlashBookmarkFolderActionBar::_onCreateFolder()
{
    BookmarkDialogs::NameOptions o;
    o.title = QStringLiteral("创建文件夹");
    o.hint = QStringLiteral("请输入文件夹名称");
    o.confirmText = QStringLiteral("创建");
    QPointer<FlashBookmarkFolderActionBar> self(this);
    BookmarkDialogs::nameInput(this, o, [self](BookmarkDialogs::_FolderEditResult r) {
        // A missing name and one made only of blanks both end up empty here, and nothing is sent.
        const QString name = r.name.value_or(QString()).trimmed();
        if (name.isEmpty() || !self)
            return;
        auto& cache = BookmarkCacheMag::instance();
        // A refusal the client did not show is told here; the list is fetched again either way.
        const auto refetch = [] {
            BookmarkCacheMag::instance().refreshFolderListFromServer(nullptr, [](auto folders, QString error) {
                if (!folders)
                    MyGlobal::showMessageToast(QStringLiteral("创建失败：") + error, true);
            });
        };
        // The handlers capture nothing of the bar, and the context is the cache instance, so the
        // answer doesn't depend on the bar still being there.
        BookmarkRequestMag::createFolder(
            name, &cache, [refetch](const ordered_json&) { refetch(); },
            [refetch](const std::exception_ptr& error) {
                if (const BookmarkFailure f = BookmarkFailure::of(error); !f.clientShown)
                    MyGlobal::showMessageToast(QStringLiteral("创建失败：") + f.message, true);
                refetch();
            });
    });
}

void FlashBookmarkFolderActionBar::_onEditFolder()
{
    QPointer<FlashBookmarkFolderActionBar> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self](std::optional<QList<BookmarkFolderModel>> got, QString error) {
        // An answer that comes after the bar was hidden or destroyed must not open a popup.
        if (!self || !self->isVisible())
            return;
        if (!got) {
            MyGlobal::showMessageToast(QStringLiteral("加载文件夹失败：") + error, true);
            return;
        }
        const QList<BookmarkFolderModel> folders = *got;
        auto* ctrl = new FlashBookmarkFolderEditController(folders);
        auto* panel = new FlashBookmarkFolderEditPanel(
            ctrl, folders,
            [](QList<qint64> ids, std::function<void(bool)> done) {
                deleteFolders(std::move(ids), &BookmarkCacheMag::instance(), std::move(done));
            },
            [](qint64 id, QString name, std::function<void(bool)> done) {
                renameFolder(id, name, &BookmarkCacheMag::instance(), std::move(done));
            });
        ctrl->setParent(panel); // released with the popup
        auto* toggle = new QPushButton;
        toggle->setObjectName(QStringLiteral("selectAll"));
        toggle->setFlat(true);
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setFont(FontTable::uiFont(14, 500));
        // Brings the button's text, enabled state and colour in line with the selection. It is
        // called once by hand for the starting state, then on each changed; with toggle as the
        // context, the connection ends with the button.
        auto follow = [ctrl, toggle] {
            toggle->setText(ctrl->isAllSelected() ? QStringLiteral("取消全选") : QStringLiteral("全选"));
            toggle->setEnabled(ctrl->toggleAllEnabled());
            toggle->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;}")
                                      .arg((ctrl->toggleAllEnabled() ? SkinMgr::primary() : SkinMgr::onSurfaceLow()).name(QColor::HexArgb)));
        };
        follow();
        connect(ctrl, &FlashBookmarkFolderEditController::changed, toggle, follow);
        connect(toggle, &QAbstractButton::clicked, ctrl, [ctrl] { ctrl->toggleAll(); });
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("编辑书签");
        o.fWidth = 414;
        o.rightWidget = toggle;
        CommonPopupPanel::push(self, panel, o);
    });
}

void FlashBookmarkFolderActionBar::deleteFolders(QList<qint64> ids, QObject* context, std::function<void(bool)> done)
{
    // Id 0 is never sent for deletion. {0, 5, 7} becomes {5, 7}: 5 goes first, its answer calls
    // this method again with {7}, then with {}, and the empty list leads to the one fetch.
    ids.removeAll(0);
    if (ids.isEmpty()) {
        BookmarkCacheMag::instance().refreshFolderListFromServer(context, [done](auto folders, QString) {
            // Tells whether the fetch worked, not whether the deletes did.
            if (done)
                done(folders.has_value());
        });
        return;
    }
    // Taken out before next copies the list; otherwise the chain would send the same id again and
    // never end.
    const qint64 id = ids.takeFirst();
    // Weak, because the context may be destroyed between two deletes and a raw pointer would then
    // dangle in the next call.
    QPointer<QObject> ctx(context);
    // A refused delete goes on with the rest, as the list fetched at the end tells what is left.
    const auto next = [ids, ctx, done] { deleteFolders(ids, ctx, done); };
    BookmarkRequestMag::deleteFolder(id, context, [next](const ordered_json&) { next(); }, [next](const std::exception_ptr&) { next(); });
}

// An accepted and a refused rename go the same way: the list is fetched again and done gets the
// outcome of that fetch, so true does not mean that the name was changed.
void FlashBookmarkFolderActionBar::renameFolder(qint64 id, const QString& name, QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    const auto refetch = [ctx, done] {
        BookmarkCacheMag::instance().refreshFolderListFromServer(ctx, [done](auto folders, QString) {
            if (done)
                done(folders.has_value());
        });
    };
    BookmarkRequestMag::updateFolder(id, name, context, [refetch](const ordered_json&) { refetch(); },
                                     [refetch](const std::exception_ptr&) { refetch(); });
}


} // namespace app
