/*
 * Builds the membership offer and shows it as a modal overlay. show() wraps a PlusMemberCard in a
 * transparent frame and gives the card a closing callback, which the cancel button and the close
 * icon share. The open button and the benefits link both lead to the payment page through
 * _openPlusPayment(). The card lays out its content once, and a skin change then only recolours
 * labels and repaints. Shadow margins run through all the geometry, because the card widget is
 * larger than the box the reader sees.
 */
#include "app/newsservices/plusmemberdialog.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "corekit/console.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The visible box without its shadow. With 24 of padding on each side, 414 - 48 leaves 366 for the
// content.
constexpr int kCardWidth = 414;
// Shared by the card style and the gradient path in paintEvent(), so that the gradient ends on the
// same rounded corners as the fill beneath it.
constexpr qreal kRadius = 12;

BoxStyle plusCardStyle()
{
    BoxStyle s;
    s.fill = SkinColor(SkinRole::popUpColor);
    s.radii = allCorners(kRadius);
    s.shadow = BoxShadowStyle{SkinColor(QColor(0, 0, 0, 40)), QPointF(0, 4), 16, 0, false};
    return s;
}

// A picture of a fixed size, light or dark by the skin.
class PlusPicture : public QWidget {
public:
    PlusPicture(QString light, QString dark, QSize size, QWidget* parent)
        : QWidget(parent), m_light(std::move(light)), m_dark(std::move(dark))
    {
        setFixedSize(size);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An empty dark path means one picture for both skins, as the benefit icons use it. The
        // choice is made on each paint, so a skin change needs no more than update().
        SvgIcon::paint(p, SkinMgr::isDark() && !m_dark.isEmpty() ? m_dark : m_light, QRectF(rect()));
    }

private:
    QString m_light, m_dark;
};

// One text that takes taps: plain or on the accent, with an opacity under the pointer.
class PlusDialogButton : public HoverWidget {
public:
    PlusDialogButton(QString text, bool accent, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_text(std::move(text)), m_accent(accent)
    {
        setFixedHeight(44);
        setAccessibleName(m_text);
        takeTaps(std::move(onTap));
    }
    [[nodiscard]] QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path is 44 - 1 = 43 high, so a radius of 22 is more than half of it; Qt limits the
        // radius to 21.5 and the ends become half circles. The 0.5 inset keeps the 1 wide border
        // inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        const SkinPalette& pal = SkinMgr::palette();
        if (m_accent) {
            // The opacity stays set on the painter, so under the pointer the label fades along
            // with the fill.
            p.setOpacity(isHovered() ? 0.9 : 1.0);
            p.fillPath(path, pal.primary);
            p.setPen(Qt::white);
        } else {
            p.fillPath(path, isHovered() ? pal.hoverColor : pal.surfaceLight);
            p.setPen(QPen(pal.outLine, 1));
            p.drawPath(path);
            // Replaces the border pen, which would otherwise colour the text too.
            p.setPen(pal.onSurface);
        }
        p.setFont(FontTable::uiFont(15, 500));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_accent;
};

QLabel* plainLabel(const QString& text, double size, int weight, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Keeps QLabel from detecting markup, so the text appears exactly as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(FontTable::uiFont(size, weight));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

QString PlusMemberDialog::paymentUrl() { return AccountHosts::url(AccountHost::Web, kPaymentPath); }

void PlusMemberDialog::_openPlusPayment()
{
    OpenWebViewMag::instance().launchQuvioWebView(kPaymentId, paymentUrl(), kPaymentTitle);
}

void PlusMemberDialog::show(QWidget* context, const QString& source, std::function<void()> done)
{
    if (!source.isEmpty())
        corekit::Console::debug(QStringLiteral("plus member dialog from ") + source);
    // The card needs its closing callback before the dialog exists, so the callback holds a shared
    // slot that is filled once the dialog has been made. The slot is a QPointer: before the dialog
    // is there, or after it is destroyed, it reads as null and a tap does nothing.
    auto holder = std::make_shared<QPointer<OverlayDialog>>();
    auto* card = new PlusMemberCard([holder] {
        if (*holder)
            (*holder)->close(DialogResult::cancel);
    });
    // 40 free on either side and 24 above and below.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("plusMemberDialogFrame"));
    frame->setAttribute(Qt::WA_TranslucentBackground);
    auto* lay = new QVBoxLayout(frame);
    // The card's own shadow margin already counts towards the free space. If the shadow reached 16
    // to the left, the frame would add 40 - 16 = 24. A reach above 40 gives 0 instead of a
    // negative margin.
    const QMargins reach = card->shadowMargins();
    lay->setContentsMargins(std::max(0, 40 - reach.left()), std::max(0, 24 - reach.top()),
                            std::max(0, 40 - reach.right()), std::max(0, 24 - reach.bottom()));
    lay->addWidget(card);
    *holder = DialogUtils::showContentDialog(context, frame, SkinMgr::palette().mock, std::move(done));
    // The frame was created without a parent. Deleting it frees the card as well, since the layout
    // made the card its child.
    if (!*holder)
        delete frame; // no window to show it over
}

// Builds the column from top to bottom: pictures, question, benefits, link, buttons. onClose is
// copied into two widgets, so it must be copyable and must bear being called more than once.
PlusMemberCard::PlusMemberCard(std::function<void()> onClose, QWidget* parent) : Card(plusCardStyle(), parent)
{
    setObjectName(QStringLiteral("plusMemberDialog"));
    const QMargins reach = shadowMargins();
    // The widget is widened by the shadow on both sides so that the visible box stays exactly
    // kCardWidth.
    setFixedWidth(kCardWidth + reach.left() + reach.right());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(reach.left() + 24, reach.top() + 20, reach.right() + 24, reach.bottom() + 24);
    col->setSpacing(0);

    auto* hero = new PlusPicture(QStringLiteral("assets/svg/plus_member_hero.svg"),
                                 QStringLiteral("assets/dark/dark_plus_member_hero.svg"), {160, 160}, this);
    col->addWidget(hero, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    col->addWidget(new PlusPicture(QStringLiteral("assets/svg/plus_member_title.svg"),
                                   QStringLiteral("assets/dark/dark_plus_member_title.svg"), {150, 28}, this),
                   0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* ask = plainLabel(QStringLiteral("此功能为PLUS会员专享功能，是否前往开通？"), 16, 400, this);
    ask->setObjectName(QStringLiteral("plusMemberAsk"));
    ask->setWordWrap(true);
    col->addWidget(ask);
    col->addSpacing(18);

    auto* benefits = new QWidget(this);
    benefits->setObjectName(QStringLiteral("plusMemberBenefits"));
    auto* row = new QHBoxLayout(benefits);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Pairs of label and icon path. They are narrow UTF-8 literals, hence fromUtf8() below.
    static const char* const kBenefits[][2] = {{"快讯增强", "assets/svg/plus_benefit_flash.svg"},
                                               {"数据增强", "assets/svg/plus_benefit_data.svg"},
                                               {"专业注解", "assets/svg/plus_benefit_note.svg"},
                                               {"高级过滤", "assets/svg/plus_benefit_filter.svg"}};
    // Collected for the skin handler at the end, which has to recolour each label.
    QList<QLabel*> labels;
    for (const auto& b : kBenefits) {
        auto* cell = new QWidget(benefits);
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(6);
        c->addWidget(new PlusPicture(QString::fromUtf8(b[1]), {}, {28, 28}, cell), 0, Qt::AlignHCenter);
        auto* l = plainLabel(QString::fromUtf8(b[0]), 12, 400, cell);
        l->setObjectName(QStringLiteral("plusBenefit"));
        labels << l;
        c->addWidget(l);
        // Equal stretch and no spacing give the cells equal shares of the row, about 91 each of
        // the 366.
        row->addWidget(cell, 1);
    }
    col->addWidget(benefits);
    col->addSpacing(16);

    // This handler opens the payment page and does not itself close the dialog; the open button
    // below behaves the same way.
    auto* more = new HoverText(MyTextStyle{14, 400, SkinMgr::onSurfaceLow()}, MyTextStyle{14, 400, SkinMgr::primary()},
                               QStringLiteral("尊享12项权益，更多权益介绍 >"), false,
                               [] { PlusMemberDialog::_openPlusPayment(); }, {6, 2, 6, 2}, this);
    more->setObjectName(QStringLiteral("plusMemberMore"));
    m_more = more;
    col->addWidget(more, 0, Qt::AlignHCenter);
    col->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = new PlusDialogButton(QStringLiteral("取消"), false, onClose, this);
    cancel->setObjectName(QStringLiteral("plusMemberCancel"));
    auto* open = new PlusDialogButton(QStringLiteral("前往开通"), true, [] { PlusMemberDialog::_openPlusPayment(); }, this);
    open->setObjectName(QStringLiteral("plusMemberOpen"));
    m_cancel = cancel;
    m_open = open;
    buttons->addWidget(cancel, 1);
    buttons->addWidget(open, 1);
    col->addLayout(buttons);

    // Not part of the column layout: the icon floats over the card's corner, so it is placed by
    // hand.
    auto* close = new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/svg_close.svg"),
                                                      QStringLiteral("assets/dark/dark_close.svg"),
                                                      QStringLiteral("assets/svg/svg_close.svg"), QSize(24, 24), false,
                                                      true, QStringLiteral("关闭"), onClose, this);
    close->setObjectName(QStringLiteral("plusMemberClose"));
    m_close = close;
    // The 24 wide icon starts at 414 - 24 - 12 = 378 from the box's left edge, which leaves 12 to
    // the right. One move is enough because the card's width is fixed.
    close->move(reach.left() + kCardWidth - 24 - 12, reach.top() + 12);
    close->raise();

    // The captured labels are children of this card, so the pointers live as long as the card
    // does. QLabel draws its text with the WindowText role, which is why that colour is set.
    SkinMgr::follow(this, [this, ask, labels] {
        const SkinPalette& p = SkinMgr::palette();
        for (QLabel* l : labels) {
            QPalette lp = l->palette();
            lp.setColor(QPalette::WindowText, p.onSurface);
            l->setPalette(lp);
        }
        QPalette ap = ask->palette();
        ap.setColor(QPalette::WindowText, p.onSurface);
        ask->setPalette(ap);
        update();
    });
}

// The base class paints first and the gradient goes over its fill, so the order matters. The dark
// skin stops after the base painting and keeps the plain fill.
void PlusMemberCard::paintEvent(QPaintEvent* event)
{
    Card::paintEvent(event);
    if (SkinMgr::isDark())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box, not rect(): the widget also covers the shadow margins, and the gradient must not
    // spill into them.
    const QRectF box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    // Runs straight down the left edge, so the colours change from top to bottom with the middle
    // one at half height.
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    const SkinPalette& pal = SkinMgr::palette();
    g.setColorAt(0, pal.plusMemberGradStart);
    g.setColorAt(0.5, pal.plusMemberGradMid);
    g.setColorAt(1, pal.plusMemberGradEnd);
    p.fillPath(path, g);
}

} // namespace app
