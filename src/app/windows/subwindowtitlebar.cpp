/*
 * Builds the float window's title bar and the settings menu its gear opens, and moves the window
 * when the middle of the bar is dragged. The menu's controls change the shared
 * SubWindowAppearance, the skin or the window's pinning first, then send the changed setting to
 * the main window through SubToMainChannel. Label colours and most icons are set from the skin by
 * refresh and refreshSkin, which are registered with SkinMgr to run again. The bar owns the
 * collapse controller and makes it the active one, so that drags here, edge resizes and the
 * pointer leaving the menu reach the same object.
 */
#include "app/windows/subwindowtitlebar.h"

#include "app/news/newsmajorrequest.h"
#include "app/newsview/newsitemviews.h"
#include "app/windows/aloneoverlaymenu.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowcollapse.h"
#include "corekit/console.h"
#include "platform/platform.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace app {
namespace {

// The pixmap is made for the label's pixel ratio at the time of the call; the label itself keeps
// its size in logical pixels.
void setSvg(QLabel* label, const QString& path, int size)
{
    label->setFixedSize(size, size);
    label->setPixmap(SvgIcon::pixmap(path, QSize(size, size), label->devicePixelRatioF()));
}

// The choice is made once, at the call, so an icon has to be set again after a skin change.
QString themed(const char* light, const char* dark)
{
    return QString::fromLatin1(SkinMgr::isDark() ? dark : light);
}

// Colour is left to paintText. A label added to list is recoloured by the menu's refresh; parent
// may be null when a menu row takes the label over later.
QLabel* makeText(const QString& text, int px, QWidget* parent, QList<QLabel*>* list = nullptr)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(QFont::Normal);
    l->setFont(f);
    if (list)
        list->push_back(l);
    return l;
}

void paintText(QLabel* l)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    l->setPalette(pal);
}

// The empty middle of the bar: drags the window, a double click brings the main window.
class DragArea : public QWidget {
public:
    explicit DragArea(SubWindowTitleBar* bar) : QWidget(bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("subDragArea"));
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_bar->onDragStart();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_bar->onDragUpdate();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_bar->onDragEnd();
        e->accept();
    }
    // Qt sends press, release, double click, release. The first pair starts and ends a drag; the
    // base handler, which would call mousePressEvent, is not run here, so moves during the second
    // click find no stored drag and onDragUpdate returns.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        corekit::Console::info(QStringLiteral("双击拖动条"));
        m_bar->showMainWindow();
        e->accept();
    }

private:
    SubWindowTitleBar* m_bar;
};

// A chip of the skin segment: the selected one on the highlight, the other lit while hovered;
// the fill moves between them over 200 ms.
class ThemeChip : public HoverWidget {
public:
    // Takes over icon, while the menu keeps a pointer to it for changing the picture. The fill
    // starts at its target, so there is no fade on creation.
    ThemeChip(QLabel* icon, std::function<void()> onTap, QWidget* parent) : HoverWidget(parent)
    {
        takeTaps(std::move(onTap));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 6, 0, 6);
        l->addStretch(1);
        icon->setParent(this);
        l->addWidget(icon);
        l->addStretch(1);
        m_fade.setDuration(200);
        m_fade.setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_fill = v.value<QColor>();
            update();
        });
        m_fill = target();
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        retarget();
    }
    [[nodiscard]] bool selected() const { return m_selected; }
    // What the chip is drawn with now, and what it is moving to.
    [[nodiscard]] QColor fill() const { return m_fill; }
    // The skin's surface colour, with alpha telling the states apart: unchanged when selected, 128
    // when only hovered, 0 otherwise.
    [[nodiscard]] QColor target() const
    {
        // Hovered: half-way to the selected look, which is what the segment's panel sets off.
        QColor c = SkinMgr::surface();
        if (!m_selected)
            c.setAlpha(isHovered() ? 128 : 0);
        return c;
    }

protected:
    void hoverChanged(bool) override { retarget(); }
    void paintEvent(QPaintEvent*) override
    {
        if (m_fill.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 25, 25);
        p.fillPath(path, m_fill);
    }

private:
    // Runs on selection, on hover and, through setSelected, on a refresh, so a fade may be under
    // way: it is stopped and the new one starts from the colour now drawn.
    void retarget()
    {
        const QColor to = target();
        // Being at the target is not enough to return: a fade still running would carry the fill
        // on to its old end.
        if (to == m_fill && m_fade.state() != QAbstractAnimation::Running)
            return;
        m_fade.stop();
        // A hidden chip takes the colour at once; the refresh in the menu's constructor comes this
        // way and causes no fade.
        if (!isVisible()) {
            m_fill = to;
            update();
            return;
        }
        // From full transparency the fade starts with the target's own RGB, so only alpha changes
        // and no tint of an earlier colour shows on the way.
        m_fade.setStartValue(m_fill.alpha() == 0 ? QColor(to.red(), to.green(), to.blue(), 0) : m_fill);
        m_fade.setEndValue(to);
        m_fade.start();
    }

    bool m_selected = false;
    QColor m_fill;
    QVariantAnimation m_fade;
};

// The ground behind the two chips. Its radius of 27 is the chips' 25 plus the segment's margin of
// 2, which keeps the two outlines parallel.
class SegmentPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 27, 27);
        p.fillPath(path, SkinMgr::surfaceLight());
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 0.5), SkinMgr::outLine());
    }
};

// content becomes the parent of both labels, which arrive without one; the caller may keep its
// pointers to change picture and words later. The text takes the spare width.
QWidget* menuRow(QLabel* icon, QLabel* text, std::function<void()> onTap, const QString& name, QWidget* parent)
{
    auto* content = new QWidget;
    auto* l = new QHBoxLayout(content);
    l->setContentsMargins(0, 12, 0, 12);
    l->setSpacing(6);
    icon->setParent(content);
    text->setParent(content);
    l->addWidget(icon);
    l->addWidget(text, 1);
    HoverLightContainer::Options o;
    o.padding = QMargins(0, 0, 3, 0);
    o.margin = QMargins(-3, 0, 3, 0);
    o.onTap = std::move(onTap);
    o.borderRadius = 6;
    auto* row = new HoverLightContainer(content, o, parent);
    row->setObjectName(name);
    // The row spans the menu; its icon and text start at the left.
    row->layout()->setAlignment(content, Qt::Alignment());
    return row;
}

} // namespace

// A filled disc with a ring over it, both centred on c. Saving and restoring the painter keeps the
// caller's pen, brush and hints as they were.
void HollowCircleSliderThumbShape::paint(QPainter& p, QPointF c) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor);
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(borderColor, borderWidth));
    p.drawEllipse(c, ringRadius, ringRadius);
    p.restore();
}

SubWindowOpacitySlider::SubWindowOpacitySlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("subOpacitySlider"));
    setRange(0, 1000);
    setFixedHeight(HollowCircleSliderThumbShape::preferredSize().height() + 4);
}

// Draws the whole control in place of the style. The track is inset by 8 at both ends: at width
// 216 it runs from 8 to 208, and value 250 puts the knob at 8 + 200 × 0.25 = 58.
void SubWindowOpacitySlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = 8;
    const double y = height() / 2.0;
    const double x0 = r;
    const double x1 = width() - r;
    // The lower bound of 1 keeps an empty range from dividing by zero.
    const double t = (value() - minimum()) / double(std::max(1, maximum() - minimum()));
    const double kx = x0 + (x1 - x0) * t;
    QColor inactive = SkinMgr::onSurface();
    inactive.setAlphaF(0.25f);
    p.setPen(Qt::NoPen);
    p.setBrush(inactive);
    p.drawRoundedRect(QRectF(x0, y - 2, x1 - x0, 4), 2, 2);
    p.setBrush(SkinMgr::primary());
    p.drawRoundedRect(QRectF(x0, y - 2, kx - x0, 4), 2, 2);
    HollowCircleSliderThumbShape knob;
    knob.borderColor = SkinMgr::primary();
    knob.fillColor = SkinMgr::isDark() ? Qt::black : Qt::white;
    knob.paint(p, QPointF(kx, y));
}

MainWindowRecallHint::MainWindowRecallHint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindowRecallHint"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(10, 9, 10, 9);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    const QString accent = SkinMgr::primary().name();
    m_text->setText(QStringLiteral("<span style=\"color:%1;font-size:12px;font-weight:500\">双击</span>"
                                   "<span style=\"color:#A1A4B3;font-size:11px\">顶部拖动栏主窗口可快速唤回</span>")
                        .arg(accent));
    l->addWidget(m_text);
}

void MainWindowRecallHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = SkinMgr::primary();
    fill.setAlphaF(SkinMgr::isDark() ? 0.10f : 0.06f);
    QColor border = SkinMgr::primary();
    border.setAlphaF(0.14f);
    QPainterPath path;
    // The inset is half the 0.5 pen width, so the border is not cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 0.5));
    p.drawPath(path);
}

// ---------------------------------------------------------------------------------------

SubWindowSettingsMenu::SubWindowSettingsMenu(qint64 windowId, bool pinned, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), m_windowId(windowId), m_pinned(pinned), m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("subSettingsMenu"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(0);
    auto& look = SubWindowAppearance::instance();

    col->addWidget(makeText(QStringLiteral("背景透明度"), 14, this, &m_texts));
    col->addSpacing(4);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->setSpacing(6);
    m_opacityIcon = new QLabel(this);
    m_slider = new SubWindowOpacitySlider(this);
    // Set before valueChanged is connected, so restoring the stored opacity does not run
    // onSliderMoved and write it back.
    m_slider->setOpacityValue(look.backgroundOpacity());
    m_percent = makeText({}, 13, this, &m_texts);
    m_percent->setObjectName(QStringLiteral("subOpacityPercent"));
    m_percent->setFixedWidth(42);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    opacityRow->addWidget(m_opacityIcon);
    opacityRow->addWidget(m_slider, 1);
    opacityRow->addWidget(m_percent);
    col->addLayout(opacityRow);
    connect(m_slider, &QSlider::valueChanged, this, [this](int) { onSliderMoved(m_slider->opacityValue()); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { onSliderReleased(); });
    col->addSpacing(8);

    col->addWidget(makeText(QStringLiteral("外观"), 14, this, &m_texts));
    col->addSpacing(8);
    auto* segment = new SegmentPanel(this);
    auto* seg = new QHBoxLayout(segment);
    seg->setContentsMargins(2, 2, 2, 2);
    seg->setSpacing(4);
    m_lightIcon = new QLabel;
    m_darkIcon = new QLabel;
    m_lightChip = new ThemeChip(m_lightIcon, [this] { applyTheme(0); }, segment);
    m_lightChip->setObjectName(QStringLiteral("subThemeLight"));
    m_darkChip = new ThemeChip(m_darkIcon, [this] { applyTheme(1); }, segment);
    m_darkChip->setObjectName(QStringLiteral("subThemeDark"));
    seg->addWidget(m_lightChip, 1);
    seg->addWidget(m_darkChip, 1);
    col->addWidget(segment);
    col->addSpacing(24);

    // Adds a labelled switch to the column. out is the member the matching setter uses later. The
    // inner lambda copies apply because it outlives the constructor, whose locals the outer one
    // holds by reference.
    auto switchRow = [&](const QString& text, bool value, const char* name, CustomSwitchAdvanced*& out,
                         void (SubWindowSettingsMenu::*apply)(bool), int after) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeText(text, 14, this, &m_texts), 1);
        out = new CustomSwitchAdvanced(value, this);
        out->setObjectName(QString::fromLatin1(name));
        connect(out, &CustomSwitchAdvanced::changed, this, [this, apply](bool v) { (this->*apply)(v); });
        row->addWidget(out);
        col->addLayout(row);
        col->addSpacing(after);
    };
    switchRow(QStringLiteral("只看重要"), look.onlyPushImportant(), "subOnlyImportant", m_important,
              &SubWindowSettingsMenu::setOnlyImportant, 24);
    switchRow(QStringLiteral("卡片背景模式"), look.cardColorMode(), "subCardColor", m_cardColor,
              &SubWindowSettingsMenu::setCardColorMode, 24);
    switchRow(QStringLiteral("字体投影"), look.fontShadow(), "subFontShadow", m_shadow, &SubWindowSettingsMenu::setFontShadow,
              16);
    col->addWidget(new Divider(this));
    col->addSpacing(12);
    col->addWidget(makeText(QStringLiteral("窗口"), 14, this, &m_texts));
    col->addSpacing(8);

    m_pinIcon = new QLabel;
    m_pinText = makeText({}, 14, nullptr, &m_texts);
    m_pinText->setObjectName(QStringLiteral("subPinText"));
    col->addWidget(menuRow(m_pinIcon, m_pinText, [this] { togglePin(); }, QStringLiteral("subPin"), this));
    m_exitIcon = new QLabel;
    auto* exitText = makeText(QStringLiteral("退出浮窗"), 14, nullptr, &m_texts);
    col->addWidget(menuRow(m_exitIcon, exitText, [this] {
        AloneOverlayMenu::hide();
        if (m_onExit)
            m_onExit();
    }, QStringLiteral("subExit"), this));
    col->addSpacing(10);
    col->addWidget(new MainWindowRecallHint(this));
    // Comes last because it uses the labels, chips and icons made above.
    refresh();
    SkinMgr::follow(this, [this] { refresh(); });
}

// Brings the menu in line with the skin, the stored opacity and m_pinned. It changes no setting,
// so the setters can call it freely.
void SubWindowSettingsMenu::refresh()
{
    for (QLabel* l : std::as_const(m_texts))
        paintText(l);
    setSvg(m_opacityIcon, themed("assets/svg/sub_opacity.svg", "assets/dark/dark_sub_opacity.svg"), 20);
    setSvg(m_lightIcon, themed("assets/svg/sub_them_bright.svg", "assets/dark/dark_sub_them_bright.svg"), 20);
    setSvg(m_darkIcon, themed("assets/svg/sub_them_mun.svg", "assets/dark/dark_sub_them_mun.svg"), 20);
    static_cast<ThemeChip*>(m_lightChip)->setSelected(!SkinMgr::isDark());
    static_cast<ThemeChip*>(m_darkChip)->setSelected(SkinMgr::isDark());
    // Rounding matters: 0.57 × 100 comes out just under 57 in binary, and truncation would show
    // 56%.
    m_percent->setText(QStringLiteral("%1%").arg(std::lround(SubWindowAppearance::instance().backgroundOpacity() * 100)));
    if (m_pinned) {
        setSvg(m_pinIcon, QStringLiteral("assets/svg/svg_top01.svg"), 24);
        m_pinText->setText(QStringLiteral("取消置顶"));
    } else {
        setSvg(m_pinIcon, themed("assets/svg/svg_top.svg", "assets/dark/window_pin.svg"), 24);
        m_pinText->setText(QStringLiteral("置顶浮窗"));
    }
    setSvg(m_exitIcon, themed("assets/svg/alone_icon.svg", "assets/dark/dark_alone_icon.svg"), 24);
}

// Callers pass a record with just the changed key; the three nullopt leave position, size and
// always-on-top out of the report. Without a channel the report is dropped and the local change
// stands.
void SubWindowSettingsMenu::notify(const ordered_json& state)
{
    if (auto* channel = SubToMainChannel::instance())
        channel->notifySubWindowPositionUpdate(m_windowId, std::nullopt, std::nullopt, std::nullopt, state);
}

// Changes the look while the slider moves and sends nothing. The opacity is kept in whole
// percents: 0.567 becomes 0.57.
void SubWindowSettingsMenu::onSliderMoved(double v)
{
    SubWindowAppearance::instance().setBackgroundOpacity(std::round(v * 100) / 100);
    refresh();
}

// One report when the drag ends instead of one for each step on the way.
void SubWindowSettingsMenu::onSliderReleased() { notify({{"opacity", m_slider->opacityValue()}}); }

// The chips pass 0 for light and 1 for dark. The skin is switched first, since refresh reads
// SkinMgr::isDark().
void SubWindowSettingsMenu::applyTheme(int index)
{
    SkinMgr::setSkinIndex(index);
    refresh();
    notify({{"themeIndex", index}});
}

// Stores and reports the flag, then brings the news list in line: turning it on requests the
// important items and replaces the cache when they arrive; turning it off has SubNewsMag refresh
// without a request made here.
void SubWindowSettingsMenu::setOnlyImportant(bool v)
{
    m_important->setValue(v);
    SubWindowAppearance::instance().setOnlyPushImportant(v);
    notify({{"onlyPushImportant", v}});
    if (v) {
        QPointer<SubWindowSettingsMenu> self(this);
        NewsMajorRequestMag::instance().reqImportantQuvioNow([](QList<NewsModelPtr> items) {
            // The list lives on after the menu closes.
            SubNewsMag::instance().replaceImportantCacheNewestFirst(items);
        });
    } else {
        SubNewsMag::instance().refreshAfterOnlyImportantToggle();
    }
}

// Like setFontShadow below, needs no work on the news list: the switch, the shared appearance and
// the report are all it touches.
void SubWindowSettingsMenu::setCardColorMode(bool v)
{
    m_cardColor->setValue(v);
    SubWindowAppearance::instance().setCardColorMode(v);
    notify({{"cardColorMode", v}});
}

void SubWindowSettingsMenu::setFontShadow(bool v)
{
    m_shadow->setValue(v);
    SubWindowAppearance::instance().setFontShadow(v);
    notify({{"fontShadow", v}});
}

void SubWindowSettingsMenu::togglePin()
{
    AloneOverlayMenu::hide();
    const bool next = !m_pinned;
    // The new state is taken over only once the engine accepts it; on refusal m_pinned stays as it
    // was and nothing is reported.
    if (!platform::Platform::instance().multiWindows().setAlwaysOnTop(m_windowId, next))
        return;
    m_pinned = next;
    refresh();
    notify({{"isAlwaysOnTop", next}});
}

// ---------------------------------------------------------------------------------------

SubWindowTitleBar::SubWindowTitleBar(qint64 windowId, QWidget* parent) : QWidget(parent), m_windowId(windowId)
{
    setObjectName(QStringLiteral("subWindowTitleBar"));
    setFixedHeight(kHeight);
    m_service.initialize();
    SubWindowCollapseController::Hooks hooks;
    hooks.frame = [this] { return m_service.getWindowInfo(); };
    hooks.move = [this](QPointF p) { m_service.setWindowPosition(p); };
    // An unknown cursor comes as (0, 0); the controller gets no value then, rather than the
    // screen's corner.
    hooks.cursor = [this]() -> std::optional<QPointF> {
        const QPointF c = m_service.getCursorScreenPosition();
        return c == QPointF(0, 0) ? std::nullopt : std::optional<QPointF>(c);
    };
    hooks.menuShowing = [] { return AloneOverlayMenu::isMenuShowing(); };
    m_collapse = std::make_unique<SubWindowCollapseController>(std::move(hooks), nullptr);
    m_collapse->initialize();
    // Lets code with no link to this bar, such as the resize layer, reach the controller through
    // active().
    SubWindowCollapseController::setActive(m_collapse.get());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    auto* logo = new QLabel(this);
    setSvg(logo, QStringLiteral("assets/svg/sub_logo.svg"), 18);
    row->addWidget(logo, 0, Qt::AlignBottom);
    row->addSpacing(4);
    m_name = makeText(QStringLiteral("Quvio"), 14, this);
    m_name->setObjectName(QStringLiteral("subProductName"));
    row->addWidget(m_name, 0, Qt::AlignBottom);
    m_drag = new DragArea(this);
    row->addWidget(m_drag, 1);
    m_gearIcon = new QLabel;
    HoverLightContainer::Options o;
    o.padding = QMargins(2, 2, 2, 2);
    o.onTap = [this] { showSettingsMenu(); };
    auto* gear = new HoverLightContainer(m_gearIcon, o, this);
    gear->setObjectName(QStringLiteral("subGear"));
    m_gear = gear;
    row->addWidget(m_gear, 0, Qt::AlignBottom);
    refreshSkin();
    SkinMgr::follow(this, [this] { refreshSkin(); });
}

// The active slot is cleared only if it still holds this controller, so one set by a later bar is
// left in place.
SubWindowTitleBar::~SubWindowTitleBar()
{
    if (SubWindowCollapseController::active() == m_collapse.get())
        SubWindowCollapseController::setActive(nullptr);
    m_collapse->dispose();
}

void SubWindowTitleBar::refreshSkin()
{
    paintText(m_name);
    setSvg(m_gearIcon, themed("assets/svg/sub_seting.svg", "assets/dark/dark_sub_seting.svg"), 20);
}

// Gives a point in the top window's coordinates, 6 below the gear and kMenuWidth to the left of
// its right edge, so a menu whose top left is put there ends flush with the gear.
QPoint SubWindowTitleBar::menuAnchorBottomRight() const
{
    const QWidget* top = window();
    const QRect g(m_gear->mapTo(top, QPoint(0, 0)), m_gear->size());
    return {g.x() + g.width() - kMenuWidth, g.y() + g.height() + 6};
}

void SubWindowTitleBar::showSettingsMenu()
{
    auto& engine = platform::Platform::instance().multiWindows();
    // Asked at each opening, so the pin row starts from the window's present state; unknown counts
    // as not pinned.
    const bool pinned = engine.isAlwaysOnTop(m_windowId).value_or(false);
    // The exit callback is held by the menu, so it checks that the bar still exists before using
    // it.
    QPointer<SubWindowTitleBar> self(this);
    auto* content = new SubWindowSettingsMenu(m_windowId, pinned, [self] {
        if (self)
            self->exitFloatWindow();
    });
    AloneOverlayMenu::Extra extra;
    extra.menuHeight = kMenuHeight;
    extra.onWindowExit = [] {
        if (auto* c = SubWindowCollapseController::active())
            c->handleMouseExit();
    };
    AloneOverlayMenu::show({content}, this, menuAnchorBottomRight(), kMenuWidth, std::move(extra));
}

// Position, size and always-on-top are read and reported while the window still exists; the close
// comes after.
void SubWindowTitleBar::exitFloatWindow()
{
    const SubWindowInfo info = m_service.getWindowInfo();
    const bool onTop = m_service.isAlwaysOnTop();
    if (auto* channel = SubToMainChannel::instance())
        channel->notifySubWindowClose(m_windowId, onTop, info.position, info.size);
    const qint64 id = m_windowId;
    // The application is the timer's context and the lambda holds just the id, so the close still
    // runs if this bar is destroyed during the delay.
    QTimer::singleShot(kExitDelayMs, QCoreApplication::instance(), [id] { platform::Platform::instance().multiWindows().close(id); });
}

void SubWindowTitleBar::showMainWindow()
{
    if (auto* channel = SubToMainChannel::instance())
        channel->showMainWindow();
}

// Stores cursor and frame as the drag's fixed reference. If the engine has no frame, position and
// size stay empty and onDragUpdate does nothing.
void SubWindowTitleBar::onDragStart()
{
    m_collapse->onWindowMove();
    m_dragCursor = m_service.getCursorScreenPosition();
    const auto frame = platform::Platform::instance().multiWindows().frame(m_windowId);
    if (frame) {
        m_dragPosition = frame->topLeft();
        m_dragSize = frame->size();
    }
}

// Places the window at its start plus the cursor's whole travel, so rounding does not add up from
// step to step. From cursor (500, 20) and window (300, 10), a cursor at (530, 45) gives (330, 35).
// The size is the one stored at the start.
void SubWindowTitleBar::onDragUpdate()
{
    if (!m_dragCursor || !m_dragPosition || !m_dragSize)
        return;
    m_collapse->onWindowMove();
    const QPointF c = m_service.getCursorScreenPosition();
    // An unknown cursor skips the step; computing with (0, 0) would make the window jump.
    if (c == QPointF(0, 0))
        return;
    const double left = std::round(c.x() - m_dragCursor->x() + m_dragPosition->x());
    const double top = std::round(c.y() - m_dragCursor->y() + m_dragPosition->y());
    platform::Platform::instance().multiWindows().setFrame(m_windowId, QRectF(QPointF(left, top), *m_dragSize));
}

// Also runs on the second release of a double click, when there is nothing left to clear;
// onWindowMoved is called then too.
void SubWindowTitleBar::onDragEnd()
{
    m_dragCursor.reset();
    m_dragPosition.reset();
    m_dragSize.reset();
    m_collapse->onWindowMoved();
}

} // namespace app
