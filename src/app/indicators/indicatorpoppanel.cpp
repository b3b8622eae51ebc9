/*
 * Shows the indicator picker: two tabs of tappable entries whose selection is saved to the
 * preference store and reported to the caller. The constructor loads the stored choices, merges
 * them into the default lists and then builds one row per entry. Rows keep just the entry's name
 * and look its state up in the panel's two lists, so a tap runs from the row to the panel, which
 * changes the list, saves it, repaints the row and calls back. Height changes pass through an
 * animation whose steps make the surrounding popup lay itself out again. Help opens either a small
 * text popup or a tutorial page.
 */
#include "app/indicators/indicatorpoppanel.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/chart/centerdialog.h"
#include "app/chart/chartcontrolkit.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartsession.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/animatedheight.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popup.h"
#include "uikit/widgets/popuppanel.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app::indicators {

using chart::paintIcon;
using chart::uiFont;

namespace {

// Shared by every panel in the process, so each tip appears once per run and not once per opened
// picker.
bool g_orderBookTipShown = false;
bool g_deltaTipShown = false;

// QColor built from a plain QRgb ignores the top byte, so these colours are opaque whatever alpha
// is written there.
const QColor kSelectedBlue(0xFF5073CC);
const QColor kGold(0xFFF4CA81);
const QColor kBronze(0xFF9F6B41);

// A tappable icon of an entry: its picture in the skin's variant.
class PickerIcon : public HoverWidget {
public:
    PickerIcon(QString light, QString dark, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_light(std::move(light)), m_dark(std::move(dark))
    {
        // The row's resizeEvent places icons by this same size of 16; change both together.
        setFixedSize(16, 16);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The skin is read at paint time, so a repaint is enough to follow a skin change.
        paintIcon(p, SkinMgr::isDark() ? m_dark : m_light, QRectF(rect()));
    }

private:
    QString m_light, m_dark;
};

// The tab row: the current title 16 bold in the primary colour over a short bar.
class PickerTabs : public QWidget {
public:
    // The current tab is asked for through a callback and not stored, so the tab row cannot
    // disagree with the panel. The panel has to call update() after switching.
    PickerTabs(std::function<bool()> secondary, std::function<void(bool)> onTap, QWidget* parent)
        : QWidget(parent), m_secondary(std::move(secondary)), m_onTap(std::move(onTap))
    {
        setFixedHeight(26);
        setCursor(Qt::PointingHandCursor);
    }
    // Painting and hit testing both use this rectangle. The current title is measured in the
    // larger bold font, so the second title moves when the tab changes: if the first measures 64,
    // the second starts at 88.
    [[nodiscard]] QRect titleRect(bool secondary) const
    {
        const QFontMetrics big(uiFont(16, 700)), small(uiFont(14));
        const bool sec = m_secondary();
        const int w0 = (sec ? small : big).horizontalAdvance(QStringLiteral("主图指标"));
        const int w1 = (sec ? big : small).horizontalAdvance(QStringLiteral("副图指标"));
        return secondary ? QRect(w0 + 24, 0, w1, 22) : QRect(0, 0, w0, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool sec = m_secondary();
        for (const bool tab : {false, true}) {
            const bool current = tab == sec;
            const QRect r = titleRect(tab);
            p.setFont(current ? uiFont(16, 700) : uiFont(14));
            p.setPen(current ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
            p.drawText(r, Qt::AlignLeft | Qt::AlignBottom, tab ? QStringLiteral("副图指标") : QStringLiteral("主图指标"));
            // The title's bottom() is 21, so the bar covers y 23 to 25 and still fits the row's
            // height of 26.
            if (current)
                p.fillRect(QRectF(r.center().x() - 8, r.bottom() + 2, 16, 2), SkinMgr::primary());
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // The tap area is 6 wider on both sides and reaches down over the bar. With titles 24
        // apart this leaves 12 between the areas, so one tap cannot hit both.
        for (const bool tab : {false, true})
            if (titleRect(tab).adjusted(-6, 0, 6, 4).contains(at) && m_onTap)
                m_onTap(tab);
    }

private:
    std::function<bool()> m_secondary;
    std::function<void(bool)> m_onTap;
};

// A list left out stays an empty optional, which lets a log record carry the one list it is about.
ChartPeriodSwitchLog::PrefFields pickerFields(const QString& sessionId, std::optional<QStringList> main = {},
                                              std::optional<QStringList> secondary = {})
{
    ChartPeriodSwitchLog::PrefFields f;
    f.sessionId = sessionId;
    f.selectedMain = std::move(main);
    f.selectedSecondary = std::move(secondary);
    return f;
}

// Collects internal names in list order, not the aliases shown on the rows, for the log records.
QStringList selectedNames(const QList<PriIndMo>& list)
{
    QStringList out;
    for (const PriIndMo& e : list)
        if (e.isSelected)
            out << e.name;
    return out;
}

} // namespace

// ---- TextGradient

TextGradient::TextGradient(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    // Any text other than "VIP" gets the wider badge, which makes room for the extra character of
    // the yearly one.
    setFixedSize(m_text == QLatin1String("VIP") ? 32 : 38, 16);
}

void TextGradient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient box(0, 0, width(), 0);
    box.setColorAt(0, kGold);
    box.setColorAt(1, kBronze);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 2, 2);
    p.fillPath(frame, box);
    // The text's pixels take the gradient's colours.
    QPainterPath glyphs;
    // The text becomes a path so that a gradient brush can fill its shapes.
    const QFont f = uiFont(10, 700);
    const QFontMetricsF fm(f);
    const double x = (width() - fm.horizontalAdvance(m_text)) / 2.0;
    // addText places text by its baseline, so the ascent is added to the centred top. In a badge
    // 16 high, a font 12 high with ascent 9 gives 2 + 9 = 11.
    const double y = (height() - fm.height()) / 2.0 + fm.ascent();
    glyphs.addText(QPointF(x, y), f, m_text);
    // The ink gradient runs over the width of the text and not of the badge, so the first and last
    // letters get its end colours.
    QLinearGradient ink(x, 0, x + fm.horizontalAdvance(m_text), 0);
    ink.setColorAt(0, Qt::white);
    ink.setColorAt(1, kGold);
    p.fillPath(glyphs, ink);
}

// ---- IntroPanelWidget

IntroPanelWidget::IntroPanelWidget(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    // Keeps the corners outside the rounded box clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
    // The height is worked out once, from the text set in the initialiser list; the widget does
    // not resize itself afterwards.
    setFixedHeight(sizeHint().height());
}

// The margins of 12 and 8 must agree with the 24 and 16 that sizeHint uses, or the text wraps
// differently from how it was measured.
QRectF IntroPanelWidget::textRect(int height) const { return QRectF(12, 8, kWidth - 24, height - 16); }

QSize IntroPanelWidget::sizeHint() const
{
    // Lines 1.5 times the font size apart.
    const QFont f = uiFont(15);
    const QFontMetricsF fm(f);
    int lines = 0;
    // QTextLayout does not break at a newline character, so each paragraph gets a layout of its
    // own.
    for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, f);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width decides how much text the line takes, so it has to happen before
            // the next createLine.
            line.setLineWidth(kWidth - 24);
            ++lines;
        }
        layout.endLayout();
    }
    // Three wrapped lines give 67.5, rounded up to 68, plus 16 of margin: 84.
    return {kWidth, int(std::ceil(lines * 15 * 1.5)) + 16};
}

void IntroPanelWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 2, 2);
    p.fillPath(box, SkinMgr::toast());
    p.setPen(SkinMgr::ontoast());
    const QFont f = uiFont(15);
    p.setFont(f);
    const QRectF area = textRect(height());
    const QFontMetricsF fm(f);
    double y = area.top();
    // Wraps exactly as sizeHint does, with the same font and width. If one of the two changes
    // alone, lines are cut off or space is left at the bottom.
    for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, f);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, 0));
            const QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Centres the font's height in a pitch of 22.5 and goes down to the baseline: with
            // height 18 and ascent 14 the text sits 2.25 + 14 = 16.25 below y.
            p.drawText(QPointF(area.left(), y + (22.5 - fm.height()) / 2 + fm.ascent()), piece);
            y += 22.5;
        }
        layout.endLayout();
    }
}

// ---- PickerEntryRow

PickerEntryRow::PickerEntryRow(IndicatorPopPanel* panel, const PriIndMo& entry, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_name(entry.name)
{
    // The row takes the entry's fixed facts (name, badge, icons) here; anything that can change,
    // such as the selection, is read through current().
    setObjectName(QStringLiteral("pickerEntry_") + entry.name);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    // With both flags set the badge reads "VIP".
    if (entry.isVip || entry.isYearVip)
        m_badge = new TextGradient(entry.isVip ? QStringLiteral("VIP") : QStringLiteral("年VIP"), this);
    const QString name = entry.name;
    // The icon callbacks hold a guarded pointer and their own copy of the name, so they depend on
    // neither the panel's lifetime nor the entry reference passed in.
    QPointer<IndicatorPopPanel> guard(panel);
    if (entry.showSetting)
        m_setting = new PickerIcon(QStringLiteral("assets/svg/chart_set_01.svg"),
                                   QStringLiteral("assets/dark/dark_chart_set_01.svg"),
                                   [guard, name] {
                                       if (guard)
                                           guard->tapSetting(name);
                                   },
                                   this);
    if (entry.showIntroduce)
        m_help = new PickerIcon(QStringLiteral("assets/svg/chart_help_01.svg"),
                                QStringLiteral("assets/dark/dark_chart_help_01.svg"),
                                [guard, name] {
                                    if (guard)
                                        guard->openIntroduce(name);
                                },
                                this);
}

// Looks in the main list first, so a name in both lists resolves to the main entry. The result
// points into the panel's list: use it at once and do not keep it. Null means there is no panel or
// no such entry.
const PriIndMo* PickerEntryRow::current() const
{
    if (!m_panel)
        return nullptr;
    for (const auto* list : {&m_panel->mainList(), &m_panel->secondaryList()})
        for (const PriIndMo& e : *list)
            if (e.name == m_name)
                return &e;
    return nullptr;
}

QString PickerEntryRow::label() const
{
    const PriIndMo* e = current();
    if (!e)
        return m_name;
    return e->alias.isEmpty() ? e->name : e->alias;
}

bool PickerEntryRow::selected() const
{
    const PriIndMo* e = current();
    return e && e->isSelected;
}

// In a row 328 wide the box starts at 296, which leaves 18 to its right.
QRect PickerEntryRow::checkRect() const { return {width() - 12 - 6 - 14, (height() - 14) / 2, 14, 14}; }

void PickerEntryRow::resizeEvent(QResizeEvent*)
{
    // Places the icons from right to left, with right as the edge still free. In a row 328 wide it
    // starts at 290: help goes to 274 and settings to 252. Without a help icon the settings icon
    // moves into 274.
    int right = checkRect().left() - 6;
    if (m_help) {
        m_help->move(right - 16, (height() - 16) / 2);
        right -= 16 + 6;
    }
    if (m_setting)
        m_setting->move(right - 16, (height() - 16) / 2);
    placeBadge();
}

void PickerEntryRow::placeBadge()
{
    // After the label, whose width follows the selection.
    if (!m_badge)
        return;
    // The bold label of a selected entry is wider, so the badge has to be placed again after each
    // selection change. The 12 is the label's left inset in paintEvent.
    const QFontMetrics fm(uiFont(16, selected() ? 700 : 400));
    m_badge->move(12 + fm.horizontalAdvance(label()) + 6, (height() - 16) / 2);
}

// Must follow a change of the entry's selection, because the row gets no signal from the list.
void PickerEntryRow::refreshLook()
{
    placeBadge();
    update();
}

void PickerEntryRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = selected();
    QPainterPath box;
    // Inset by half the pen width, so the line of 0.5 falls wholly inside the widget and is not
    // clipped.
    box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
    p.setPen(QPen(on ? kSelectedBlue : SkinMgr::outLine(), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(box);
    p.setFont(uiFont(16, on ? 700 : 400));
    p.setPen(on ? kSelectedBlue : SkinMgr::onSurfaceLow());
    p.drawText(QRect(12, 0, width() - 24, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
    // A selected entry uses one picture in both skins; the empty box has a variant for each.
    const QString check = on ? QStringLiteral("assets/svg/checkbox02.svg")
                             : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg")
                                                  : QStringLiteral("assets/svg/checkbox01.svg"));
    paintIcon(p, check, QRectF(checkRect()));
}

// Accepting the press keeps it from passing on to the widgets around the row.
void PickerEntryRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void PickerEntryRow::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // The release must be inside the row, so dragging off it before letting go cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_panel)
        m_panel->selectIndicator(m_name);
}

// ---- IndicatorPopPanel

IndicatorPopPanel::IndicatorPopPanel(QString symbol, bool showVipIndicators, EntryCall onPrimaryChanged,
                                     EntryCall onSecondaryChanged, EntryCall onSettingTap, QWidget* parent, Deps deps)
    : QWidget(parent), m_symbol(std::move(symbol)), m_showVip(showVipIndicators),
      m_onPrimary(std::move(onPrimaryChanged)), m_onSecondary(std::move(onSecondaryChanged)),
      m_onSetting(std::move(onSettingTap)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("indicatorPopPanel"));
    // Size changes run over 200 ms from the top; the popup around follows every step.
    m_heightAnim = new AnimatedHeight(this, AnimatedHeight::kDefaultMs, AnimatedHeight::Anchor::top);
    // The animation has to exist before buildLists, which can reach relayoutPanel through
    // fitMainList.
    m_heightAnim->setOnStep([this] { relayoutPopup(); });
    // Dependencies the caller left empty get their real versions here. This must come before
    // getData, which already asks for the membership.
    if (!m_deps.membership)
        m_deps.membership = [] {
            const UserInfoMag& u = UserInfoMag::instance();
            return PickerMembership{u.isLoggedIn(), u.isVipUser(), u.isVipYearUser(), u.isPlusMember()};
        };
    if (!m_deps.usage)
        m_deps.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            CollectDataMag::instance().addEventData(opn, pn, a);
        };
    if (!m_deps.openPage)
        m_deps.openPage = [](const QString& path) {
            const QString url = AccountHosts::url(AccountHost::Web, path);
            OpenWebViewMag::instance().launchQuvioWebView(url, url);
        };
    if (!m_deps.showTip)
        m_deps.showTip = [](QWidget* context, const QString& text) {
            chart::CenterTipsOptions o;
            o.hideNegativeButton = true;
            chart::CenterTipsDialog::open(context, text, o);
        };
    // The order matters: buildLists makes its rows from the lists that getData fills.
    getData();
    buildLists();
}

void IndicatorPopPanel::resetTipsForTests()
{
    g_orderBookTipShown = false;
    g_deltaTipShown = false;
}

// Asked again on every call, so the lock checks follow a change of membership while the picker is
// open. The lists themselves are made once and do not.
PickerMembership IndicatorPopPanel::who() const { return m_deps.membership(); }

void IndicatorPopPanel::getData()
{
    // A session of its own scope is adopted only when that scope is column; any other session
    // leaves m_scope and m_sessionId as they were. The warning is for a missing scope or session,
    // not for that case.
    if (ChartSessionScope* scope = ChartSessionScope::maybeOf(this); scope && scope->session()) {
        if (scope->session()->preferenceScope() == PreferenceScope::column) {
            m_scope = PreferenceScope::column;
            m_sessionId = scope->session()->sessionId();
        }
    } else {
        ChartPeriodSwitchLog::pref(QStringLiteral("WARN fallback global: ChartSessionScope null"),
                                   QStringLiteral("IND_POP_SCOPE"));
    }
    ChartPeriodSwitchLog::PrefFields fields;
    fields.sessionId = m_sessionId;
    fields.scope = preferenceScopeName(m_scope);
    fields.symbol = m_symbol;
    ChartPeriodSwitchLog::pref(QStringLiteral("open indicator popup"), QStringLiteral("IND_POP_GET"), fields);
    const PickerMembership user = who();
    const ChartPreferenceStore& store = ChartPreferenceStore::instance();
    const QList<PriIndMo> storedMain = store.loadPrimaryIndicators(m_scope, m_sessionId);
    const QList<PriIndMo> storedSecondary = store.loadSecondaryIndicators(m_scope, m_sessionId);
    // With nothing stored, the entries keep the selection state the default list gives them.
    m_main = defaultMainList(m_symbol, m_showVip, user);
    if (!storedMain.isEmpty())
        m_main = mergeDefaultList(storedMain, m_main);
    m_secondary = defaultSecondaryList(m_symbol);
    if (!storedSecondary.isEmpty())
        m_secondary = mergeDefaultList(storedSecondary, m_secondary);
    // Logged after the merge, so the record shows what the picker displays and not the raw stored
    // lists.
    fields.selectedMain = selectedNames(m_main);
    fields.selectedSecondary = selectedNames(m_secondary);
    ChartPeriodSwitchLog::pref(QStringLiteral("loaded indicator lists"), QStringLiteral("IND_POP_GET"), fields);
}

void IndicatorPopPanel::buildLists()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 11, 16, 16);
    col->setSpacing(0);
    QPointer<IndicatorPopPanel> self(this);
    m_tabs = new PickerTabs([this] { return m_secondaryTab; },
                            [self](bool secondary) {
                                if (self)
                                    self->selectTab(secondary);
                            },
                            this);
    m_tabs->setObjectName(QStringLiteral("pickerTabs"));
    col->addWidget(m_tabs);
    col->addSpacing(15);

    // Makes one row per entry in list order and also appends it to rows, which is how the panel
    // finds rows later. The column widget owns them through its layout.
    const auto column = [this](const QList<PriIndMo>& list, QList<PickerEntryRow*>& rows, QWidget* parent) {
        auto* w = new QWidget(parent);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        for (const PriIndMo& e : list) {
            auto* r = new PickerEntryRow(this, e, w);
            rows << r;
            l->addWidget(r);
        }
        return w;
    };
    // The full list can outgrow the window and scrolls; the short one has three entries at most
    // and does not. m_mainScroll stays null in that case, which fitMainList and selectTab test
    // for.
    if (m_showVip) {
        m_mainScroll = new QScrollArea(this);
        m_mainScroll->setObjectName(QStringLiteral("pickerMainScroll"));
        m_mainScroll->setFrameShape(QFrame::NoFrame);
        m_mainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Wheel and drag scroll it; a bar would take the rows' width.
        m_mainScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the column take the viewport's width, so the rows fill it.
        m_mainScroll->setWidgetResizable(true);
        m_mainScroll->viewport()->setAutoFillBackground(false);
        m_mainColumn = column(m_main, m_mainRows, m_mainScroll);
        m_mainScroll->setWidget(m_mainColumn);
        // The scroll area fills its widget by default; the panel's own surface shows through.
        m_mainColumn->setAutoFillBackground(false);
        col->addWidget(m_mainScroll);
    } else {
        m_mainColumn = column(m_main, m_mainRows, this);
        col->addWidget(m_mainColumn);
    }
    m_secondaryColumn = column(m_secondary, m_secondaryRows, this);
    col->addWidget(m_secondaryColumn);
    // A hidden widget does not count in the layout, so the panel is first sized for the main tab
    // alone.
    m_secondaryColumn->hide();
    col->addSpacing(4);
    // Takes up the spare height while the panel is taller than its content, as during a height
    // animation, so the rows are not spread apart.
    col->addStretch(1);
    // A first fit with whatever window is known now; showEvent and resizeEvent repeat it once the
    // real one is there.
    fitMainList();
}

void IndicatorPopPanel::fitMainList()
{
    if (!m_mainScroll)
        return;
    // At most 60 % of the window and never more than 500.
    const int full = m_mainColumn->sizeHint().height();
    int cap = 500;
    // As its own window the panel's height would decide its own limit, so then just the 500
    // applies. A window 700 high gives a cap of 420, one 1000 high stays at 500.
    if (QWidget* w = window(); w && w != this && w->height() > 0)
        cap = std::min(cap, int(w->height() * 0.6));
    const int height = std::min(full, cap);
    // Ends the cycle in which fitting changes the panel's height and the resize event calls this
    // method again.
    if (m_mainScroll->height() == height && m_mainScroll->minimumHeight() == height)
        return;
    m_mainScroll->setFixedHeight(height);
    relayoutPanel();
}

void IndicatorPopPanel::relayoutPanel()
{
    QLayout* l = layout();
    if (!l)
        return;
    // The cached size hint may predate a change of visibility or list height, so the layout is
    // recomputed before its hint becomes the animation's target.
    l->invalidate();
    l->activate();
    m_heightAnim->animateTo(l->sizeHint().height());
}

void IndicatorPopPanel::relayoutPopup()
{
    // The panel around the picker follows its new height.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<CommonPopupPanel*>(w)) {
            panel->relayout();
            break;
        }
}

void IndicatorPopPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // By now the panel sits in its window, whose height the limit needs.
    fitMainList();
}

void IndicatorPopPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitMainList();
}

QList<PickerEntryRow*> IndicatorPopPanel::rows() const { return m_secondaryTab ? m_secondaryRows : m_mainRows; }

PickerEntryRow* IndicatorPopPanel::row(const QString& name) const
{
    for (PickerEntryRow* r : m_mainRows + m_secondaryRows)
        if (r->name() == name)
            return r;
    return nullptr;
}

// Gives the help icon an intro text is anchored to. Entries without such a text return null even
// if they have an icon, because their help is a page.
QWidget* IndicatorPopPanel::getCurrentKey(const QString& name) const
{
    if (introText(name).isEmpty())
        return nullptr;
    PickerEntryRow* r = row(name);
    return r ? r->helpIcon() : nullptr;
}

void IndicatorPopPanel::selectTab(bool secondary)
{
    if (m_secondaryTab == secondary)
        return;
    m_secondaryTab = secondary;
    (m_mainScroll ? static_cast<QWidget*>(m_mainScroll) : m_mainColumn)->setVisible(!secondary);
    // Exactly one of the two lists is visible, so the layout's height is that of the current tab
    // and relayoutPanel can animate to it.
    m_secondaryColumn->setVisible(secondary);
    m_tabs->update();
    relayoutPanel();
}

// The pointer leads into the panel's own list, so changes through it are changes of the picker's
// state. It is valid until that list is replaced or resized.
PriIndMo* IndicatorPopPanel::entry(const QString& name)
{
    for (auto* list : {&m_main, &m_secondary})
        for (PriIndMo& e : *list)
            if (e.name == name)
                return &e;
    return nullptr;
}

int IndicatorPopPanel::period() const
{
    // The chart's current period comes first; the stored default stands in when no session is
    // found.
    if (ChartSessionScope* scope = ChartSessionScope::maybeOf(this); scope && scope->session())
        return scope->session()->config.period;
    return ChartPreferenceStore::instance().loadDefaultPeriod();
}

void IndicatorPopPanel::selectIndicator(const QString& name)
{
    PriIndMo* e = entry(name);
    if (!e)
        return;
    // Tells the list by where the entry lies in memory. This works because entry() has already
    // gone through the lists by non-const access, so data() does not detach them and move the
    // elements.
    const bool secondary = e >= m_secondary.data() && e < m_secondary.data() + m_secondary.size();
    // The lock stops switching on, not off: a user whose membership has ended can still deselect
    // an entry. A refused tap opens the entry's help instead.
    if (isLocked(*e, who()) && !e->isSelected && !alwaysSwitchable(name)) {
        openIntroduce(name);
        return;
    }
    e->isSelected = !e->isSelected;
    // From here on a copy is used, so the callbacks get a value that stays valid even if they
    // change the lists or close the picker.
    const PriIndMo changed = *e;

    UsageEventArgs a;
    a.mn = changed.isSelected ? QStringLiteral("指标启用") : QStringLiteral("指标停用");
    a.opo = changed.name;
    const QStringList parts = m_symbol.split(QLatin1Char('.'));
    ordered_json opp = ordered_json::object();
    // A symbol "AAA.BBB" gives code AAA and exchange BBB. value() returns an empty string for a
    // missing part, so a symbol without a dot is no problem.
    opp["code"] = parts.value(0).toStdString();
    opp["exchange"] = parts.value(1).toStdString();
    // The details are sent as a JSON string holding the serialised object, not as a nested object.
    a.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    m_deps.usage(QStringLiteral("1"), QStringLiteral("行情详情页"), a);
    if (PickerEntryRow* r = row(name))
        r->refreshLook();

    // The primary callback may delete the panel, so this guard is tested before members are used
    // again.
    QPointer<IndicatorPopPanel> self(this);
    if (secondary) {
        ChartPeriodSwitchLog::pref(QStringLiteral("user toggle secondary isSelected=") +
                                       (changed.isSelected ? QStringLiteral("true") : QStringLiteral("false")),
                                   QStringLiteral("IND_POP_TOGGLE"), pickerFields(m_sessionId));
        // Saved before the callback, so a listener that reads the store finds the new selection.
        save(true);
        if (m_onSecondary)
            m_onSecondary(changed);
        return;
    }
    ChartPeriodSwitchLog::pref(QStringLiteral("user toggle primary"), QStringLiteral("IND_POP_TOGGLE"),
                               pickerFields(m_sessionId));
    save(false);
    if (m_onPrimary)
        m_onPrimary(changed);
    if (!self || !changed.isSelected)
        return;
    // Reached just for main entries that were switched on; the text is empty when the entry works
    // on the current period.
    const QString tip = periodTipFor(name, period());
    if (tip.isEmpty())
        return;
    // periodTipFor has a text for two names only, so any name but the order book's is the delta
    // entry here.
    bool& shown = name == QLatin1String("挂单数据") ? g_orderBookTipShown : g_deltaTipShown;
    if (shown)
        return;
    // Set before the tip opens, so a tap handled while it is showing cannot open a second one.
    shown = true;
    m_deps.showTip(this, tip);
}

void IndicatorPopPanel::save(bool secondary)
{
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    if (secondary) {
        // The store is read again right before writing. Entries this picker leaves out, for
        // example because of the symbol, are thus written back as they were; with nothing stored
        // the shown list is saved whole.
        const QList<PriIndMo> stored = store.loadSecondaryIndicators(m_scope, m_sessionId);
        store.saveSecondaryIndicators(stored.isEmpty() ? m_secondary : mergeLists(stored, m_secondary), m_scope,
                                      m_sessionId);
        ChartPeriodSwitchLog::pref(QStringLiteral("saveSecondaryConfig done"), QStringLiteral("IND_POP_SAVE"),
                                   pickerFields(m_sessionId, {}, selectedNames(m_secondary)));
    } else {
        const QList<PriIndMo> stored = store.loadPrimaryIndicators(m_scope, m_sessionId);
        store.savePrimaryIndicators(stored.isEmpty() ? m_main : mergeLists(stored, m_main), m_scope, m_sessionId);
        ChartPeriodSwitchLog::pref(QStringLiteral("savePrimaryConfig done"), QStringLiteral("IND_POP_SAVE"),
                                   pickerFields(m_sessionId, selectedNames(m_main)));
    }
}

void IndicatorPopPanel::tapSetting(const QString& name)
{
    PriIndMo* e = entry(name);
    if (!e)
        return;
    // Stricter than selectIndicator: neither a selected entry nor an always switchable one gets
    // past the lock, since settings need the membership itself.
    if (isLocked(*e, who())) {
        openIntroduce(name);
        return;
    }
    if (m_onSetting)
        m_onSetting(*e);
}

void IndicatorPopPanel::openIntroduce(const QString& name)
{
    // A text takes precedence over a tutorial page. If there is a text but no help icon to anchor
    // it, nothing opens and the page is not tried.
    if (const QString text = introText(name); !text.isEmpty()) {
        QWidget* anchor = getCurrentKey(name);
        if (!anchor)
            return;
        auto* intro = new IntroPanelWidget(text);
        intro->setObjectName(QStringLiteral("introPanel"));
        // The intro has no parent, so when the popup does not open it has to be deleted here or it
        // would leak.
        if (!Popup::show(intro, anchor, PopPosition::bottomAlignRight, 5, 14.5))
            delete intro;
        return;
    }
    // An entry with neither text nor page ends here without any effect.
    if (const QString path = tutorialPath(name); !path.isEmpty())
        m_deps.openPage(path);
}

} // namespace app::indicators
