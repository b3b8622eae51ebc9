/*
 * Draws the bar above a grid of charts: the focused column's symbol with its quote time and
 * trading state on the left, the buttons and menus on the right. The controller's changed signal
 * drives the symbol, its buttons and the layout menu, each of which compares or looks up its own
 * state again. Width is shared out by the bar's fit(), which runs after each resize or layout
 * request, measures the pieces in their long and short forms and then tells them which to take.
 * The setters it calls return early when nothing changes, which lets that cycle settle.
 */
#include "app/chart/topbar/multicharttopbar.h"

#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/chart/controls/charttopbarbuttons.h"
#include "app/chart/topbar/charttopbar.h"
#include "app/core/windowutil.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/market/symbolutil.h"
#include "corekit/timezonedata.h"
#include "uikit/skinmgr.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace app::chart {

namespace {
// Limits the name's share even when there is room: a longer one is cut with an ellipsis so that
// the code and arrow stay near it.
constexpr int kNameMaxWidth = 180;
const QString kDash = QStringLiteral("—");

QFont focusNameFont() { return uiFont(18, 600); }
QFont focusCodeFont() { return digitFont(16); }

// Name, 4 px, display code, 2 px, arrow, on a 28 px hover surface.
class FocusNameButton : public HoverWidget {
public:
    FocusNameButton(MarketCategoryMo symbol, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_symbol(std::move(symbol))
    {
        setObjectName(QStringLiteral("multiTopBarName"));
        setFixedHeight(28);
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    void setSymbol(MarketCategoryMo symbol)
    {
        m_symbol = std::move(symbol);
        // A new symbol has another natural width, so the last room given is applied again; the bar
        // does not have to repeat it.
        fitTo(m_room);
    }
    // The width the button takes for room px: its own, or down to the code alone.
    void fitTo(int room)
    {
        // With a 120 px name and a 60 px code the full width is 206 and the least 82: a room of
        // 150 is taken as it is, 50 becomes 82, and a negative room means no limit and gives 206.
        // The least width is always below the full one, as std::clamp requires.
        m_room = room;
        const int full = sizeHint().width();
        updateGeometry();
        setFixedWidth(room < 0 ? full : std::clamp(room, leastWidth(), full));
        update();
    }
    // Drops the name and one 4 px gap, which leaves padding, code and arrow: the layout paintEvent
    // uses when shownName() is empty.
    [[nodiscard]] int leastWidth() const { return sizeHint().width() - nameWidth() - 4; }
    [[nodiscard]] QString name() const { return m_symbol.cn.isEmpty() ? m_symbol.code : m_symbol.cn; }
    [[nodiscard]] QString code() const { return m_symbol._displayCode(); }
    QSize sizeHint() const override
    {
        const int c = QFontMetrics(focusCodeFont()).horizontalAdvance(code());
        return {4 + nameWidth() + 4 + c + 2 + 12 + 4, 28};
    }
    [[nodiscard]] int nameWidth() const { return std::min(kNameMaxWidth, QFontMetrics(focusNameFont()).horizontalAdvance(name())); }
    // The name in the button's width: cut short with an ellipsis, or empty where not even
    // its first character and the ellipsis fit (the code then stands alone).
    [[nodiscard]] QString shownName() const
    {
        const QFontMetrics nm(focusNameFont());
        // What the button lost in width comes off the name alone: at 150 px instead of 206, a 120
        // px name keeps 64. At the least width this is -4, hence the floor of 0 below.
        const int room = nameWidth() - (sizeHint().width() - width());
        // The first test spares a very short name at full width, which may be narrower than one
        // character plus the ellipsis and still fits whole.
        if (room < nameWidth() && room < nm.horizontalAdvance(name().left(1) + QChar(0x2026)))
            return {};
        return nm.elidedText(name(), Qt::ElideRight, std::max(0, room));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHoverFill(p);
        const QFontMetrics nm(focusNameFont());
        // Cut short, the name ends where its ellipsis does and the code follows it.
        const QString shown = shownName();
        // Stays at 4 when no name is shown, so the code moves to the left edge rather than leaving
        // a gap.
        int codeX = 4;
        if (!shown.isEmpty()) {
            const int nameW = std::min(nameWidth(), nm.horizontalAdvance(shown));
            p.setFont(focusNameFont());
            p.setPen(SkinMgr::onSurface());
            p.drawText(QRect(4, 0, nameW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
            codeX = 4 + nameW + 4;
        }
        const QColor low = SkinMgr::onSurfaceLow();
        p.setFont(focusCodeFont());
        p.setPen(low);
        const int codeW = QFontMetrics(focusCodeFont()).horizontalAdvance(code());
        p.drawText(QRect(codeX, 0, codeW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, code());
        paintIcon(p, QStringLiteral("assets/mono_svg/down_03.svg"), QRectF(codeX + codeW + 2, height() / 2.0 - 6, 12, 12), low);
    }

private:
    // Negative until the bar first fits the name, which leaves the button at its full width.
    int m_room = -1;
    MarketCategoryMo m_symbol;
};

void traceStep(const QString& tag, const QString& message)
{
    if (ChartPeriodSwitchLog::isTagEnabled(tag))
        ChartPeriodSwitchLog::step(tag, message);
}

} // namespace

// Gives nothing when there is no controller, no column, no focus or an empty symbol, and otherwise
// what the symbol lookup finds. The symbol display and its buttons both use it, so they agree on
// when there is a symbol to show.
std::optional<MarketCategoryMo> multiTopBarFocusCategory(const ChartLayoutController* controller)
{
    if (!controller || controller->columns().isEmpty())
        return std::nullopt;
    const std::optional<ChartColumnConfig> focus = controller->focusColumn();
    if (!focus || focus->symbol.isEmpty())
        return std::nullopt;
    return SymbolUtil::symbolUtil().findMarketCategory(focus->symbol);
}

// --- quote strip

MultiTopBarQuoteStrip::MultiTopBarQuoteStrip(QString fullCode, int focusIndex, QWidget* parent)
    : QWidget(parent), m_fullCode(std::move(fullCode)), m_focusIndex(focusIndex),
      m_quote(new FocusQuoteController(this, QString::fromLatin1(kHolder), QStringLiteral("MULTI_TOP_BAR_QUOTE"), true,
                                       QuoteSubscriptionManager::instance(), this))
{
    setObjectName(QStringLiteral("multiTopBarQuoteStrip"));
    setFixedHeight(28);
    // Attached and connected before the first _syncSubscription() below, so a quote or state that
    // arrives during that sync already reaches the strip.
    m_quote->attach();
    connect(m_quote, &FocusQuoteController::primaryQuoteChanged, this, [this] { _applyQuoteTimeFromNotifier(); });
    // The badge's text, and with it the width the strip asks for, depends on the trade state, so a
    // repaint alone would not do.
    connect(m_quote, &FocusQuoteController::tradeStateChanged, this, [this] {
        updateGeometry();
        update();
    });
    SkinMgr::follow(this, [this] { update(); });
    _syncSubscription();
}

MultiTopBarQuoteStrip::~MultiTopBarQuoteStrip()
{
    // Drops the holder's subscriptions with the strip.
    m_quote->dispose();
}

void MultiTopBarQuoteStrip::setSymbol(const QString& fullCode, int focusIndex)
{
    // The focus symbol calls this on each controller change, most of which may leave the symbol
    // alone; without the check each one would sync the subscription again.
    if (fullCode == m_fullCode && focusIndex == m_focusIndex)
        return;
    traceStep(QStringLiteral("MULTI_TOP_BAR"), QStringLiteral("focus=%1 symbol=%2 prevTradeState=%3")
                                                .arg(focusIndex)
                                                .arg(fullCode)
                                                .arg(m_quote->tradeState()));
    m_fullCode = fullCode;
    m_focusIndex = focusIndex;
    _syncSubscription();
}

void MultiTopBarQuoteStrip::_syncSubscription()
{
    // Cleared first so the previous symbol's time cannot stay beside the new one while its quote
    // is awaited.
    m_time.clear();
    m_quote->sync(m_fullCode);
    // Takes over a quote the controller already holds. If there is none, the text equals the
    // cleared m_time and this returns early, which is why geometry and paint are requested again
    // below.
    _applyQuoteTimeFromNotifier();
    updateGeometry();
    update();
}

void MultiTopBarQuoteStrip::_applyQuoteTimeFromNotifier()
{
    // A missing quote counts as time 0, which formats to an empty string and hides the time. An
    // unchanged text stops here, so quotes that carry the same second cause no new layout.
    const auto& q = m_quote->primaryQuote();
    const QString text = _formatQuoteTime(q ? q->time : 0);
    if (text == m_time)
        return;
    m_time = text;
    updateGeometry();
    update();
}

QString MultiTopBarQuoteStrip::_formatQuoteTime(qint64 seconds)
{
    if (seconds < 1)
        return {};
    // The feed's clock (the Beijing wall clock as seconds), not an instant.
    return corekit::TimeZoneData::serverClockAt(seconds).toString(QStringLiteral("MM/dd HH:mm:ss"));
}

QString MultiTopBarQuoteStrip::badgeText() const
{
    const int state = m_quote->tradeState();
    // Unknown is kept apart from closed: it shows no badge, while a known state other than 0 reads
    // as closed.
    if (state == FocusQuoteController::kUnknownTradeState)
        return {};
    return state == 0 ? QStringLiteral("交易中") : QStringLiteral("休市");
}

QSize MultiTopBarQuoteStrip::sizeHint() const
{
    // A 100 px time and a 36 px badge text ask for 100 + 4 + 44 = 148. With no badge, 1 px stands
    // in for it and the sum is 105.
    const int t = QFontMetrics(headTimeFont()).horizontalAdvance(m_time);
    const QString badge = badgeText();
    const int b = badge.isEmpty() ? 1 : QFontMetrics(headBadgeFont()).horizontalAdvance(badge) + 8;
    return {t + 4 + b, 28};
}

// The time needs the strip's whole width and the badge just its own, so the time goes first. In
// the example of 148, widths from 44 to 147 show the badge alone, and less than 44 shows neither.
bool MultiTopBarQuoteStrip::showsTime() const { return !m_time.isEmpty() && width() >= sizeHint().width(); }

bool MultiTopBarQuoteStrip::showsBadge() const
{
    const QString badge = badgeText();
    return !badge.isEmpty() && width() >= QFontMetrics(headBadgeFont()).horizontalAdvance(badge) + 8;
}

void MultiTopBarQuoteStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor low = SkinMgr::onSurfaceLow();
    // Also the badge's left edge: it stays 0 when the time is hidden, so the badge moves to the
    // start of the strip.
    int t = 0;
    if (showsTime()) {
        p.setFont(headTimeFont());
        p.setPen(low);
        t = QFontMetrics(headTimeFont()).horizontalAdvance(m_time) + 4;
        p.drawText(QRect(0, 0, t - 3, height()), Qt::AlignVCenter | Qt::AlignLeft, m_time);
    }
    if (!showsBadge())
        return;
    const QString badge = badgeText();
    const bool trading = m_quote->tradeState() == 0;
    const int bw = QFontMetrics(headBadgeFont()).horizontalAdvance(badge) + 8;
    const QRectF box(t, height() / 2.0 - 9, bw, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(trading ? SkinMgr::primaryLight() : SkinMgr::surfaceLight());
    p.drawRoundedRect(box, 2, 2);
    p.setFont(headBadgeFont());
    p.setPen(trading ? SkinMgr::primary() : low);
    p.drawText(box, Qt::AlignCenter, badge);
}

// --- focus symbol

MultiTopBarFocusSymbol::MultiTopBarFocusSymbol(ChartLayoutController* controller, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("multiTopBarFocusSymbol"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* dash = new QLabel(kDash, this);
    dash->setFont(uiFont(14));
    SkinMgr::follow(dash, [dash] {
        QPalette pal = dash->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        dash->setPalette(pal);
    });
    m_placeholder = dash;
    // Button and strip start without a symbol and live as long as this widget; rebuild() fills and
    // shows them, or shows the dash instead.
    m_button = new FocusNameButton({}, [this] { tap(); }, this);
    m_strip = new MultiTopBarQuoteStrip(QString(), -1, this);
    row->addWidget(dash);
    row->addWidget(m_button);
    row->addSpacing(12);
    row->addWidget(m_strip);
    // The bar fits the name to the room it has (fitNameTo); the row's own sum must not
    // hold the bar wider than its place.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    if (m_controller)
        connect(m_controller, &ChartLayoutController::changed, this, [this] { rebuild(); });
    rebuild();
}

QSize MultiTopBarFocusSymbol::minimumSizeHint() const
{
    // Counts the code alone, leaving out the strip and the name, so the layout may squeeze this
    // widget down to that before the buttons lose room.
    if (!m_symbol)
        return m_placeholder->sizeHint();
    return {static_cast<FocusNameButton*>(m_button)->leastWidth(), 28};
}

int MultiTopBarFocusSymbol::nameAndCodeWidth() const
{
    // The name's uncut width even while it is shown cut, because the button's size hint ignores
    // its fitted width. fit() uses it to decide when the menus must give up their texts.
    return m_symbol ? m_button->sizeHint().width() : m_placeholder->sizeHint().width();
}

QString MultiTopBarFocusSymbol::shownNameText() const
{
    return m_symbol ? static_cast<FocusNameButton*>(m_button)->shownName() : kDash;
}

void MultiTopBarFocusSymbol::fitNameTo(int room)
{
    // Skipping an equal room is enough even after the symbol changed, as the button remembers its
    // room and fits itself again in setSymbol.
    if (room == m_nameRoom)
        return;
    m_nameRoom = room;
    static_cast<FocusNameButton*>(m_button)->fitTo(room);
}

QString MultiTopBarFocusSymbol::nameText() const
{
    return m_symbol ? static_cast<FocusNameButton*>(m_button)->name() : kDash;
}

QString MultiTopBarFocusSymbol::codeText() const
{
    return m_symbol ? static_cast<FocusNameButton*>(m_button)->code() : QString();
}

void MultiTopBarFocusSymbol::tap()
{
    if (m_onTap)
        m_onTap();
}

void MultiTopBarFocusSymbol::rebuild()
{
    m_symbol = multiTopBarFocusCategory(m_controller);
    // Either the dash or the button and strip are visible, never both; the button keeps its old
    // symbol while hidden.
    m_placeholder->setVisible(!m_symbol);
    m_button->setVisible(m_symbol.has_value());
    m_strip->setVisible(m_symbol.has_value());
    if (m_symbol)
        static_cast<FocusNameButton*>(m_button)->setSymbol(*m_symbol);
    // An unknown symbol holds no subscription.
    m_strip->setSymbol(m_symbol ? m_symbol->fullCode() : QString(), m_controller ? m_controller->focusColumnIndex() : -1);
}

// --- symbol actions

MultiTopBarSymbolActions::MultiTopBarSymbolActions(ChartLayoutController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("multiTopBarSymbolActions"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    if (m_controller)
        connect(m_controller, &ChartLayoutController::changed, this, [this] { rebuild(); });
    rebuild();
}

void MultiTopBarSymbolActions::rebuild()
{
    const std::optional<MarketCategoryMo> symbol = multiTopBarFocusCategory(m_controller);
    const std::optional<QString> code = symbol ? std::optional<QString>(symbol->fullCode()) : std::nullopt;
    // Nothing to do for the same symbol with its buttons in place, or for still no symbol. Other
    // controller changes therefore do not destroy a button that may be under the pointer.
    if (code == m_shown && (m_alert || !symbol))
        return;
    m_shown = code;
    // The buttons are for one symbol: a new symbol gets new ones.
    for (QWidget* w : {static_cast<QWidget*>(m_alert), static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_favorite)})
        delete w;
    m_alert = nullptr;
    m_search = nullptr;
    m_favorite = nullptr;
    if (!symbol)
        return;
    // Copied into the alert's closure, so a click acts on the symbol the button was made for. A
    // change of symbol replaces the button.
    const MarketCategoryMo record = *symbol;
    m_alert = new ChartTopBarIconButton(QStringLiteral("assets/mono_svg/war_01.svg"), QStringLiteral("预警"), [this, record] {
        // Checked at each click, so signing in or out does not call for new buttons.
        if (UserInfoMag::instance().isLoggedIn())
            MultiChartWarnSidePanel::show(this, record);
        else
            LoginPageRequest::show(this);
    }, this);
    m_alert->setObjectName(QStringLiteral("multiTopBarAlert"));
    m_search = new ChartTopBarIconButton(QStringLiteral("assets/mono_svg/search_02.svg"), QStringLiteral("搜索"),
                                         [this] { MultiChartSearchSidePanel::show(this); }, this);
    m_search->setObjectName(QStringLiteral("multiTopBarSearch"));
    m_favorite = new ChartTopBarFavoriteButton(record, this);
    m_favorite->setObjectName(QStringLiteral("multiTopBarFavorite_") + record.fullCode());
    // A button made after the bar became narrow has to start in the short form: the bar's
    // setCompact returns early when the form is unchanged and would not reach it.
    m_favorite->setCompact(m_compact);
    m_row->addWidget(m_alert);
    m_row->addWidget(m_search);
    m_row->addWidget(m_favorite);
}

void MultiTopBarSymbolActions::setCompact(bool compact)
{
    // Remembered even when there is no favourite button at the moment, for the next one rebuild()
    // makes.
    m_compact = compact;
    if (m_favorite)
        m_favorite->setCompact(compact);
}

// --- layout menu

MultiTopBarLayoutMenu::MultiTopBarLayoutMenu(ChartLayoutController* controller, ChartLayoutSelected onSelected,
                                             QList<ChartGridLayoutType> types, QWidget* parent)
    : QWidget(parent), m_controller(controller),
      m_selected(controller ? controller->layoutType() : ChartGridLayoutType::single),
      m_menu(new ChartLayoutMenu(m_selected, std::move(onSelected), std::move(types), this))
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_menu);
    if (m_controller)
        connect(m_controller, &ChartLayoutController::changed, this, [this] {
            // The signal also comes for changes that keep the layout type; m_selected holds the
            // last type given to the menu and filters those out.
            if (!m_controller || m_controller->layoutType() == m_selected)
                return;
            m_selected = m_controller->layoutType();
            m_menu->setCurrentType(m_selected);
        });
}

// --- actions

MultiTopBarActions::MultiTopBarActions(ChartLayoutController* controller, ChartLayoutSelected onLayoutSelected,
                                       MultiChartVisualSettingsHost* visualSettings, QList<ChartGridLayoutType> types,
                                       QWidget* parent)
    : QWidget(parent), m_visual(visualSettings)
{
    setObjectName(QStringLiteral("multiTopBarActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // The settings stand left of the symbol's actions, so the buttons the single chart's head
    // also has (alert to layout) keep their places when the layout switches; a click aimed
    // at 布局 never lands on 设置.
    m_settings = new ChartSettingsMenu({}, this);
    row->addWidget(m_settings);
    m_symbolActions = new MultiTopBarSymbolActions(controller, this);
    row->addWidget(m_symbolActions);
    // In a mini window m_fullscreen stays null; the size policies, setCompact and widthFor allow
    // for that. The choice is made once, at construction.
    if (!WindowUtil::instance().isMiniWindow()) {
        m_fullscreen = new ChartTopBarFullscreenButton(this);
        m_fullscreen->setObjectName(QStringLiteral("multiTopBarFullscreen"));
        row->addWidget(m_fullscreen);
    }
    m_layout = new MultiTopBarLayoutMenu(controller, std::move(onLayoutSelected), std::move(types), this);
    row->addWidget(m_layout);
    // The pieces keep their size; the focused symbol's strip gives way instead (a squeezed
    // layout menu shrank to nothing and was gone).
    for (QWidget* w : {static_cast<QWidget*>(m_settings), static_cast<QWidget*>(m_symbolActions),
                       static_cast<QWidget*>(m_fullscreen), static_cast<QWidget*>(m_layout)})
        if (w)
            w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // The settings menu was created with empty inputs, so they are filled here once and again
    // whenever the visual settings change.
    syncSettings();
    if (m_visual)
        connect(m_visual, &MultiChartVisualSettingsHost::changed, this, [this] { syncSettings(); });
}

QSize MultiTopBarActions::minimumSizeHint() const
{
    // What it needs with the texts dropped: a narrow bar may go down to that, and fit()
    // then drops them.
    return {widthFor(true, true), 28};
}

void MultiTopBarActions::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_symbolActions->setCompact(compact);
    if (m_fullscreen)
        m_fullscreen->setCompact(compact);
    updateGeometry();
}

void MultiTopBarActions::setMenusCompact(bool compact)
{
    // Kept apart from setCompact because the menus lose their texts at a later stage than the
    // buttons do.
    if (compact == m_menusCompact)
        return;
    m_menusCompact = compact;
    m_settings->setCompact(compact);
    m_layout->menu()->setCompact(compact);
    // The layout menu sits inside a wrapper with a layout of its own, so the wrapper has to
    // announce the new size as well.
    m_layout->updateGeometry();
    updateGeometry();
}

// Answers for the form asked about, whatever is shown now, so fit() can compare forms before it
// switches. Example: settings 60, layout menu 70, fullscreen 80 and a 242 px symbol row, plus
// three gaps of 8, make 476.
int MultiTopBarActions::widthFor(bool compact, bool menusCompact) const
{
    int w = m_settings->widthFor(menusCompact) + m_layout->menu()->widthFor(menusCompact) + 8;
    if (m_fullscreen)
        w += (compact ? 28 : m_fullscreen->fullWidth()) + 8;
    int symbolRow = m_symbolActions->sizeHint().width();
    // The row's hint contains the favourite button as it is now, so that width is exchanged for
    // the wanted one. A row of 242 with a 70 px favourite becomes 242 + 28 - 70 = 200 in the short
    // form.
    if (ChartTopBarFavoriteButton* f = m_symbolActions->favoriteButton())
        symbolRow += (compact ? 28 : f->fullWidth()) - f->width();
    return w + symbolRow + 8;
}

void MultiTopBarActions::syncSettings()
{
    // One scheme for every cell; the cross-hair switch is not offered here.
    ChartSettingsInputs in;
    in.riseFallColorType = MultiChartVisualSettingsHost::loadGlobalConfig().riseFallColorType;
    // The closure is kept by the menu and by panels made from it, so the host is held weakly and a
    // tap after it has gone does nothing.
    QPointer<MultiChartVisualSettingsHost> host = m_visual;
    in.onColorTypeChanged = [host](int type) {
        if (host)
            host->applyColorType(type);
    };
    in.showCrossInfoPanel = false;
    in.onShowCrossInfoPanelChanged = [](bool) {};
    in.showCrossInfoPanelSwitch = false;
    // Replaces the stored inputs; the drop-down reads them when it next builds its panel.
    m_settings->updateInputs(std::move(in));
}

// --- bar

MultiChartLayoutTopBar::MultiChartLayoutTopBar(ChartLayoutController* controller, ChartLayoutSelected onLayoutGridSelected,
                                               MultiChartVisualSettingsHost* visualSettings,
                                               QList<ChartGridLayoutType> layoutTypes, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("multiChartLayoutTopBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    // A pick in the favourites becomes the page's symbol, which the board gives the focused cell.
    m_focus = new MultiTopBarFocusSymbol(controller, [this] { MultiChartFavoriteSidePanel::show(this); }, this);
    m_actions = new MultiTopBarActions(controller, std::move(onLayoutGridSelected), visualSettings, std::move(layoutTypes), this);
    row->addWidget(m_focus);
    row->addWidget(m_actions, 1);
    SkinMgr::follow(this, [this] { update(); });
}

bool MultiChartLayoutTopBar::event(QEvent* e)
{
    // The base class goes first, so the layout has dealt with the event before fit() measures.
    // What fit() changes may post another LayoutRequest and bring control back here.
    const bool done = QWidget::event(e);
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
        fit();
    return done;
}

void MultiChartLayoutTopBar::fit()
{
    // The buttons give up their texts before the focused symbol's time does.
    const QMargins m = layout()->contentsMargins();
    const int inner = width() - m.left() - m.right();
    // Say the symbol wants 400 and the actions 476 in full. A bar 1000 wide has 976 inside its
    // margins, enough for 876, so the texts stay; one 800 wide has 776 and the buttons go short.
    const bool compact = inner < m_focus->sizeHint().width() + m_actions->fullWidth();
    m_actions->setCompact(compact);
    // Past that the time and badge go, then the menus their texts, and last the name is cut
    // short: the buttons stay whole.
    const bool menusCompact = compact && inner < m_focus->nameAndCodeWidth() + m_actions->widthFor(true, false);
    // Continuing with a 206 px name and code and short buttons of 382: 776 covers 588, so the
    // menus keep their texts and the symbol gets 394. At 600 wide the inner 576 does not, and the
    // menus go short too.
    m_actions->setMenusCompact(menusCompact);
    // Taken after both forms are settled, and never negative: fitTo() would read a negative room
    // as no limit and give the name its full width.
    const int room = std::max(0, inner - m_actions->widthFor(compact, menusCompact));
    m_focus->fitNameTo(room);
    // The symbol never takes the buttons' room, whatever its time and badge would like.
    m_focus->setMaximumWidth(room);
}

void MultiChartLayoutTopBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

} // namespace app::chart
