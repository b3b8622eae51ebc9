#pragma once

#include "uikit/boxstyle.h"
#include "uikit/widgets/mytextstyle.h"

#include <QGradientStops>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace app {

class MyToolTip;

// Base of the hover-and-tap family: a private hovered flag set on enter and cleared on
// leave, each change followed by a repaint of this control only; colours are read from the
// skin at paint time, and a skin switch repaints.
// A control that takes taps reports a left click inside it as `tapped`, keeps the press
// (so the layer behind it never takes it for a press outside) and shows its tap cursor.
// With taps off it shows the disabled cursor and lets presses through. Taps start off.
class HoverWidget : public QWidget {
    Q_OBJECT
public:
    explicit HoverWidget(QWidget* parent = nullptr);
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    void setTapEnabled(bool enabled);
    [[nodiscard]] bool isTapEnabled() const { return m_tapEnabled; }
    // The cursor while taps are on (the hand unless set) and while they are off (none
    // unless set). None leaves the cursor to what lies beneath.
    void setTapCursor(std::optional<Qt::CursorShape> cursor);
    void setDisabledCursor(std::optional<Qt::CursorShape> cursor);

signals:
    void tapped();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    virtual void hoverChanged(bool hovered);
    // Constructors of tap targets: takes taps and runs `action` on each (if there is one).
    void takeTaps(std::function<void()> action);
    // Under the pointer: the skin's hover fill over the whole widget, corners of `radius`.
    void paintHoverFill(QPainter& p, qreal radius = 4) const;
    // false: the flag does not follow the pointer.
    bool m_tracksHover = true;
    bool m_hovered = false;

private:
    void applyCursor();
    bool m_tapEnabled = false;
    std::optional<Qt::CursorShape> m_tapCursor = Qt::PointingHandCursor;
    std::optional<Qt::CursorShape> m_disabledCursor;
};

// A box that paints one fill outside and another under the pointer; the app's basic
// clickable surface.
class HoverLightContainer : public HoverWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<int> width, height;
        QMargins padding{8, 0, 8, 0};
        QMargins margin;
        std::optional<QColor> normalColor;
        std::optional<QColor> hoverColor;             // none: the skin's hoverColor
        std::optional<QGradientStops> hoverGradient;  // always top to bottom
        QColor borderColor = Qt::transparent;
        qreal borderWidth = 0;
        qreal borderRadius = 4;
        std::optional<std::array<qreal, 4>> borderRadiusGeometry; // tl, tr, br, bl; wins
        std::optional<BoxStyle> decoration;            // fixed look, never changes on hover
        std::function<void()> onTap;
        std::function<void(QPoint)> onSecondaryTapUp;
        std::function<void(bool)> onHover;
        Qt::CursorShape cursor = Qt::PointingHandCursor;
        QString message;
        Qt::Alignment tooltipAligment = Qt::AlignBottom | Qt::AlignHCenter;
        bool bIsMouseConnected = true;
        bool bShowHover = false;
    };

    HoverLightContainer(QWidget* content, Options options, QWidget* parent = nullptr);

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] MyToolTip* tooltip() const { return m_tooltip; }
    [[nodiscard]] bool isClickable() const;
    // The fill the surface paints now (transparent with a gradient or none).
    [[nodiscard]] QColor currentFill() const;
    // The look painted now: the decoration, or one built from the colour options.
    [[nodiscard]] BoxStyle currentLook() const;
    [[nodiscard]] bool paintsGradient() const;
    // Corner radii in use (tl, tr, br, bl).
    [[nodiscard]] std::array<qreal, 4> cornerRadii() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    Options m_options;
    QWidget* m_content;
    MyToolTip* m_tooltip = nullptr;
};

// Draws an SVG asset at a size in one colour (source-in).
class TintedSvgIcon : public QWidget {
    Q_OBJECT
public:
    TintedSvgIcon(QString svg, QColor color, QSize size, QWidget* parent = nullptr);
    void setSvg(const QString& svg) { m_svg = svg; update(); }
    void setColor(const QColor& c) { m_color = c; update(); }
    [[nodiscard]] QString svg() const { return m_svg; }
    [[nodiscard]] QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_svg;
    QColor m_color;
};

// "更多" with a down arrow that turns half a turn while expanded.
class HoverBtn : public HoverWidget {
    Q_OBJECT
public:
    explicit HoverBtn(QString text = QStringLiteral("更多"), QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] qreal arrowTurns() const { return m_turns; }
    [[nodiscard]] QString arrowAsset() const;
    QSize sizeHint() const override;
    std::function<void(bool)> onExpandChanged;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(qreal turns);
    QString m_text;
    bool m_expanded = false;
    qreal m_turns = 0;
    QVariantAnimation* m_anim;
};

// A one-line title in a normal and a hover style, with an optional hover fill.
class HoverText : public HoverWidget {
    Q_OBJECT
public:
    HoverText(MyTextStyle normal, MyTextStyle hover, QString title, bool bHaseDecoration = true,
              std::function<void()> onTap = {}, QMargins padding = {6, 4, 6, 4}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    [[nodiscard]] QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyTextStyle m_normal, m_hover;
    QString m_title;
    bool m_decorated;
    std::function<void()> m_onTap;
    QMargins m_padding;
};

// A text link-button: hover fill and primary text under the pointer.
class CustomTextButton : public HoverWidget {
    Q_OBJECT
public:
    CustomTextButton(std::function<void()> onTap, QString text = QStringLiteral("忘记密码?"),
                     MyTextStyle style = {}, QMargins padding = {4, 4, 4, 4}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onTap;
    QString m_text;
    MyTextStyle m_style;
    QMargins m_padding;
};

// A tinted SVG with an optional label below; a success state freezes it.
class HoverSvgButton : public HoverWidget {
    Q_OBJECT
public:
    struct Options {
        QString svg;
        QString hoverSvg;
        bool isSelected = false;
        QSize size{24, 24};
        std::function<void()> onTap;
        QColor normalColor;
        QColor hoverColor;
        QString label;
        std::optional<MyTextStyle> labelStyle, hoverLabelStyle;
        bool isSuccess = false;
        QString successSvg;
        std::optional<QColor> successColor;
        QString successLabel;
        std::optional<MyTextStyle> successLabelStyle;
        QString message;
    };
    explicit HoverSvgButton(Options options, QWidget* parent = nullptr);
    void setSelected(bool s) { m_o.isSelected = s; update(); }
    void setSuccess(bool s);
    [[nodiscard]] bool highlighted() const;
    [[nodiscard]] QString currentSvg() const;
    [[nodiscard]] QColor currentTint() const;
    [[nodiscard]] QString currentLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    [[nodiscard]] MyTextStyle currentLabelStyle() const;
    Options m_o;
};

enum class ImageType { svg, svgColor, asset, network };

class MyCachedNetworkImage;

// An icon (four kinds of source) with an optional label beside or below it.
class HoverableSvgIcon : public HoverWidget {
    Q_OBJECT
public:
    struct Options {
        QString normalImage, hoverImage;
        bool isSelected = false;
        QSize size{24, 24};
        int labelGap = 8, leadingGap = 24;
        QString label;
        std::optional<MyTextStyle> labelStyle, hoverLabelStyle;
        bool bIsDone = false;
        QString doneImage;
        Qt::Orientation direction = Qt::Vertical;
        ImageType imageType = ImageType::svg;
        QString networkUrl, networkOverlay;
        QString message;
        std::function<void()> onTap;
        std::optional<QColor> doneLabelColor, tintColor, hoverTintColor;
    };
    explicit HoverableSvgIcon(Options options, QWidget* parent = nullptr);
    [[nodiscard]] bool highlighted() const { return m_hovered || m_o.isSelected; }
    [[nodiscard]] QString currentImage() const;
    [[nodiscard]] bool showsIcon() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect iconRect() const;
    Options m_o;
    MyCachedNetworkImage* m_network = nullptr;
    QWidget* m_overlay = nullptr;
};

// A theme-aware SVG that shows its selected asset when selected or hovered.
class HoverableSelectableThemeSvgIcon : public HoverWidget {
    Q_OBJECT
public:
    HoverableSelectableThemeSvgIcon(QString lightSvg, QString darkSvg, QString selectedSvg, QSize size,
                                    bool isSelected, bool hoverEnabled, QString message,
                                    std::function<void()> onTap, QWidget* parent = nullptr);
    void setSelected(bool s) { m_selected = s; update(); }
    void setHoverEnabled(bool enabled);
    [[nodiscard]] QString currentSvg() const;
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    QString m_light, m_dark, m_selectedSvg;
    QSize m_size;
    bool m_selected;
    bool m_hoverEnabled;
    std::function<void()> m_onTap;
};

} // namespace app
