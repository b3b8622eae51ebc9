/*
 * Draws the 28 px buttons of the chart's top bar and offers them to the chart head as factories.
 * The text buttons share a base that holds icon, text and compact form; a subclass chooses its
 * look in rebuild(), which passes it to setLook(), and there the fixed width is set anew. Whether
 * a symbol is a favourite or the page is full screen is kept in ChartBoard, not in the buttons: a
 * tap changes the board, and a callback or bus event then runs rebuild(), which reads the board
 * again.
 */
#include "app/chart/controls/charttopbarbuttons.h"

#include "app/chart/chartboard.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/controls/chartlayoutmenu.h"
#include "app/market/marketevents.h"
#include "corekit/eventbus.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <iterator>

namespace app::chart {

namespace {
constexpr int kButtonHeight = 28;

// When hovered it leaves its own pen and brush on the painter, so a caller sets its pen again
// before drawing text.
void paintHover(QPainter& p, const QWidget* w, bool hovered)
{
    if (!hovered)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::hoverColor());
    p.drawRoundedRect(QRectF(w->rect()), 4, 4);
}

} // namespace

// --- icon button

ChartTopBarIconButton::ChartTopBarIconButton(QString icon, QString tooltip, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_icon(std::move(icon)), m_onTap(std::move(onTap))
{
    setFixedSize(kButtonHeight, kButtonHeight);
    setToolTip(tooltip);
    takeTaps([this] { tap(); });
    SkinMgr::follow(this, [this] { update(); });
}

void ChartTopBarIconButton::tap()
{
    if (m_onTap)
        m_onTap();
}

void ChartTopBarIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHover(p, this, isHovered());
    const QColor c = SkinMgr::onSurfaceLow();
    // 5 + 18 + 5 fills the 28 px square.
    paintIcon(p, m_icon, QRectF(5, 5, 18, 18), c);
}

// --- text button

ChartTopBarTextButton::ChartTopBarTextButton(QWidget* parent) : HoverWidget(parent)
{
    setFixedHeight(kButtonHeight);
    takeTaps([this] { tap(); });
    SkinMgr::follow(this, [this] { update(); });
}

void ChartTopBarTextButton::setLook(QString icon, QString text)
{
    // The members come first: the tooltip and the width below are both worked out from m_text.
    m_icon = std::move(icon);
    m_text = std::move(text);
    setToolTip(m_compact ? m_text : QString());
    updateGeometry();
    // The width is fixed, so it has to follow the text: "退出全屏" is longer than "全屏" and would be
    // cut at the old width.
    setFixedWidth(sizeHint().width());
    update();
}

void ChartTopBarTextButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    setToolTip(m_compact ? m_text : QString());
    updateGeometry();
    setFixedWidth(sizeHint().width());
    update();
}

// Left margin, icon, gap, text, right margin: a text of 42 px makes 74. paintEvent() starts the
// text at 26, the sum of the first three, so the two change together.
int ChartTopBarTextButton::fullWidth() const { return 6 + 16 + 4 + QFontMetrics(uiFont(14)).horizontalAdvance(m_text) + 6; }

QSize ChartTopBarTextButton::sizeHint() const { return {m_compact ? kButtonHeight : fullWidth(), kButtonHeight}; }

void ChartTopBarTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHover(p, this, isHovered());
    const QColor c = SkinMgr::onSurfaceLow();
    const qreal midY = height() / 2.0;
    if (m_compact) {
        paintIcon(p, m_icon, QRectF(width() / 2.0 - 8, midY - 8, 16, 16), c);
        return;
    }
    paintIcon(p, m_icon, QRectF(6, midY - 8, 16, 16), c);
    p.setFont(uiFont(14));
    p.setPen(c);
    p.drawText(QRectF(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// --- favourite

ChartTopBarFavoriteButton::ChartTopBarFavoriteButton(MarketCategoryMo symbol, QWidget* parent)
    : ChartTopBarTextButton(parent), m_symbol(std::move(symbol))
{
    // Shows what the board knows now; the two callbacks below correct the look once the favourites
    // are loaded or change.
    rebuild();
    ChartBoard::current().ensureFavoritesLoaded(this, [this] { rebuild(); });
    corekit::EventBusManager::on<FavoriteStocksChangedEvent>(m_life, [this](const FavoriteStocksChangedEvent&) { rebuild(); });
}

void ChartTopBarFavoriteButton::rebuild()
{
    if (ChartBoard::current().isFavorite(m_symbol.fullCode()))
        setLook(QStringLiteral("assets/mono_svg/remove_01.svg"), QStringLiteral("删自选"));
    else
        setLook(QStringLiteral("assets/mono_svg/add_01.svg"), QStringLiteral("加自选"));
}

void ChartTopBarFavoriteButton::_toggleFavorite()
{
    ChartBoard& board = ChartBoard::current();
    const QString code = m_symbol.fullCode();
    // The board is asked at the tap, not the label. Removing needs just the code, adding the whole
    // symbol.
    if (board.isFavorite(code))
        board.removeFavorite(code, this, [this] { rebuild(); });
    else
        board.addFavorite(m_symbol, this, [this] { rebuild(); });
}

// --- full screen

ChartTopBarFullscreenButton::ChartTopBarFullscreenButton(QWidget* parent) : ChartTopBarTextButton(parent)
{
    rebuild();
    corekit::EventBusManager::on<QuotationFullscreenToggleEvent>(m_life, [this](const QuotationFullscreenToggleEvent&) { rebuild(); });
}

void ChartTopBarFullscreenButton::rebuild()
{
    if (ChartBoard::current().isFullscreen())
        setLook(QStringLiteral("assets/mono_svg/unFull_01.svg"), QStringLiteral("退出全屏"));
    else
        setLook(QStringLiteral("assets/mono_svg/full_01.svg"), QStringLiteral("全屏"));
}

void ChartTopBarFullscreenButton::tap()
{
    ChartBoard& board = ChartBoard::current();
    // The flag must be switched before the event goes out: the event carries no value, and its
    // listeners read the flag from the board in rebuild().
    board.setFullscreen(!board.isFullscreen());
    corekit::EventBusManager::fire(QuotationFullscreenToggleEvent{});
    rebuild();
}

void useTopBarControls(ChartHeadActionOptions& o)
{
    // A factory the caller has set stays; just the empty ones are filled.
    if (!o.favoriteButton)
        o.favoriteButton = [](QWidget* parent, const MarketCategoryMo& symbol) { return new ChartTopBarFavoriteButton(symbol, parent); };
    if (!o.fullscreenButton)
        o.fullscreenButton = [](QWidget* parent) { return new ChartTopBarFullscreenButton(parent); };
    if (!o.layoutMenu)
        o.layoutMenu = [](QWidget* parent, int type, std::function<void(int)> onLayout, QList<int> types) -> QWidget* {
            QList<ChartGridLayoutType> offered;
            // A number outside the range of ChartGridLayoutTypeX::all is dropped before the cast,
            // so {0, -1, 1} offers 0 and 1 in that order.
            for (int t : types)
                if (t >= 0 && t < int(std::size(ChartGridLayoutTypeX::all)))
                    offered << ChartGridLayoutType(t);
            return new ChartLayoutMenu(
                ChartGridLayoutType(type), [onLayout](ChartGridLayoutType t) { onLayout(int(t)); }, offered, parent);
        };
}

} // namespace app::chart
