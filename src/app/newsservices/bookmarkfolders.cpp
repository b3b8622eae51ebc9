#include "app/newsservices/bookmarkfolders.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkrequestmag.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "corekit/logutils.h"
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/popuppanel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <memory>

namespace app {

QString bookmarkFolderIcon(int position) { return QStringLiteral("assets/svg/floder_%1.svg").arg(position % 11); }
QString bookmarkPickerFolderIcon(int position) { return QStringLiteral("assets/svg/floder_%1.svg").arg(position % 10 + 1); }

namespace {

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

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

// A label that elides its one line to the width it gets.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QFont font, QColor color, Qt::Alignment align, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_color(color), m_align(align)
    {
        setFont(font);
        setMinimumWidth(0);
        setFixedHeight(QFontMetrics(font).height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(m_text), height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(m_color);
        p.drawText(rect(), int(m_align | Qt::AlignVCenter), QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_color;
    Qt::Alignment m_align;
};

// A row that paints a rounded ground and reports taps.
class TapRow : public QWidget {
public:
    TapRow(QColor ground, QColor hover, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_ground(ground), m_hover(hover), m_onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_Hover);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }
    QColor m_ground, m_hover;
    std::function<void()> m_onTap;
    qreal m_radius = 8;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() && m_onTap && m_hover.isValid() ? m_hover : m_ground);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) {
            auto tap = m_onTap; // the tap may rebuild this row
            tap();
        }
    }
};

// An SVG drawn at a fixed size and opacity.
class FolderIcon : public QWidget {
public:
    FolderIcon(QString path, QSize size, qreal opacity, QWidget* parent) : QWidget(parent), m_path(std::move(path)), m_opacity(opacity)
    {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString m_path;
    qreal m_opacity;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        SvgIcon::paint(p, m_path, QRectF(rect()));
    }
};

} // namespace

// ---------------------------------------------------------------- edit controller

FlashBookmarkFolderEditController::FlashBookmarkFolderEditController(const QList<BookmarkFolderModel>& folders, QObject* parent)
    : QObject(parent)
{
    setFolders(folders);
}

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
    if (!m_selection.removeOne(id))
        m_selection << id;
    emit changed();
}

void FlashBookmarkFolderEditController::toggleAll()
{
    if (m_busy || m_selectable.isEmpty())
        return;
    m_selection = isAllSelected() ? QList<qint64>{} : m_selectable;
    emit changed();
}

void FlashBookmarkFolderEditController::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    emit changed();
}

void FlashBookmarkFolderEditController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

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
    setController(controller);
    setFolders(folders);
}

FlashBookmarkFolderEditPanel::~FlashBookmarkFolderEditPanel()
{
    disconnect(m_ctrlConn);
    disconnect(m_versionConn);
}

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
    m_rows = folders;
    if (m_ctrl)
        m_ctrl->setFolders(folders); // notifies: redraws
    else
        rebuild();
}

void FlashBookmarkFolderEditPanel::_onCtrl() { rebuild(); }

QWidget* FlashBookmarkFolderEditPanel::rowWidget(int index) const { return m_rowWidgets.value(index); }

void FlashBookmarkFolderEditPanel::rebuild()
{
    for (QWidget* w : std::as_const(m_rowWidgets))
        w->deleteLater();
    m_rowWidgets.clear();
    while (QLayoutItem* it = m_column->takeAt(0))
        delete it;
    const bool busy = m_ctrl && m_ctrl->busy();
    for (int i = 0; i < m_rows.size(); ++i) {
        const BookmarkFolderModel f = m_rows[i];
        const bool selectable = !busy && f.id != 0;
        const bool selected = m_ctrl && m_ctrl->isSelected(f.id);
        const qreal op = selectable ? 1.0 : 0.4;
        const QColor ground = selected ? SkinMgr::primaryLight() : withAlpha(SkinMgr::surfaceLight(), selectable ? 1.0 : 0.4);
        QPointer<FlashBookmarkFolderEditPanel> self(this);
        auto* row = new TapRow(ground, SkinMgr::hoverColor(), selectable ? std::function<void()>([self, id = f.id] {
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
        auto* check = new FolderIcon(tick, QSize(18, 18), op, row);
        check->setObjectName(QStringLiteral("circleCheck"));
        h->addWidget(check);
        h->addWidget(new FolderIcon(bookmarkFolderIcon(i), QSize(28, 28), op, row));
        auto* name = new ElidedLabel(f.name, FontTable::uiFont(15, 500), withAlpha(SkinMgr::onSurface(), op), Qt::AlignLeft, row);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(name, 1);
        auto* edit = new BookmarkIconButton(QStringLiteral("assets/svg/edit_01.svg"), QStringLiteral("assets/dark/dark_edit_01.svg"),
                                            QSize(20, 20), row);
        edit->setObjectName(QStringLiteral("editFolder"));
        edit->setEnabled(selectable);
        if (!selectable) {
            auto* fx = new FolderIcon(edit->currentIcon(), QSize(20, 20), 0.4, row);
            edit->hide();
            h->addWidget(fx);
        } else {
            connect(edit, &QAbstractButton::clicked, this, [this, id = f.id] { _renameFolder(id); });
            h->addWidget(edit);
        }
        auto* handle = new FolderIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_drag.svg") : QStringLiteral("assets/svg/drag.svg"),
                                      QSize(22, 22), op, row);
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        handle->setCursor(selectable ? Qt::OpenHandCursor : Qt::ArrowCursor);
        handle->setProperty("rowIndex", i);
        if (selectable)
            handle->installEventFilter(this);
        h->addWidget(handle);
        m_column->addWidget(row);
        m_rowWidgets << row;
    }
    m_column->addStretch(1);
    const bool can = m_ctrl && m_ctrl->canDelete();
    m_delete->setEnabled(can);
}

bool FlashBookmarkFolderEditPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle || !handle->property("rowIndex").isValid())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragFrom = handle->property("rowIndex").toInt();
        if (QWidget* row = m_rowWidgets.value(*m_dragFrom)) {
            // The lifted look while dragged.
            if (auto* r = dynamic_cast<TapRow*>(row)) {
                r->m_ground = SkinMgr::popUpColor();
                r->update();
            }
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
            row->move(row->x(), std::clamp(y - row->height() / 2, 0, std::max(0, m_list->height() - row->height())));
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_dragFrom) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const int y = m_list->mapFromGlobal(me->globalPosition().toPoint()).y();
        const int from = *m_dragFrom;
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

void FlashBookmarkFolderEditPanel::_onReorder(int from, int to)
{
    if (m_ctrl && m_ctrl->busy())
        return;
    if (from < 0 || from >= m_rows.size() || m_rows[from].id == 0) {
        rebuild();
        return;
    }
    if (from < to)
        --to;
    int allAt = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == 0)
            allAt = i;
    if (allAt >= 0) {
        const int after = from < allAt ? allAt - 1 : allAt;
        to = std::max(to, after + 1);
    }
    to = std::min(to, int(m_rows.size()) - 1);
    const BookmarkFolderModel moved = m_rows.takeAt(from);
    m_rows.insert(to, moved);
    rebuild();
    QList<qint64> ids;
    for (const auto& f : std::as_const(m_rows))
        ids << f.id;
    BookmarkFolderOrderMag::saveOrderIds(ids);
    BookmarkCacheMag::instance().setFolderListCache(m_rows);
}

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
    const QList<qint64> ids = m_ctrl->selectedIdsForDelete();
    if (ids.isEmpty())
        return;
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    BookmarkDialogs::confirm(this, QStringLiteral("删除文件夹"), QStringLiteral("你的书签仍会保存在“所有书签”文件夹中"),
                             QStringLiteral("删除"), QColor::fromRgba(0xFFD83A4A), [self, ids](bool yes) {
                                 if (!yes || !self || !self->m_ctrl)
                                     return;
                                 self->m_ctrl->setBusy(true);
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
            self->takeCache(false, false, unbusy);
        });
    });
}

void FlashBookmarkFolderEditPanel::_syncFolderListFromCache()
{
    if (m_syncing)
        return;
    m_syncing = true;
    QPointer<FlashBookmarkFolderEditPanel> self(this);
    takeCache(false, false, [self] {
        if (self)
            self->m_syncing = false;
    });
}

// ---------------------------------------------------------------- folder strip

namespace {

class FolderTile : public TapRow {
public:
    FolderTile(const BookmarkFolderModel& f, int iconIndex, bool selected, std::function<void()> onTap, QWidget* parent)
        : TapRow(selected ? withAlpha(SkinMgr::primary(), 0.1) : SkinMgr::onInputLow(), QColor(), std::move(onTap), parent),
          m_icon(QStringLiteral("assets/svg/floder_%1.svg").arg(iconIndex)), m_selected(selected)
    {
        setObjectName(QStringLiteral("folderTile"));
        setProperty("folderId", f.id);
        setProperty("selected", selected);
        setToolTip(f.name);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(4, 10, 4, 8);
        col->setSpacing(6);
        col->addWidget(new FolderIcon(m_icon, QSize(32, 32), 1.0, this), 0, Qt::AlignHCenter);
        auto* name = new ElidedLabel(f.name, FontTable::uiFont(12, selected ? 600 : 400),
                                     selected ? SkinMgr::primary() : SkinMgr::onSurface(), Qt::AlignHCenter, this);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(name);
        m_radius = 8;
    }
    QString m_icon;
    bool m_selected;
};

class ArrowText : public TapRow {
public:
    ArrowText(const QString& text, bool vertical, bool upsideDown, std::function<void()> onTap, QWidget* parent)
        : TapRow(QColor(Qt::transparent), QColor(), std::move(onTap), parent), m_text(text), m_vertical(vertical), m_up(upsideDown)
    {
    }
    QString m_text;
    bool m_vertical, m_up;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(SkinMgr::primary());
        p.setFont(FontTable::uiFont(12, 500));
        const QString arrow = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_down_arrow.svg") : QStringLiteral("assets/svg/down_arrow.svg");
        const QFontMetrics fm(p.font());
        if (m_vertical) {
            int y = (height() - (m_text.size() * fm.height() + 12)) / 2;
            for (const QChar c : m_text) {
                p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter, QString(c));
                y += fm.height();
            }
            drawArrow(p, arrow, QRectF((width() - 12) / 2.0, y, 12, 12));
        } else {
            const int tw = fm.horizontalAdvance(m_text);
            const int x = (width() - tw - 16) / 2;
            p.drawText(QRect(x, 0, tw, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
            drawArrow(p, arrow, QRectF(x + tw + 4, (height() - 12) / 2.0, 12, 12));
        }
    }
    void drawArrow(QPainter& p, const QString& path, const QRectF& r)
    {
        p.save();
        if (m_up) {
            p.translate(r.center());
            p.rotate(180);
            p.translate(-r.center());
        }
        SvgIcon::paint(p, path, r);
        p.restore();
    }
};

} // namespace

FlashBookmarkFolderRow::FlashBookmarkFolderRow(QList<BookmarkFolderModel> folders, bool loading, qint64 selectedId,
                                               std::function<void(qint64)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("folderRow"));
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kAnimMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    setFixedHeight(kRowHeight);
    setFolders(std::move(folders), loading, selectedId);
}

void FlashBookmarkFolderRow::setFolders(QList<BookmarkFolderModel> folders, bool loading, qint64 selectedId)
{
    m_folders = std::move(folders);
    m_loading = loading;
    m_selected = selectedId;
    rebuild();
    m_anim->stop();
    setFixedHeight(targetHeight());
}

bool FlashBookmarkFolderRow::hasAllToggle() const { return m_allToggle != nullptr && !m_expanded; }

QString FlashBookmarkFolderRow::tileIcon(int index) const
{
    const auto* t = dynamic_cast<const FolderTile*>(m_tiles.value(index));
    return t ? t->m_icon : QString();
}

bool FlashBookmarkFolderRow::isTileSelected(int index) const
{
    const auto* t = dynamic_cast<const FolderTile*>(m_tiles.value(index));
    return t && t->m_selected;
}

void FlashBookmarkFolderRow::pick(qint64 id)
{
    if (m_expanded)
        setExpanded(false);
    if (m_onSelect)
        m_onSelect(id);
}

void FlashBookmarkFolderRow::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    const int from = height();
    m_expanded = expanded;
    rebuild();
    animateTo(targetHeight());
    setFixedHeight(from);
}

int FlashBookmarkFolderRow::targetHeight() const
{
    if (m_loading || !m_expanded)
        return kRowHeight;
    const int w = std::max(width(), kPerGridRow * kTileWidth);
    const int cell = (w - (kPerGridRow - 1) * kGap) / kPerGridRow;
    const int rows = (int(m_folders.size()) + kPerGridRow - 1) / kPerGridRow;
    return rows * cell + std::max(0, rows - 1) * kGap + kGap + 28;
}

void FlashBookmarkFolderRow::animateTo(int h)
{
    m_anim->stop();
    m_anim->setStartValue(height());
    m_anim->setEndValue(h);
    m_anim->start();
}

void FlashBookmarkFolderRow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_expanded && m_anim->state() != QAbstractAnimation::Running && height() != targetHeight())
        setFixedHeight(targetHeight());
}

void FlashBookmarkFolderRow::rebuild()
{
    // Later: the tap that asked for the rebuild may come from a tile inside.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    m_strip = nullptr;
    m_allToggle = nullptr;
    m_tiles.clear();
    if (!layout()) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    QPointer<FlashBookmarkFolderRow> self(this);
    auto makeTile = [&](int i, QWidget* parent) {
        const BookmarkFolderModel& f = m_folders[i];
        auto* t = new FolderTile(f, i % 11, f.id == m_selected, [self, id = f.id] {
            if (self)
                self->pick(id);
        }, parent);
        m_tiles << t;
        return t;
    };
    if (m_loading) {
        auto* l = new QVBoxLayout(m_body);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new BookmarkSpinnerBox(kRowHeight, m_body));
        return;
    }
    if (!m_expanded) {
        auto* h = new QHBoxLayout(m_body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(kGap);
        m_strip = new QScrollArea(m_body);
        m_strip->setObjectName(QStringLiteral("folderStrip"));
        m_strip->setFrameShape(QFrame::NoFrame);
        m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_strip->setFixedHeight(kRowHeight);
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kGap);
        for (int i = 0; i < m_folders.size(); ++i) {
            QWidget* t = makeTile(i, inner);
            t->setFixedSize(kTileWidth, kRowHeight);
            row->addWidget(t);
        }
        row->addStretch(1);
        inner->setFixedSize(int(m_folders.size()) * (kTileWidth + kGap), kRowHeight);
        m_strip->setWidget(inner);
        inner->setAutoFillBackground(false);
        m_strip->viewport()->setAutoFillBackground(false);
        m_strip->viewport()->installEventFilter(this);
        h->addWidget(m_strip, 1);
        if (m_folders.size() > kCollapseAfter) {
            auto* all = new ArrowText(QStringLiteral("全部"), true, false, [self] {
                if (self)
                    self->setExpanded(true);
            }, m_body);
            all->setObjectName(QStringLiteral("allToggle"));
            all->setFixedSize(28, kRowHeight);
            h->addWidget(all);
            m_allToggle = all;
        }
    } else {
        auto* col = new QVBoxLayout(m_body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(kGap);
        auto* grid = new QGridLayout;
        grid->setSpacing(kGap);
        const int w = std::max(width(), kPerGridRow * kTileWidth);
        const int cell = (w - (kPerGridRow - 1) * kGap) / kPerGridRow;
        for (int i = 0; i < m_folders.size(); ++i) {
            QWidget* t = makeTile(i, m_body);
            t->setFixedSize(cell, cell);
            grid->addWidget(t, i / kPerGridRow, i % kPerGridRow);
        }
        col->addLayout(grid);
        auto* collapse = new ArrowText(QStringLiteral("收起"), false, true, [self] {
            if (self)
                self->setExpanded(false);
        }, m_body);
        collapse->setObjectName(QStringLiteral("collapseToggle"));
        collapse->setFixedHeight(24);
        col->addWidget(collapse);
        col->addStretch(1);
    }
    m_body->show();
}

bool FlashBookmarkFolderRow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_strip && watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        const auto* we = static_cast<QWheelEvent*>(event);
        const int dy = we->angleDelta().y();
        if (dy != 0) {
            QScrollBar* bar = m_strip->horizontalScrollBar();
            bar->setValue(std::clamp(bar->value() - 2 * dy, bar->minimum(), bar->maximum()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- picker

BookmarkFolderPickerPanel::BookmarkFolderPickerPanel(std::function<void(qint64, QString)> onPicked, QWidget* parent)
    : QWidget(parent), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("folderPicker"));
    setFixedHeight(kHeight);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 8, 16, 16);
    connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::folderListVersionChanged, this, [this] { _loadFolders(); });
    _loadFolders();
}

QString BookmarkFolderPickerPanel::rowIcon(int index) const { return m_rows.value(index) ? bookmarkPickerFolderIcon(index) : QString(); }

void BookmarkFolderPickerPanel::_loadFolders()
{
    if (m_inFlight)
        return;
    m_inFlight = true;
    m_loading = true;
    m_error.reset();
    rebuild();
    QPointer<BookmarkFolderPickerPanel> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self](std::optional<QList<BookmarkFolderModel>> folders, QString error) {
        if (!self)
            return;
        self->m_inFlight = false;
        self->m_loading = false;
        if (folders)
            self->m_folders = BookmarkFolderOrderMag::withoutAllBookmarks(*folders);
        else
            self->m_error = error;
        self->rebuild();
    });
}

void BookmarkFolderPickerPanel::_pick(int index)
{
    if (index < 0 || index >= m_folders.size() || !m_onPicked)
        return;
    const BookmarkFolderModel f = m_folders[index];
    auto picked = m_onPicked;
    picked(f.id, f.name);
}

void BookmarkFolderPickerPanel::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater(); // "重试" inside may be what asked
    }
    m_rows.clear();
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (m_error) {
        QPointer<BookmarkFolderPickerPanel> self(this);
        auto* box = new BookmarkErrorBox(*m_error, [self] {
            if (self && !self->m_loading)
                self->_loadFolders();
        }, m_content);
        col->addWidget(box);
        col->addStretch(1);
        return;
    }
    if (m_loading) {
        col->addWidget(new BookmarkSpinnerBox(120, m_content));
        col->addStretch(1);
        return;
    }
    auto* scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    QPointer<BookmarkFolderPickerPanel> self(this);
    for (int i = 0; i < m_folders.size(); ++i) {
        auto* row = new TapRow(SkinMgr::surfaceLight(), SkinMgr::hoverColor(), [self, i] {
            if (self)
                self->_pick(i);
        }, inner);
        row->setObjectName(QStringLiteral("pickerRow"));
        row->setFixedHeight(52);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 12, 0);
        h->setSpacing(10);
        h->addWidget(new FolderIcon(bookmarkPickerFolderIcon(i), QSize(28, 28), 1.0, row));
        auto* name = new ElidedLabel(m_folders[i].name, FontTable::uiFont(15, 500), SkinMgr::onSurface(), Qt::AlignLeft, row);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(name, 1);
        h->addWidget(new FolderIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rowRight.svg")
                                                      : QStringLiteral("assets/svg/svg_chev_right.svg"),
                                    QSize(16, 16), 1.0, row));
        list->addWidget(row);
        m_rows << row;
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);
    m_content->show();
}

// ---------------------------------------------------------------- action bar

namespace {

class ActionItem : public TapRow {
public:
    ActionItem(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
        : TapRow(QColor(Qt::transparent), SkinMgr::primaryLight(), std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("actionItem"));
        setToolTip(label);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(4);
        h->addWidget(new FolderIcon(icon, QSize(16, 16), 1.0, this));
        auto* l = folderText(label, 14, 600, SkinMgr::primary(), this);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(l);
        m_radius = 4;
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
        const QString name = r.name.value_or(QString()).trimmed();
        if (name.isEmpty() || !self)
            return;
        auto& cache = BookmarkCacheMag::instance();
        BookmarkRequestMag::createFolder(name, &cache, [](std::optional<ordered_json> reply) {
            const BookmarkWriteOutcome outcome = BookmarkWriteOutcome::of(reply);
            // A refusal the client did not show is told here; the list is fetched again either way.
            if (!outcome.ok && !outcome.clientShown)
                MyGlobal::showMessageToast(QStringLiteral("创建失败：") + outcome.message, true);
            BookmarkCacheMag::instance().refreshFolderListFromServer(nullptr, [](auto folders, QString error) {
                if (!folders)
                    MyGlobal::showMessageToast(QStringLiteral("创建失败：") + error, true);
            });
        });
    });
}

void FlashBookmarkFolderActionBar::_onEditFolder()
{
    QPointer<FlashBookmarkFolderActionBar> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self](std::optional<QList<BookmarkFolderModel>> got, QString error) {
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
    ids.removeAll(0);
    if (ids.isEmpty()) {
        BookmarkCacheMag::instance().refreshFolderListFromServer(context, [done](auto folders, QString) {
            if (done)
                done(folders.has_value());
        });
        return;
    }
    const qint64 id = ids.takeFirst();
    QPointer<QObject> ctx(context);
    BookmarkRequestMag::deleteFolder(id, context, [ids, ctx, done](std::optional<ordered_json>) {
        deleteFolders(ids, ctx, done);
    });
}

void FlashBookmarkFolderActionBar::renameFolder(qint64 id, const QString& name, QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    BookmarkRequestMag::updateFolder(id, name, context, [ctx, done](std::optional<ordered_json>) {
        BookmarkCacheMag::instance().refreshFolderListFromServer(ctx, [done](auto folders, QString) {
            if (done)
                done(folders.has_value());
        });
    });
}

} // namespace app
