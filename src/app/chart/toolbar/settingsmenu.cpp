/*
 * Builds the drop-down behind a gear entry: cards that choose a rise/fall colour scheme and, when
 * asked for, a switch for the cross-hair panel. ChartSettingsMenu holds the inputs and makes a new
 * SettingsPanel from them when ExpandableMenu asks for content, refreshing them first if a
 * provider is set. The panel keeps its own scheme and flag; the cards read the scheme back through
 * a callback while painting, so a tap stores the number, repaints the cards and then reports to
 * the owner. The title has a full and a gear-only form, and the menu can give the width of either
 * without switching.
 */
#include "app/chart/toolbar/settingsmenu.h"

#include "app/chart/chartcontrolkit.h"
#include "app/market/chartperiodswitchlog.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::chart {

// The list is built on the first call and shared by reference afterwards. The panel lays it out by
// position, two cards to a row, and needs at least four entries; which card is selected goes by
// type, not by position.
const QList<RiseFallScheme>& riseFallSchemes()
{
    static const QList<RiseFallScheme> s{
        {0, QStringLiteral("红涨绿跌"), 0xFFE14454, QStringLiteral("red_green"), false},
        {1, QStringLiteral("绿涨红跌"), 0xFF49AA76, QStringLiteral("green_red"), false},
        {2, QStringLiteral("粉涨绿跌"), 0xFFE14454, QStringLiteral("red_green_bf"), true},
        {3, QStringLiteral("绿涨粉跌"), 0xFF49AA76, QStringLiteral("green_red_bf"), true},
    };
    return s;
}

namespace {

// Changes WindowText alone, the role QLabel draws its text with, in a copy of the label's palette,
// so the other roles stay as they were.
void setColour(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// Holds no selected state of its own: it calls m_selected on each paint, so after the panel's
// scheme changes an update() of the cards is enough to move the mark from one to the other.
class SchemeCard : public HoverWidget {
public:
    SchemeCard(const RiseFallScheme& s, std::function<bool()> selected, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_s(s), m_selected(std::move(selected))
    {
        setObjectName(QStringLiteral("schemeCard%1").arg(s.type));
        takeTaps(std::move(onTap));
        setMinimumWidth(150);
        // kHeight comes to 147. paintEvent places the parts by the same numbers, so a change to
        // one of them has to be made in both places.
        setFixedHeight(kHeight);
    }
    // sample row 4+22+4, 4, image 59, 8, line, bottom row 12+21+12
    static constexpr int kHeight = 30 + 4 + 59 + 8 + 1 + 45;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool sel = m_selected();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by a quarter pixel so that the 0.5 px outline, which is centred on this edge,
        // covers 0 to 0.5 and stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath clip;
        clip.addRoundedRect(box, 2, 2);
        // Trims the square hover and bottom fills at the rounded corners. The clip is lifted again
        // before the outline is drawn, since half of the outline's width lies outside it.
        p.setClipPath(clip);
        if (isHovered())
            p.fillRect(rect(), SkinMgr::hoverColor());
        const QColor sample = QColor::fromRgba(m_s.sampleColor);
        p.setPen(sample);
        p.setFont(digitFont(18));
        const QRect sampleRow(12, 4, width() - 24, 22);
        p.drawText(sampleRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("24.267"));
        p.setFont(digitFont(12));
        const QFontMetrics fm(p.font());
        const int wChange = fm.horizontalAdvance(QStringLiteral("+0.220"));
        // QRect::right() is the last pixel inside, hence the + 1: in a 150 px card the row covers
        // 12 to 137, and a 40 px text starts at 98 and ends exactly at 137. The percentage is set
        // the same way, 8 px further left.
        p.drawText(QRect(sampleRow.right() - wChange + 1, sampleRow.top(), wChange, sampleRow.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+0.220"));
        const int wPct = fm.horizontalAdvance(QStringLiteral("+0.96%"));
        p.drawText(QRect(sampleRow.right() - wChange - 8 - wPct + 1, sampleRow.top(), wPct, sampleRow.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+0.96%"));
        const QRectF image((width() - 130) / 2.0, 34, 130, 59);
        paintIcon(p, m_s.imagePath(), image);
        // The image spans 34 to 93, so lineY is 101. The bottom row starts half a pixel under it,
        // at 101.5, and ends with the card at 147; its 12 px insets leave 113.5 to 135 for the
        // name, badge and check mark.
        const double lineY = image.bottom() + 8;
        const QRectF bottom(0, lineY + 0.5, width(), height() - lineY - 0.5);
        if (sel)
            p.fillRect(bottom, SkinMgr::primaryLight());
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.drawLine(QPointF(0, lineY), QPointF(width(), lineY));
        p.setFont(uiFont(15, sel ? 700 : 400));
        p.setPen(sel ? QColor::fromRgba(0xFF5073CC) : SkinMgr::onSurfaceHigh());
        const QRectF inner = bottom.adjusted(12, 12, -12, -12);
        // Measured in the font just set, which is bold when selected, so the badge starts 4 px
        // after the name in either weight.
        const int nameW = QFontMetrics(p.font()).horizontalAdvance(m_s.name);
        p.drawText(QRectF(inner.left(), inner.top(), nameW + 1, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, m_s.name);
        if (m_s.accessible) {
            const QFont bf = uiFont(10);
            const QString badge = QStringLiteral("无障碍");
            const int bw = QFontMetrics(bf).horizontalAdvance(badge) + 12;
            const int bh = QFontMetrics(bf).height() + 2;
            const QRectF b(inner.left() + nameW + 4, inner.center().y() - bh / 2.0, bw, bh);
            p.setPen(Qt::NoPen);
            p.setBrush(sel ? SkinMgr::primary() : SkinMgr::surfaceLight());
            p.drawRoundedRect(b, 2, 2);
            p.setPen(sel ? SkinMgr::onPrimary() : SkinMgr::onSurfaceHigh());
            p.setFont(bf);
            p.drawText(b, Qt::AlignCenter, badge);
        }
        // Only the unselected mark has a separate picture for the dark skin; the selected one
        // serves both.
        const QString icon = sel ? QStringLiteral("assets/svg/checkbox03.svg")
                                 : (SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg"));
        paintIcon(p, icon, QRectF(inner.right() - 20, inner.center().y() - 10, 20, 20));
        p.setClipping(false);
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 2, 2);
    }

private:
    RiseFallScheme m_s;
    std::function<bool()> m_selected;
};

class OutlinedRow : public HoverWidget {
public:
    using HoverWidget::HoverWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        // Filled along the same inset box as the outline, so the hover colour keeps to the rounded
        // corners without a clip.
        if (isHovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(SkinMgr::hoverColor());
            p.drawRoundedRect(box, 2, 2);
        }
        p.setPen(QPen(SkinMgr::outLine(), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 2, 2);
    }
};

} // namespace

// The colour type and flag are read from m_inputs because the parameter has already been moved
// from. This depends on m_inputs being declared before them in the class.
SettingsPanel::SettingsPanel(ChartSettingsInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_colorType(m_inputs.riseFallColorType), m_showCrossInfoPanel(m_inputs.showCrossInfoPanel)
{
    setObjectName(QStringLiteral("settingsPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(50);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 0, 16, 0);
    hl->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("涨跌配色"), header);
    title->setFont(uiFont(16, 700));
    auto* note = new QLabel(QStringLiteral("仅限于行情模块使用"), header);
    note->setFont(uiFont(14));
    hl->addWidget(title);
    hl->addWidget(note);
    hl->addStretch(1);
    col->addWidget(header);

    m_body = new QScrollArea(this);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->viewport()->setAutoFillBackground(false);
    m_body->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* bl = new QVBoxLayout(inner);
    bl->setContentsMargins(16, 0, 16, 0);
    bl->setSpacing(16);
    const auto& schemes = riseFallSchemes();
    for (int rowStart : {0, 2}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = rowStart; i < rowStart + 2; ++i) {
            const int type = schemes[i].type;
            auto* card = new SchemeCard(schemes[i], [this, type] { return m_colorType == type; }, [this, type] { tapCard(type); }, inner);
            m_cards << card;
            row->addWidget(card, 1);
        }
        bl->addLayout(row);
    }
    QLabel* crossTitle = nullptr;
    QLabel* crossNote = nullptr;
    // When the row is not asked for, m_switchRow, m_switch and both labels stay null; the skin
    // callback and updateInputs test for that.
    if (m_inputs.showCrossInfoPanelSwitch) {
        m_switchRow = new OutlinedRow(inner);
        m_switchRow->setObjectName(QStringLiteral("crossInfoSwitchRow"));
        auto* sl = new QHBoxLayout(m_switchRow);
        sl->setContentsMargins(12, 10, 12, 10);
        sl->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        crossTitle = new QLabel(QStringLiteral("十字线信息面板"), m_switchRow);
        crossTitle->setFont(uiFont(15, 600));
        crossNote = new QLabel(QStringLiteral("显示高/低/开/收/幅/额"), m_switchRow);
        crossNote->setFont(uiFont(12));
        texts->addWidget(crossTitle);
        texts->addWidget(crossNote);
        sl->addLayout(texts, 1);
        CustomSwitchAdvanced::Options so;
        so.width = 38;
        so.height = 20;
        so.activeColor = SkinMgr::primary();
        m_switch = new CustomSwitchAdvanced(m_showCrossInfoPanel, so, m_switchRow);
        m_switch->setObjectName(QStringLiteral("crossInfoSwitch"));
        // The flag is stored before the owner hears of it, so a callback that asks
        // showCrossInfoPanel() gets the new value.
        connect(m_switch, &CustomSwitchAdvanced::changed, this, [this](bool v) {
            m_showCrossInfoPanel = v;
            update();
            if (m_inputs.onShowCrossInfoPanelChanged)
                m_inputs.onShowCrossInfoPanelChanged(v);
        });
        sl->addWidget(m_switch, 0, Qt::AlignVCenter);
        bl->addWidget(m_switchRow);
    }
    bl->addStretch(1);
    m_body->setWidget(inner);
    // Needed a second time: QScrollArea::setWidget turns the widget's background fill on, which
    // would cover the transparent body.
    inner->setAutoFillBackground(false);
    col->addWidget(m_body);

    // The labels are captured as plain pointers, which holds because they are descendants of the
    // panel. They need new palettes, while the cards read SkinMgr as they paint and just have to
    // be repainted.
    SkinMgr::follow(this, [this, title, note, crossTitle, crossNote] {
        setColour(title, SkinMgr::onSurfaceHigh());
        setColour(note, SkinMgr::onSurfaceLow());
        if (crossTitle)
            setColour(crossTitle, SkinMgr::onSurfaceHigh());
        if (crossNote)
            setColour(crossNote, SkinMgr::onSurfaceLow());
        for (QWidget* c : std::as_const(m_cards))
            c->update();
    });
    inner->adjustSize();
    // Asks for the content's whole height, at least two 147 px card rows and the 16 px between
    // them, 310 in total. setMaxHeight lowers this where there is less room.
    m_body->setMinimumHeight(inner->sizeHint().height());
}

// For a maxHeight of 700 the cap is 420. The minimum set by the constructor has to come down with
// it, or it would contradict the maximum and keep the body too tall. It never goes up here: a
// later, larger value raises the cap alone.
void SettingsPanel::setMaxHeight(int maxHeight)
{
    const int cap = int(maxHeight * 0.6);
    m_body->setMaximumHeight(cap);
    m_body->setMinimumHeight(std::min(m_body->minimumHeight(), cap));
}

// Compares with the previous inputs, not with the panel's own values, so a choice the owner has
// not stored yet survives. With input 0 and a tap on 2, another update carrying 0 leaves 2
// selected, while one carrying 1 selects 1.
void SettingsPanel::updateInputs(ChartSettingsInputs inputs)
{
    if (inputs.riseFallColorType != m_inputs.riseFallColorType)
        m_colorType = inputs.riseFallColorType;
    if (inputs.showCrossInfoPanel != m_inputs.showCrossInfoPanel) {
        m_showCrossInfoPanel = inputs.showCrossInfoPanel;
        if (m_switch)
            m_switch->setValue(m_showCrossInfoPanel);
    }
    // Replaced last because the comparisons above need the old inputs. The callbacks are looked up
    // in m_inputs when they fire, so new ones take over without reconnecting.
    m_inputs = std::move(inputs);
    for (QWidget* c : std::as_const(m_cards))
        c->update();
}

// Reports on each call, even when scheme is the one already selected. The panel's own value and
// the repaint come first, so the cards do not wait for the owner.
void SettingsPanel::tapCard(int scheme)
{
    m_colorType = scheme;
    for (QWidget* c : std::as_const(m_cards))
        c->update();
    if (m_inputs.onColorTypeChanged)
        m_inputs.onColorTypeChanged(scheme);
}

// ---- menu ----

namespace {

class SettingsTitle : public QWidget {
public:
    using QWidget::QWidget;
    // Static so that either form can be measured without switching to it. The compact form is 20
    // px; a 28 px text makes the full one 52.
    [[nodiscard]] static int widthFor(bool compact)
    {
        return compact ? 2 + 16 + 2 : 16 + 4 + QFontMetrics(uiFont(14)).horizontalAdvance(QStringLiteral("设置")) + 4;
    }
    QSize sizeHint() const override { return {widthFor(m_compact), 28}; }
    void setCompact(bool compact)
    {
        // An unchanged form must not ask for a new layout: the bar calls this while it fits its
        // widgets.
        if (compact == m_compact)
            return;
        m_compact = compact;
        updateGeometry();
        update();
    }
    [[nodiscard]] bool isCompact() const { return m_compact; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = SkinMgr::onSurfaceLow();
        paintIcon(p, QStringLiteral("assets/mono_svg/set_01.svg"), QRectF(2, (height() - 16) / 2.0, 16, 16), c);
        if (m_compact)
            return;
        p.setPen(c);
        p.setFont(uiFont(14));
        p.drawText(QRect(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("设置"));
    }

private:
    bool m_compact = false;
};

} // namespace

ChartSettingsMenu::ChartSettingsMenu(ChartSettingsInputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("chartSettingsMenu"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    ExpandableMenu::Options o;
    // m_title is declared as a plain QWidget but is a SettingsTitle from here on; the static_casts
    // in setCompact and isCompact rely on it.
    m_title = new SettingsTitle;
    o.titleWidget = m_title;
    o.showArrow = false;
    o.showHoverBackground = true;
    o.menuWidth = kMenuWidth;
    o.menuOffsetX = kMenuOffsetX;
    o.menuPadding = QMargins(0, 13, 0, 4);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Measured once, at construction. A window of 100 px or less is taken as not yet laid out and
    // the screen's available height is used, or 800 without a screen. A height of 1000 gives a
    // menu of up to 700, and the panel's body up to 420.
    const int windowHeight = window() && window()->height() > 100 ? window()->height() : (screen ? screen->availableGeometry().height() : 800);
    o.maxMenuHeight = windowHeight * 0.7;
    o.onExpandChanged = [](bool open) {
        if (open)
            ChartPeriodSwitchLog::step(QStringLiteral("MULTI_GLOBAL_SETTINGS"), QStringLiteral("open settings menu"));
    };
    const double maxHeight = o.maxMenuHeight;
    m_menu = new ExpandableMenu(
        QString(),
        [this, maxHeight](ExpandableMenu::SelectItem) {
            // Runs when the content is built, so a provider set after construction is still used,
            // and what it returns replaces the stored inputs.
            if (m_provider)
                m_inputs = m_provider();
            auto* panel = new SettingsPanel(m_inputs);
            panel->setMaxHeight(int(maxHeight));
            return panel;
        },
        o, this);
    lay->addWidget(m_menu);
}

void ChartSettingsMenu::setCompact(bool compact)
{
    // With a 28 px text the compact title is 32 px narrower, so the offset goes from -400 to -432;
    // switching back restores -400.
    auto* title = static_cast<SettingsTitle*>(m_title);
    title->setCompact(compact);
    setToolTip(compact ? QStringLiteral("设置") : QString());
    // The drop-down keeps its place against the gear's right end.
    m_menu->setMenuOffsetX(kMenuOffsetX - (SettingsTitle::widthFor(false) - SettingsTitle::widthFor(compact)));
    // Each level's layout keeps the size it measured until told: say so all the way up.
    m_menu->updateGeometry();
    updateGeometry();
}

// Swaps the title's present width for the one asked about and keeps whatever the menu adds around
// it. A hint of 60 with the 52 px title gives 60 - 52 + 20 = 28 for the compact form.
int ChartSettingsMenu::widthFor(bool compact) const
{
    return sizeHint().width() - m_title->sizeHint().width() + SettingsTitle::widthFor(compact);
}

bool ChartSettingsMenu::isCompact() const { return static_cast<SettingsTitle*>(m_title)->isCompact(); }

// Null while the menu has no panel. Otherwise the SettingsPanel is looked up among the descendants
// of the menu's own panel widget.
SettingsPanel* ChartSettingsMenu::panel() const
{
    QWidget* p = m_menu->panel();
    return p ? p->findChild<SettingsPanel*>() : nullptr;
}

} // namespace app::chart
