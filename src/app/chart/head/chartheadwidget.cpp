/*
 * Assembles the chart's head from a header row, a tab row and a quote row, and answers the taps
 * made there with popups and dialogs. It owns the quote controller and the unit flag, which the
 * rows listen to, so both exist before the rows are built and outlive them. The chosen unit lives
 * in three places: the flag for this head, a cache for the run shared by all heads, and a stored
 * JSON map by symbol. A new symbol refreshes the flag and the subscription first, then the rows
 * are rebuilt.
 */
#include "app/chart/head/chartheadwidget.h"

#include "app/account/loginpagerequest.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartboard.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartheadquote.h"
#include "app/chart/head/chartswitch.h"
#include "app/core/collectdatamag.h"
#include "app/core/session.h"
#include "app/core/windowutil.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/json.h"
#include "corekit/sputil.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app::chart {

namespace {

corekit::SpUtil& sp()
{
    corekit::SpUtil* s = corekit::SpUtil::getInstance();
    return s ? *s : corekit::SpUtil::init();
}

// One entry of the unit map as an integer unit: a number truncated, anything else read as
// decimal text; 0 when that fails or the entry is missing.
qint64 unitOfEntry(const ordered_json& v)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        // The fraction is dropped before the unit is compared, so a stored 1.9 counts as 1. The
        // range check also keeps the cast to an integer defined.
        const double d = std::trunc(v.get<double>());
        // Out of range cannot be 1.
        return std::isfinite(d) && std::abs(d) < 1e15 ? qint64(d) : 0;
    }
    const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromUtf8(corekit::dumpJson(v));
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? n : 0;
}

// The clean-up icon of the alert list, in the skin's variant.
class CleanIcon : public QWidget {
public:
    explicit CleanIcon(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintIcon(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_clean_icon.svg") : QStringLiteral("assets/svg/clean_icon.svg"),
                  QRectF(rect()));
    }
};

} // namespace

// One map for the whole process, by full code. A head made later for the same symbol starts with
// the unit last chosen; a symbol without an entry counts as dollars per ounce.
QHash<QString, bool>& ChartHeadWidget::enableRmbPriceBySymbol()
{
    static QHash<QString, bool> cache;
    return cache;
}

QString ChartHeadWidget::unitName(bool rmb) { return rmb ? QStringLiteral("元/克") : QStringLiteral("美元/盎司"); }

bool ChartHeadWidget::isGoldSilverSpot(const QString& fullCode)
{
    return candlegraph::KLineGlobal::symbolToRmbConfigs().contains(fullCode);
}

// The two negative answers differ. Empty text or text that is no JSON object gives nullopt, and
// the caller leaves the cached unit alone. A readable map without the symbol gives false, which
// does replace the cached unit: {"A":1} read for B is false.
std::optional<bool> ChartHeadWidget::readStoredUnit(const QString& text, const QString& fullCode)
{
    if (text.isEmpty())
        return std::nullopt;
    const ordered_json j = corekit::parseJson(text.toUtf8());
    if (!j.is_object())
        return std::nullopt;
    const auto it = j.find(fullCode.toStdString());
    return it != j.end() && unitOfEntry(*it) == 1;
}

// Entries of other symbols are carried over. Old text that is no JSON object is dropped, and the
// new map then holds this one entry.
QString ChartHeadWidget::withStoredUnit(const QString& text, const QString& fullCode, int unit)
{
    ordered_json j = ordered_json::object();
    if (!text.isEmpty()) {
        ordered_json old = corekit::parseJson(text.toUtf8());
        if (old.is_object())
            j = std::move(old);
    }
    j[fullCode.toStdString()] = unit;
    return QString::fromUtf8(corekit::dumpJson(j));
}

ChartHeadWidget::ChartHeadWidget(Args args, QWidget* parent) : ChartHeadWidget(std::move(args), parent, Deps{}) {}

// The order of steps matters. Empty dependencies get their defaults before anything can call them,
// the controller and the flag come before the rows that listen to them, and the cached unit is set
// before the first row is built. The tabs join the column before buildRows() appends the quote row
// beneath them.
ChartHeadWidget::ChartHeadWidget(Args args, QWidget* parent, Deps deps)
    : QWidget(parent), BaseState(this), ChartParamsMixin(this), m_args(std::move(args)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("chartHeadWidget"));
    if (!m_deps.usage)
        m_deps.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) { CollectDataMag::instance().addEventData(opn, pn, a); };
    if (!m_deps.isSignedIn)
        m_deps.isSignedIn = [] { return !Session::current().token().isEmpty(); };
    if (!m_deps.showLoginPage)
        m_deps.showLoginPage = [](QWidget* context) { LoginPageRequest::show(context); };

    initState();
    m_quote = std::make_unique<FocusQuoteController>(static_cast<BaseState*>(this), QString::fromLatin1(kHolderKey),
                                                     QString::fromLatin1(kLogTag), true,
                                                     m_deps.subscriptions ? *m_deps.subscriptions : QuoteSubscriptionManager::instance());
    m_quote->attach();
    m_unit = new BoolNotifier(false, this);
    syncEnableRmbPriceFromCache();
    loadQuoteUnitFromLocal();
    syncQuoteSubscription();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    // The row is fitted again whenever its width or what its halves need changes.
    m_header->installEventFilter(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    col->addWidget(m_header);
    QPointer<ChartHeadWidget> self(this);
    m_tabs = new MarketChartTabView(0, [self](int index, const detail::TabItem& tab) {
        if (self && self->m_args.onTab)
            self->m_args.onTab(index, tab);
    }, m_args.symbol, this);
    col->addWidget(m_tabs);
    buildRows();
}

ChartHeadWidget::~ChartHeadWidget() { ChartHeadWidget::dispose(); }

// Runs from the destructor as well, so it must bear a second call: the controller is reset here,
// and its absence ends the next call at once.
void ChartHeadWidget::dispose()
{
    if (!m_quote)
        return;
    for (const QPointer<CommonPopupPanel>& p : {m_namePopup, m_searchPopup, m_alertPopup, m_alertListPopup})
        if (p)
            p->hidePanel();
    m_quote->dispose();
    // The rows listen to the controller and the flag: they go before them.
    delete m_info;
    delete m_display;
    m_info = nullptr;
    m_display = nullptr;
    m_quote.reset();
    delete m_unit;
    m_unit = nullptr;
    // Comes last because the controller was built on this BaseState and has to be gone first.
    BaseState::dispose();
}

// Runs for every update, with the same symbol or a new one, and needs the controller and the flag
// alive. Deleted halves are set to null at once because fitHeader(), which the event filter can
// call, tests both. The new quote row is appended to the column, so it lands below the tabs again.
void ChartHeadWidget::buildRows()
{
    QPointer<ChartHeadWidget> self(this);
    auto* row = static_cast<QHBoxLayout*>(m_header->layout());
    delete m_info;
    m_info = nullptr;
    delete m_actions;
    m_actions = nullptr;
    m_info = new ChartHeadHeaderInfo(m_args.symbol, m_quote.get(), m_unit, [self] {
        if (self)
            self->onStockNameTap();
    }, [self] {
        if (self)
            self->promptToggleRmbPrice();
    }, m_header);
    row->addWidget(m_info);
    ChartHeadActions::Options o;
    o.layoutType = m_args.layoutType;
    o.onLayout = m_args.onLayout;
    o.layoutTypes = {0, 1, 2, 3};
    o.onAlert = [self] {
        if (self)
            self->onWarnTap();
    };
    o.onSearch = [self] {
        if (self)
            self->onSearchTap();
    };
    o.favoriteButton = m_args.favoriteButton;
    o.fullscreenButton = m_args.fullscreenButton;
    o.layoutMenu = m_args.layoutMenu;
    if (m_deps.isMiniWindow)
        o.isMiniWindow = m_deps.isMiniWindow;
    m_actions = new ChartHeadActions(m_args.symbol, std::move(o), m_header);
    row->addWidget(m_actions, 1);
    fitHeader();

    // A new symbol gets a new quote row.
    delete m_display;
    m_display = new ChartHeadQuoteDisplay(m_args.symbol, m_quote.get(), m_unit, getChartConfig().riseFallColorType, this);
    m_display->setObjectName(QStringLiteral("chartHeadQuote_") + fullCode());
    layout()->addWidget(m_display);
}

// A Resize means a new width; a LayoutRequest means a child may need another size, as when the
// time text grows. The event is only watched here and still reaches the header.
bool ChartHeadWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitHeader();
    return QWidget::eventFilter(watched, event);
}

void ChartHeadWidget::fitHeader()
{
    if (!m_info || !m_actions)
        return;
    // The buttons give up their texts before the name, code or date give way.
    m_actions->setCompact(m_header->width() < m_info->widthWithDate() + m_actions->widthFor(false));
    // Then the layout menu its text, before the name is cut or the code goes.
    m_actions->setLayoutCompact(m_header->width() < m_info->widthWithNameAndCode() + m_actions->widthFor(true));
}

void ChartHeadWidget::updateWidget(Args args)
{
    // Has to be compared before m_args takes the new values.
    const bool newSymbol = args.symbol.fullCode() != fullCode();
    m_args = std::move(args);
    if (newSymbol) {
        syncEnableRmbPriceFromCache();
        loadQuoteUnitFromLocal();
        syncQuoteSubscription();
    }
    if (m_tabs)
        m_tabs->setSymbol(m_args.symbol);
    buildRows();
    didUpdateWidget();
}

void ChartHeadWidget::switchToFirstTab()
{
    if (m_tabs)
        m_tabs->switchToFirstTab();
}

bool ChartHeadWidget::unitIsRmb() const { return m_unit && m_unit->value(); }

// These accessors give null before the first opening and again once the panel or dialog has been
// destroyed.
CommonPopupPanel* ChartHeadWidget::namePopup() const { return m_namePopup.data(); }
CommonPopupPanel* ChartHeadWidget::searchPopup() const { return m_searchPopup.data(); }
CommonPopupPanel* ChartHeadWidget::alertPopup() const { return m_alertPopup.data(); }
CommonPopupPanel* ChartHeadWidget::alertListPopup() const { return m_alertListPopup.data(); }
CenterTipsDialog* ChartHeadWidget::unitDialog() const { return m_unitDialog.data(); }
CenterTipsDialog* ChartHeadWidget::cleanDialog() const { return m_cleanDialog.data(); }

void ChartHeadWidget::syncEnableRmbPriceFromCache()
{
    m_unit->setValue(enableRmbPriceBySymbol().value(fullCode(), false));
}

void ChartHeadWidget::loadQuoteUnitFromLocal()
{
    // After the first frame, which shows the cached unit.
    const QString code = fullCode();
    QPointer<ChartHeadWidget> self(this);
    // The code is captured now, because the head may show another symbol when the timer fires.
    // With this as context the timer's call is dropped if the head is destroyed first.
    QTimer::singleShot(0, this, [self, code] {
        if (!self)
            return;
        const std::optional<bool> stored = readStoredUnit(sp().get<QString>(QString::fromLatin1(kQuoteUnitKey), QString()), code);
        if (!stored)
            return;
        // The cache is filled for the captured symbol even when the head has moved on, since the
        // entry is right for that symbol. Only the flag depends on what is shown now.
        enableRmbPriceBySymbol()[code] = *stored;
        // A symbol switched meanwhile has its own read coming.
        if (self->mounted() && self->fullCode() == code && self->m_unit && self->m_unit->value() != *stored)
            self->m_unit->setValue(*stored);
    });
}

// Reads the stored map again just before writing, so units saved for other symbols since the last
// read are kept.
void ChartHeadWidget::persistQuoteUnitToLocal(int unit)
{
    const QString key = QString::fromLatin1(kQuoteUnitKey);
    // A failing write leaves the run's cache and flag with the new unit.
    sp().setString(key, withStoredUnit(sp().get<QString>(key, QString()), fullCode(), unit));
}

// The rate is subscribed whatever unit is shown, so it can already be at hand when the user
// switches to yuan. Other symbols need no second quote.
void ChartHeadWidget::syncQuoteSubscription()
{
    if (isGoldSilverSpot(fullCode()))
        m_quote->sync(fullCode(), QString::fromLatin1(kRateSymbol));
    else
        m_quote->sync(fullCode());
}

void ChartHeadWidget::promptToggleRmbPrice()
{
    if (!isGoldSilverSpot(fullCode()))
        return;
    const bool current = unitIsRmb();
    // The target is fixed when the dialog opens. Confirming sets that unit rather than flipping
    // whatever is current, so a repeated confirmation changes nothing.
    const bool target = !current;
    CenterTipsDialog::Options o;
    o.title = QStringLiteral("单位切换");
    o.positive = QStringLiteral("确定");
    QPointer<ChartHeadWidget> self(this);
    o.onPositiveCall = [self, target] {
        if (self)
            self->setEnableRmbPrice(target);
    };
    m_unitDialog = CenterTipsDialog::open(
        this, QStringLiteral("是否将单位从“") + unitName(current) + QStringLiteral("”切换成“") + unitName(target) + QStringLiteral("”？"), o);
}

// An unchanged unit returns early, so nothing is stored or recorded for it. Setting the flag makes
// the listening rows recompute at once; the cache and the stored map follow, with 1 for yuan per
// gram and 0 for dollars per ounce.
void ChartHeadWidget::setEnableRmbPrice(bool rmb)
{
    if (!isGoldSilverSpot(fullCode()) || rmb == unitIsRmb())
        return;
    m_unit->setValue(rmb);
    enableRmbPriceBySymbol()[fullCode()] = rmb;
    persistQuoteUnitToLocal(rmb ? 1 : 0);
    const MarketCategoryMo s = sessionSymbol();
    recordEvent(QStringLiteral("价格换算"), ordered_json{{"code", s.code.toStdString()},
                                                        {"exchange", s.exchange.toStdString()},
                                                        {"change", unitName(rmb).toStdString()}});
    syncQuoteSubscription();
}

// Prefers the symbol held by the chart parameters and falls back to the head's own while that one
// has no code. Here it only feeds the usage events.
MarketCategoryMo ChartHeadWidget::sessionSymbol() const
{
    MarketCategoryMo m = getMarketCategory();
    return m.code.isEmpty() ? m_args.symbol : m;
}

bool ChartHeadWidget::isMiniWindow() const
{
    return m_deps.isMiniWindow ? m_deps.isMiniWindow() : WindowUtil::instance().isMiniWindow();
}

void ChartHeadWidget::recordEvent(const QString& opo, ordered_json opp) const
{
    UsageEventArgs a;
    a.mn = QStringLiteral("功能块");
    a.opo = opo;
    // The details travel as JSON text inside a JSON string, not as a nested object: {"code":"A"}
    // is sent as "{\"code\":\"A\"}".
    a.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    if (m_deps.usage)
        m_deps.usage(QStringLiteral("1"), QStringLiteral("行情详情页"), a);
}

void ChartHeadWidget::onStockNameTap()
{
    // The box starts without a parent. If push() returns no panel, nobody else owns it, so it is
    // deleted below together with the list inside it. The other popups here follow the same
    // pattern, some with a second widget for the title bar.
    auto* box = new QWidget;
    box->setFixedHeight(kListHeight);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<ChartHeadWidget> self(this);
    ChartBoard::FavoriteListOptions fo;
    fo.showHeader = false;
    // Looks the panel up when called, because m_namePopup is set only after the list and this
    // callback have been made.
    fo.onPanelClose = [self] {
        if (self && self->m_namePopup)
            self->m_namePopup->hidePanel();
    };
    col->addWidget(ChartBoard::current().favoriteList(fo, box));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("自选");
    o.fWidth = kPanelWidth;
    m_namePopup = CommonPopupPanel::push(this, box, o);
    if (!m_namePopup)
        delete box;
}

void ChartHeadWidget::onSearchTap()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<ChartHeadWidget> self(this);
    ChartBoard::SearchOptions so;
    so.fillHeight = false;
    so.closePanel = [self] {
        if (self && self->m_searchPopup)
            self->m_searchPopup->hidePanel();
    };
    col->addWidget(ChartBoard::current().symbolSearch(so, box));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("搜索");
    o.fWidth = isMiniWindow() ? kPanelWidth : kWideSearchWidth;
    m_searchPopup = CommonPopupPanel::push(this, box, o);
    if (!m_searchPopup)
        delete box;
}

// The sign-in check comes first, so a tap by a signed-out user opens the login page and records no
// event.
void ChartHeadWidget::onWarnTap()
{
    if (!m_deps.isSignedIn()) {
        m_deps.showLoginPage(this);
        return;
    }
    const MarketCategoryMo s = sessionSymbol();
    recordEvent(QStringLiteral("预警"), ordered_json{{"code", s.code.toStdString()}, {"exchange", s.exchange.toStdString()}});
    showWarnAlertDesktop();
}

void ChartHeadWidget::showWarnAlertDesktop()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(ChartBoard::current().warnAlertPanel(m_args.symbol, false, box));
    auto* label = new QLabel(QStringLiteral("预警列表"));
    label->setFont(FontTable::uiFont(15, 400));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    label->setPalette(pal);
    QPointer<ChartHeadWidget> self(this);
    HoverLightContainer::Options ho;
    ho.padding = QMargins(4, 2, 4, 2);
    ho.onTap = [self] {
        if (self)
            self->showWarnListDesktop();
    };
    auto* entry = new HoverLightContainer(label, ho);
    entry->setObjectName(QStringLiteral("warnListEntry"));
    m_alertListEntry = entry;
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("预警");
    o.fWidth = kPanelWidth;
    // Shifted 100 to the left, while the alert list opened from here shifts 100 to the right,
    // which puts their centres 200 apart. In the mini window both stay centred.
    o.centerOffset = isMiniWindow() ? QPointF(0, 0) : QPointF(-100, 0);
    o.rightWidget = entry;
    m_alertPopup = CommonPopupPanel::push(this, box, o);
    if (!m_alertPopup) {
        delete box;
        delete entry;
    }
}

void ChartHeadWidget::showWarnListDesktop()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // Kept so that tapCleanWarns() can ask which tab is open when the icon is tapped.
    m_warnList = ChartBoard::current().warnList(box);
    col->addWidget(m_warnList);
    QPointer<ChartHeadWidget> self(this);
    HoverLightContainer::Options ho;
    ho.padding = QMargins(2, 2, 2, 2);
    ho.onTap = [self] {
        if (self)
            self->tapCleanWarns();
    };
    auto* clean = new HoverLightContainer(new CleanIcon, ho);
    clean->setObjectName(QStringLiteral("warnListClean"));
    m_cleanEntry = clean;
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("预警列表");
    o.fWidth = kPanelWidth;
    o.centerOffset = isMiniWindow() ? QPointF(0, 0) : QPointF(100, 0);
    o.rightWidget = clean;
    m_alertListPopup = CommonPopupPanel::push(this, box, o);
    if (!m_alertListPopup) {
        delete box;
        delete clean;
    }
}

void ChartHeadWidget::tapCleanWarns()
{
    // Without the list (closed meanwhile) it counts as the price-alert tab.
    const int tab = m_warnList ? ChartBoard::current().warnListTabIndex(m_warnList) : 0;
    CenterTipsDialog::Options o;
    o.title = QStringLiteral("温馨提醒");
    o.positive = QStringLiteral("确定");
    // The tab is captured by value when the question is asked, so confirming clears the kind of
    // alert the text named, even if the list has switched tabs or closed since. The call does not
    // need this head to be alive.
    o.onPositiveCall = [tab] { ChartBoard::current().deleteInvalidWarns(tab); };
    const QString text = tab == 0 ? QStringLiteral("是否清除所有已触发过的价格预警？") : QStringLiteral("是否清除所有已触发过的指标预警？");
    m_cleanDialog = CenterTipsDialog::open(this, text, o);
}

} // namespace app::chart
