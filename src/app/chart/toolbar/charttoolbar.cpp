/*
 * Lays out the bar above a chart pane and turns taps into owner callbacks, popups or commands to
 * the chart view. A period tap is only reported to the owner; syncPeriodFromConfig() is the way a
 * period comes back and selects its tab. Drawing and display commands look the chart view up
 * through klineState() when they run, so a replaced view is picked up. The chart record is read
 * afresh for each panel. On a resize the two entries and the gaps beside the strip change form
 * together, and the strip gets what is left.
 */
#include "app/chart/toolbar/charttoolbar.h"

#include "app/chart/chartcontrolkit.h"
#include "app/chart/toolbar/indicatorpicker.h"
#include "app/chart/toolbar/periodtab.h"
#include "app/chart/toolbar/settingsmenu.h"
#include "app/core/collectdatamag.h"
#include "app/chartdata/chartsession.h"
#include "candlegraph/holder/configholder.h"
#include "corekit/json.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app::chart {

namespace {

// "指标" and "画线": a hover surface around a label and an icon.
class EntryButton : public HoverWidget {
public:
    enum class Kind { indicator, drawLine };
    EntryButton(Kind kind, std::function<void()> onTap, QWidget* parent) : HoverWidget(parent), m_kind(kind)
    {
        setFixedHeight(28);
        // Always whole: the period strip beside it takes what a narrow bar lacks.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // Padding, icon, gap, label, padding: a label 28 px wide gives 8 + 16 + 4 + 28 + 8 = 64
        // px.
        if (!m_compact)
            return {8 + 16 + 4 + textWidth() + 8, 28};
        // The compact pen is 8 + 16 + 8 = 32 px wide, or 4 + 16 + 4 = 24 px when tight.
        return m_kind == Kind::indicator ? QSize(m_pad + textWidth() + m_pad, 28) : QSize(m_pad + 16 + m_pad, 28);
    }
    // The narrowest bars (a cell of six beside the quote list) pad the compact forms less.
    bool setTight(bool tight)
    {
        // The padding is stored in the full form too, where sizeHint() and the painting use a
        // fixed 8 px instead.
        const int pad = tight ? 4 : 8;
        if (pad == m_pad)
            return false;
        m_pad = pad;
        updateGeometry();
        update();
        return true;
    }
    // A narrow bar's forms, leaving the periods more room: "指标" without its arrow, the pen
    // without its label. Returns whether the form changed.
    bool setCompact(bool compact)
    {
        if (compact == m_compact)
            return false;
        m_compact = compact;
        // The lone pen carries its label as a tooltip; the indicator entry still shows its text
        // and needs none.
        if (m_kind == Kind::drawLine)
            setToolTip(compact ? text() : QString());
        // The size policy is Fixed, so sizeHint() decides the width, and the layout has to be told
        // that it changed.
        updateGeometry();
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHoverFill(p);
        const QColor low = SkinMgr::onSurfaceLow();
        p.setFont(uiFont(14));
        if (m_kind == Kind::indicator) {
            // The label, 4 px, the down arrow.
            p.setPen(low);
            // The offsets here repeat the sums in sizeHint(); change both together, or the content
            // no longer fits the button.
            p.drawText(QRect(m_compact ? m_pad : 8, 0, textWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
            if (m_compact)
                return;
            paintIcon(p, QStringLiteral("assets/mono_svg/down_03.svg"), QRectF(8 + textWidth() + 4, (height() - 16) / 2.0, 16, 16), low);
            return;
        }
        // The pen, then the label.
        const QString pen = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_chart_draw_01.svg") : QStringLiteral("assets/svg/chart_draw_01.svg");
        // The pen has a picture for each skin and is drawn without a tint, unlike the arrow above,
        // which takes the low text colour.
        paintIcon(p, pen, QRectF(m_compact ? m_pad : 8, (height() - 16) / 2.0, 16, 16));
        if (m_compact)
            return;
        p.setPen(low);
        p.drawText(QRect(8 + 16 + 4, 0, textWidth() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    [[nodiscard]] QString text() const { return m_kind == Kind::indicator ? QStringLiteral("指标") : QStringLiteral("画线"); }
    [[nodiscard]] int textWidth() const { return QFontMetrics(uiFont(14)).horizontalAdvance(text()); }
    Kind m_kind;
    bool m_compact = false;
    int m_pad = 8; // of the compact forms
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(1, 12);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), SkinMgr::outLine()); }
};

ordered_json codeAndExchange(const MarketCategoryMo& m)
{
    // ordered_json keeps the keys in the order written, code before exchange.
    return ordered_json{{"code", m.code.toStdString()}, {"exchange", m.exchange.toStdString()}};
}

} // namespace

// The order of the steps matters: the default services are filled in before anything can report
// usage, and the controller exists before the strip is built on it. The closing rebuild() needs
// the finished strip.
ChartToolBar::ChartToolBar(ChartToolBarInputs inputs, QWidget* parent, Deps deps)
    : QWidget(parent), BaseState(this), ChartParamsMixin(this), m_inputs(std::move(inputs)), m_deps(std::move(deps)),
      m_tabs(PeriodEnum::toTabs())
{
    setObjectName(QStringLiteral("chartToolBar"));
    setFixedHeight(kHeight);
    // The bar's recorder is settled first and then lent to the drawing panel, so one replacement
    // catches the events of both unless the panel was given its own.
    if (!m_deps.usage)
        m_deps.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) { CollectDataMag::instance().addEventData(opn, pn, a); };
    if (!m_deps.drawLinePanel.usage)
        m_deps.drawLinePanel.usage = m_deps.usage;

    initState();
    syncPeriodTabs(getChartConfig().period);
    // syncPeriodTabs() makes no controller when the record's period has no tab; this then supplies
    // one at tab 0.
    ensureController();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The callbacks hold a guarded pointer, so a tap delivered after the bar is gone does nothing.
    QPointer<ChartToolBar> self(this);
    m_indicatorEntry = new EntryButton(EntryButton::Kind::indicator, [self] {
        if (self)
            self->tapIndicator();
    }, this);
    m_indicatorEntry->setObjectName(QStringLiteral("toolBarIndicator"));
    row->addWidget(m_indicatorEntry, 0, Qt::AlignVCenter);
    m_stripGapBefore = new QSpacerItem(kGapBeforeStrip, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_stripGapBefore);

    PeriodTabView::Options po;
    po.indicatorColor = SkinMgr::surfaceLight();
    po.indicatorRadius = 2;
    po.onTap = [self](int index) {
        if (self)
            self->tapTab(index);
    };
    m_strip = new PeriodTabView(m_tabs, m_controller, std::move(po), this);
    m_strip->setObjectName(QStringLiteral("toolBarPeriods"));
    // The strip alone has a stretch factor, so it takes the width that the fixed entries and gaps
    // leave.
    row->addWidget(m_strip, 1);
    m_stripGapAfter = new QSpacerItem(kGapAfterStrip, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_stripGapAfter);

    m_drawEntry = new EntryButton(EntryButton::Kind::drawLine, [self] {
        if (self)
            self->tapDrawLine();
    }, this);
    m_drawEntry->setObjectName(QStringLiteral("toolBarDrawLine"));
    row->addWidget(m_drawEntry, 0, Qt::AlignVCenter);

    // Without the settings entry, m_divider and m_settings stay null, and so do the results of
    // their accessors.
    if (m_inputs.showSettings) {
        row->addSpacing(6);
        m_divider = new Divider(this);
        row->addWidget(m_divider, 0, Qt::AlignVCenter);
        row->addSpacing(2);
        m_settings = new ChartSettingsMenu(settingsInputs(), this);
        m_settings->setObjectName(QStringLiteral("toolBarSettings"));
        // The menu builds its panel on opening: from the record as it is then.
        m_settings->setInputsProvider([self] { return self ? self->settingsInputs() : ChartSettingsInputs{}; });
        row->addWidget(m_settings, 0, Qt::AlignVCenter);
    }
    SkinMgr::follow(this, [this] { rebuild(); });
    rebuild();
}

// Called here because ~BaseState would reach only its own dispose(), by which time the popup
// pointers of this class are gone.
ChartToolBar::~ChartToolBar() { ChartToolBar::dispose(); }

void ChartToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 360 px the bar still has its full form and at 359 px the compact one; below 160 px the
    // compact entries are tight as well. Going from 400 to 350 px cuts the gaps from 6 and 12 px
    // to 2 each, which gives the strip 14 px besides what the entries free.
    const bool compact = width() < kCompactWidth;
    const bool tight = width() < kTightWidth;
    bool changed = static_cast<EntryButton*>(m_indicatorEntry)->setCompact(compact);
    // The call stands to the left of ||, so it runs even when changed is already true; the other
    // way round the second entry would keep its old form.
    changed = static_cast<EntryButton*>(m_drawEntry)->setCompact(compact) || changed;
    changed = static_cast<EntryButton*>(m_indicatorEntry)->setTight(tight) || changed;
    changed = static_cast<EntryButton*>(m_drawEntry)->setTight(tight) || changed;
    // The gaps around the strip narrow with the entries.
    const int before = compact ? kCompactGap : kGapBeforeStrip;
    const int after = compact ? kCompactGap : kGapAfterStrip;
    if (m_stripGapBefore->sizeHint().width() != before || m_stripGapAfter->sizeHint().width() != after) {
        // A spacer already in a layout takes effect with its new size only once the layout is
        // invalidated, which the block below does.
        m_stripGapBefore->changeSize(before, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_stripGapAfter->changeSize(after, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        changed = true;
    }
    // The layout has already placed the row for the old forms; the strip takes the freed
    // width now, not a turn later (its page arrows and whole tabs read that width).
    if (changed && layout()) {
        layout()->invalidate();
        layout()->activate();
    }
}

void ChartToolBar::dispose()
{
    // The popups close before the base teardown, which clears the page that klineState() falls
    // back on. The pointers are guarded, so a popup already deleted is skipped.
    if (m_drawPopup)
        m_drawPopup->hidePanel();
    if (m_indicatorPopup)
        m_indicatorPopup->hidePanel();
    BaseState::dispose();
}

QList<QWidget*> ChartToolBar::rowWidgets() const
{
    QList<QWidget*> out;
    // Spacer items have no widget and are left out; the rest come in layout order.
    for (int i = 0; i < layout()->count(); ++i)
        if (QWidget* w = layout()->itemAt(i)->widget())
            out << w;
    return out;
}

CommonPopupPanel* ChartToolBar::drawLinePopup() const { return m_drawPopup.data(); }
DrawLinePanel* ChartToolBar::drawLinePanel() const { return m_drawPanel.data(); }
CommonPopupPanel* ChartToolBar::indicatorPopup() const { return m_indicatorPopup.data(); }

void ChartToolBar::syncPeriodFromConfig(int period)
{
    if (!mounted())
        return;
    // The controller is replaced first, so rebuild() hands the strip the new one.
    syncPeriodTabs(period);
    setState([this] { rebuild(); });
}

void ChartToolBar::ensureController()
{
    if (!m_controller)
        m_controller = std::make_shared<PeriodTabController>(int(m_tabs.size()), this, 0);
}

void ChartToolBar::syncPeriodTabs(int period)
{
    // The record's 0 has no tab of its own and is looked up as type 22; other values are compared
    // as they are.
    const int code = period == 0 ? 22 : period;
    int found = -1;
    for (TabMo& t : m_tabs) {
        t.isSelected = t.period.type() == code;
        // The first matching tab gives the index, though the loop goes on so that each tab's flag
        // is brought up to date.
        if (t.isSelected && found < 0)
            found = int(m_tabs.indexOf(t));
    }
    if (found < 0)
        return; // not offered (today's time-share): the strip stays where it is
    // A new controller at the tab; the strip moves to it and lets the old one go.
    m_controller = std::make_shared<PeriodTabController>(int(m_tabs.size()), this, found);
    // Null during the constructor's first call; the strip is then built with this controller.
    if (m_strip)
        m_strip->setController(m_controller);
}

// Runs for a new period and for a skin change, so it sets both the indicator colour, which the
// strip holds as a value, and the current controller.
void ChartToolBar::rebuild()
{
    if (m_strip) {
        m_strip->setIndicatorColor(SkinMgr::surfaceLight());
        m_strip->setController(m_controller);
    }
    update();
}

KLineViewState* ChartToolBar::klineState() const
{
    // The key names this bar's own pane and so comes first. The page lookup returns the first
    // registered state that is exactly a KLineView, which need not be this pane's when a page has
    // several.
    if (m_inputs.klineKey)
        if (KLineView* v = m_inputs.klineKey->currentState())
            return v;
    if (BaseWindowsPageState* page = pageState())
        return page->findChildState<KLineView>();
    return nullptr;
}

void ChartToolBar::tapTab(int index)
{
    // The index comes from the strip or from a direct call, so it is checked before m_tabs is
    // read. No tab is selected here; that is left to syncPeriodTabs().
    if (index < 0 || index >= m_tabs.size())
        return;
    if (m_inputs.onPeriodSelected)
        m_inputs.onPeriodSelected(m_tabs[index]);
}

void ChartToolBar::recordEvent(const QString& opo) const
{
    UsageEventArgs a;
    a.mn = QStringLiteral("功能块");
    a.opo = opo;
    // The object is dumped to text and wrapped again, so opp is a JSON string that contains JSON,
    // not a nested object.
    a.opp = ordered_json(corekit::dumpJson(codeAndExchange(getMarketCategory())).toStdString());
    if (m_deps.usage)
        m_deps.usage(QStringLiteral("1"), QStringLiteral("行情详情页"), a);
}

void ChartToolBar::tapIndicator()
{
    // Recorded before the popup is tried, so the tap counts even if no popup opens.
    recordEvent(QStringLiteral("指标"));
    const MarketCategoryMo market = getMarketCategory();
    IndicatorPickerRequest r;
    r.codeWithEx = market.codeWithEX();
    r.showVipIndicator = m_inputs.showVipIndicator;
    r.fromDetail = false;
    r.onPrimaryChanged = m_inputs.onPrimaryIndicatorChanged;
    r.onSecondaryChanged = m_inputs.onSecondaryIndicatorChanged;
    r.onSetting = m_inputs.onIndicatorSetting;
    // The picker works on this bar's session: it sits in a scope of its own over it.
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    // The scope is created before the picker is built, so it is already under the holder when
    // build() runs. The holder owns it as its parent.
    if (ChartSessionScope* scope = ChartSessionScope::maybeOf(this))
        new ChartSessionScope(scope->session(), scope->marketCategory(), scope->host(), holder);
    col->addWidget(IndicatorPickerFactory::instance().build(r, holder));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("指标");
    o.fWidth = kPopupWidth;
    m_indicatorPopup = CommonPopupPanel::push(this, holder, o);
    // No popup took the holder, so it is deleted here together with the scope and the picker in
    // it.
    if (!m_indicatorPopup)
        delete holder;
}

void ChartToolBar::tapDrawLine()
{
    // The tap is recorded even when there is no chart view and therefore no panel.
    showDrawLinePanel();
    recordEvent(QStringLiteral("画线"));
}

void ChartToolBar::showDrawLinePanel()
{
    KLineViewState* view = klineState();
    if (!view)
        return;
    // The panel gets copies of the record and configs as they are now; later changes go back
    // through the callbacks below.
    const ChartConfigMo config = getChartConfig();
    const candlegraph::ConfigHolder& holder = view->chartController().configHolder();
    const ChartSessionScope* scope = ChartSessionScope::maybeOf(this);
    // The host's flag decides whether the AI tools are shown; without a scope or a host they are.
    const bool showVip = scope && scope->host() ? scope->host()->showVipIndicator : true;

    DrawLinePanel::Inputs in;
    in.codeWithEx = getMarketCategory().codeWithEX();
    // Each config may be unset in the holder; the panel's input then keeps its default.
    if (holder.aiVpcConfig)
        in.vpcConfig = *holder.aiVpcConfig;
    if (holder.aiTrendConfig)
        in.trendConfig = *holder.aiTrendConfig;
    if (holder.aiFibonacciConfig)
        in.fibonacciConfig = *holder.aiFibonacciConfig;
    in.aiDraws = config.aiDraws;
    in.isShowDrawLine = config.isShowDrawLine;
    in.showAi = showVip;
    // Each command finds the chart view as it is when the user acts.
    QPointer<ChartToolBar> self(this);
    // Runs a command on the view found at that moment and drops it when the bar or the view is
    // gone. The reference passed to fn is meant for that call only.
    auto withView = [self](const std::function<void(KLineViewState&)>& fn) {
        if (!self)
            return;
        if (KLineViewState* v = self->klineState())
            fn(*v);
    };
    // Reads m_drawPopup when called, so it can be made here although the popup is pushed further
    // down.
    auto close = [self] {
        if (self && self->m_drawPopup)
            self->m_drawPopup->hidePanel();
    };
    in.aiDrawSelectedCall = [withView](const QStringList& names) { withView([&](KLineViewState& v) { v.onAiDrawSelected(names); }); };
    // Adding a line also closes the panel, whether or not a view took the command; the other
    // callbacks set here leave it open.
    in.addDrawLineCall = [withView, close](const QString& name) {
        withView([&](KLineViewState& v) { v.onAddDrawLine(name); });
        close();
    };
    in.clearDrawCall = [withView] { withView([](KLineViewState& v) { v.onClearDrawLine(); }); };
    in.showDrawLineCall = [withView](bool show) { withView([&](KLineViewState& v) { v.onShowDrawLine(show); }); };
    // The three confirm callbacks differ in the config type and in the key it is saved under; keep
    // each pair matched.
    in.onVpcConfigConfirmCall = [withView](const candlegraph::AiVpcConfigMo& c) {
        withView([&](KLineViewState& v) { v.saveIndicatorParam(QStringLiteral("aiVpcConfig"), c); });
    };
    in.onTrendConfigConfirmCall = [withView](const candlegraph::AiTrendConfigMo& c) {
        withView([&](KLineViewState& v) { v.saveIndicatorParam(QStringLiteral("aiTrendConfig"), c); });
    };
    in.onFibonacciConfigConfirmCall = [withView](const candlegraph::AiFibonacciConfigMo& c) {
        withView([&](KLineViewState& v) { v.saveIndicatorParam(QStringLiteral("aiFibonacciConfig"), c); });
    };
    // Works on a copy, so m_deps stays as given, and the bar's own close replaces any closePopup
    // that came with it.
    DrawLinePanel::Deps d = m_deps.drawLinePanel;
    d.closePopup = close;
    auto* panel = new DrawLinePanel(std::move(in), std::move(d));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("画线设置");
    o.fWidth = kPopupWidth;
    m_drawPopup = CommonPopupPanel::push(this, panel, o);
    // A panel that no popup took is deleted here, and m_drawPanel is set only after this check.
    if (!m_drawPopup) {
        delete panel;
        return;
    }
    m_drawPanel = panel;
}

ChartSettingsInputs ChartToolBar::settingsInputs() const
{
    const ChartConfigMo config = getChartConfig();
    ChartSettingsInputs si;
    si.riseFallColorType = config.riseFallColorType;
    si.showCrossInfoPanel = config.showCrossInfoPanel;
    si.showCrossInfoPanelSwitch = true;
    // The method is const because it only reads, but the callbacks call non-const methods later,
    // hence the cast.
    QPointer<ChartToolBar> self(const_cast<ChartToolBar*>(this));
    si.onColorTypeChanged = [self](int scheme) {
        if (self)
            self->onColorTypeChanged(scheme);
    };
    si.onShowCrossInfoPanelChanged = [self](bool show) {
        if (self)
            self->onShowCrossInfoPanelChanged(show);
    };
    return si;
}

void ChartToolBar::onColorTypeChanged(int scheme)
{
    // The bar stores nothing itself: without a chart view the choice is dropped.
    if (KLineViewState* v = klineState())
        v->onChangeRiseFallColorType(scheme);
}

void ChartToolBar::onShowCrossInfoPanelChanged(bool show)
{
    if (KLineViewState* v = klineState())
        v->onToggleCrossInfoPanel(show);
    // The rebuild is requested after the view has been told, and also when there is no view. The
    // scope, its host and the callback may each be missing.
    if (ChartSessionScope* scope = ChartSessionScope::maybeOf(this); scope && scope->host() && scope->host()->onRequestRebuild)
        scope->host()->onRequestRebuild();
}

} // namespace app::chart
