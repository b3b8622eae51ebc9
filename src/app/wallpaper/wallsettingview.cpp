/*
 * Builds the panel in which the wallpaper's style, four text colours, two opacities, font size and
 * two switches are edited, along with the small controls it needs. The view keeps a working copy
 * of the settings in its members: a control reports a change, a setter stores it, and rebuild()
 * pushes the whole state back into the controls. Edited colours, opacities and size are saved on
 * Apply, while the switches write to local storage at once. The sections must exist before the
 * first rebuild(), which dereferences their widgets. The style list and its folder arrive later,
 * through the event loop.
 */
#include "app/wallpaper/wallsettingview.h"

#include "app/wallpaper/wallpapergenerator.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace app {

using corekit::LocalStorageUtil;

namespace {

// Storage keys of the two switches. Renaming one orphans the stored value, and the switch then
// falls back to off.
constexpr const char* kGlassKey = "enableGlassBackground";
constexpr const char* kMottoKey = "enableMotto";
// Indexed like m_colours: title, time, date, body. _loadFromManager(), _initSettings() and
// _toSettings() rely on the same order, and each label doubles as its menu's object name.
const char* const kColourLabels[4] = {"标题颜色", "时间颜色", "日期颜色", "正文颜色"};

// The colour row's header: an 18 x 18 swatch and the colour's code.
class WallColourHead : public QWidget {
public:
    explicit WallColourHead(QWidget* parent = nullptr) : QWidget(parent)
    {
        // buildColourSection() repeats this width of 110 when it lines the colour panel up with
        // the header's right edge, so the two must change together.
        setFixedSize(110, 28);
        SkinMgr::follow(this, [this] { update(); });
    }
    void setColour(const QColor& c)
    {
        m_colour = c;
        // Exposes the painted code as a property, so it can be read from outside without looking
        // at pixels.
        setProperty("code", WallPaperSettingMag::_colorToHex(c));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF swatch(8, (height() - 18) / 2.0, 18, 18);
        p.setPen(QPen(SkinMgr::outLine(), 1));
        p.setBrush(m_colour);
        // A 1 px pen is centred on its path; the half-pixel inset keeps the outline inside the 18
        // x 18 square.
        p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(SkinMgr::onSurface());
        p.setFont(FontTable::uiFont(14, 400));
        // The text starts at 34: 8 of margin, 18 of swatch and 8 of gap.
        p.drawText(QRectF(34, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   WallPaperSettingMag::_colorToHex(m_colour));
    }

private:
    QColor m_colour;
};

// A style tile: the 54 x 54 picture (radius 8) and a one-line title under it, 72 wide.
class WallStyleTileFace : public QWidget {
public:
    // The selection is fixed for the life of a tile. When it changes, rebuildTiles() makes new
    // tiles, and each new one asks for its thumbnail again.
    WallStyleTileFace(const WallpaperStyleItem& style, bool selected, QWidget* parent = nullptr)
        : QWidget(parent), m_style(style), m_selected(selected)
    {
        setFixedSize(72, 88);
        // Clicks and hovering have to reach the HoverLightContainer around the face, which owns
        // the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        SkinMgr::follow(this, [this] {
            const QString light = m_selected ? QStringLiteral("assets/svg/computer02.svg") : QStringLiteral("assets/svg/computer01.svg");
            const QString dark = m_selected ? QStringLiteral("assets/dark/dark_computer02.svg") : QStringLiteral("assets/dark/dark_computer01.svg");
            m_icon = SkinMgr::assetPath(light, dark);
            update();
        });
        // Only absolute http and https addresses go to the loader: the list is remote.
        const QString thumb = m_style.thumbUrl.value_or(QString());
        // A style without imageUrl is never fetched, even if it carries a thumbnail address; it
        // shows the computer icon instead.
        if (m_style.imageUrl && WallpaperStyleDownloadMag::isFetchableUrl(thumb)) {
            setProperty("thumbRequested", thumb);
            // The answer may come after rebuildTiles() has thrown this tile away, so it is checked
            // through a guarded pointer.
            QPointer<WallStyleTileFace> self(this);
            MyCachedNetworkImage::loader()(QUrl(thumb), this, [self](bool ok, QByteArray bytes) {
                if (!self || !ok)
                    return;
                // Bytes that don't decode give a null image, which leaves hasThumb() false and the
                // tinted placeholder in place.
                self->m_thumb = QImage::fromData(bytes);
                self->update();
            });
        }
    }
    [[nodiscard]] bool hasThumb() const { return !m_thumb.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centred across the tile: (72 - 54) / 2 = 9 from the left and 6 from the top, which
        // leaves the title its strip from 64 down.
        const QRectF pic((width() - 54) / 2.0, 6, 54, 54);
        QPainterPath clip;
        clip.addRoundedRect(pic, 8, 8);
        if (!m_thumb.isNull()) {
            // The save and restore pair confines the clip to the picture; otherwise the title
            // below it would be cut away.
            p.save();
            p.setClipPath(clip);
            // Covers the square, cropping the longer side.
            const QSizeF s = QSizeF(m_thumb.size()).scaled(pic.size(), Qt::KeepAspectRatioByExpanding);
            // A 200 x 100 picture scales to 108 x 54 and is centred on the square, so 27 is
            // clipped off on the left and on the right.
            p.drawImage(QRectF(pic.center().x() - s.width() / 2, pic.center().y() - s.height() / 2, s.width(), s.height()), m_thumb);
            p.restore();
        } else {
            // Placeholder for a missing picture. A style that has an imageUrl but no thumbnail yet
            // shows the bare tint; the icon is kept for styles with no image at all.
            p.setPen(Qt::NoPen);
            QColor tint = SkinMgr::primary();
            tint.setAlphaF(SkinMgr::isDark() ? 0.18 : 0.10);
            p.setBrush(tint);
            p.drawPath(clip);
            if (!m_style.imageUrl)
                SvgIcon::paint(p, m_icon, QRectF(pic.center() - QPointF(14, 14), QSizeF(28, 28)), std::nullopt);
        }
        if (m_selected) {
            p.setPen(QPen(SkinMgr::primary(), 2));
            p.setBrush(Qt::NoBrush);
            // The 2 px pen runs along a path inset by 1, so its outer edge meets the picture's
            // edge; the radius drops from 8 to 7 to stay concentric.
            p.drawRoundedRect(pic.adjusted(1, 1, -1, -1), 7, 7);
        }
        QFont f = FontTable::uiFont(12, m_selected ? 600 : 400);
        p.setFont(f);
        p.setPen(m_selected ? SkinMgr::primary() : SkinMgr::onSurface());
        const QRectF text(2, 64, width() - 4, 20);
        // Measured with the font that is painted, since the selected title is bolder and therefore
        // wider.
        p.drawText(text, Qt::AlignCenter, QFontMetrics(f).elidedText(m_style.title, Qt::ElideRight, int(text.width())));
    }

private:
    WallpaperStyleItem m_style;
    bool m_selected;
    QString m_icon;
    QImage m_thumb;
};

// Callers cast the returned widget's layout to QVBoxLayout without a check, so the layout made
// here has to remain one.
QWidget* wallSettingSection(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(8);
    return w;
}

// right may be null, which gives a heading with text only. Otherwise the row takes it over as a
// child, whatever parent it was created with.
QWidget* wallSettingHeading(const QString& left, QWidget* right, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(wallpaperLabel(left, 15, 600, SkinRole::onSurface, w));
    row->addStretch(1);
    if (right)
        row->addWidget(right);
    return w;
}

} // namespace

// ---- ColorPicker ---------------------------------------------------------------------

const QList<QRgb>& ColorPicker::palette()
{
    // Built once, on first use, and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<QRgb> colours = [] {
        const QRgb rows[8][10] = {
            {0x000000, 0x141722, 0x2A2E39, 0x444651, 0x5E606B, 0x797B86, 0x9698A1, 0xB3B5BE, 0xD2D4DC, 0xFFFFFF},
            {0xF62839, 0xFF7022, 0xD28E52, 0x4CAC51, 0x0CA68B, 0x00D2DA, 0x5E8AFF, 0x8164FB, 0x9D4FFF, 0xFF5AB1},
            {0xFFA5AD, 0xFFCBB0, 0xEFD4BC, 0xB6E8B9, 0x7DEEDA, 0x96E4E7, 0xA9BDF0, 0xBFB1FE, 0xD6B6FF, 0xFFB6DD},
            {0xFF7B87, 0xFFB086, 0xEDBA8D, 0x9EF1A2, 0x1AECC8, 0x66EAEF, 0x90AEFF, 0xA28DFF, 0xB77EFF, 0xFF73BD},
            {0xFF4151, 0xFFA474, 0xF1AD71, 0x73F87A, 0x11BD9F, 0x24D7DE, 0x648EFF, 0x8065F6, 0x984AFC, 0xFA49A6},
            {0xD9313F, 0xFF8F53, 0xF4A259, 0x4CD052, 0x07806B, 0x0CA7AD, 0x3A6AEC, 0x6143E2, 0x772ED4, 0xD92D88},
            {0x9D232D, 0xF47632, 0xED8E3A, 0x329837, 0x04594A, 0x067E83, 0x1F51D7, 0x472BBE, 0x5C1FA9, 0xB01B6A},
            {0x801922, 0xE65100, 0xF58018, 0x1D5E20, 0x00332A, 0x016064, 0x0C3299, 0x311A92, 0x4A158C, 0x880F4F},
        };
        QList<QRgb> out;
        // Flattens the table row by row and adds full alpha: 0xF62839 becomes 0xFFF62839. An index
        // into the list is therefore row x 10 + column, which swatchRect() undoes.
        for (const auto& row : rows)
            for (QRgb c : row)
                out << (0xFF000000u | c);
        return out;
    }();
    return colours;
}

ColorPicker::ColorPicker(QColor initial, std::function<void(QColor)> onPicked, QWidget* parent)
    : QWidget(parent), _currentColor(std::move(initial)), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("ColorPicker"));
    setFixedSize(int(kBoxWidth), kBoxHeight);
    SkinMgr::follow(this, [this] { update(); });
}

QRectF ColorPicker::swatchRect(int index) const
{
    // The gaps lie between columns only, one fewer than there are columns; the rest of the width
    // is shared equally. The division stays in floating point, so the last swatch ends at the
    // box's edge. With ten columns, index 23 falls in row 2, column 3, both counted from 0.
    const double side = (kBoxWidth - (kColumns - 1) * kGap) / kColumns;
    const int r = index / kColumns, c = index % kColumns;
    return {c * (side + kGap), r * (side + kGap), side, side};
}

// Finds the swatch equal to the current colour, or -1 when the colour isn't in the palette.
// QColor::rgb() ignores transparency, hence the separate alpha test: a translucent colour gets no
// frame even if its RGB matches.
int ColorPicker::framedIndex() const
{
    const QList<QRgb>& colours = palette();
    for (int i = 0; i < colours.size(); ++i)
        if (QColor::fromRgba(colours[i]).rgb() == _currentColor.rgb() && _currentColor.alpha() == 255)
            return i;
    return -1;
}

// An index outside the palette is ignored. The new colour is stored before the callback runs, and
// picking the current colour again still reports it.
void ColorPicker::pick(int index)
{
    if (index < 0 || index >= swatchCount())
        return;
    _currentColor = QColor::fromRgba(palette()[index]);
    update();
    if (m_onPicked)
        m_onPicked(_currentColor);
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int framed = framedIndex();
    for (int i = 0; i < swatchCount(); ++i) {
        const QRectF r = swatchRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(palette()[i]));
        p.drawRoundedRect(r, 3, 3);
        // The frame sits just outside the swatch so light and dark swatches both show it.
        if (i == framed) {
            p.setPen(QPen(SkinMgr::primary(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(-2, -2, 2, 2), 4, 4);
        } else if (SkinMgr::isDark() ? i == 0 : i == 9) {
            // The swatch of the ground's own colour gets a hairline so it can be seen.
            p.setPen(QPen(SkinMgr::outLine(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    }
}

void ColorPicker::mouseReleaseEvent(QMouseEvent* e)
{
    // Each swatch is grown by half the gap on its sides, so a click between two swatches still
    // picks one. Where grown areas touch, the lower index wins because the scan stops at the first
    // hit.
    for (int i = 0; i < swatchCount(); ++i)
        if (swatchRect(i).adjusted(-kGap / 2, -kGap / 2, kGap / 2, kGap / 2).contains(e->position())) {
            pick(i);
            return;
        }
}

// ---- the ring slider -----------------------------------------------------------------

void RingSliderThumbShape::paint(QPainter& p, QPointF centre) const
{
    // Leaves the caller's pen, brush and render hints as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(ringColor, ringWidth));
    p.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so half its width is taken off to keep the ring within
    // the disc: radius 8 and width 3 give 6.5, covering 5 to 8.
    const double r = radius - ringWidth / 2;
    p.drawEllipse(centre, r, r);
    p.restore();
}

WallOpacitySlider::WallOpacitySlider(int hundredths, QWidget* parent) : QWidget(parent), m_value(std::clamp(hundredths, 0, 100))
{
    setFixedHeight(24);
    setMinimumWidth(120);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

// Sets the value from code and emits nothing. rebuild() calls this while it answers moved(), so a
// signal from here would lead back into setOpacity().
void WallOpacitySlider::setHundredths(int v)
{
    v = std::clamp(v, 0, 100);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

// The inset of 8 on both sides equals the thumb's radius, so the thumb stays inside the widget at
// 0 and at 100. The minimum width of 1 keeps moveTo() from dividing by zero in a very narrow
// widget.
QRectF WallOpacitySlider::track() const { return {8, height() / 2.0 - 2, std::max(1.0, width() - 16.0), 4}; }

// Turns a pointer position into whole hundredths and emits moved() only when the value changes. In
// a widget 216 wide the track runs from 8 for 200, so x = 58 gives 50 / 200, which is 25.
// Positions beyond the ends are clamped to 0 and 100.
void WallOpacitySlider::moveTo(double x)
{
    const QRectF t = track();
    const int v = int(std::lround(std::clamp((x - t.left()) / t.width(), 0.0, 1.0) * 100));
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit moved(v);
}

// A press on the track jumps there at once, with no need to grab the thumb first.
void WallOpacitySlider::mousePressEvent(QMouseEvent* e) { moveTo(e->position().x()); }

void WallOpacitySlider::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        moveTo(e->position().x());
}

void WallOpacitySlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    // The inverse of moveTo(): with a track 200 wide, 25 lands at 8 + 50 = 58.
    const double x = t.left() + t.width() * m_value / 100.0;
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::surfaceLight());
    p.drawRoundedRect(t, 2, 2);
    p.setBrush(SkinMgr::primary());
    p.drawRoundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), 2, 2);
    RingSliderThumbShape{8, 3, SkinMgr::primary(), SkinMgr::popUpColor()}.paint(p, QPointF(x, height() / 2.0));
}

// ---- WallSettingView -----------------------------------------------------------------

QString WallSettingView::percentText(double opacity)
{
    // lround takes halves away from zero; 0.555 x 100 lands just above the half.
    return QString::number(std::lround(opacity * 100)) + QLatin1Char('%');
}

// The state is loaded before the sections are built, because the sliders and switches take their
// starting values from it. rebuild() comes after all the sections, as it touches widgets from each
// of them.
WallSettingView::WallSettingView(WallpaperViewDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("WallSettingView"));
    setFixedWidth(kWidth);
    setFixedHeight(kMaxHeight);
    m_glass = LocalStorageUtil::getBool(QString::fromLatin1(kGlassKey)).value_or(false);
    m_motto = LocalStorageUtil::getBool(QString::fromLatin1(kMottoKey)).value_or(false);
    m_selectedId = m_deps.styleMag().selectedStyleId();
    _loadFromManager();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(12);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("wallSettingScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A thin bar in the skin's line colour; the platform's own stays light in the dark skin.
    SkinMgr::follow(m_scroll, [bar = m_scroll->verticalScrollBar()] {
        bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
                                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                               .arg(SkinMgr::outLine().name(QColor::HexArgb)));
    });
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto* holder = new QWidget;
    auto* sections = new QVBoxLayout(holder);
    sections->setContentsMargins(0, 8, 0, 8);
    sections->setSpacing(20);
    sections->addWidget(buildStyleSection());
    sections->addWidget(buildColourSection());
    sections->addWidget(buildOpacitySection());
    sections->addWidget(buildFontSection());
    sections->addWidget(buildSwitchRow(QStringLiteral("毛玻璃背景"), QStringLiteral("assets/svg/wallpaper_glass.svg"),
                                       QStringLiteral("assets/dark/dark_wallpaper_glass.svg"), false));
    sections->addWidget(buildSwitchRow(QStringLiteral("每日格言"), QStringLiteral("assets/svg/motto.svg"),
                                       QStringLiteral("assets/dark/dark_motto.svg"), true));
    sections->addStretch(1);
    m_scroll->setWidget(holder);
    // Has to follow setWidget(), which turns the widget's background filling on.
    holder->setAutoFillBackground(false); // the panel's ground shows through
    col->addWidget(m_scroll, 1);

    auto* footer = wallpaperFooter(QStringLiteral("恢复默认"), [this] {
        _restoreDefault();
    }, QStringLiteral("应用"), [this] { _applicationWallpaper(); }, this);
    footer->setContentsMargins(16, 0, 16, 0);
    footer->setFixedHeight(45);
    col->addWidget(footer);
    rebuild();

    // After the first frame: the list, then the folder; results for a closed view are dropped.
    QTimer::singleShot(0, this, [this] {
        // The view is passed as the owner of the request. Until the list arrives, m_styles is
        // empty and the ring stands in for the tiles.
        m_deps.styleMag().ensureStylesLoaded(this, [this] {
            m_styles = m_deps.styleMag().styles();
            rebuild();
            _refreshStyleDownloadPath();
        });
    });
}

// Fills the working copy from the saved settings. It doesn't touch the controls, which is why the
// constructor can call it before they exist; later callers would need a rebuild().
void WallSettingView::_loadFromManager()
{
    const WallpaperSetModel m = m_deps.settingMag().loadSavedSettings();
    m_colours[0] = m.titleColor;
    m_colours[1] = m.timeColor;
    m_colours[2] = m.dateColor;
    m_colours[3] = m.bodyColor;
    m_fontOpacity = m.fontTransparency;
    m_backgroundOpacity = m.backgroundTransparency;
    m_fontSize = m.fontSize;
}

// Puts the defaults into the working copy only: nothing is stored and no control changes until the
// caller does so. The switches and the selected style aren't part of the model, so
// _restoreDefault() handles those it resets by itself.
void WallSettingView::_initSettings()
{
    const WallpaperSetModel m = m_deps.settingMag().defaultSettings();
    m_colours[0] = m.titleColor;
    m_colours[1] = m.timeColor;
    m_colours[2] = m.dateColor;
    m_colours[3] = m.bodyColor;
    m_fontOpacity = m.fontTransparency;
    m_backgroundOpacity = m.backgroundTransparency;
    m_fontSize = m.fontSize;
}

// The counterpart of _loadFromManager(); a new setting has to be added to both and to
// _initSettings(), or it is lost on the way. Glass and motto are absent because their setters
// store them directly.
WallpaperSetModel WallSettingView::_toSettings() const
{
    WallpaperSetModel m;
    m.titleColor = m_colours[0];
    m.timeColor = m_colours[1];
    m.dateColor = m_colours[2];
    m.bodyColor = m_colours[3];
    m.fontTransparency = m_fontOpacity;
    m.backgroundTransparency = m_backgroundOpacity;
    m.fontSize = m_fontSize;
    return m;
}

// Goes back to the event loop before asking for the folder, so the tiles just rebuilt don't wait
// on it. With the view as context, the call is dropped if the view is destroyed first. Until it
// runs, m_folder is empty and the text shows the loading message.
void WallSettingView::_refreshStyleDownloadPath()
{
    QTimer::singleShot(0, this, [this] {
        m_folder = m_deps.styleMag().getStyleDownloadPathDisplay();
        rebuild();
    });
}

// Builds the tile strip, the folder text and the download row. The strip starts with the ring
// alone; rebuildTiles() adds the tiles after it.
QWidget* WallSettingView::buildStyleSection()
{
    QWidget* s = wallSettingSection(this);
    auto* col = static_cast<QVBoxLayout*>(s->layout());
    col->addWidget(wallSettingHeading(QStringLiteral("选择风格"),
                                      wallpaperLabel(QStringLiteral("每周一零点更新"), 12, 400, SkinRole::onSurfaceLow, s), s));

    m_tileScroll = new QScrollArea(s);
    m_tileScroll->setObjectName(QStringLiteral("styleTiles"));
    m_tileScroll->setFrameShape(QFrame::NoFrame);
    // The height of a tile. Both scroll bars are off, so a taller tile would be cut.
    m_tileScroll->setFixedHeight(88);
    m_tileScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileScroll->setWidgetResizable(true);
    m_tileScroll->viewport()->setAutoFillBackground(false);
    m_tilesHolder = new QWidget;
    m_tiles = new QHBoxLayout(m_tilesHolder);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(4);
    m_listRing = new KitSpinner(m_tilesHolder);
    m_listRing->setObjectName(QStringLiteral("styleListRing"));
    m_listRing->setFixedSize(22, 22);
    // The ring must stay the layout's first item: rebuildTiles() keeps index 0 and clears
    // everything behind it.
    m_tiles->addWidget(m_listRing, 0, Qt::AlignCenter);
    m_tileScroll->setWidget(m_tilesHolder);
    // After setWidget() for the same reason as the outer holder: that call switches filling on.
    m_tilesHolder->setAutoFillBackground(false);
    col->addWidget(m_tileScroll);

    col->addWidget(wallpaperLabel(QStringLiteral("样式下载目录"), 13, 400, SkinRole::onSurfaceLow, s));
    m_folderText = new SmartSelectableText(QStringLiteral("加载中…"), true, std::nullopt, s);
    m_folderText->setObjectName(QStringLiteral("styleFolder"));
    m_folderText->setWordWrap(true);
    m_folderText->setFont(FontTable::uiFont(13, 400));
    SkinMgr::follow(m_folderText, [t = m_folderText] {
        QPalette pal = t->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        t->setPalette(pal);
    });
    col->addWidget(m_folderText);

    // Its visibility follows m_downloading and is set in rebuild().
    m_downloadRow = new QWidget(s);
    m_downloadRow->setObjectName(QStringLiteral("downloadRow"));
    auto* row = new QHBoxLayout(m_downloadRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* ring = new KitSpinner(m_downloadRow);
    ring->setFixedSize(14, 14);
    row->addWidget(ring);
    row->addWidget(wallpaperLabel(QStringLiteral("正在下载…"), 13, 400, SkinRole::onSurface, m_downloadRow));
    row->addStretch(1);
    col->addWidget(m_downloadRow);
    return s;
}

// Brings the tiles in line with m_styles and m_selectedId. The ids, with a star on the selected
// one, act as a fingerprint: styles a and b with b selected give "a", "b*". If it is unchanged the
// tiles stay, so dragging a slider, which calls rebuild() at each step, doesn't recreate them or
// fetch the thumbnails again. An empty list at the start matches the empty fingerprint and leaves
// the ring alone.
void WallSettingView::rebuildTiles()
{
    QStringList ids;
    for (const WallpaperStyleItem& st : m_styles)
        ids << st.id + (st.id == m_selectedId ? QStringLiteral("*") : QString());
    if (ids == m_tileIds)
        return;
    m_tileIds = ids;
    // Everything after the ring goes: the old tiles and the closing stretch.
    while (m_tiles->count() > 1) {
        QLayoutItem* item = m_tiles->takeAt(1);
        if (QWidget* w = item->widget()) {
            w->setObjectName(QString()); // gone for lookups before it is deleted
            w->hide();
            // Deletion must wait for the event loop: a tap reaches here through _onStyleSelected()
            // while the old tile's own handler is still running.
            w->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller; the widget isn't deleted
        // with it.
        delete item;
    }
    m_listRing->setVisible(m_styles.isEmpty());
    for (const WallpaperStyleItem& st : m_styles) {
        HoverLightContainer::Options o;
        o.padding = {};
        o.width = 72;
        o.height = 88;
        o.borderRadius = 6;
        // The style is captured by value, so the handler keeps working when m_styles is replaced.
        o.onTap = [this, st] { _onStyleSelected(st); };
        auto* tile = new HoverLightContainer(new WallStyleTileFace(st, st.id == m_selectedId), o, m_tilesHolder);
        tile->setObjectName(st.id);
        tile->setProperty("selected", st.id == m_selectedId);
        m_tiles->addWidget(tile);
    }
    // Pushes the tiles to the left when they don't fill the strip.
    m_tiles->addStretch(1);
}

QWidget* WallSettingView::buildColourSection()
{
    QWidget* s = wallSettingSection(this);
    auto* col = static_cast<QVBoxLayout*>(s->layout());
    col->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto* line = new QWidget(s);
        line->setFixedHeight(36);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(wallpaperLabel(QString::fromUtf8(kColourLabels[i]), 14, 400, SkinRole::onSurface, line));
        row->addStretch(1);
        auto* head = new WallColourHead;
        // Kept so that rebuild() can recolour it. rebuild() casts these back to WallColourHead, so
        // nothing else may be stored here.
        m_colourHeads[i] = head;
        ExpandableMenu::Options o;
        o.titleWidget = head;
        o.menuWidth = ColorPicker::kBoxWidth;
        o.maxMenuHeight = 380;
        o.menuPadding = {0, 4, 0, 4};
        o.showHoverBackground = true;
        o.menuOffsetX = 110 - ColorPicker::kBoxWidth; // the panel's right edge under the header's
        auto* menu = new ExpandableMenu(QStringLiteral("请选择"), [this, i](ExpandableMenu::SelectItem) -> QWidget* {
            // m_colours[i] is read when the menu asks for its content, not when the row is built,
            // so the picker starts from the current colour. A pick goes through setColour(), which
            // also refreshes the header.
            return new ColorPicker(m_colours[i], [this, i](QColor c) { setColour(i, c); });
        }, o, line);
        menu->setObjectName(QString::fromUtf8(kColourLabels[i]));
        row->addWidget(menu);
        col->addWidget(line);
    }
    return s;
}

// Row 0 is the font, row 1 the background; rebuild() uses the same order. The model holds
// fractions from 0 to 1 and the slider whole hundredths, so 0.85 becomes 85 here and setOpacity()
// divides it back.
QWidget* WallSettingView::buildOpacitySection()
{
    QWidget* s = wallSettingSection(this);
    auto* col = static_cast<QVBoxLayout*>(s->layout());
    const QString labels[2] = {QStringLiteral("字体不透明"), QStringLiteral("背景透明度")};
    for (int i = 0; i < 2; ++i) {
        auto* line = new QWidget(s);
        line->setFixedHeight(32);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* label = wallpaperLabel(labels[i], 14, 400, SkinRole::onSurface, line);
        label->setFixedWidth(76);
        row->addWidget(label);
        const double v = i == 0 ? m_fontOpacity : m_backgroundOpacity;
        m_sliders[i] = new WallOpacitySlider(int(std::lround(v * 100)), line);
        m_sliders[i]->setObjectName(labels[i]);
        connect(m_sliders[i], &WallOpacitySlider::moved, this, [this, i](int h) { setOpacity(i == 0, h); });
        row->addWidget(m_sliders[i], 1);
        m_percents[i] = wallpaperLabel(QString(), 13, 400, SkinRole::onSurface, line);
        // The slider already uses the bare label as its object name; the suffix keeps the two
        // apart in lookups.
        m_percents[i]->setObjectName(labels[i] + QStringLiteral("值"));
        m_percents[i]->setAlignment(Qt::AlignCenter);
        m_percents[i]->setFixedSize(48, 24);
        SkinMgr::follow(m_percents[i], [l = m_percents[i]] {
            l->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 4px;").arg(SkinMgr::outLine().name(QColor::HexArgb)));
        });
        row->addWidget(m_percents[i]);
        col->addWidget(line);
    }
    return s;
}

QWidget* WallSettingView::buildFontSection()
{
    QWidget* s = wallSettingSection(this);
    auto* col = static_cast<QVBoxLayout*>(s->layout());
    col->setSpacing(0);
    auto* reset = new HoverText(MyTextStyle{13, 400, QColor::fromRgba(0xFF5073CC)}, MyTextStyle{13, 600, QColor::fromRgba(0xFF5073CC)},
                                QStringLiteral("恢复默认"), false, [this] { resetFontSize(); }, QMargins(6, 4, 6, 4), s);
    reset->setObjectName(QStringLiteral("fontReset"));
    col->addWidget(wallSettingHeading(QStringLiteral("字体大小"), reset, s));
    auto* line = new QWidget(s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(wallpaperLabel(QStringLiteral("小"), 12, 400, SkinRole::onSurface, line));
    const WallPaperSettingMag& mag = m_deps.settingMag();
    // The range is read from the settings manager once, when the view is built.
    m_fontSlider = new CustomSlider2(int(mag.minFontSize), int(mag.maxFontSize), m_fontSize, line);
    m_fontSlider->setObjectName(QStringLiteral("fontSlider"));
    connect(m_fontSlider, &CustomSlider2::changed, this, [this](int v) { reportFontSize(v); });
    row->addWidget(m_fontSlider, 1);
    row->addWidget(wallpaperLabel(QStringLiteral("大"), 16, 400, SkinRole::onSurface, line));
    col->addWidget(line);
    return s;
}

// Serves both switches. motto selects the starting value, the setter that is called and the member
// the switch is kept in; the three choices have to agree.
QWidget* WallSettingView::buildSwitchRow(const QString& label, const QString& light, const QString& dark, bool motto)
{
    auto* line = new QWidget(this);
    line->setFixedHeight(40);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* icon = new TintedSvgIcon(QString(), Qt::transparent, QSize(20, 20), line);
    icon->setFixedSize(20, 20);
    SkinMgr::follow(icon, [icon, light, dark] { icon->setSvg(SkinMgr::assetPath(light, dark)); });
    row->addWidget(icon);
    row->addWidget(wallpaperLabel(label, 14, 400, SkinRole::onSurface, line));
    row->addStretch(1);
    auto* sw = new CustomSwitchAdvanced(motto ? m_motto : m_glass, line);
    sw->setObjectName(label);
    connect(sw, &CustomSwitchAdvanced::changed, this, [this, motto](bool v) { motto ? setMotto(v) : setGlass(v); });
    row->addWidget(sw);
    (motto ? m_mottoSwitch : m_glassSwitch) = sw;
    return line;
}

// Writes the whole working copy into the controls, so a setter changes its member and calls this
// instead of touching widgets itself. It is cheap enough for each step of a drag because
// rebuildTiles() returns early when the tiles are up to date.
void WallSettingView::rebuild()
{
    for (int i = 0; i < 4; ++i)
        static_cast<WallColourHead*>(m_colourHeads[i])->setColour(m_colours[i]);
    const double values[2] = {m_fontOpacity, m_backgroundOpacity};
    for (int i = 0; i < 2; ++i) {
        // Rounded, not truncated: a fraction such as 0.29 times 100 can land just below 29 and
        // would otherwise show as 28.
        m_sliders[i]->setHundredths(int(std::lround(values[i] * 100)));
        m_percents[i]->setText(percentText(values[i]));
    }
    m_fontSlider->setValue(m_fontSize);
    m_glassSwitch->setValue(m_glass);
    m_mottoSwitch->setValue(m_motto);
    m_folderText->setText(m_folder.value_or(QStringLiteral("加载中…")));
    m_downloadRow->setVisible(m_downloading);
    rebuildTiles();
}

// Changes the working copy only; the colour is saved by Apply. A row outside 0 to 3 is ignored.
void WallSettingView::setColour(int row, QColor colour)
{
    if (row < 0 || row >= 4)
        return;
    m_colours[row] = colour;
    rebuild();
}

// Takes hundredths and stores a fraction, clamped to the range 0 to 1: 55 becomes 0.55, and 120
// becomes 1.
void WallSettingView::setOpacity(bool font, int hundredths)
{
    (font ? m_fontOpacity : m_backgroundOpacity) = std::clamp(hundredths, 0, 100) / 100.0;
    rebuild();
}

// The new size waits for Apply, but the mark that the user chose it is set in the manager straight
// away.
void WallSettingView::reportFontSize(int size)
{
    corekit::LogUtils::i(QStringLiteral("滑块当前字体值:") + QString::number(size));
    m_fontSize = size;
    rebuild();
    m_deps.settingMag().setUserDefinedFontSize(true);
}

// Clears the user's mark first, then reads the settings again and takes over the font size alone.
// Colours and opacities edited but not yet applied are kept.
void WallSettingView::resetFontSize()
{
    WallPaperSettingMag& mag = m_deps.settingMag();
    mag.setUserDefinedFontSize(false);
    m_fontSize = mag.loadSavedSettings().fontSize;
    rebuild();
}

// Stored as soon as it is switched, without waiting for Apply.
void WallSettingView::setGlass(bool on)
{
    m_glass = on;
    rebuild();
    LocalStorageUtil::setData(QString::fromLatin1(kGlassKey), on);
}

// Stored at once like the glass switch, but _restoreDefault() leaves it as it is.
void WallSettingView::setMotto(bool on)
{
    m_motto = on;
    rebuild();
    LocalStorageUtil::setData(QString::fromLatin1(kMottoKey), on);
}

// Selects a style and, if it has an image, downloads it. Taps are ignored while a download runs,
// so there is one at a time and one selection to fall back on. The choice shows at once but
// reaches the style manager only on Apply.
void WallSettingView::_onStyleSelected(const WallpaperStyleItem& style)
{
    if (m_downloading)
        return;
    // Kept so that a failed download can put the old selection back.
    const QString previous = m_selectedId;
    m_selectedId = style.id;
    rebuild();
    if (!style.imageUrl) {
        m_deps.toast(QStringLiteral("已选择系统默认背景"));
        return;
    }
    // Set before the request goes out, so that even an immediate answer finds the flag and can
    // clear it.
    m_downloading = true;
    rebuild();
    m_deps.toast(QStringLiteral("正在下载样式背景..."));
    // The transfer belongs to the style manager, so closing the panel does not cut it and its
    // file still lands; only the answer is dropped for a closed view.
    QPointer<WallSettingView> self(this);
    m_deps.styleMag().downloadStyle(style, nullptr, [self, previous](std::optional<QString> file) {
        if (self)
            self->onDownloaded(previous, std::move(file));
    });
}

// Ends the download started in _onStyleSelected(). No file means failure, and the earlier
// selection returns; otherwise the new one stays. The path itself isn't used here, since Apply
// asks the style manager for the background.
void WallSettingView::onDownloaded(const QString& previous, std::optional<QString> file)
{
    m_downloading = false;
    if (!file) {
        m_selectedId = previous;
        rebuild();
        m_deps.toast(QStringLiteral("样式背景下载失败，请检查网络"));
        return;
    }
    rebuild();
    m_deps.toast(QStringLiteral("样式背景已保存，可点击应用生效"));
}

// Saves the working copy and the style first and only then looks at the generator. If a wallpaper
// is already being set, the choices are therefore stored but no second run starts, and the user
// has to apply again to see them.
void WallSettingView::_applicationWallpaper()
{
    m_deps.settingMag().saveSettings(_toSettings());
    WallpaperStyleDownloadMag& styles = m_deps.styleMag();
    styles.setSelectedStyleId(m_selectedId);
    WallpaperGenerator& generator = m_deps.wallpaperGenerator();
    if (generator.isSettingWallpaper) {
        m_deps.toast(QStringLiteral("正在更新壁纸..."));
        return;
    }
    generator.setWallpaper(styles.backgroundFileForComposition(), true);
}

// Resets the model's settings, the glass switch and the selected style; the motto switch keeps its
// value. The defaults are saved at once, whereas the style goes back to the system default in the
// view and is stored on Apply. The wallpaper itself isn't generated anew here.
void WallSettingView::_restoreDefault()
{
    _initSettings();
    rebuild();
    m_glass = false;
    LocalStorageUtil::setData(QString::fromLatin1(kGlassKey), false);
    m_selectedId = QString::fromLatin1(WallpaperStyleItem::kSystemDefaultId);
    rebuild();
    WallPaperSettingMag& mag = m_deps.settingMag();
    mag.clearSavedSettings();
    mag.saveSettings(mag.defaultSettings());
    m_deps.toast(QStringLiteral("已恢复默认设置"));
}

} // namespace app
