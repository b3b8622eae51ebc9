/*
 * Builds the panel where the user reorders, pins, ticks and deletes favourites. The editor widget
 * holds a working copy of the rows and the ticked codes, and its child list paints those rows and
 * turns mouse input into calls back on the editor. Each edit goes to the favourites manager first
 * and then through _loadFavorites, so what ends up on screen is the manager's list rather than the
 * local guess. While a load runs a spinner replaces the list. During a drag only the list's own
 * state changes, and the new order is handed over on release.
 */
#include "app/quotes/favoriteorderwidget.h"

#include "app/quotes/favoritemag.h"
#include "corekit/console.h"
#include "uikit/boxshadow.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kSide = 16;
constexpr int kIcon = 24;
// The whole 60 px cell at full row height starts a drag, although the icon drawn at its right end
// is only 24 px wide.
constexpr int kHandleCell = 60;
constexpr int kPinGap = 60;
// The lifted row: elevation 6 in a black shadow at 30 %, corners of 8.
constexpr qreal kLiftRadius = 8;
constexpr qreal kLiftElevation = 6;
const QColor kLiftShadow(0, 0, 0, 77);

// The colour goes into the WindowText role, which QLabel uses for plain text, and is fixed when
// the label is made.
QLabel* label(const QString& text, int px, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

void drawSkinIcon(QPainter& p, const QRect& r, const QString& light, const QString& dark = {})
{
    QIcon(SkinMgr::assetPath(light, dark)).paint(&p, r);
}

// "删除" / "删除(N)" on the light primary fill, in the add row's blue.
class DeleteButton : public QWidget {
public:
    // The caption is a callback read on each paint, so a changed tick count needs only an update()
    // of the button.
    DeleteButton(std::function<QString()> text, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Text height plus 12 px above and 12 px below.
        setFixedHeight(QFontMetrics(FontTable::uiFont(15, 600)).height() + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::primaryLight());
        p.drawRoundedRect(rect(), 4, 4);
        p.setFont(FontTable::uiFont(15, 600));
        p.setPen(QColor::fromRgba(0xFF5073CC));
        p.drawText(rect(), Qt::AlignCenter, m_text());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The tap counts on release inside the button, so sliding off before letting go cancels
        // it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<QString()> m_text;
    std::function<void()> m_onTap;
};

} // namespace

FavoriteOrderWidget::FavoriteOrderWidget(FavoriteMag* favorites, QWidget* parent) : QWidget(parent), m_mag(favorites)
{
    setMaximumHeight(kMaxHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(kSide, 12, kSide, 12);
    hl->setSpacing(0);
    // Puts the heading above the row names: 16 margin + 36 = 52, the same x as tick 16 + icon 24 +
    // gap 12 in paintRow.
    hl->addSpacing(36);
    hl->addWidget(label(QStringLiteral("名称"), 12, 400, SkinMgr::onSurfaceLow(), header));
    hl->addStretch(1);
    auto* pin = label(QStringLiteral("置顶"), 12, 500, SkinMgr::onSurfaceLow(), header);
    pin->setAlignment(Qt::AlignCenter);
    hl->addWidget(pin);
    hl->addSpacing(96 - 24);
    auto* drag = label(QStringLiteral("拖动"), 12, 500, SkinMgr::onSurfaceLow(), header);
    drag->setAlignment(Qt::AlignCenter);
    hl->addWidget(drag);
    col->addWidget(header);

    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_loadingView = new QWidget(bodyHost);
    {
        auto* l = new QVBoxLayout(m_loadingView);
        l->setContentsMargins(20, 20, 20, 20);
        l->addWidget(new KitSpinner(m_loadingView), 0, Qt::AlignCenter);
    }
    m_emptyView = label(QStringLiteral("暂无自选"), 14, 400, SkinMgr::onSurfaceLow(), bodyHost);
    m_emptyView->setAlignment(Qt::AlignCenter);
    m_emptyView->setContentsMargins(20, 20, 20, 20);
    m_listView = new QWidget(bodyHost);
    {
        auto* l = new QVBoxLayout(m_listView);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        m_scroll = new QScrollArea(m_listView);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list gets the editor as constructor argument for its callbacks; setWidget then
        // reparents it into the scroll area, which owns it from there.
        m_list = new FavoriteOrderList(this);
        m_scroll->setWidget(m_list);
        l->addWidget(m_scroll, 1);
        l->addSpacing(16);
        auto* bl = new QHBoxLayout;
        bl->setContentsMargins(kSide, 0, kSide, 0);
        m_delete = new DeleteButton([this] { return deleteText(); }, [this] { _deleteSelected(); }, m_listView);
        bl->addWidget(m_delete);
        l->addLayout(bl);
        l->addSpacing(16);
    }
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_listView);
    col->addWidget(bodyHost, 1);

    SkinMgr::follow(this, [this] {
        // The second selector reaches the list itself, which sits inside the scroll area's
        // viewport.
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
        update();
    });
    // Must come after the views, list and button exist, because refresh() uses them all without
    // null checks.
    refresh();
    _loadFavorites();
}

QSize FavoriteOrderWidget::sizeHint() const { return {414, kMaxHeight}; }

// The shared manager is looked up on each call instead of being stored, so the widget follows a
// replaced instance.
FavoriteMag& FavoriteOrderWidget::favoritesMag() const { return m_mag ? *m_mag : FavoriteMag::instance(); }

QString FavoriteOrderWidget::deleteText() const
{
    if (m_selection.isEmpty())
        return QStringLiteral("删除");
    return QStringLiteral("删除(") + QString::number(m_selection.size()) + QLatin1Char(')');
}

// Loading wins over the row count, so an empty list is not reported as "empty" until the load has
// ended.
QString FavoriteOrderWidget::bodyState() const
{
    if (m_loading)
        return QStringLiteral("loading");
    return m_favorites.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void FavoriteOrderWidget::refresh()
{
    const QString state = bodyState();
    if (state == QLatin1String("loading"))
        m_body->setCurrentWidget(m_loadingView);
    else if (state == QLatin1String("empty"))
        m_body->setCurrentWidget(m_emptyView);
    else
        m_body->setCurrentWidget(m_listView);
    // The scroll area resizes its widget to the viewport but respects the minimum height, so this
    // is what makes a long list scroll. It must be set again whenever the row count changes.
    m_list->setMinimumHeight(m_list->sizeHint().height());
    m_list->update();
    m_delete->update();
}

void FavoriteOrderWidget::_loadFavorites()
{
    ++m_reloads;
    // Set before ensureLoaded, so that a callback run inside that call can still clear it for
    // good.
    m_loading = true;
    refresh();
    // The manager may outlive this widget, so both callbacks check the guarded pointer before
    // touching it.
    QPointer<FavoriteOrderWidget> self(this);
    favoritesMag().ensureLoaded(
        [self] {
            if (!self)
                return;
            self->m_favorites = self->favoritesMag().userFavorites();
            self->m_loading = false;
            // Ticks are dropped with the old rows; otherwise the delete caption could count codes
            // that are no longer listed.
            self->m_selection.clear();
            self->refresh();
        },
        [self](const FavoriteMag::LoadError& error) {
            if (!self)
                return;
            corekit::Console::out(QStringLiteral(" [FavoriteManageWidget] 加载自选失败: ") + error.message);
            // The list keeps what it showed.
            self->m_loading = false;
            // The ticks stay as well here, unlike after a successful load.
            self->refresh();
        });
}

// newIndex is an insertion point in the list as it was before the row is taken out, so it may
// equal the size, meaning "after the last row".
void FavoriteOrderWidget::_onReorder(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= m_favorites.size() || newIndex < 0 || newIndex > m_favorites.size())
        return;
    const MineChooseRef row = m_favorites.takeAt(oldIndex);
    // Taking the row out shifts everything behind it up by one, hence the - 1 when moving down.
    // With three rows, 0 to 3 inserts at 2, the end; 2 to 0 inserts at 0.
    m_favorites.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, row);
    // The result is not checked: if the manager refuses the order, the load below brings its own
    // order back.
    favoritesMag().updateFavoritesOrder(m_favorites);
    _loadFavorites();
}

void FavoriteOrderWidget::_pinToTop(const QString& fullCode)
{
    favoritesMag().pinToTop(fullCode);
    _loadFavorites();
}

void FavoriteOrderWidget::_deleteSelected()
{
    if (m_selection.isEmpty())
        return;
    // Works on a copy, so the loop does not depend on m_selection staying unchanged while the
    // manager reacts to removals.
    const QStringList picked = m_selection;
    for (const QString& code : picked)
        if (favoritesMag().isFavorite(code))
            favoritesMag().removeFavorite(code);
    _loadFavorites();
}

void FavoriteOrderWidget::_toggleSelection(const QString& fullCode)
{
    // removeOne returns false when the code was not ticked, and then it is added, so a code is
    // never held twice.
    if (!m_selection.removeOne(fullCode))
        m_selection << fullCode;
    m_list->update();
    m_delete->update();
}

// ---------------------------------------------------------------------------------------

FavoriteOrderList::FavoriteOrderList(FavoriteOrderWidget* editor)
    : QWidget(editor), m_editor(editor), m_raise(new QVariantAnimation(this))
{
    setMouseTracking(true);
    m_raise->setDuration(kRaiseMs);
    m_raise->setStartValue(0.0);
    m_raise->setEndValue(1.0);
    m_raise->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_raise, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The animation keeps its last value after it stops, so without a drag the answer is 0 regardless
// of it.
qreal FavoriteOrderList::raiseProgress() const { return m_drag ? m_raise->currentValue().toReal() : 0.0; }

// Row 0 supplies the left edge and size; only the top follows the mouse, so the row moves
// vertically.
QRect FavoriteOrderList::liftedRect() const
{
    if (!m_drag)
        return {};
    QRect lifted = rowRect(0);
    lifted.moveTop(m_dragTop);
    return lifted;
}

int FavoriteOrderList::rowCount() const { return int(m_editor->favorites().size()); }

QSize FavoriteOrderList::sizeHint() const { return {414, rowCount() * FavoriteOrderWidget::kRowHeight}; }

QRect FavoriteOrderList::rowRect(int i) const
{
    return {0, i * FavoriteOrderWidget::kRowHeight, width(), FavoriteOrderWidget::kRowHeight};
}

QRect FavoriteOrderList::tickRect(int i) const
{
    const QRect r = rowRect(i);
    return {kSide, r.top() + (r.height() - kIcon) / 2, kIcon, kIcon};
}

// QRect::right() is left + width - 1, hence the + 1. At width 414 the cell starts at 413 - 16 - 60
// + 1 = 338 and ends 16 px short of the edge.
QRect FavoriteOrderList::handleRect(int i) const
{
    const QRect r = rowRect(i);
    return {r.right() - kSide - kHandleCell + 1, r.top(), kHandleCell, r.height()};
}

// Measured leftwards from the handle cell: at width 414 that is 338 - 60 - 24 = 254.
QRect FavoriteOrderList::pinRect(int i) const
{
    const QRect h = handleRect(i);
    return {h.left() - kPinGap - kIcon, h.top() + (h.height() - kIcon) / 2, kIcon, kIcon};
}

// Returns an insertion point in the old numbering, as _onReorder expects. With 4 rows of height h,
// row 1 dragged to top 2h has its middle at 2.5h; the others sit at 0.5h, 1.5h and 2.5h, so two
// lie above and the result is 3, which _onReorder turns into final index 2.
int FavoriteOrderList::dropIndex(int count, int oldIndex, int rowTop)
{
    // The rows other than the lifted one whose middle lies above the lifted row's middle.
    const int h = FavoriteOrderWidget::kRowHeight;
    const int middle = rowTop + h / 2;
    int above = 0;
    for (int j = 0, slot = 0; j < count; ++j) {
        if (j == oldIndex)
            continue;
        // A tie does not count. The row after an unmoved one closes up into its slot with an equal
        // middle, so no movement yields oldIndex + 1.
        if (slot * h + h / 2 < middle)
            ++above;
        ++slot;
    }
    // From the old position on, the lifted row still occupies an index in the old numbering, so
    // one is added.
    return above >= oldIndex ? above + 1 : above;
}

// The rectangles are worked out from r and not from a row index, because the lifted row can lie
// between slots. They must match tickRect, handleRect and pinRect, or clicks would miss the
// painted icons.
void FavoriteOrderList::paintRow(QPainter& p, const QRect& r, const MineChooseMo& row, bool raised) const
{
    const QRect tick(kSide, r.top() + (r.height() - kIcon) / 2, kIcon, kIcon);
    const QRect handle(r.right() - kSide - kHandleCell + 1, r.top(), kHandleCell, r.height());
    const QRect pin(handle.left() - kPinGap - kIcon, r.top() + (r.height() - kIcon) / 2, kIcon, kIcon);
    if (raised) {
        // The shadow grows with the rise; one blurred shadow, faded and moved down with it.
        const qreal t = raiseProgress();
        if (t > 0) {
            p.save();
            p.setOpacity(t);
            // The offset grows from 0 to 3 px with t, while the blur stays at 6 and the opacity
            // does the fading.
            paintBoxShadow(p, QRectF(r), kLiftRadius, BoxShadow{kLiftShadow, QPointF(0, kLiftElevation / 2 * t), kLiftElevation});
            p.restore();
        }
        QPainterPath shape;
        shape.addRoundedRect(QRectF(r), kLiftRadius, kLiftRadius);
        p.fillPath(shape, SkinMgr::popUpColor());
    } else {
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        // A 0.5 pen centred at bottom + 0.75 covers bottom + 0.5 to bottom + 1, the lower half of
        // the row's last pixel line, so it does not spill into the next row.
        p.drawLine(QPointF(r.left() + kSide, r.bottom() + 0.75), QPointF(r.right() - kSide, r.bottom() + 0.75));
    }
    const bool ticked = m_editor->selection().contains(row.codeWithEx());
    if (ticked)
        drawSkinIcon(p, tick, QStringLiteral(":/assets/svg/checkbox02.svg"));
    else
        drawSkinIcon(p, tick, QStringLiteral(":/assets/svg/checkbox01.svg"), QStringLiteral(":/assets/dark/dark_rcel.svg"));
    const int textLeft = tick.right() + 1 + 12;
    const int textRight = pin.left() - 10;
    const QFont nameFont = FontTable::uiFont(16, 400);
    const QFont codeFont = FontTable::uiFont(14, 400);
    const int nameH = QFontMetrics(nameFont).height();
    const int codeH = QFontMetrics(codeFont).height();
    // Centres name, 4 px gap and code as one block in the row.
    const int top = r.top() + (r.height() - nameH - 4 - codeH) / 2;
    p.setFont(nameFont);
    p.setPen(SkinMgr::onSurfaceHigh());
    p.drawText(QRect(textLeft, top, textRight - textLeft, nameH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(row.name(), Qt::ElideRight, textRight - textLeft));
    p.setFont(codeFont);
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(QRect(textLeft, top + nameH + 4, textRight - textLeft, codeH), Qt::AlignLeft | Qt::AlignVCenter,
               row._displayCode());
    drawSkinIcon(p, pin, QStringLiteral(":/assets/svg/top_most.svg"), QStringLiteral(":/assets/dark/dark_top_most.svg"));
    drawSkinIcon(p, QRect(handle.right() - kIcon + 1, handle.top() + (handle.height() - kIcon) / 2, kIcon, kIcon),
             QStringLiteral(":/assets/svg/drag.svg"), QStringLiteral(":/assets/dark/dark_drag.svg"));
}

void FavoriteOrderList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MineChooseList& rows = m_editor->favorites();
    if (!m_drag) {
        for (int i = 0; i < rows.size(); ++i)
            paintRow(p, rowRect(i), *rows[i], false);
        return;
    }
    // The others close up around the gap where the lifted row would land.
    const int from = *m_drag;
    const int target = dropIndex(int(rows.size()), from, m_dragTop);
    // Converts the insertion point to the final index, the same step as in _onReorder, so the gap
    // shows where the row will really go.
    const int landing = from < target ? target - 1 : target;
    for (int i = 0, slot = 0; i < rows.size(); ++i) {
        if (i == from)
            continue;
        // Leaves the landing slot empty. With three rows, from 0 and target 2, landing is 1: row 1
        // is painted in slot 0 and row 2 in slot 2.
        if (slot == landing)
            ++slot;
        paintRow(p, rowRect(slot), *rows[i], false);
        ++slot;
    }
    // Painted last so that the lifted row and its shadow cover the others.
    paintRow(p, liftedRect(), *rows[from], true);
}

// Only the handle reacts to a press; ticks and pins wait for the release.
void FavoriteOrderList::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    for (int i = 0; i < rowCount(); ++i) {
        if (e->button() == Qt::LeftButton && handleRect(i).contains(pos)) {
            m_drag = i;
            // Remembers where in the row it was grabbed, so it does not jump to the cursor on the
            // first move.
            m_grabOffset = pos.y() - rowRect(i).top();
            m_dragTop = rowRect(i).top();
            m_raise->stop();
            m_raise->start();
            update();
            return;
        }
    }
}

void FavoriteOrderList::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_drag)
        return;
    // The lifted row stays between the first and last slot. The max keeps the upper bound from
    // going below 0, since std::clamp needs low <= high.
    const int maxTop = std::max(0, (rowCount() - 1) * FavoriteOrderWidget::kRowHeight);
    m_dragTop = std::clamp(int(e->position().y()) - m_grabOffset, 0, maxTop);
    update();
}

// A release that ends a drag returns early, so it cannot also tick or pin the row under the
// cursor.
void FavoriteOrderList::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_drag) {
        const int from = *m_drag;
        const int target = dropIndex(rowCount(), from, m_dragTop);
        // The drag ends before _onReorder changes the rows, so m_drag does not index a list that
        // has been reordered. target is computed first because it needs the old state.
        m_drag.reset();
        m_raise->stop();
        update();
        // Inserting before itself or right after itself leaves the order as it was, so no update
        // or reload is started.
        if (target != from && target != from + 1)
            m_editor->_onReorder(from, target);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A copy, because pinning starts a reload that replaces the editor's rows when it finishes.
    const MineChooseList rows = m_editor->favorites();
    for (int i = 0; i < rows.size(); ++i) {
        if (tickRect(i).contains(pos)) {
            m_editor->_toggleSelection(rows[i]->codeWithEx());
            return;
        }
        if (pinRect(i).contains(pos)) {
            m_editor->_pinToTop(rows[i]->codeWithEx());
            return;
        }
    }
}

} // namespace app
