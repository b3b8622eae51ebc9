/*
 * Lets the user drag quote tabs into a new order and pick a quote refresh tier, both inside a
 * popup panel. The editor widget holds the tab list and the chosen tier; the tile grid and the
 * tier rows read them from it when they paint, and hand drops and taps back to it. A drop changes
 * just the editor's own list, which goes to the tab manager when the panel closes, while an
 * accepted tier is passed to the user settings at once. The tab at index 0 is pinned, so pressing,
 * dropping, reordering and saving all leave it out.
 */
#include "app/quotes/taborderwidget.h"

#include "app/account/accounthttp.h"
#include "app/account/loginpagerequest.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

// Used both for the content margins and for the grid's size hint, which subtracts it twice from
// the editor width; the two must stay equal or the hinted height is worked out for the wrong
// width.
constexpr int kPadding = 16;

QColor withAlpha(QColor c, double a)
{
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a =
    // 0.3 ends at 0.15.
    c.setAlphaF(c.alphaF() * a);
    return c;
}

void drawIconWithOpacity(QPainter& p, const QRect& r, const QString& light, const QString& dark = {}, double opacity = 1.0)
{
    // The opacity is multiplied into the painter's current one and put back afterwards, so later
    // drawing with the same painter is unaffected.
    const qreal old = p.opacity();
    p.setOpacity(old * opacity);
    QIcon(SkinMgr::assetPath(light, dark)).paint(&p, r);
    p.setOpacity(old);
}

// One refresh tier: label, the VIP badge on the real-time tier, the check mark at the right.
class FrequencyOption : public QWidget {
public:
    // The editor pointer is kept apart from the widget parent, because the row is moved under the
    // scrolled content after construction and could not find the editor through its parent.
    FrequencyOption(QuoteFrequencyTier tier, TabOrderWidget* editor) : QWidget(editor), m_tier(tier), m_editor(editor)
    {
        setFixedHeight(TabOrderWidget::kOptionHeight);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QuoteFrequencyConfig::labelOf(tier));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The selection is read from the editor on each paint and not stored here, so a plain
        // update() of the rows is enough to move the check mark.
        const bool chosen = m_editor->selectedTier() == m_tier;
        // The half-pixel inset keeps a 1 px outline inside the widget: at a width of 100 the box
        // runs from 0.5 to 99.5, and the pen covers 0 to 100.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (chosen) {
            p.setPen(QPen(SkinMgr::primaryLight(), 1));
            p.setBrush(SkinMgr::primaryLight());
        } else {
            p.setPen(QPen(SkinMgr::outLine(), 0.5));
            p.setBrush(SkinMgr::surface());
        }
        p.drawRoundedRect(box, 2, 2);
        const QFont f = FontTable::uiFont(15, chosen ? 600 : 400);
        const QString text = QuoteFrequencyConfig::labelOf(m_tier);
        p.setFont(f);
        p.setPen(chosen ? SkinMgr::primary() : SkinMgr::onSurfaceHigh());
        // The measured width also places the badge, 8 px after the label: a 60 px label starting
        // at 16 puts it at x = 84.
        const int textW = QFontMetrics(f).horizontalAdvance(text);
        p.drawText(QRect(16, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (m_tier == QuoteFrequencyTier::vip)
            drawIconWithOpacity(p, QRect(16 + textW + 8, (height() - 16) / 2, 32, 16), QStringLiteral("assets/svg/vip.svg"),
                     QStringLiteral("assets/dark/dark_vip.svg"));
        const QRect check(width() - 16 - 16, (height() - 16) / 2, 16, 16);
        if (chosen)
            drawIconWithOpacity(p, check, QStringLiteral("assets/svg/checkbox03.svg"));
        else
            drawIconWithOpacity(p, check, QStringLiteral("assets/svg/checkbox01.svg"), QStringLiteral("assets/dark/dark_rcel.svg"));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A tap counts on release and only inside the row, so dragging off the row before letting
        // go cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_editor->_onFrequencyTap(m_tier);
    }

private:
    QuoteFrequencyTier m_tier;
    TabOrderWidget* m_editor;
};

// A null tab, a missing name and an empty name all give "-", so a tile always has something to
// show.
QString nameOf(const TabLabelRef& tab)
{
    return tab && tab->name && !tab->name->isEmpty() ? *tab->name : QStringLiteral("-");
}

} // namespace

TabOrderWidget::TabOrderWidget(QuotationTabMag* tabs, QWidget* parent) : QWidget(parent), m_mag(tabs)
{
    // A null manager means the shared instance, here and in saveTabOrder alike, so the order is
    // written back to where it was read.
    m_tabs = (m_mag ? *m_mag : QuotationTabMag::instance()).tabModelList();
    // A stored frequency that matches no tier selects the guest tier.
    m_selectedTier = QuoteFrequencyConfig::tierFromMs(UserInfoMag::instance().preferredQuoteFrequency())
                         .value_or(QuoteFrequencyTier::guest);

    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    m_content = content;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    col->setSpacing(0);
    if (m_tabs.isEmpty()) {
        m_noTabs = new QLabel(QStringLiteral("暂无标签"), content);
        m_noTabs->setAlignment(Qt::AlignCenter);
        m_noTabs->setFont(FontTable::uiFont(14));
        SkinMgr::follow(m_noTabs, [l = m_noTabs] {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
            l->setPalette(pal);
        });
        col->addWidget(m_noTabs);
    } else {
        // The grid takes the editor as constructor argument to keep a pointer to it, then moves
        // under the content widget so that it scrolls with the rest. Without tabs no grid is made.
        m_grid = new TabOrderGrid(this);
        m_grid->setParent(content);
        col->addWidget(m_grid);
    }
    col->addSpacing(20);
    auto* heading = new QLabel(QStringLiteral("报价频率"), content);
    heading->setFont(FontTable::uiFont(15, 400));
    SkinMgr::follow(heading, [heading] {
        QPalette pal = heading->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
        heading->setPalette(pal);
    });
    col->addWidget(heading);
    // frequencyOption() uses the tier's enum value as an index into m_options, so this order must
    // match the enum's values.
    for (QuoteFrequencyTier tier : {QuoteFrequencyTier::guest, QuoteFrequencyTier::loggedIn, QuoteFrequencyTier::vip}) {
        col->addSpacing(12);
        auto* option = new FrequencyOption(tier, this);
        option->setParent(content);
        m_options << option;
        col->addWidget(option);
    }
    col->addStretch(1);
    scroll->setWidget(content);
    // Needs the finished content, since the size hint is taken from it; content taller than
    // kMaxHeight scrolls.
    setMinimumHeight(sizeHint().height());
}

// Shows a new editor in a panel and reports through afterClose whether a new tab order was saved.
// The guard turns null if the editor is destroyed first, in which case nothing is saved and the
// callback still runs with false.
CommonPopupPanel* TabOrderWidget::openPanel(QWidget* context, std::function<void(bool)> afterClose, QuotationTabMag* tabs)
{
    auto* editor = new TabOrderWidget(tabs);
    QPointer<TabOrderWidget> guard(editor);
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("频道设置");
    o.fWidth = kWidth;
    // The panel runs this before its content goes, so the order is saved from a live editor.
    return CommonPopupPanel::push(context, editor, o, [guard, afterClose = std::move(afterClose)] {
        bool saved = false;
        if (guard) {
            // Saving comes before the signal and the callback, so listeners that read the tab
            // manager find the new order in place.
            saved = guard->saveTabOrder();
            emit guard->closed(saved);
        }
        if (afterClose)
            afterClose(saved);
    });
}

QSize TabOrderWidget::sizeHint() const
{
    return {kWidth, std::min(kMaxHeight, m_content ? m_content->sizeHint().height() : kMaxHeight)};
}

QStringList TabOrderWidget::tabNames() const
{
    QStringList out;
    for (const TabLabelRef& t : m_tabs)
        out << nameOf(t);
    return out;
}

QWidget* TabOrderWidget::frequencyOption(QuoteFrequencyTier tier) const
{
    const int i = int(tier);
    return i >= 0 && i < m_options.size() ? m_options[i] : nullptr;
}

// Returns true only when an order was handed to the manager. Fewer than two tabs leave nothing to
// move, and the list passed on starts at the second tab, without the pinned one.
bool TabOrderWidget::saveTabOrder()
{
    if (!m_changed || m_tabs.size() < 2)
        return false;
    (m_mag ? *m_mag : QuotationTabMag::instance()).updateTabOrder(m_tabs.mid(1));
    return true;
}

bool TabOrderWidget::acceptsDrop(std::optional<int> dragged, int tileIndex)
{
    // The pinned first tile can neither be dragged nor dropped on, and a tile dropped on itself is
    // no move. Highlighting, release and reordering share this test, so they agree on what is a
    // valid target.
    return dragged && *dragged != tileIndex && *dragged != 0 && tileIndex != 0;
}

void TabOrderWidget::_onReorder(int from, int to)
{
    if (!acceptsDrop(from, to) || from >= m_tabs.size() || to >= m_tabs.size() || from < 0 || to < 0)
        return;
    QList<TabLabelRef> rest = m_tabs.mid(1);
    const TabLabelRef moved = rest.takeAt(from - 1);
    // The moved tab lands just before the target. Indexes in rest are one lower than in m_tabs,
    // and one lower again past the removed tab. With A B C D, moving 1 to 3 inserts B at 1 and
    // gives A C B D; moving 3 to 1 inserts D at 0 and gives A D B C.
    rest.insert(from < to ? to - 2 : to - 1, moved);
    m_tabs = QList<TabLabelRef>{m_tabs.first()} + rest;
    m_changed = true;
    if (m_grid)
        m_grid->update();
}

// A tier the user may not have yet opens the login page or the VIP web page and returns early,
// leaving both the selection and the stored frequency as they were.
void TabOrderWidget::_onFrequencyTap(QuoteFrequencyTier tier)
{
    UserInfoMag& user = UserInfoMag::instance();
    if (tier == QuoteFrequencyTier::loggedIn && !user.hasUser()) {
        LoginPageRequest::show(this);
        return;
    }
    if (tier == QuoteFrequencyTier::vip && !user.isVipUser()) {
        OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("quviovip"),
                                                      AccountHosts::url(AccountHost::Web, QString::fromUtf8(kVipPagePath)));
        return;
    }
    m_selectedTier = tier;
    refreshOptions();
    user.setQuoteFrequency(QuoteFrequencyConfig::of(tier));
}

void TabOrderWidget::refreshOptions()
{
    for (QWidget* o : m_options)
        o->update();
}

// ---------------------------------------------------------------------------------------

TabOrderGrid::TabOrderGrid(TabOrderWidget* editor) : QWidget(editor), m_editor(editor)
{
    // Tile height follows from width, so the layout has to be told to ask heightForWidth().
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int TabOrderGrid::count() const { return int(m_editor->tabs().size()); }

QSizeF TabOrderGrid::tileSize(int width) const
{
    // The gaps between columns are taken off first and the rest is shared equally; the height then
    // follows from the aspect ratio.
    const double w = (width - (TabOrderWidget::kColumns - 1) * TabOrderWidget::kSpacing) / double(TabOrderWidget::kColumns);
    return {w, w / TabOrderWidget::kAspect};
}

int TabOrderGrid::heightForWidth(int w) const
{
    // Rounds up to whole rows: with 3 columns, 7 tabs give (7 + 2) / 3 = 3. Zero rows return
    // early, as the gap term would otherwise be negative.
    const int rows = (count() + TabOrderWidget::kColumns - 1) / TabOrderWidget::kColumns;
    if (rows == 0)
        return 0;
    return int(std::ceil(rows * tileSize(w).height() + (rows - 1) * TabOrderWidget::kSpacing));
}

QSize TabOrderGrid::sizeHint() const
{
    const int w = TabOrderWidget::kWidth - 2 * kPadding;
    return {w, heightForWidth(w)};
}

void TabOrderGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Setting the height can trigger another resize, but the width is unchanged then, so the same
    // height results and it settles.
    setFixedHeight(heightForWidth(width()));
}

QRect TabOrderGrid::tileRect(int index) const
{
    const QSizeF s = tileSize(width());
    const int r = index / TabOrderWidget::kColumns;
    const int c = index % TabOrderWidget::kColumns;
    // Painting and hit testing both use this rounded rectangle, so a press matches the tile as
    // drawn.
    return QRectF(c * (s.width() + TabOrderWidget::kSpacing), r * (s.height() + TabOrderWidget::kSpacing), s.width(), s.height())
        .toRect();
}

std::optional<int> TabOrderGrid::tileAt(QPoint pos) const
{
    for (int i = 0; i < count(); ++i)
        if (tileRect(i).contains(pos))
            return i;
    // The gaps between tiles belong to no tile, so a drop there changes nothing.
    return std::nullopt;
}

void TabOrderGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = SkinMgr::isDark();
    const QList<TabLabelRef>& tabs = m_editor->tabs();
    auto drawTile = [&](const QRectF& r, const QString& name, QColor border, double borderW, QColor fill, QColor text,
                        double iconOpacity) {
        p.setPen(borderW > 0 ? QPen(border, borderW) : Qt::NoPen);
        p.setBrush(fill);
        // Inset by half the border width so the stroke stays within the tile.
        p.drawRoundedRect(r.adjusted(borderW / 2, borderW / 2, -borderW / 2, -borderW / 2), 2, 2);
        const QRect icon(int(r.right()) - 8 - 24, int(r.center().y()) - 12, 24, 24);
        p.setFont(FontTable::uiFont(15));
        p.setPen(text);
        // Text starts 10 px in and ends 2 px before the icon: in a tile from 0 to 100 the icon
        // begins at 68 and the text spans 10 to 66. Longer names are elided.
        const QRect textRect(int(r.left()) + 10, int(r.top()), icon.left() - int(r.left()) - 12, int(r.height()));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(p.font()).elidedText(name, Qt::ElideRight, textRect.width()));
        drawIconWithOpacity(p, icon, QStringLiteral("assets/svg/drag.svg"), QStringLiteral("assets/dark/dark_drag.svg"), iconOpacity);
    };
    for (int i = 0; i < tabs.size(); ++i) {
        const QRectF r = tileRect(i);
        const QString name = nameOf(tabs[i]);
        if (i == 0) {
            drawTile(r, name, SkinMgr::onSurfaceLower(), 0.5, Qt::transparent, SkinMgr::onSurfaceLowest(), 0.5);
        } else if (m_drag && *m_drag == i) {
            QColor text = withAlpha(SkinMgr::onSurfaceHigh(), 0.3);
            drawTile(r, name, withAlpha(SkinMgr::outLine(), 0.2), 1, withAlpha(SkinMgr::surface(), dark ? 0.3 : 0.5), text, 0.3);
        } else if (m_drag && m_hover && *m_hover == i && TabOrderWidget::acceptsDrop(m_drag, i)) {
            // Highlighted only where a release would really move the tab.
            drawTile(r, name, SkinMgr::primary(), 1, withAlpha(SkinMgr::primary(), 0.1), SkinMgr::onSurfaceHigh(), 1);
        } else {
            drawTile(r, name, SkinMgr::outLine(), 0.5, withAlpha(SkinMgr::surface(), dark ? 0.5 : 1), SkinMgr::onSurfaceHigh(), 1);
        }
    }
    if (m_drag) {
        const QRectF home = tileRect(*m_drag);
        // Kept inside the grid, which clips what it paints.
        QPointF at(m_pointer - m_grab);
        // The inner max keeps the upper bound from going below zero in a grid narrower than 120
        // px; std::clamp is undefined when its bounds are reversed.
        at.setX(std::clamp(at.x(), 0.0, std::max(0.0, width() - 120.0)));
        at.setY(std::clamp(at.y(), 0.0, std::max(0.0, height() - home.height())));
        const QRectF r(at, QSizeF(120, home.height()));
        drawTile(r, nameOf(tabs[*m_drag]), withAlpha(SkinMgr::outLine(), 0.3), 1, withAlpha(SkinMgr::surface(), dark ? 0.9 : 1),
                 SkinMgr::onSurfaceHigh(), 1);
    }
}

void TabOrderGrid::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    const std::optional<int> tile = tileAt(pos);
    if (!tile || *tile == 0)
        return;
    m_drag = tile;
    // Remembers where inside the tile it was grabbed, so the floating copy keeps that offset from
    // the pointer and does not jump to it.
    m_grab = pos - tileRect(*tile).topLeft();
    m_pointer = pos;
    m_hover.reset();
    update();
}

void TabOrderGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_drag)
        return;
    m_pointer = e->position().toPoint();
    // Empty while the pointer is over a gap or outside the grid, which removes the highlight.
    m_hover = tileAt(m_pointer);
    update();
}

void TabOrderGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_drag)
        return;
    // The source index is copied out before the drag state is cleared, and the clearing comes
    // before the reorder, so the next paint shows the new order without a floating tile.
    const int from = *m_drag;
    const std::optional<int> target = tileAt(e->position().toPoint());
    m_drag.reset();
    m_hover.reset();
    update();
    if (target && TabOrderWidget::acceptsDrop(from, *target))
        m_editor->_onReorder(from, *target);
}

} // namespace app
