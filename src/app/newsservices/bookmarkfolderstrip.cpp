/*
 * Draws the bookmark folders as tiles, in a sideways strip or, once expanded, in a grid.
 * setFolders and setExpanded store the new values, let rebuild replace the whole body and then set
 * the height, the first at once and the second by animation. A tap on a tile ends in pick, which
 * collapses the grid and passes the folder id on. The selected mark is fixed when a tile is built,
 * so a new selection shows only after setFolders is called with it.
 */
#include "app/newsservices/bookmarkfolderstrip.h"

#include "app/newsservices/bookmarkfolderparts.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace app {

namespace {

// One folder, its icon above its name. The invalid hover colour keeps the ground unchanged under
// the pointer. Icon path and selection are kept as members so that the row can answer for them by
// index.
class FolderTile : public BookmarkFolderSurface {
public:
    FolderTile(const BookmarkFolderModel& f, int iconIndex, bool selected, std::function<void()> onTap, QWidget* parent)
        : BookmarkFolderSurface(selected ? bookmarkWithAlpha(SkinMgr::primary(), 0.1) : SkinMgr::onInputLow(), QColor(), std::move(onTap), parent),
          m_icon(QStringLiteral("assets/svg/floder_%1.svg").arg(iconIndex)), m_selected(selected)
    {
        setObjectName(QStringLiteral("folderTile"));
        setProperty("folderId", f.id);
        setProperty("selected", selected);
        setToolTip(f.name);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(4, 10, 4, 8);
        col->setSpacing(6);
        col->addWidget(new BookmarkFolderSvg(m_icon, QSize(32, 32), 1.0, this), 0, Qt::AlignHCenter);
        col->addWidget(bookmarkFolderName(f.name, 12, selected ? 600 : 400, selected ? SkinMgr::primary() : SkinMgr::onSurface(),
                                          Qt::AlignHCenter, this));
        setRadius(8);
    }
    QString m_icon;
    bool m_selected;
};

// A text toggle with an arrow, its letters stacked or in a line. Its paintEvent replaces the base
// one, so neither ground nor hover fill is drawn.
class ArrowText : public BookmarkFolderSurface {
public:
    ArrowText(const QString& text, bool vertical, bool upsideDown, std::function<void()> onTap, QWidget* parent)
        : BookmarkFolderSurface(QColor(Qt::transparent), QColor(), std::move(onTap), parent), m_text(text), m_vertical(vertical), m_up(upsideDown)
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
            // Centres the letters and the 12 px arrow as one block. Two letters with a line height
            // of 16 in a widget 78 high give (78 - (32 + 12)) / 2 = 17, and the arrow starts at 17
            // + 32 = 49.
            int y = (height() - (m_text.size() * fm.height() + 12)) / 2;
            for (const QChar c : m_text) {
                p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter, QString(c));
                y += fm.height();
            }
            drawArrow(p, arrow, QRectF((width() - 12) / 2.0, y, 12, 12));
        } else {
            const int tw = fm.horizontalAdvance(m_text);
            // 16 is the gap of 4 plus the arrow's 12. At width 300 and text width 24, x is 130 and
            // the arrow runs from 158 to 170, which leaves 130 on the right too.
            const int x = (width() - tw - 16) / 2;
            p.drawText(QRect(x, 0, tw, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
            drawArrow(p, arrow, QRectF(x + tw + 4, (height() - 12) / 2.0, 12, 12));
        }
    }
    void drawArrow(QPainter& p, const QString& path, const QRectF& r)
    {
        p.save();
        if (m_up) {
            // Turns the picture about its own centre; without the two shifts it would turn about
            // the widget's corner and land outside.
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
    // Made before setFolders is called below, since that stops it.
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
    // A running animation would go on to its old end height and undo the one set next.
    m_anim->stop();
    setFixedHeight(targetHeight());
}

bool FlashBookmarkFolderRow::hasAllToggle() const { return m_allToggle != nullptr && !m_expanded; }

QString FlashBookmarkFolderRow::tileIcon(int index) const
{
    // FolderTile has no Q_OBJECT, so qobject_cast could not pick it out. An index without a tile
    // gives null, which the cast passes on.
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
    // Collapsed before the callback, which may call setFolders or destroy the row; nothing of this
    // object is used after it.
    if (m_expanded)
        setExpanded(false);
    if (m_onSelect)
        m_onSelect(id);
}

void FlashBookmarkFolderRow::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    // The height shown now, even in the middle of an animation, so a quick second tap turns back
    // from there.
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
    // rebuild computes the cell the same way, and the two must agree or the grid won't fit the
    // height. At width 360 with 7 folders: cell = (360 - 16) / 5 = 68, rows = (7 + 4) / 5 = 2,
    // height = 136 + 4 + 4 + 28 = 172.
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
    // The grid's height depends on the width, so a resize can change it. A running animation is
    // left alone, and the comparison ends the chain of resize events that setFixedHeight sets off.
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
    // Cleared at once, though the old body lives until the event loop deletes it: the tile getters
    // and eventFilter must not see its parts.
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
        // The id is captured, not the index, so a tile picks its own folder even if m_folders has
        // changed since.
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
        // The area isn't set to resize its widget, so the inner size is given here: 7 folders take
        // 7 * (68 + 4) = 504.
        inner->setFixedSize(int(m_folders.size()) * (kTileWidth + kGap), kRowHeight);
        m_strip->setWidget(inner);
        inner->setAutoFillBackground(false);
        m_strip->viewport()->setAutoFillBackground(false);
        // Wheel events reach the viewport, not the scroll area itself, so the filter sits there.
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
            // Fills row by row: i = 7 lands in row 1, column 2.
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
            // Turns vertical wheel movement sideways at double rate: a delta of -120 moves the bar
            // on by 240, kept inside its range. The event is used up even when the bar is already
            // at an end.
            bar->setValue(std::clamp(bar->value() - 2 * dy, bar->minimum(), bar->maximum()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
