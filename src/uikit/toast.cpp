/*
 * Shows a short message over a host widget and removes it by itself. start() inserts the toast,
 * fades it in and sets a timer whose fade-out ends in dismiss(); a button ends it earlier through
 * the same dismiss(). relayout() measures icon, text and buttons, stores m_boxSize and places the
 * widget, and paintEvent() derives its text room from that size, so the two must use the same
 * paddings, gaps and font. The widget is larger than the box by margin() on each side when the
 * style has a shadow.
 */
#include "uikit/toast.h"

#include "uikit/boxstyle.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/textlines.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace app {
namespace {

constexpr int kSideRoom = 20; // the box keeps this far from the window's sides

// A text button of the action toast: label in the skin's primary colour, 8 px each side.
class ToastButton : public QAbstractButton {
public:
    ToastButton(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFont(FontTable::uiFont(15, 600));
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // 16 is the 8 px at each side; the 8 added to the height is 4 px above and below. Rounding
        // up first keeps a 29.3 px label from being cut: 30 + 16 = 46.
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 16,
                     static_cast<int>(std::ceil(fm.height())) + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            paintBox(p, QRectF(rect()), boxlooks::toastButtonHover);
        p.setPen(SkinMgr::primary());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

Toast::Toast(QWidget* host, const QString& text, Style style)
    : OverlayEntry(host)
    , m_text(text)
    , m_style(std::move(style))
{
    // Mouse events skip the toast and its children unless the style takes input, so a style with
    // buttons has to set takesInput for them to be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_style.takesInput);
    setObjectName(QStringLiteral("toast"));
    build();
}

int Toast::margin() const
{
    return m_style.shadow ? static_cast<int>(std::ceil(m_style.shadow->extent())) : 0;
}

void Toast::build()
{
    // Colours are read at paint time; a skin switch repaints the toast.
    SkinMgr::follow(this, [this] { update(); });
    for (const Button& b : m_style.buttons) {
        auto* btn = new ToastButton(b.label, this);
        const auto action = b.action;
        connect(btn, &QAbstractButton::clicked, this, [this, action] {
            // Every toast goes first; the action may show a new one.
            for (Toast* t : toastsIn(host()))
                t->dismiss();
            if (action)
                action();
        });
    }
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0.0);
    setGraphicsEffect(m_opacity);
}

QStringList Toast::buttonLabels() const
{
    QStringList out;
    for (auto* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        out << b->text();
    return out;
}

// Clicks the first button with that label, which runs the same handler as a mouse click; false
// when no label matches.
bool Toast::pressButton(const QString& label)
{
    for (auto* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->text() == label) {
            b->click();
            return true;
        }
    }
    return false;
}

QRect Toast::boxRect() const
{
    const int m = margin();
    return QRect(geometry().topLeft() + QPoint(m, m), m_boxSize);
}

void Toast::relayout()
{
    if (!host())
        return;
    const QFont font = FontTable::uiFont(m_style.fontPx, m_style.fontWeight);
    const QFontMetricsF fm(font);
    const auto buttons = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    int buttonsWidth = 0;
    int buttonsHeight = 0;
    for (auto* b : buttons) {
        // Each button brings the gap before it, so the gap between text and first button is
        // counted too.
        buttonsWidth += kGap + b->sizeHint().width();
        buttonsHeight = std::max(buttonsHeight, b->sizeHint().height());
    }
    const int iconWidth = m_style.iconPath.isEmpty() ? 0 : kIconSize + kGap;
    const int maxBox = std::max(80, host()->width() - 2 * kSideRoom);
    // A host 400 px wide leaves a box of at most 360 and, after 32 px of padding and 28 for an
    // icon, 300 px for text. Both minimums keep the widths positive in a very narrow host.
    const qreal textRoom = std::max(20, maxBox - 2 * kPadH - iconWidth - buttonsWidth);
    const QStringList lines = wrapText(m_text, font, textRoom, m_style.maxLines);
    qreal textWidth = 0;
    for (const QString& l : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(l));
    const int textW = static_cast<int>(std::ceil(std::min(textWidth, textRoom)));
    const int textH = static_cast<int>(std::ceil(fm.lineSpacing() * std::max<qsizetype>(1, lines.size())));
    const int contentH = std::max({textH, m_style.iconPath.isEmpty() ? 0 : kIconSize, buttonsHeight});
    m_boxSize = QSize(2 * kPadH + iconWidth + textW + buttonsWidth, 2 * kPadV + contentH);

    const int m = margin();
    // In an 800 x 600 host a 132 x 40 box lands at (334, 530). With a shadow margin of 12 the
    // widget starts at (322, 518) and measures 156 x 64.
    const QPoint boxTopLeft((host()->width() - m_boxSize.width()) / 2,
                            host()->height() - kBottomGap - m_boxSize.height());
    setGeometry(QRect(boxTopLeft - QPoint(m, m), m_boxSize + QSize(2 * m, 2 * m)));

    int x = m + kPadH + iconWidth + textW;
    for (auto* b : buttons) {
        x += kGap;
        const QSize s = b->sizeHint();
        b->setGeometry(x, m + (m_boxSize.height() - s.height()) / 2, s.width(), s.height());
        x += s.width();
    }
    update();
}

void Toast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = margin();
    const QRectF box(m, m, m_boxSize.width(), m_boxSize.height());
    paintBox(p, box, boxStyleOf(SkinRole::toast, m_style.radius, m_style.shadow));

    qreal x = box.left() + kPadH;
    if (!m_style.iconPath.isEmpty()) {
        SvgIcon::paint(p, m_style.iconPath, QRectF(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                       m_style.iconTint);
        x += kIconSize + kGap;
    }
    const QFont font = FontTable::uiFont(m_style.fontPx, m_style.fontWeight);
    const QFontMetricsF fm(font);
    int buttonsWidth = 0;
    for (auto* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        buttonsWidth += kGap + b->sizeHint().width();
    const qreal textRoom = box.right() - kPadH - buttonsWidth - x;
    // relayout() rounded the text width up to whole pixels; the extra half pixel guards against a
    // wrap that differs from the measured one by rounding.
    const QStringList lines = wrapText(m_text, font, textRoom + 0.5, m_style.maxLines);
    const qreal textH = fm.lineSpacing() * std::max<qsizetype>(1, lines.size());
    qreal y = box.center().y() - textH / 2.0;
    p.setFont(font);
    p.setPen(SkinMgr::ontoast());
    for (const QString& l : lines) {
        p.drawText(QRectF(x, y, textRoom + 1, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.lineSpacing();
    }
}

qreal Toast::opacity() const { return m_opacity->opacity(); }

void Toast::start()
{
    insert();
    auto* fadeIn = new QPropertyAnimation(m_opacity, "opacity", this);
    fadeIn->setDuration(kFadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::InCubic);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    // durationMs includes the fade-out: 2000 ms holds until 1750, then fades for 250.
    const int hold = std::max(0, m_style.durationMs - kFadeMs);
    // The toast is the timer's context, so a toast deleted earlier is not called back.
    QTimer::singleShot(hold, this, [this] {
        auto* fadeOut = new QPropertyAnimation(m_opacity, "opacity", this);
        fadeOut->setDuration(kFadeMs);
        fadeOut->setStartValue(m_opacity->opacity());
        fadeOut->setEndValue(0.0);
        fadeOut->setEasingCurve(QEasingCurve::InCubic);
        connect(fadeOut, &QPropertyAnimation::finished, this, &Toast::dismiss);
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void Toast::dismiss()
{
    // A toast that is not inserted is not deleted here either.
    if (!isInserted())
        return;
    takeOut();
    // Deletion waits for the event loop because the caller may be a click on this toast's own
    // button or its animation's signal.
    deleteLater();
}

QList<Toast*> Toast::toastsIn(const QWidget* host)
{
    QList<Toast*> out;
    if (!host)
        return out;
    for (Toast* t : host->findChildren<Toast*>(Qt::FindDirectChildrenOnly)) {
        // A dismissed toast can stay a child until its deferred deletion, so being a child is not
        // enough to count as shown.
        if (t->isInserted())
            out << t;
    }
    return out;
}

} // namespace app
