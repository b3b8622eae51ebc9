/*
 * Ties the quote list, the current symbol and one chart layout controller together, and draws the
 * matching title bar. A row picked in the list arrives as an event, sets the current symbol, then
 * goes to a column of the controller; layout choices, a cell's detail and an emptied token change
 * the controller's layout instead. Changes of window mode or full screen rearrange the widgets
 * while the list page stays alive. The controller must exist before the chart area is built and
 * must outlive it. Page and title bar hear of each other through bus events.
 */
#include "app/quotes/quotationhome.h"

#include "app/account/userinfomag.h"
#include "app/core/windowutil.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/market/marketevents.h"
#include "app/market/symbolutil.h"
#include "app/quotes/quotationtabmag.h"
#include "app/quotes/quotesevents.h"
#include "corekit/crashlogger.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/colorbox.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/statusviews.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

QLabel* barText(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(14, 600));
    return l;
}

// QLabel paints its text in the WindowText role, so changing that role is enough. The palette is
// copied and set back because a widget's own palette can't be edited in place.
void tint(QLabel* label, const QColor& c)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

} // namespace

namespace {

using chart::ChartGridLayoutType;
using chart::ChartGridLayoutTypeX;

QString labelOf(ChartGridLayoutType t) { return ChartGridLayoutTypeX::label(t); }

// The chart area with the 1-wide line over its left edge.
class QuotationRightPanel : public QWidget {
public:
    explicit QuotationRightPanel(QWidget* parent) : QWidget(parent) {}
    // Both pointers start null and are filled in by _buildRightPanel, which is why the resize
    // handler tests them.
    QWidget* host = nullptr;
    ColorBox* line = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (host)
            host->setGeometry(rect());
        if (line) {
            // The line lies on top of the host's leftmost pixel column and takes no width from it:
            // in a panel 800 wide the host still gets 800. Without the raise the host could cover
            // it.
            line->setGeometry(0, 0, 1, height());
            line->raise();
        }
    }
};

} // namespace

QuotationHome::QuotationHome(QWidget* parent) : QuotationHome(Options{}, parent) {}

QuotationHome::QuotationHome(Options options, QWidget* parent)
    : QWidget(parent), chart::BaseState(this), m_o(std::move(options))
{
    setObjectName(QString::fromUtf8(kPageKey));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    initState();
    // Has to come before build(), since a wide window builds the chart area at once and hands it
    // this controller's raw pointer.
    m_controller = chart::ChartLayoutController::fromPreferences(m_o.layoutDeps);
    m_controllerListener =
        connect(m_controller.get(), &chart::ChartLayoutController::changed, this, &QuotationHome::_onLayoutControllerChanged);

    // The callbacks below hold a guarded pointer, so one that runs after the page is destroyed
    // does nothing; mounted() covers a page that is disposed but not yet destroyed.
    QPointer<QuotationHome> self(this);
    corekit::EventBusManager::on<QuotationFullscreenToggleEvent>(*this, [self](const QuotationFullscreenToggleEvent&) {
        if (self && self->mounted())
            self->build();
    });
    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(*this, [self](const SwitchMarketCategoryEvent& e) {
        if (self && self->mounted())
            self->_onListSymbolPick(e.marketCategoryMo);
    });
    m_tokenListener = connect(&UserInfoMag::instance(), &UserInfoMag::tokenChanged, this, &QuotationHome::_onUserTokenChanged);
    // The window's mode can change while the tab is hidden; the page follows it.
    m_windowListener = WindowUtil::instance().addListener([self] {
        // Rebuilds just when the mode differs from the one last built, so other notices from the
        // window cost nothing.
        if (self && self->mounted() && WindowUtil::instance().isMiniWindow() != self->m_narrow)
            self->build();
    });

    m_page = new QuotationPage(m_o.page, this);
    m_narrow = WindowUtil::instance().isMiniWindow();
    build();
    // Runs once the event loop turns, after the constructor has returned, so the first exchange of
    // symbols happens on a fully built page.
    QTimer::singleShot(0, this, [self] {
        if (self && self->mounted())
            self->_syncProductionColumnZeroFromList();
    });
}

QuotationHome::~QuotationHome() { dispose(); }

// One place decides between the given symbol source and the app's own, so each read and write of
// the current symbol in this class uses the same one.
SymbolUtil& QuotationHome::symbols() const { return m_o.symbols ? *m_o.symbols : SymbolUtil::symbolUtil(); }

void QuotationHome::dispose()
{
    // The controller doubles as the "not yet disposed" mark: it is reset below, so the
    // destructor's call after an explicit dispose() returns here.
    if (!m_controller)
        return;
    // Signals are cut before anything is torn down, so a change raised while the chart area is
    // being deleted can't reach a half-disposed page.
    disconnect(m_tokenListener);
    disconnect(m_controllerListener);
    if (m_windowListener >= 0)
        WindowUtil::instance().removeListener(m_windowListener);
    // A value of -1 means that no listener is registered.
    m_windowListener = -1;
    // The chart area works on the controller: it goes first.
    delete m_host.data();
    m_controller.reset();
    chart::BaseState::dispose();
}

void QuotationHome::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (mounted() && WindowUtil::instance().isMiniWindow() != m_narrow)
        build();
}

// Can be called at any time and repeatedly. It reads window mode and full screen afresh, creates
// the panel row when the window becomes wide, drops it when it becomes narrow, and otherwise just
// updates the row that is there.
void QuotationHome::build()
{
    m_narrow = WindowUtil::instance().isMiniWindow();
    const bool fullscreen = MarketQuMag::instance().isToggleFullscreen;
    // The cast relies on the constructor having installed a QVBoxLayout; replacing that layout
    // with another kind breaks this line.
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (m_narrow) {
        // No chart area: the page opens charts over itself.
        if (m_row) {
            // The page must leave the row before the row is deleted, or Qt would delete it as the
            // row's descendant and m_page would dangle.
            m_page->setParent(this);
            delete m_row;
            m_row = nullptr;
            // The line dies with the row and its pointer is a plain one, so it is cleared by hand;
            // m_host is a QPointer and clears itself.
            m_line = nullptr;
        }
        box->addWidget(m_page);
        m_page->show();
        return;
    }
    // The narrow window's chart over the list has the chart area beside it now: the list
    // comes back in its place, so the wide window shows one chart, not two.
    if (m_page->chartHostShown())
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("hideChartHost")});
    if (!m_row) {
        // After a narrow spell the page is still an item of the outer box, and the row is about to
        // take it over. On a first wide build it isn't in the box and the call does nothing.
        box->removeWidget(m_page);
        QPointer<QuotationHome> self(this);
        // The first builder hands over the existing list page, so its state survives the switch;
        // the second makes a new chart area each time the row is created.
        m_row = new ResizablePanelRow([self](int) -> QWidget* { return self->m_page; },
                                      [self](int) -> QWidget* { return self->_buildRightPanel(); }, kMinLeft, kMaxLeft,
                                      kMinLeft, fullscreen, this);
        connect(m_row, &ResizablePanelRow::resizeEnded, this,
                [] { corekit::EventBusManager::fire(QuotationPanelResizeEndEvent{}); });
        box->addWidget(m_row);
        m_row->show();
    }
    // Full screen keeps the list alive off stage, at the width it had.
    m_row->setFullscreen(fullscreen);
    if (m_line)
        m_line->setVisible(!fullscreen);
}

// Makes the panel with no parent and returns it to the row. It also sets m_host and m_line, which
// build() and dispose() use later, so the two must stay in step with the panel that is alive.
QWidget* QuotationHome::_buildRightPanel()
{
    auto* panel = new QuotationRightPanel(nullptr);
    chart::ChartHostLayoutWidget::Options o;
    o.controller = m_controller.get();
    QPointer<QuotationHome> self(this);
    o.onLayoutGridSelected = [self](ChartGridLayoutType t) {
        if (self)
            self->_onLayoutGridSelected(t);
    };
    o.onFocusColumnEnterDetail = [self] {
        if (self)
            self->_onFocusColumnEnterDetail();
    };
    o.showLayoutMenuInSingle = true;
    o.layoutGridOptions = QList<ChartGridLayoutType>{std::begin(ChartGridLayoutTypeX::all), std::end(ChartGridLayoutTypeX::all)};
    QWidget* host = m_o.chartHost ? m_o.chartHost(o, panel) : new chart::ChartHostLayoutWidget(o, panel);
    // Parents the host again in case a given factory ignored its parent argument; the panel then
    // owns it and deletes it.
    host->setParent(panel);
    panel->host = host;
    m_host = host;
    auto* line = new ColorBox(panel, SkinMgr::palette().surfaceLight);
    line->setObjectName(QStringLiteral("quotation_home_divider"));
    SkinMgr::follow(line, [line] { line->setColor(SkinMgr::palette().surfaceLight); });
    // The line can be created while full screen is already on, so it takes its visibility from the
    // current state.
    line->setVisible(!MarketQuMag::instance().isToggleFullscreen);
    panel->line = line;
    m_line = line;
    return panel;
}

// Joins code and exchange with a dot, so code "700" and exchange "HK" give "700.HK". That becomes
// the current symbol first, and then one chart column is switched to it.
void QuotationHome::_onListSymbolPick(const MarketCategoryMo& category)
{
    const QString symbol = category.code + QLatin1Char('.') + category.exchange;
    symbols().setCurrentSymbol(symbol);
    chart::ChartLayoutController& c = *m_controller;
    ChartPeriodSwitchLog::PrefFields f;
    f.symbol = symbol;
    // With a single chart the pick goes to column 0. In a grid it goes to the focused column and
    // the others keep their symbols.
    if (c.layoutType() == ChartGridLayoutType::single) {
        f.layoutType = labelOf(ChartGridLayoutType::single);
        ChartPeriodSwitchLog::pref(QStringLiteral("column 0"), QStringLiteral("LIST_PICK_SINGLE"), f);
        c.changeColumnSymbol(0, symbol);
        return;
    }
    f.layoutType = labelOf(c.layoutType());
    ChartPeriodSwitchLog::pref(QStringLiteral("focus column only"), QStringLiteral("LIST_PICK_MULTI"), f);
    c.changeFocusColumnSymbol(symbol);
}

// Turns a grid into the single chart, starting from the focused cell. The trace begins before the
// change and is closed by endTraceAfterFrame.
void QuotationHome::_onFocusColumnEnterDetail()
{
    chart::ChartLayoutController& c = *m_controller;
    ChartModeSwitchTrace::begin(QStringLiteral("to_single"), QStringLiteral("header"), {labelOf(c.layoutType())});
    // Focus and columns are read before setLayoutType, because the log has to show the grid as it
    // was before the switch.
    const int focus = c.focusColumnIndex();
    const std::optional<chart::ChartColumnConfig> focused = c.focusColumn();
    const QList<chart::ChartColumnConfig> columns = c.columns();
    const std::optional<chart::ChartColumnConfig> first =
        columns.isEmpty() ? std::nullopt : std::optional<chart::ChartColumnConfig>(columns.first());
    // A missing column counts as a match; the mismatch message is kept for two known columns with
    // different symbols, such as focus on B while column 0 shows A.
    const bool same = !focused || !first || focused->symbol == first->symbol;
    ChartPeriodSwitchLog::FocusFields ff;
    ff.msg = same ? QStringLiteral("header ▶ enter single") : QStringLiteral("MISMATCH focus!=pool0 before setLayoutType");
    ff.symbolUtil = symbols().currentSymbol();
    auto field = [](const std::optional<chart::ChartColumnConfig>& col, QString chart::ChartColumnConfig::*m) {
        return col ? std::optional<QString>((*col).*m) : std::nullopt;
    };
    ChartPeriodSwitchLog::layoutFocusPromote(focus, field(focused, &chart::ChartColumnConfig::sessionId),
                                             field(focused, &chart::ChartColumnConfig::symbol), QStringLiteral("enter_detail"),
                                             field(first, &chart::ChartColumnConfig::sessionId),
                                             field(first, &chart::ChartColumnConfig::symbol), QStringLiteral("header"), ff);
    // The current symbol follows the focused cell before the layout changes. With no focused
    // column, or one without a symbol, it stays as it is.
    if (focused && !focused->symbol.isEmpty())
        symbols().setCurrentSymbol(focused->symbol);
    c.setLayoutType(ChartGridLayoutType::single);
    endTraceAfterFrame(QStringLiteral("single"));
}

void QuotationHome::_onLayoutGridSelected(ChartGridLayoutType type)
{
    // The mode depends on the layout being left, so it is read before the change. From single to a
    // grid gives "to_multi", from one grid to another "multi_grid_change", and a choice of single
    // gives "to_single" whatever was shown.
    const ChartGridLayoutType current = m_controller->layoutType();
    const QString mode = type == ChartGridLayoutType::single  ? QStringLiteral("to_single")
                         : current == ChartGridLayoutType::single ? QStringLiteral("to_multi")
                                                                  : QStringLiteral("multi_grid_change");
    ChartModeSwitchTrace::begin(mode, QStringLiteral("layout_selector"), {labelOf(type)});
    QPointer<QuotationHome> self(this);
    _applyLayoutGridSelected(type, [self](const QString& error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            // A failure closes the trace at once, while success leaves it open until the frame has
            // been painted.
            ChartModeSwitchTrace::end(QStringLiteral("error"));
            // Nothing is undone: the controller keeps what it reached.
            corekit::CrashLogger::instance().logExceptionAsync({QStringLiteral("QuotationHome"), error},
                                                               QStringLiteral("_applyLayoutGridSelected"));
            return;
        }
        self->endTraceAfterFrame(QStringLiteral("ok"));
    });
}

// Reports through done, with an empty string for success. Single is applied directly and done runs
// before this returns; a grid is entered asynchronously, so callers must not count on the new
// layout being in place on return.
void QuotationHome::_applyLayoutGridSelected(ChartGridLayoutType type, std::function<void(const QString& error)> done)
{
    chart::ChartLayoutController& c = *m_controller;
    if (type == ChartGridLayoutType::single) {
        c.setLayoutType(ChartGridLayoutType::single);
        ChartModeSwitchTrace::phase(QStringLiteral("layout_applied"), {1, labelOf(type) + QStringLiteral(" cols=1")});
        done({});
        return;
    }
    const std::optional<chart::ChartColumnConfig> focused = c.focusColumn();
    // The seed is the focused column's symbol; if that is missing or empty, the current symbol is
    // used.
    const QString seed = focused && !focused->symbol.isEmpty() ? focused->symbol : symbols().currentSymbol();
    ChartModeSwitchTrace::phase(QStringLiteral("seed_async_start"), {std::nullopt, seed});
    // A later choice supersedes this one; this one then completes without switching.
    c.enterMultiLayoutAsync(type, seed, [type, done](const chart::ChartLayoutController::SwitchResult& r) {
        if (!r.error.isEmpty()) {
            done(r.error);
            return;
        }
        const int n = ChartGridLayoutTypeX::count(type);
        ChartModeSwitchTrace::phase(QStringLiteral("layout_applied"), {n, labelOf(type) + QStringLiteral(" cols=") + QString::number(n)});
        done({});
    });
}

// Acts on sign-out alone, which shows as an empty token: a grid falls back to the single chart. A
// new non-empty token changes nothing here, and neither does sign-out with a single chart.
void QuotationHome::_onUserTokenChanged(const QString& token)
{
    if (!mounted() || !token.isEmpty())
        return;
    chart::ChartLayoutController& c = *m_controller;
    if (c.layoutType() == ChartGridLayoutType::single)
        return;
    ChartPeriodSwitchLog::PrefFields f;
    f.layoutType = labelOf(c.layoutType());
    ChartPeriodSwitchLog::pref(QStringLiteral("logout → single"), QStringLiteral("LAYOUT_VIP_CLAMP"), f);
    c.setLayoutType(ChartGridLayoutType::single);
}

// Only records the change in the trace; the widgets are not rebuilt here.
void QuotationHome::_onLayoutControllerChanged()
{
    if (!mounted())
        return;
    const chart::ChartLayoutController& c = *m_controller;
    ChartModeSwitchTrace::phase(QStringLiteral("controller_notify"),
                                {std::nullopt, QStringLiteral("layout=") + labelOf(c.layoutType()) + QStringLiteral(" focus=")
                                                   + QString::number(c.focusColumnIndex())});
    // The chart area follows the controller itself.
    ChartModeSwitchTrace::scheduleFramePainted(window());
}

// Settles which side wins at start. With no symbol picked in this run, the stored layout sets the
// current symbol; otherwise the current symbol is written into the layout.
void QuotationHome::_syncProductionColumnZeroFromList()
{
    if (!symbols().isCurrentSymbolSet()) {
        // Nothing picked yet in this run: the stored layout holds the symbol viewed last, and
        // the initial default must not replace it. It becomes the current symbol instead.
        const std::optional<chart::ChartColumnConfig> focused = m_controller->focusColumn();
        if (focused && !focused->symbol.isEmpty())
            symbols().setCurrentSymbol(focused->symbol);
        return;
    }
    const QString current = symbols().currentSymbol();
    // Only column 0 is replaced: stored columns A and B with current symbol C become C and B. An
    // empty column list is left alone, as index 0 would not exist.
    if (!current.isEmpty() && !m_controller->columns().isEmpty())
        m_controller->changeColumnSymbol(0, current);
}

void QuotationHome::endTraceAfterFrame(const QString& result)
{
    // The result is stored before the frame is scheduled, so it is already there when the painted
    // frame is handled.
    ChartModeSwitchTrace::pendingEndDetail = result;
    ChartModeSwitchTrace::scheduleFramePainted(window());
}

QuotationBarView::QuotationBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuotationBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_title = barText(QString::fromUtf8(kTitle), this);
    row->addWidget(m_title);

    auto* backContent = new QWidget;
    auto* bl = new QHBoxLayout(backContent);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* arrow = new QLabel(backContent);
    arrow->setFixedSize(24, 24);
    // The down arrow turned a quarter clockwise points left.
    arrow->setPixmap(QIcon(QStringLiteral(":/assets/svg/svg_down_arrow.svg")).pixmap(24, 24).transformed(QTransform().rotate(90)));
    bl->addWidget(arrow);
    bl->addWidget(barText(QString::fromUtf8(kTitle), backContent));
    HoverLightContainer::Options ho;
    ho.height = 24;
    ho.padding = {};
    ho.normalColor = Qt::transparent;
    ho.hoverColor = Qt::transparent;
    // The tap goes through back(), so a click and a call from code take the same path.
    ho.onTap = [this] { back(); };
    m_back = new HoverLightContainer(backContent, ho, this);
    row->addWidget(m_back);
    m_trailing = barText(QString(), this);
    row->addWidget(m_trailing);
    row->addStretch(1);

    QPointer<QuotationBarView> self(this);
    // These subscriptions are tied to m_state, a member of the bar, and the guarded pointer covers
    // a late call. Each handler stores its piece of state and leaves the display to refresh().
    corekit::EventBusManager::on<QuotationTabChangedEvent>(m_state, [self](const QuotationTabChangedEvent& e) {
        if (!self)
            return;
        self->m_tab = e.tab;
        self->refresh();
    });
    corekit::EventBusManager::on<QuotationWindowEvent>(m_state, [self](const QuotationWindowEvent& e) {
        if (!self)
            return;
        // Any action other than "showChartHost" counts as the chart being closed.
        self->m_chartHostShown = e.action == QStringLiteral("showChartHost");
        self->refresh();
    });
    SkinMgr::follow(this, [this] { refresh(); });
}

// Builds the breadcrumb from the stored state; an empty result means that the plain title is
// shown. An open chart wins over the tab, and a tab named "港股" gives "  /  港股报价".
QString QuotationBarView::trailingText() const
{
    const QString sep = QString::fromUtf8(kSeparator);
    if (m_chartHostShown)
        return sep + QStringLiteral("图表");
    if (m_tab && m_tab->marketTypeMo && m_tab->marketTypeMo->name && !m_tab->marketTypeMo->name->isEmpty())
        return sep + *m_tab->marketTypeMo->name + QStringLiteral("报价");
    return {};
}

// Undoes one level at a time: an open chart is closed first, and the "more" view beneath it only
// by a further call. The bar's own state isn't changed here; it follows when the resulting event
// comes back over the bus.
void QuotationBarView::back()
{
    if (m_chartHostShown)
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("hideChartHost")});
    else
        corekit::EventBusManager::fire(CloseQuotationMoreViewEvent{});
}

void QuotationBarView::refresh()
{
    const QString trailing = trailingText();
    // The plain title and the back control carry the same word, so exactly one of them is set
    // visible; the breadcrumb goes with the back control.
    m_title->setVisible(trailing.isEmpty());
    m_back->setVisible(!trailing.isEmpty());
    m_trailing->setVisible(!trailing.isEmpty());
    m_trailing->setText(trailing);
    tint(m_title, SkinMgr::primary());
    // The back control also holds the arrow, a label with a pixmap and no text; the test skips it
    // and tints the word alone.
    for (QLabel* l : m_back->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            tint(l, SkinMgr::primary());
    tint(m_trailing, SkinMgr::onSurface());
}

} // namespace app
