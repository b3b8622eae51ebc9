/*
 * Lets the reader tick, delete, rename and reorder bookmark folders, with the selection and the
 * busy flag kept in a controller apart from the widgets. A tick changes the controller, its signal
 * reaches the panel, and the panel discards its rows and builds them again from m_rows. Deletes
 * and renames pass through a dialog, set busy, call the owner's callback and, on success, read the
 * folder list again before busy is released. Reordering uses no callback: it saves the order and
 * updates the cache directly. A folder with id 0 is listed but cannot be ticked, renamed, deleted
 * or dragged.
 */
#include "app/newsservices/bookmarkfolderedit.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkfolderparts.h"
#include "app/newsservices/bookmarkrequestmag.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "corekit/logutils.h"
#include "uikit/skinmgr.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>

namespace app {

// ---------------------------------------------------------------- edit controller

FlashBookmarkFolderEditController::FlashBookmarkFolderEditController(const QList<BookmarkFolderModel>& folders, QObject* parent)
    : QObject(parent)
{
    setFolders(folders);
}

// Keeps the ticks that still have a folder and drops the rest: with 3 and 5 ticked and a new list
// of 0, 5 and 8, only 5 stays ticked. The signal goes out even when nothing differs, because the
// panel's own setFolders relies on it to redraw.
void FlashBookmarkFolderEditController::setFolders(const QList<BookmarkFolderModel>& folders)
{
    m_selectable.clear();
    for (const auto& f : folders)
        if (f.id != 0)
            m_selectable << f.id;
    QList<qint64> kept;
    for (qint64 id : std::as_const(m_selection))
        if (m_selectable.contains(id))
            kept << id;
    m_selection = kept;
    emit changed();
}

void FlashBookmarkFolderEditController::toggleFolder(qint64 id)
{
    if (m_busy || id == 0)
        return;
    // removeOne reports whether the id was there, so one call both tests and unticks; a newly
    // ticked id goes to the end.
    if (!m_selection.removeOne(id))
        m_selection << id;
    emit changed();
}

void FlashBookmarkFolderEditController::toggleAll()
{
    if (m_busy || m_selectable.isEmpty())
        return;
    // A partial selection becomes a full one; only a full selection is emptied.
    m_selection = isAllSelected() ? QList<qint64>{} : m_selectable;
    emit changed();
}

// Unlike the toggles this works while busy, since the reload after a delete clears the ticks
// before busy is released.
void FlashBookmarkFolderEditController::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    emit changed();
}

void FlashBookmarkFolderEditController::setBusy(bool busy)
{
    // Each notification makes the panel rebuild its rows, so setting the same value again is kept
    // silent.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

// The ticked ids in tick order, without 0 and without repeats, so the delete callback gets each
// folder once.
QList<qint64> FlashBookmarkFolderEditController::selectedIdsForDelete() const
{
    QList<qint64> out;
    for (qint64 id : m_selection)
        if (id != 0 && !out.contains(id))
            out << id;
    return out;
}

// ---------------------------------------------------------------- edit panel

FlashBookmarkFolderEditPanel::FlashBookmarkFolderEditPanel(FlashBookmarkFolderEditController* controller,
                                                           const QList<BookmarkFolderModel>& folders, DeleteCallback onDelete,
                                                           RenameCallback onRename, QWidget* parent)
    : QWidget(parent), m_onDelete(std::move(onDelete)), m_onRename(std::move(onRename))
{
    setObjectName(QStringLiteral("folderEditPanel"));
    setFixedHeight(kHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(12);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // The scroll area takes ownership of m_list here, which is why it was created without a
    // parent.
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);
    m_delete = new BookmarkFillButton(QStringLiteral("删除"), SkinMgr::primary(), QColor(Qt::white), 44, this);
    m_delete->setObjectName(QStringLiteral("deleteSelected"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] { _deleteSelected(); });
    col->addWidget(m_delete);
    m_versionConn = connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::folderListVersionChanged, this,
                            [this] { _syncFolderListFromCache(); });
    // This must follow the creation of m_column and m_delete, because setController rebuilds at
    // once and uses both. That first pass has no rows yet; setFolders then fills them in.
    setController(controller);
    setFolders(folders);
}

// Both connections are cut before the members are destroyed, so a late signal cannot start a
// rebuild on a half-destroyed panel.
FlashBookmarkFolderEditPanel::~FlashBookmarkFolderEditPanel()
{
    disconnect(m_ctrlConn);
    disconnect(m_versionConn);
}

// Swaps the source of ticks and busy state; null is allowed and leaves rows without ticks and a
// disabled delete button. The old connection goes first, so the previous controller can no longer
// trigger redraws here.
void FlashBookmarkFolderEditPanel::setController(FlashBookmarkFolderEditController* controller)
{
    disconnect(m_ctrlConn);
    m_ctrl = controller;
    if (controller)
        m_ctrlConn = connect(controller, &FlashBookmarkFolderEditController::changed, this, [this] { _onCtrl(); });
    rebuild();
}

void FlashBookmarkFolderEditPanel::setFolders(const QList<BookmarkFolderModel>& folders)
{
    // The rows are stored before the controller hears of them, because its signal runs rebuild
    // synchronously and rebuild reads m_rows.
    m_rows = folders;
    if (m_ctrl)
        m_ctrl->setFolders(folders); // notifies: redraws
    else
        rebuild();
}

void FlashBookmarkFolderEditPanel::_onCtrl() { rebuild(); }

QWidget* FlashBookmarkFolderEditPanel::rowWidget(int index) const { return m_rowWidgets.value(index); }

// Recreates each row from m_rows and the controller's state, so no widget is updated in place.
// Pointers from rowWidget are out of date after any call.
void FlashBookmarkFolderEditPanel::rebuild()
{
    // Deletion is deferred because a rebuild can start inside a row's own click or its handle's
    // release event, where deleting the sender at once would leave its code running on a dead
    // object.
    for (QWidget* w : std::as_const(m_rowWidgets))
        w->deleteLater();
    m_rowWidgets.clear();
    // takeAt hands over the layout item only; deleting it does not delete the row widget, which
    // the loop above has scheduled.
    while (QLayoutItem* it = m_column->takeAt(0))
        delete it;
    const bool busy = m_ctrl && m_ctrl->busy();
    for (int i = 0; i < m_rows.size(); ++i) {
        const BookmarkFolderModel f = m_rows[i];
        // Busy blocks all rows, while id 0 blocks its row at any time. The same flag decides the
        // click, the edit button, the drag filter and the fading to 0.4.
        const bool selectable = !busy && f.id != 0;
        const bool selected = m_ctrl && m_ctrl->isSelected(f.id);
        const qreal op = selectable ? 1.0 : 0.4;
        const QColor ground = selected ? SkinMgr::primaryLight() : bookmarkWithAlpha(SkinMgr::surfaceLight(), selectable ? 1.0 : 0.4);
        QPointer<FlashBookmarkFolderEditPanel> self(this);
        // A row that cannot be ticked gets an empty function instead of one that does nothing. The
        // folder id is captured rather than the index, so the click does not depend on the row's
        // position.
        auto* row = new BookmarkFolderSurface(ground, SkinMgr::hoverColor(), selectable ? std::function<void()>([self, id = f.id] {
                                   if (self && self->m_ctrl)
                                       self->m_ctrl->toggleFolder(id);
                               })
                                                                    : std::function<void()>(),
                               m_list);
        row->setObjectName(QStringLiteral("folderEditRow"));
        row->setProperty("folderId", f.id);
        row->setProperty("selected", selected);
        row->setProperty("selectable", selectable);
        row->setFixedHeight(kRowHeight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 8, 0);
        h->setSpacing(10);
        const QString tick = selected ? QStringLiteral("assets/svg/checkbox02.svg")
                                      : SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg")
                                                          : QStringLiteral("assets/svg/checkbox01.svg");
        auto* check = new BookmarkFolderSvg(tick, QSize(18, 18), op, row);
        check->setObjectName(QStringLiteral("circleCheck"));
        h->addWidget(check);
        // The icon follows the row's position, not the folder, so it is chosen again after a
        // reorder.
        h->addWidget(new BookmarkFolderSvg(bookmarkFolderIcon(i), QSize(28, 28), op, row));
        h->addWidget(bookmarkFolderName(f.name, 15, 500, bookmarkWithAlpha(SkinMgr::onSurface(), op), Qt::AlignLeft, row), 1);
        auto* edit = new BookmarkIconButton(QStringLiteral("assets/svg/edit_01.svg"), QStringLiteral("assets/dark/dark_edit_01.svg"),
                                            QSize(20, 20), row);
        edit->setObjectName(QStringLiteral("editFolder"));
        edit->setEnabled(selectable);
        // A blocked row shows a faded picture of the edit icon in the layout; the real button
        // stays a hidden child and gets no click handler.
        if (!selectable) {
            auto* fx = new BookmarkFolderSvg(edit->currentIcon(), QSize(20, 20), 0.4, row);
            edit->hide();
            h->addWidget(fx);
        } else {
            connect(edit, &QAbstractButton::clicked, this, [this, id = f.id] { _renameFolder(id); });
            h->addWidget(edit);
        }
        auto* handle = new BookmarkFolderSvg(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_drag.svg") : QStringLiteral("assets/svg/drag.svg"),
                                      QSize(22, 22), op, row);
        handle->setObjectName(QStringLiteral("dragHandle"));
        // The handle has to receive mouse events itself, or the event filter below would see no
        // press.
        handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        handle->setCursor(selectable ? Qt::OpenHandCursor : Qt::ArrowCursor);
        // eventFilter recognises a handle by this property and reads the dragged row from it. The
        // number stays right because each reorder rebuilds the rows.
        handle->setProperty("rowIndex", i);
        if (selectable)
            handle->installEventFilter(this);
        h->addWidget(handle);
        m_column->addWidget(row);
        m_rowWidgets << row;
    }
    // The stretch takes the spare height, so a short list stays at the top with rows at their
    // fixed height.
    m_column->addStretch(1);
    const bool can = m_ctrl && m_ctrl->canDelete();
    m_delete->setEnabled(can);
}

// Runs a drag from press to release on the handle. Qt keeps sending moves to the widget that was
// pressed, so the drag continues when the pointer leaves it. Returning true ends the event here,
// so the row beneath does not take it as a click.
bool FlashBookmarkFolderEditPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle || !handle->property("rowIndex").isValid())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragFrom = handle->property("rowIndex").toInt();
        if (QWidget* row = m_rowWidgets.value(*m_dragFrom)) {
            // The lifted look while dragged.
            if (auto* r = qobject_cast<BookmarkFolderSurface*>(row))
                r->setGround(SkinMgr::popUpColor());
            // Raised above its siblings, since it will pass over them while it moves.
            row->raise();
        }
        handle->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_dragFrom) {
        // The lifted row follows the pointer until it is let go.
        if (QWidget* row = m_rowWidgets.value(*m_dragFrom)) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const int y = m_list->mapFromGlobal(me->globalPosition().toPoint()).y();
            // The row is centred on the pointer and held inside the list: at height 56 a pointer
            // at y 100 puts its top at 72, and in a list 300 high the top stops at 244. The inner
            // max keeps the upper bound from falling below 0, which std::clamp requires. Only the
            // widget moves here; m_rows changes on release.
            row->move(row->x(), std::clamp(y - row->height() / 2, 0, std::max(0, m_list->height() - row->height())));
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_dragFrom) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const int y = m_list->mapFromGlobal(me->globalPosition().toPoint()).y();
        const int from = *m_dragFrom;
        // Cleared before the drop, because the drop can rebuild the rows and the drag must be over
        // by then.
        m_dragFrom.reset();
        dropRowAt(from, y);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FlashBookmarkFolderEditPanel::dropRowAt(int from, int y)
{
    // The target is the place before the first row whose middle lies below the pointer.
    int to = 0;
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        if (m_rowWidgets[i]->geometry().center().y() < y)
            to = i + 1;
    _onReorder(from, to);
}

// Moves a row, where `to` is a gap counted before the row is taken out: 0 is above the first row
// and size() is below the last.
void FlashBookmarkFolderEditPanel::_onReorder(int from, int to)
{
    if (m_ctrl && m_ctrl->busy())
        return;
    if (from < 0 || from >= m_rows.size() || m_rows[from].id == 0) {
        // A refused move still redraws, which puts a lifted row back in its place.
        rebuild();
        return;
    }
    // Taking the row out shifts later gaps up by one: from 1 to gap 4 ends at index 3.
    if (from < to)
        --to;
    int allAt = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == 0)
            allAt = i;
    // Nothing may land above the row with id 0. Its index after the removal is one less when the
    // moved row was above it. With that row at 0, moving row 3 to gap 0 gives after = 0 and `to` =
    // 1.
    if (allAt >= 0) {
        const int after = from < allAt ? allAt - 1 : allAt;
        to = std::max(to, after + 1);
    }
    // After the removal the list is one shorter, so size() - 1 is the last valid insert position
    // and means the end.
    to = std::min(to, int(m_rows.size()) - 1);
    const BookmarkFolderModel moved = m_rows.takeAt(from);
    m_rows.insert(to, moved);
    // The controller is not told, since the ids are the same and the ticks go by id.
    rebuild();
    QList<qint64> ids;
    for (const auto& f : std::as_const(m_rows))
        ids << f.id;
    BookmarkFolderOrderMag::saveOrderIds(ids);
    BookmarkCacheMag::instance().setFolderListCache(m_rows);
}

// Reads the folder list and applies it to the rows and the controller. When no list comes back,
// emptyWhenMissing decides between showing no rows and keeping the present ones. `then` runs on
// each path, even if the panel is gone or hidden, so callers can release their flags in it and
// must check the panel themselves.
void FlashBookmarkFolderEditPanel::takeCache(bool emptyWhenMissing, bool clearSelection, std::function<void()> then)
{
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self, emptyWhenMissing, clearSelection, then](auto folders, QString) {
        if (!self || !self->shown()) {
            if (then)
                then();
            return;
        }
        if (folders || emptyWhenMissing) {
            self->m_rows = folders.value_or(QList<BookmarkFolderModel>{});
            // Covers a panel without a controller; with one, setFolders below also redraws and
            // drops ticks of vanished folders.
            self->rebuild();
            if (self->m_ctrl) {
                self->m_ctrl->setFolders(self->m_rows);
                if (clearSelection)
                    self->m_ctrl->clearSelection();
            }
        }
        if (then)
            then();
    });
}

void FlashBookmarkFolderEditPanel::_deleteSelected()
{
    if (!m_ctrl || m_ctrl->selection().isEmpty() || m_ctrl->busy())
        return;
    // The ids are fixed before the dialog opens, so the answer applies to what was ticked when it
    // was asked.
    const QList<qint64> ids = m_ctrl->selectedIdsForDelete();
    if (ids.isEmpty())
        return;
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    BookmarkDialogs::confirm(this, QStringLiteral("删除文件夹"), QStringLiteral("你的书签仍会保存在“所有书签”文件夹中"),
                             QStringLiteral("删除"), QColor::fromRgba(0xFFD83A4A), [self, ids](bool yes) {
                                 if (!yes || !self || !self->m_ctrl)
                                     return;
                                 self->m_ctrl->setBusy(true);
                                 // The owner must call back in the end, since busy is released
                                 // only from there. After a failure the ticks remain for another
                                 // try; after a success busy lasts until the list has been read
                                 // again.
                                 self->m_onDelete(ids, [self](bool ok) {
                                     if (!self)
                                         return;
                                     auto unbusy = [self] {
                                         if (self && self->shown() && self->m_ctrl)
                                             self->m_ctrl->setBusy(false);
                                     };
                                     if (!ok) {
                                         corekit::LogUtils::e(QStringLiteral("删除文件夹失败"));
                                         unbusy();
                                         return;
                                     }
                                     self->takeCache(true, true, unbusy);
                                 });
                             });
}

// Opens the name dialog for one folder; it can also ask for that folder's deletion, which gets its
// own confirmation and leaves the other ticked folders undeleted.
void FlashBookmarkFolderEditPanel::_renameFolder(qint64 id)
{
    if (!m_ctrl || m_ctrl->busy())
        return;
    QString old;
    for (const auto& f : std::as_const(m_rows))
        if (f.id == id)
            old = f.name;
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    BookmarkDialogs::NameOptions o;
    o.title = QStringLiteral("编辑文件夹");
    o.hint = QStringLiteral("请输入新名称");
    o.initial = old;
    o.confirmText = QStringLiteral("保存");
    o.withDelete = true;
    BookmarkDialogs::nameInput(this, o, [self, id, old](BookmarkDialogs::_FolderEditResult r) {
        if (!self || !self->m_ctrl)
            return;
        auto unbusy = [self] {
            if (self && self->shown() && self->m_ctrl)
                self->m_ctrl->setBusy(false);
        };
        // Checked before the name, so a name typed before choosing delete is ignored.
        if (r.deleteRequested) {
            BookmarkDialogs::confirm(self, QStringLiteral("删除文件夹"), QStringLiteral("你的书签仍会保存在“所有书签”文件夹中"),
                                     QStringLiteral("删除"), QColor::fromRgba(0xFFD83A4A), [self, id, unbusy](bool yes) {
                                         if (!yes || !self || !self->m_ctrl)
                                             return;
                                         self->m_ctrl->setBusy(true);
                                         self->m_onDelete({id}, [self, unbusy](bool ok) {
                                             if (!self)
                                                 return;
                                             if (!ok) {
                                                 corekit::LogUtils::e(QStringLiteral("删除文件夹失败"));
                                                 unbusy();
                                                 return;
                                             }
                                             self->takeCache(true, true, unbusy);
                                         });
                                     });
            return;
        }
        if (!r.name)
            return;
        const QString name = r.name->trimmed();
        // Compared after trimming, so " News " for a folder called "News" makes no call.
        if (name.isEmpty() || name == old)
            return;
        self->m_ctrl->setBusy(true);
        self->m_onRename(id, name, [self, unbusy](bool ok) {
            if (!self)
                return;
            if (!ok) {
                corekit::LogUtils::e(QStringLiteral("重命名文件夹失败"));
                unbusy();
                return;
            }
            // Unlike after a delete, a missing list keeps the present rows, and the ticks stay.
            self->takeCache(false, false, unbusy);
        });
    });
}

void FlashBookmarkFolderEditPanel::_syncFolderListFromCache()
{
    if (m_syncing)
        return;
    // Set before the read, because its callback may run at once and must find the flag to clear.
    // Version changes that arrive meanwhile start no second read.
    m_syncing = true;
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    takeCache(false, false, [self] {
        if (self)
            self->m_syncing = false;
    });
}

} // namespace app
