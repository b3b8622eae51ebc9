/*
 * Lays out and paints the left half of the chart head, from the symbol's name to the unit toggle,
 * and builds the row of buttons for the right half. All geometry of the left half comes from
 * layoutFor(), which places the parts for one degree of folding; layout() picks the first degree
 * that fits the width. Painting, hit tests and the rect getters each ask layout() afresh, so they
 * agree as long as the texts do. Quotes and trade state are read from the FocusQuoteController,
 * whose signals cause the new layout or repaint, while taps leave through callbacks.
 */
#include "app/chart/head/chartheadinfo.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartswitch.h"
#include "app/chart/controls/chartlayoutmenu.h"
#include "app/chart/controls/charttopbarbuttons.h"
#include "app/core/windowutil.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/timezonedata.h"
#include "uikit/skinmgr.h"

#include <QDateTime>
#include <algorithm>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace app::chart {

namespace {
const QFont& nameFont()
{
    // Built on first use and kept, so the name is measured and drawn with the same font.
    static const QFont f = uiFont(18, 600);
    return f;
}
QFont codeFont() { return uiFont(16, 600); }
QFont unitFont() { return uiFont(10); }
// Opaque, red 80, green 115, blue 204: the toggle's icon and text, the same in each skin.
constexpr QRgb kBlue = 0xFF5073CC;
} // namespace

ChartHeadHeaderInfo::ChartHeadHeaderInfo(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag,
                                         std::function<void()> onNameTap, std::function<void()> onUnitTap, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_controller(controller), m_unit(unitFlag), m_onName(std::move(onNameTap)),
      m_onUnit(std::move(onUnitTap))
{
    setObjectName(QStringLiteral("chartHeadHeaderInfo"));
    // Without tracking, move events come only while a button is held, and neither the hover
    // surface nor the hand cursor would show.
    setMouseTracking(true);
    setFixedHeight(44);
    if (m_controller) {
        // The time stands before the badge and the toggle: when its text comes or goes (the
        // trading state often answers before the first quote) the row must make room again,
        // or the badge ends up past the right edge.
        connect(m_controller, &FocusQuoteController::primaryQuoteChanged, this, [this] {
            // Quotes may come in fast, so the parent is asked for a new layout just when the
            // unfolded width differs from the last one noted; otherwise a repaint is enough.
            const QSize hint = sizeHint();
            if (hint != m_laidOutHint) {
                m_laidOutHint = hint;
                updateGeometry();
            }
            update();
        });
        // The state decides the badge's text and whether the toggle is there, so the width may
        // change with it.
        connect(m_controller, &FocusQuoteController::tradeStateChanged, this, [this] {
            updateGeometry();
            update();
        });
    }
    // The two unit texts differ in length, so a switch changes the width as well.
    if (m_unit)
        connect(m_unit, &BoolNotifier::changed, this, [this] {
            updateGeometry();
            update();
        });
    SkinMgr::follow(this, [this] { update(); });
}

ChartHeadHeaderInfo::~ChartHeadHeaderInfo() = default;

QString ChartHeadHeaderInfo::formatQuoteTime(const std::optional<QuoteMo>& quote)
{
    // No quote or a time of 0 gives an empty text, which takes no width in the layout.
    if (!quote || quote->time <= 0)
        return {};
    // The quote's time is the feed's clock (the Beijing wall clock as seconds), not an instant.
    return corekit::TimeZoneData::serverClockAt(quote->time).toString(QStringLiteral("MM/dd HH:mm:ss"));
}

bool ChartHeadHeaderInfo::shouldShowRmbToggle(const MarketCategoryMo& symbol)
{
    return candlegraph::KLineGlobal::symbolToRmbConfigs().contains(symbol.fullCode());
}

QString ChartHeadHeaderInfo::quoteTimeText() const
{
    return m_controller ? formatQuoteTime(m_controller->primaryQuote()) : QString();
}

QString ChartHeadHeaderInfo::badgeText() const
{
    // Unknown gives no badge, 0 means trading, and each other state reads as closed.
    const int state = m_controller ? m_controller->tradeState() : FocusQuoteController::kUnknownTradeState;
    if (state == FocusQuoteController::kUnknownTradeState)
        return {};
    return state == 0 ? QStringLiteral("交易中") : QStringLiteral("休市");
}

// Tied to the badge's text, not to its being drawn: a fold that hides the badge can still show the
// toggle.
bool ChartHeadHeaderInfo::hasUnitToggle() const { return !badgeText().isEmpty() && shouldShowRmbToggle(m_symbol); }

QString ChartHeadHeaderInfo::unitText() const
{
    // Without a notifier the unit stays "美元/盎司".
    return m_unit && m_unit->value() ? QStringLiteral("元/克") : QStringLiteral("美元/盎司");
}

// Places the parts from left to right for one fold. A negative nameWidth means the whole name, 0
// or more cuts it to that many px. The < tests below rely on the order in which Fold declares its
// values.
ChartHeadHeaderInfo::Layout ChartHeadHeaderInfo::layoutFor(Fold fold, int nameWidth) const
{
    Layout l;
    const QFontMetrics nameFm(nameFont());
    if (fold != Fold::noName)
        l.nameText = nameWidth < 0 ? m_symbol.cn : nameFm.elidedText(m_symbol.cn, Qt::ElideRight, nameWidth);
    l.showCode = fold != Fold::noCode;
    const int codeW = l.showCode ? QFontMetrics(codeFont()).horizontalAdvance(displayCode()) + 4 : 0;
    const int textW = l.nameText.isEmpty() ? 0 : nameFm.horizontalAdvance(l.nameText) + 4;
    // The hover surface ends 4 px past the mark; the gap to the time follows.
    const int nameW = textW + codeW + 16 + 4;
    l.name = QRect(0, (height() - 28) / 2, nameW, 28);
    const int gap = fold == Fold::none ? 16 : 8;
    // QRect::right() is the last column inside, one less than left plus width, hence the + 1. With
    // a name part of 158 px and a gap of 16 the time starts at 174.
    int x = l.name.right() + 1 + gap;
    const std::optional<QuoteMo> quote = m_controller ? m_controller->primaryQuote() : std::nullopt;
    // The date goes first, then the whole time. A text that isn't empty proves that the quote
    // exists, so it is read without a test of its own.
    if (fold < Fold::shortTime)
        l.timeText = formatQuoteTime(quote);
    else if (fold < Fold::noTime && !formatQuoteTime(quote).isEmpty())
        l.timeText = corekit::TimeZoneData::serverClockAt(quote->time).toString(QStringLiteral("HH:mm:ss"));
    const int tw = QFontMetrics(headTimeFont()).horizontalAdvance(l.timeText);
    l.time = QRect(x, 0, tw, height());
    x += tw;
    const QString badge = badgeText();
    if (badge.isEmpty()) {
        // A mark 1 px wide ends the row here, and its right() is x itself. paintEvent() returns
        // before it would draw it.
        l.badge = QRect(x, (height() - 16) / 2, 1, 16);
        l.right = l.badge.right();
        return l;
    }
    if (fold < Fold::noBadge) {
        x += 4;
        const int bw = QFontMetrics(headBadgeFont()).horizontalAdvance(badge) + 8;
        l.badge = QRect(x, (height() - 18) / 2, bw, 18);
        x += bw;
        l.right = l.badge.right();
    } else {
        // The badge rect stays null, which tells paintEvent() to leave it out.
        l.right = x;
    }
    if (hasUnitToggle() && fold < Fold::noToggle) {
        x += 4;
        // Margin, icon, gap, text, margin: a text of 40 px makes 62. The text starts at 18, as
        // paintEvent() has it.
        const int uw = 4 + 12 + 2 + QFontMetrics(unitFont()).horizontalAdvance(unitText()) + 4;
        l.unit = QRect(x, (height() - 18) / 2, uw, 18);
        l.right = l.unit.right();
    }
    return l;
}

// Gives up the details before the name: first the wide gap, then the badge, the date and the time.
// Next the name is cut, then the toggle goes as well, and after that the name gives way to the
// code.
ChartHeadHeaderInfo::Layout ChartHeadHeaderInfo::layout() const
{
    // The same 2 px that sizeHint() adds, so a widget given just its hint fits unfolded.
    const int available = width() - 2;
    const QFontMetrics fm(nameFont());
    const int nameW = fm.horizontalAdvance(m_symbol.cn);
    // The fold with the name cut to what is left, when that keeps at least chars characters.
    const auto cut = [&](Fold f, int chars) -> std::optional<Layout> {
        // The name's width less what the row runs over: a name of 120 px, a right edge at 300 and
        // 260 available leave 80.
        const int room = nameW - (layoutFor(f).right - available);
        // The shortest form accepted: two characters and the ellipsis for chars = 2, or the whole
        // name if it is no longer than that.
        const QString least = m_symbol.cn.length() > chars ? m_symbol.cn.left(chars) + QChar(0x2026) : m_symbol.cn;
        if (room < fm.horizontalAdvance(least))
            return std::nullopt;
        return layoutFor(f, room);
    };
    for (Fold f : {Fold::none, Fold::closeGap, Fold::noBadge, Fold::shortTime, Fold::noTime}) {
        const Layout l = layoutFor(f);
        if (l.right <= available)
            return l;
    }
    // The toggle is still shown here; it is given up in the next step, where one character of the
    // name is enough.
    if (std::optional<Layout> l = cut(Fold::noTime, 2))
        return *l;
    if (std::optional<Layout> l = cut(Fold::noToggle, 1))
        return *l;
    const Layout codeOnly = layoutFor(Fold::noName);
    // With an empty name there is nothing to cut, so the code stays even if it is too wide. The
    // last resort holds the name's width at 0 or more, because a negative one would ask
    // layoutFor() for the whole name.
    if (codeOnly.right <= available || m_symbol.cn.isEmpty())
        return codeOnly;
    // Narrower than any head the app shows: the name cut to what is left, no code.
    return layoutFor(Fold::noCode, std::max(0, nameW - (layoutFor(Fold::noCode).right - available)));
}

QString ChartHeadHeaderInfo::shownQuoteTimeText() const { return layout().timeText; }
QString ChartHeadHeaderInfo::shownNameText() const { return layout().nameText; }
bool ChartHeadHeaderInfo::showsCode() const { return layout().showCode; }

QRect ChartHeadHeaderInfo::nameRect() const { return layout().name; }
QRect ChartHeadHeaderInfo::unitRect() const { return layout().unit; }
QRect ChartHeadHeaderInfo::timeRect() const { return layout().time; }
QRect ChartHeadHeaderInfo::badgeRect() const { return layout().badge; }

QSize ChartHeadHeaderInfo::sizeHint() const { return {layoutFor(Fold::none).right + 2, 44}; }

// Room for the dated time with the badge still there, just with the narrow gap.
int ChartHeadHeaderInfo::widthWithDate() const { return layoutFor(Fold::closeGap).right + 2; }

int ChartHeadHeaderInfo::widthWithNameAndCode() const { return layoutFor(Fold::noTime).right + 2; }

// Down to the code without a name; a narrower widget gets the last resort of layout().
QSize ChartHeadHeaderInfo::minimumSizeHint() const { return {layoutFor(Fold::noName).right + 2, 44}; }

void ChartHeadHeaderInfo::tapName()
{
    if (m_onName)
        m_onName();
}

void ChartHeadHeaderInfo::tapUnit()
{
    // Tested again because the method can be called without a click on the toggle's rect.
    if (hasUnitToggle() && m_onUnit)
        m_onUnit();
}

void ChartHeadHeaderInfo::mouseMoveEvent(QMouseEvent* e)
{
    // Kept for paintEvent(), which works out the hover surfaces from it.
    m_mouse = e->position().toPoint();
    const Layout l = layout();
    setCursor(l.name.contains(m_mouse) || (!l.unit.isNull() && l.unit.contains(m_mouse)) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ChartHeadHeaderInfo::leaveEvent(QEvent*)
{
    // A point outside all the rects, so no hover surface is left behind.
    m_mouse = {-1, -1};
    update();
}

void ChartHeadHeaderInfo::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Layout l = layout();
    const QPoint pt = e->position().toPoint();
    if (l.name.contains(pt))
        tapName();
    else if (!l.unit.isNull() && l.unit.contains(pt))
        tapUnit();
}

void ChartHeadHeaderInfo::paintEvent(QPaintEvent*)
{
    const Layout l = layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (l.name.contains(m_mouse)) {
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::hoverColor());
        p.drawRoundedRect(QRectF(l.name), 4, 4);
    }
    int x = l.name.left();
    p.setFont(nameFont());
    p.setPen(SkinMgr::onSurfaceHigh());
    if (!l.nameText.isEmpty()) {
        const int nw = QFontMetrics(nameFont()).horizontalAdvance(l.nameText);
        p.drawText(QRect(x, l.name.top(), nw + 1, l.name.height()), Qt::AlignLeft | Qt::AlignVCenter, l.nameText);
        // The same 4 px that layoutFor() counts after the name; the two must agree or the code and
        // the mark leave the hover surface.
        x += nw + 4;
    }
    if (l.showCode) {
        p.setFont(codeFont());
        p.setPen(SkinMgr::onSurfaceLow());
        const int cw = QFontMetrics(codeFont()).horizontalAdvance(displayCode());
        p.drawText(QRect(x, l.name.top(), cw + 1, l.name.height()), Qt::AlignLeft | Qt::AlignVCenter, displayCode());
        x += cw + 4;
    }
    paintIcon(p, QStringLiteral("assets/mono_svg/down_03.svg"), QRectF(x, l.name.center().y() - 7.5, 16, 16), SkinMgr::onSurfaceLow());

    p.setFont(headTimeFont());
    p.setPen(SkinMgr::onSurfaceLow());
    p.drawText(l.time.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, l.timeText);

    const QString badge = badgeText();
    // No badge text means no toggle either, so nothing is left to draw.
    if (badge.isEmpty())
        return;
    if (!l.badge.isNull()) {
        // The state is read back from the text, so the wording here has to match badgeText().
        const bool trading = badge == QStringLiteral("交易中");
        p.setPen(Qt::NoPen);
        p.setBrush(trading ? SkinMgr::primaryLight() : SkinMgr::surfaceLight());
        p.drawRoundedRect(QRectF(l.badge), 2, 2);
        p.setFont(headBadgeFont());
        p.setPen(trading ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
        p.drawText(l.badge, Qt::AlignCenter, badge);
    }
    if (l.unit.isNull())
        return;
    if (l.unit.contains(m_mouse)) {
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::hoverColor());
        // Reaches 2 px past the sides and 1 px past top and bottom; the toggle's own surface is
        // painted over it, which leaves a rim.
        p.drawRoundedRect(QRectF(l.unit).adjusted(-2, -1, 2, 1), 2, 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::primaryLight());
    p.drawRoundedRect(QRectF(l.unit), 2, 2);
    const QColor blue = QColor::fromRgba(kBlue);
    paintIcon(p, QStringLiteral("assets/mono_svg/swap_01.svg"), QRectF(l.unit.left() + 4, l.unit.center().y() - 5.5, 12, 12), blue);
    p.setFont(unitFont());
    p.setPen(blue);
    p.drawText(QRect(l.unit.left() + 18, l.unit.top(), l.unit.width() - 18, l.unit.height()), Qt::AlignLeft | Qt::AlignVCenter, unitText());
}

// ---- actions ----

namespace {

class IconButton : public HoverWidget {
public:
    IconButton(QString svg, QString tip, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_svg(std::move(svg))
    {
        setFixedSize(28, 28);
        setToolTip(tip);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHoverFill(p);
        const QColor c = SkinMgr::onSurfaceLow();
        paintIcon(p, m_svg, QRectF(5, 5, 18, 18), c);
    }

private:
    QString m_svg;
};

} // namespace

ChartHeadActions::ChartHeadActions(MarketCategoryMo symbol, Options o, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartHeadActions"));
    // Must run before the factories are called below, since calling an empty std::function throws.
    // It fills this object's own copy of the options.
    useTopBarControls(o);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Takes up the spare width, so the buttons stand at the right.
    row->addStretch(1);
    m_alert = new IconButton(QStringLiteral("assets/mono_svg/war_01.svg"), QStringLiteral("预警"), o.onAlert, this);
    m_alert->setObjectName(QStringLiteral("headAlert"));
    m_search = new IconButton(QStringLiteral("assets/mono_svg/search_02.svg"), QStringLiteral("搜索"), o.onSearch, this);
    m_search->setObjectName(QStringLiteral("headSearch"));
    row->addWidget(m_alert);
    row->addWidget(m_search);
    m_favorite = o.favoriteButton(this, symbol);
    m_favorite->setObjectName(QStringLiteral("headFavorite_") + symbol.fullCode());
    row->addWidget(m_favorite);
    // A mini window gets no full-screen button, so the loops below test for null. The option's
    // answer, if given, goes before WindowUtil's.
    const bool mini = o.isMiniWindow ? o.isMiniWindow() : WindowUtil::instance().isMiniWindow();
    if (!mini) {
        m_fullscreen = o.fullscreenButton(this);
        m_fullscreen->setObjectName(QStringLiteral("headFullscreen"));
        row->addWidget(m_fullscreen);
    }
    // Without a callback for the choice there is no layout menu; an empty list of types offers 0
    // to 3.
    if (o.onLayout) {
        const QList<int> types = o.layoutTypes.isEmpty() ? QList<int>{0, 1, 2, 3} : o.layoutTypes;
        m_layout = o.layoutMenu(this, o.layoutType, o.onLayout, types);
        m_layout->setObjectName(QStringLiteral("headLayoutMenu"));
        row->addWidget(m_layout);
    }
    // A narrow head folds its left half; the buttons keep their size (a squeezed layout menu
    // shrank to nothing and was gone).
    for (QWidget* w : {m_alert, m_search, m_favorite, m_fullscreen, m_layout})
        if (w)
            w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
}

void ChartHeadActions::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // A factory of the caller may return another kind of widget; the cast passes over it, and it
    // keeps its form.
    for (QWidget* w : {m_favorite, m_fullscreen})
        if (auto* b = qobject_cast<ChartTopBarTextButton*>(w))
            b->setCompact(compact);
    updateGeometry();
}

void ChartHeadActions::setLayoutCompact(bool compact)
{
    if (compact == m_layoutCompact)
        return;
    m_layoutCompact = compact;
    if (auto* menu = qobject_cast<ChartLayoutMenu*>(m_layout))
        menu->setCompact(compact);
    updateGeometry();
}

// The width the row would need in the given forms, worked out without switching to them. Two icons
// of 28, texts of 74 and 60 and a menu of 90 make 280, plus four gaps of 8: 312. With the two
// texts compact it is 234.
int ChartHeadActions::widthFor(bool compact, bool layoutCompact) const
{
    int w = 0;
    int n = 0;
    for (QWidget* b : {m_alert, m_search, m_favorite, m_fullscreen, m_layout}) {
        if (!b)
            continue;
        const auto* text = qobject_cast<ChartTopBarTextButton*>(b);
        if (const auto* menu = b == m_layout ? qobject_cast<ChartLayoutMenu*>(b) : nullptr) {
            w += menu->widthFor(layoutCompact);
        } else {
            // The fixed size of the alert and search buttons shows up as their minimum width, so
            // they count at least 28.
            w += text ? (compact ? 28 : text->fullWidth()) : std::max(b->sizeHint().width(), b->minimumWidth());
        }
        ++n;
    }
    // The 8 is the row's spacing from the constructor and has to change with it.
    return w + std::max(0, n - 1) * 8;
}

} // namespace app::chart
