/*
 * Lays out and paints the drawing popup's panel and turns taps into callbacks. The lists m_aiItems
 * and m_manualItems hold the items; a card keeps functions that fetch its item and pass its tap,
 * by index, to a tap method of the panel. Those methods report through the callbacks in m_in and
 * the services in m_d, and a toggle also changes the panel's state and repaints through rebuild().
 * AI settings go out to a dialog with a copy of the config, and the confirmation comes back to one
 * of the confirm methods.
 */
#include "app/chart/toolbar/drawlinepanel.h"

#include "app/account/openwebviewmag.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/indicatordialogs.h"
#include "app/core/session.h"
#include "candlegraph/enum/aidrawenum.h"
#include "candlegraph/model/drawlinemo.h"
#include "corekit/json.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::chart {

using candlegraph::AiDrawEnum;
using candlegraph::DrawLineEnum;

// The text doubles as a key: a tapped tool is reported by this name and looked up by it again, so
// two tools must not share one. A value outside the enumerators gives an empty string.
QString drawLineDisplayName(DrawLineEnum e)
{
    switch (e) {
    case DrawLineEnum::trendLine: return QStringLiteral("趋势线");
    case DrawLineEnum::horizontalLine: return QStringLiteral("水平线");
    case DrawLineEnum::verticalLine: return QStringLiteral("垂直线");
    case DrawLineEnum::fibonacciLine: return QStringLiteral("斐波那契回调线");
    }
    return {};
}

// Compares against drawLineDisplayName() for each tool, so both directions read one table. The
// loop's list is written by hand: a tool left out of it would have a name but not be found.
std::optional<DrawLineEnum> drawLineFromDisplayName(const QString& name)
{
    for (DrawLineEnum e : {DrawLineEnum::trendLine, DrawLineEnum::horizontalLine, DrawLineEnum::verticalLine, DrawLineEnum::fibonacciLine})
        if (drawLineDisplayName(e) == name)
            return e;
    return std::nullopt;
}

namespace {

QString aiIcon(AiDrawEnum e)
{
    switch (e) {
    case AiDrawEnum::vpc: return QStringLiteral("assets/image/ic_common_third_line_vpc_vip.png");
    case AiDrawEnum::trend: return QStringLiteral("assets/image/ic_common_third_line_trend_vip.png");
    case AiDrawEnum::fibonacci: return QStringLiteral("assets/image/ic_common_third_line_fibonacci_vip.png");
    }
    return {};
}

// The AI cards' settings: the dialog opener gets the panel's own record and confirms into
// the panel, which hands the record to the tool bar that opened it.
void openAiSettingsDialog(QWidget* context, const QString& name, DrawLinePanel* panel)
{
    const std::optional<IndicatorDialogRow> row = IndicatorDialogFactory::find(name);
    if (!row || !panel)
        return;
    IndicatorDialogRequest request;
    request.row = *row;
    request.context = context;
    const DrawLinePanel::Inputs& in = panel->inputs();
    // The confirm functions may run after the panel is gone; the QPointer is then null and the
    // confirmation is dropped.
    QPointer<DrawLinePanel> guard(panel);
    if (name == candlegraph::displayName(AiDrawEnum::vpc)) {
        request.record = std::make_shared<candlegraph::AiVpcConfigMo>(in.vpcConfig);
        // The pointer form of dynamic_cast gives null for another config type, so a mismatched
        // record is ignored rather than misread.
        request.confirm = [guard](const candlegraph::BaseConfigMo& edited) {
            if (const auto* c = dynamic_cast<const candlegraph::AiVpcConfigMo*>(&edited); c && guard)
                guard->confirmVpc(*c);
        };
    } else if (name == candlegraph::displayName(AiDrawEnum::trend)) {
        request.record = std::make_shared<candlegraph::AiTrendConfigMo>(in.trendConfig);
        request.confirm = [guard](const candlegraph::BaseConfigMo& edited) {
            if (const auto* c = dynamic_cast<const candlegraph::AiTrendConfigMo*>(&edited); c && guard)
                guard->confirmTrend(*c);
        };
    } else {
        // Every name but the two above lands here, so a further AI drawing needs its own branch
        // first.
        request.record = std::make_shared<candlegraph::AiFibonacciConfigMo>(in.fibonacciConfig);
        request.confirm = [guard](const candlegraph::BaseConfigMo& edited) {
            if (const auto* c = dynamic_cast<const candlegraph::AiFibonacciConfigMo*>(&edited); c && guard)
                guard->confirmFibonacci(*c);
        };
    }
    IndicatorDialogFactory::instance().open(request);
}

// A painted card for either kind of tool. It fetches its item and the member state anew at each
// paint and release, so update() is enough to show a change.
class LineCard : public HoverWidget {
public:
    LineCard(std::function<const LineItemMo&()> item, std::function<bool()> isVip, std::function<void()> onTap,
             std::function<void()> onSettings, QWidget* parent)
        : HoverWidget(parent), m_item(std::move(item)), m_isVip(std::move(isVip)), m_onSettings(std::move(onSettings))
    {
        setFixedHeight(45);
        setMouseTracking(true);
        takeTaps(std::move(onTap));
    }
    // The member's gear: 32 x 32 before 8 px and the 20 px check.
    [[nodiscard]] QRect settingsRect() const { return {width() - 12 - 20 - 8 - 32, (height() - 32) / 2, 32, 32}; }

protected:
    // A left release on the gear stops here, so opening the settings does not also toggle the
    // card. Manual cards and non-members have no gear: their releases go on to the base class,
    // including one on the help icon, which has no action of its own.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const LineItemMo& it = m_item();
        if (it.isAi && m_isVip() && settingsRect().contains(e->position().toPoint()) && e->button() == Qt::LeftButton) {
            if (m_onSettings)
                m_onSettings();
            return;
        }
        HoverWidget::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        const LineItemMo& it = m_item();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 0.5 px pen falls outside the path it follows; the 0.25 px inset keeps the
        // whole line inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.setBrush(isHovered() ? SkinMgr::surfaceLight() : Qt::transparent);
        p.drawRect(box);
        int x = 12;
        if (!it.icon.isEmpty()) {
            paintIcon(p, it.icon, QRectF(x, (height() - 24) / 2.0, 24, 24));
            x += 24 + 6;
        }
        p.setFont(uiFont(15, it.isSelected ? 700 : 400));
        p.setPen(it.isAi ? SkinMgr::zvip() : SkinMgr::onSurfaceHigh());
        p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, it.name);
        // Manual tools carry no on/off state, so their cards end without a check box.
        if (!it.isAi)
            return;
        const QRectF check(width() - 12 - 20, (height() - 20) / 2.0, 20, 20);
        const QString checkPath = it.isSelected
            ? QStringLiteral("assets/svg/checkbox02.svg")
            : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg"));
        paintIcon(p, checkPath, check);
        if (m_isVip()) {
            const QRect s = settingsRect();
            if (isHovered() && s.contains(mapFromGlobal(QCursor::pos()))) {
                p.setPen(Qt::NoPen);
                p.setBrush(SkinMgr::primaryLight());
                p.drawRoundedRect(QRectF(s), 4, 4);
            }
            paintIcon(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_chart_set_01.svg") : QStringLiteral("assets/svg/chart_set_01.svg"),
                      QRectF(s).adjusted(6, 6, -6, -6));
        } else {
            const QRectF help(width() - 12 - 20 - 8 - 8 - 24, (height() - 24) / 2.0, 24, 24);
            paintIcon(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_chart_help_01.svg") : QStringLiteral("assets/svg/chart_help_01.svg"),
                      help);
        }
    }

private:
    std::function<const LineItemMo&()> m_item;
    std::function<bool()> m_isVip;
    std::function<void()> m_onSettings;
};

// The text is measured first so that the badge can follow it at a 4 px gap: a 70 px label puts the
// badge at x = 74, y = (22 - 16) / 2 = 3.
class GroupTitle : public QWidget {
public:
    GroupTitle(QString text, bool vipBadge, QWidget* parent) : QWidget(parent), m_text(std::move(text)), m_badge(vipBadge)
    {
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(uiFont(16, 700));
        p.setPen(SkinMgr::onSurfaceHigh());
        const int w = QFontMetrics(p.font()).horizontalAdvance(m_text);
        p.drawText(QRect(0, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        if (m_badge)
            paintIcon(p, SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_vip.svg") : QStringLiteral("assets/svg/vip.svg"),
                      QRectF(w + 4, (height() - 16) / 2.0, 32, 16));
    }

private:
    QString m_text;
    bool m_badge;
};

} // namespace

// Fills in the services, then the item lists, then the widgets, because the cards point into the
// lists. m_isShow reads m_in, not the moved-from parameter, which works only while m_in is
// declared before it.
DrawLinePanel::DrawLinePanel(Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)), m_d(std::move(deps)), m_isShow(m_in.isShowDrawLine)
{
    setObjectName(QStringLiteral("drawLinePanel"));
    // Only services left empty get a default, so a caller can replace one and keep the rest. Later
    // calls to isVip, openWebView and openAiSettings rely on this and do not check for empty.
    if (!m_d.isVip)
        m_d.isVip = [] { return Session::current().isVip(); };
    if (!m_d.openWebView)
        m_d.openWebView = [](const QString& id, const QString& url, const QString& title) {
            OpenWebViewMag::instance().launchQuvioWebView(id, url, title);
        };
    if (!m_d.usage)
        m_d.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) { CollectDataMag::instance().addEventData(opn, pn, a); };
    if (!m_d.openAiSettings)
        m_d.openAiSettings = openAiSettingsDialog;

    // A drawing starts switched on if its display name is in aiDraws; names there that match no
    // drawing are dropped.
    for (AiDrawEnum e : candlegraph::aiDrawValues()) {
        const QString name = candlegraph::displayName(e);
        m_aiItems << LineItemMo{aiIcon(e), name, true, m_in.aiDraws.contains(name)};
    }
    for (DrawLineEnum e : {DrawLineEnum::trendLine, DrawLineEnum::horizontalLine, DrawLineEnum::verticalLine, DrawLineEnum::fibonacciLine})
        m_manualItems << LineItemMo{QString(), drawLineDisplayName(e), false, false};

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(0);
    // The cards outlive this lambda, so their functions capture the list pointer, index and kind
    // by value. They find items by position: the lists must keep their size and order while the
    // cards exist.
    auto group = [&](const QString& title, QList<LineItemMo>* items, bool ai) {
        col->addWidget(new GroupTitle(title, !items->isEmpty() && items->first().isAi, inner));
        col->addSpacing(12);
        for (int i = 0; i < items->size(); ++i) {
            // Manual cards get an empty settings function; spelling out std::function gives both
            // arms of the choice a common type.
            auto* card = new LineCard(
                [items, i]() -> const LineItemMo& { return (*items)[i]; }, [this] { return m_d.isVip(); },
                [this, i, ai] { ai ? tapAiItem(i) : tapManualItem(i); }, ai ? std::function<void()>([this, i] { tapAiSettings(i); }) : nullptr,
                inner);
            card->setObjectName(QStringLiteral("%1Card%2").arg(ai ? "ai" : "manual").arg(i));
            m_cards << card;
            col->addWidget(card);
            if (i + 1 < items->size())
                col->addSpacing(12);
        }
    };
    // With the AI group left out, its items still exist and are still reported as selected, but
    // cards() begins with the manual tools.
    if (m_in.showAi) {
        group(QStringLiteral("AI画线"), &m_aiItems, true);
        col->addSpacing(24);
    }
    group(QStringLiteral("常规画线"), &m_manualItems, false);
    scroll->setWidget(inner);
    // setWidget() switches this property on, so it must be cleared after that call or the inner
    // widget would fill its own background.
    inner->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 24);
    buttons->setSpacing(12);
    m_clear = new ChartTextButton(
        QStringLiteral("清空"),
        [] { return ChartTextButton::Look{SkinMgr::primaryLight(), QColor::fromRgba(0xFF5073CC), uiFont(15, 700), 2, 0.9}; },
        [this] { tapClear(); }, this);
    m_clear->setObjectName(QStringLiteral("drawLineClear"));
    m_show = new ChartTextButton(
        m_isShow ? QStringLiteral("隐藏") : QStringLiteral("显示"),
        [] { return ChartTextButton::Look{SkinMgr::primary(), SkinMgr::onPrimary(), uiFont(15, 700), 2, 0.9}; },
        [this] { tapShowHide(); }, this);
    m_show->setObjectName(QStringLiteral("drawLineShow"));
    for (auto* b : {m_clear, m_show}) {
        b->setFixedHeight(45);
        buttons->addWidget(b, 1);
    }
    outer->addLayout(buttons);
    inner->adjustSize();
    // The 69 px are the button row, 45 high with a 24 px bottom margin. The manual group alone
    // needs 16 + 22 + 12 + 4 * 45 + 3 * 12 + 24 = 290 px, below the limit of 600 - 69 = 531; a
    // taller column is held to a minimum of 531 and can scroll.
    scroll->setMinimumHeight(std::min(kMaxHeight - 69, inner->sizeHint().height()));
    setMaximumHeight(kMaxHeight);
    SkinMgr::follow(this, [this] { rebuild(); });
}

QWidget* DrawLinePanel::clearButton() const { return m_clear; }
QWidget* DrawLinePanel::showButton() const { return m_show; }
QList<QWidget*> DrawLinePanel::cards() const { return m_cards; }

QStringList DrawLinePanel::aiArrToSelectedArr() const
{
    QStringList out;
    for (const LineItemMo& it : m_aiItems)
        if (it.isSelected)
            out << it.name;
    return out;
}

// Nothing is recreated: the cards read their items while painting. The button's text is a stored
// copy of m_isShow, so it has to be set again.
void DrawLinePanel::rebuild()
{
    for (QWidget* c : std::as_const(m_cards))
        c->update();
    if (m_show)
        m_show->setText(m_isShow ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    update();
}

// Membership is needed only to turn a drawing on; a non-member can still turn off one that is
// already on.
void DrawLinePanel::tapAiItem(int index)
{
    if (index < 0 || index >= m_aiItems.size())
        return;
    LineItemMo& it = m_aiItems[index];
    if (!m_d.isVip() && !it.isSelected) {
        // Not a member: a drawing that is off opens its introduction instead.
        m_d.openWebView(it.name, candlegraph::getUrlByName(it.name), QString());
        return;
    }
    // Flipped before the callback, which gets the whole list of selected names and not just the
    // changed one.
    it.isSelected = !it.isSelected;
    const QString name = it.name;
    const bool on = it.isSelected;
    rebuild();
    if (m_in.aiDrawSelectedCall)
        m_in.aiDrawSelectedCall(aiArrToSelectedArr());
    recordEventData(name, on);
}

void DrawLinePanel::tapManualItem(int index)
{
    if (index < 0 || index >= m_manualItems.size())
        return;
    const QString name = m_manualItems[index].name;
    // The tool bar may close the popup (and the panel with it) inside the call.
    const auto usage = m_d.usage;
    const QString code = m_in.codeWithEx;
    if (m_in.addDrawLineCall)
        m_in.addDrawLineCall(name);
    // The free function works on the local copies; recordEventData() would read members of a panel
    // that may be destroyed by now.
    recordDrawEvent(usage, code, name, true);
}

// Checks membership itself because the method is public. The panel goes along twice, as the
// context widget and as the receiver of the confirmation.
void DrawLinePanel::tapAiSettings(int index)
{
    if (index < 0 || index >= m_aiItems.size() || !m_d.isVip())
        return;
    m_d.openAiSettings(this, m_aiItems[index].name, this);
}

// The three confirm methods hand the edited config on, or drop it when no callback is set; they
// leave the drawing's on/off state alone.
void DrawLinePanel::confirmVpc(const candlegraph::AiVpcConfigMo& c)
{
    if (m_in.onVpcConfigConfirmCall)
        m_in.onVpcConfigConfirmCall(c);
}
void DrawLinePanel::confirmTrend(const candlegraph::AiTrendConfigMo& c)
{
    if (m_in.onTrendConfigConfirmCall)
        m_in.onTrendConfigConfirmCall(c);
}
void DrawLinePanel::confirmFibonacci(const candlegraph::AiFibonacciConfigMo& c)
{
    if (m_in.onFibonacciConfigConfirmCall)
        m_in.onFibonacciConfigConfirmCall(c);
}

void DrawLinePanel::tapClear()
{
    CenterTipsDialog::Options o;
    o.title = QStringLiteral("温馨提醒");
    QPointer<DrawLinePanel> self(this);
    o.onPositiveCall = [self] {
        if (!self)
            return;
        if (self->m_in.clearDrawCall)
            self->m_in.clearDrawCall();
        // Closing comes last because it may take the panel with it. The pointer is tested again
        // since the clear callback may already have done so.
        if (self && self->m_d.closePopup)
            self->m_d.closePopup();
    };
    CenterTipsDialog::open(this, QStringLiteral("是否清除当前所有画线"), o);
}

// The button names the next action, not the state: from shown, a tap passes false to the callback
// and the button then reads "显示".
void DrawLinePanel::tapShowHide()
{
    m_isShow = !m_isShow;
    rebuild();
    if (m_in.showDrawLineCall)
        m_in.showDrawLineCall(m_isShow);
}

void DrawLinePanel::recordEventData(const QString& name, bool enabled) { recordDrawEvent(m_d.usage, m_in.codeWithEx, name, enabled); }

// Touches no panel, so it can run after one is destroyed. "ABC.XY" gives code "ABC" and exchange
// "XY"; without a dot value(1) yields an empty exchange instead of failing, and parts after a
// second dot are ignored.
void recordDrawEvent(const DrawLinePanel::Deps::Usage& usage, const QString& codeWithEx, const QString& name, bool enabled)
{
    const QStringList parts = codeWithEx.split(QLatin1Char('.'));
    const QString code = parts.value(0), exchange = parts.value(1);
    UsageEventArgs a;
    a.mn = enabled ? QStringLiteral("画线启用") : QStringLiteral("画线停用");
    a.opo = name;
    const ordered_json opp{{"code", code.toStdString()}, {"exchange", exchange.toStdString()}};
    // The object is dumped to text and wrapped again, so opp holds a single JSON string and not a
    // nested object.
    a.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    if (usage)
        usage(QStringLiteral("1"), QStringLiteral("行情详情页"), a);
}

} // namespace app::chart
