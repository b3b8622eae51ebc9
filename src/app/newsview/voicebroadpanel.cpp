/*
 * Shows and stores the voice broadcast settings, with a help card that can lie over them.
 * loadSettings() reads local storage once, in the constructor; rebuild() then makes the controls
 * from the members, so it can run again at any time without losing a choice. A control's handler
 * updates its member, writes the stored key and, for order, speed and speaker, also informs the
 * player, the queue or the server connection. Those services are reached through
 * VoiceBroadcastDeps, where an installed replacement takes precedence over the singleton. A new
 * speaker or skin rebuilds the whole panel, while a new order or content only re-marks its own
 * items.
 */
#include "app/newsview/voicebroadpanel.h"

#include "app/news/newwebsocket1.h"
#include "app/news/voicemag.h"
#include "app/news/voicemodels.h"
#include "corekit/localstorageutil.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/boxstyle.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/selection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using corekit::LocalStorageUtil;

// --- VoiceBroadcastDeps ---

namespace {
// Created on first use, so install() works however early it is called.
VoiceBroadcastDeps& installedDeps()
{
    static VoiceBroadcastDeps deps;
    return deps;
}
} // namespace

// Replaces the whole set at once: a field left null or empty goes back to the singleton, even if
// an earlier call had filled it.
void VoiceBroadcastDeps::install(VoiceBroadcastDeps deps) { installedDeps() = std::move(deps); }

VoiceMag& VoiceBroadcastDeps::voiceMag()
{
    // Only a pointer is held here, so an installed object must stay alive for as long as it is
    // installed.
    VoiceMag* v = installedDeps().voice;
    return v ? *v : VoiceMag::instance();
}

void VoiceBroadcastDeps::sendSetSpeaker(const QString& role)
{
    // An installed sender stands in for the socket entirely; the role is never sent both ways.
    if (installedDeps().sendSpeaker)
        installedDeps().sendSpeaker(role);
    else
        NewWebSocket1::instance().sendSetSpeaker(role);
}

namespace {

// The colour is fixed when the label is made. Labels do not follow the skin themselves, so a skin
// change reaches them only through rebuild().
QLabel* voiceLabel(const QString& text, int size, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QWidget* voiceDivider(QWidget* parent)
{
    auto* d = new QWidget(parent);
    d->setObjectName(QStringLiteral("voiceDivider"));
    d->setFixedHeight(1);
    d->setAutoFillBackground(true);
    QPalette p = d->palette();
    p.setColor(QPalette::Window, SkinMgr::outLine());
    d->setPalette(p);
    return d;
}

// A mono icon tinted in the skin's low text colour, tappable.
class VoiceIconButton : public HoverWidget {
public:
    VoiceIconButton(QString asset, QSize size, std::function<void()> onTap, QWidget* parent, bool accent = false)
        : HoverWidget(parent), m_asset(std::move(asset)), m_accent(accent)
    {
        setFixedSize(size);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The tint is read at paint time, so a plain repaint is enough to pick up a new skin
        // colour.
        SvgIcon::paint(p, m_asset, QRectF(rect()), m_accent ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
    }

private:
    QString m_asset;
    bool m_accent;
};

// "试听" with its speaker icon.
class VoiceListenButton : public HoverWidget {
public:
    VoiceListenButton(std::function<void()> onTap, QWidget* parent) : HoverWidget(parent)
    {
        setObjectName(QStringLiteral("voiceListen"));
        setAccessibleName(QStringLiteral("试听"));
        setFixedSize(QFontMetrics(font()).horizontalAdvance(QStringLiteral("试听")) + 34, 24);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        // The half-pixel inset keeps the whole 1 px outline inside the widget; on the bare edge
        // half of it would be cut off.
        pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        p.fillPath(pill, m_hovered ? SkinMgr::hoverColor() : SkinMgr::surface());
        p.setPen(SkinMgr::outLine());
        p.drawPath(pill);
        const QColor ink = SkinMgr::primary();
        SvgIcon::paint(p, QStringLiteral("assets/mono_svg/voice_listen.svg"), QRectF(8, 5, 14, 14), ink);
        p.setPen(ink);
        p.setFont(FontTable::uiFont(12, 500));
        // The text starts at 24: 8 px of margin, 14 px of icon and a 2 px gap. Taking 28 off the
        // width leaves 4 px free at the right.
        p.drawText(QRect(24, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("试听"));
    }
};

// One speaker: avatar, name (with a check mark when chosen), description and "试听".
class VoiceSpeakerCard : public HoverWidget {
public:
    // The selected state is fixed for the card's lifetime: avatar, check mark and colours all come
    // from it. Moving the choice therefore means making new cards.
    VoiceSpeakerCard(const VoiceBroadcastModel& model, bool selected, std::function<void()> onTap,
                     std::function<void()> onListen, QWidget* parent)
        : HoverWidget(parent), m_selected(selected)
    {
        setObjectName(QStringLiteral("voiceSpeakerCard"));
        setAccessibleName(model.name);
        setFixedHeight(64);
        takeTaps(std::move(onTap));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        NetworkImageOptions o;
        o.size = QSize(40, 40);
        o.circle = true;
        o.cover = true;
        m_avatar = new MyCachedNetworkImage(selected ? model.selectedAvatarUrl : model.avatarUrl, o, this);
        m_avatar->setObjectName(QStringLiteral("voiceAvatar"));
        m_avatar->setFixedSize(40, 40);
        row->addWidget(m_avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(4);
        m_name = voiceLabel(model.name, 14, 600, SkinMgr::onSurface(), this);
        m_name->setObjectName(QStringLiteral("voiceSpeakerName"));
        nameRow->addWidget(m_name);
        m_check = new VoiceIconButton(QStringLiteral("assets/mono_svg/voice_check.svg"), QSize(14, 14), {}, this, true);
        m_check->setObjectName(QStringLiteral("voiceSpeakerCheck"));
        m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Each card has the mark, hidden unless chosen. A layout gives a hidden widget no room, so
        // the other names carry no gap.
        m_check->setVisible(selected);
        nameRow->addWidget(m_check);
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        auto* desc = voiceLabel(model.desc, 12, 400, SkinMgr::onSurfaceLow(), this);
        desc->setObjectName(QStringLiteral("voiceSpeakerDesc"));
        texts->addWidget(desc);
        row->addLayout(texts, 1);
        auto* listen = new VoiceListenButton(std::move(onListen), this);
        row->addWidget(listen, 0, Qt::AlignVCenter);
        m_listen = listen;
    }
    [[nodiscard]] QWidget* listenButton() const { return m_listen; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // Being chosen wins over hovering, so the chosen card keeps its tint under the pointer.
        p.fillPath(box, m_selected ? SkinMgr::primaryLight() : (m_hovered ? SkinMgr::hoverColor() : SkinMgr::surface()));
        QColor edge = m_selected ? SkinMgr::primary() : SkinMgr::outLine();
        p.setPen(QPen(edge, 1));
        p.drawPath(box);
    }

private:
    bool m_selected;
    MyCachedNetworkImage* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_check = nullptr;
    QWidget* m_listen = nullptr;
};

// A label whose first run is emphasised: "实时播报：" + its text.
QLabel* helpParagraph(const QString& head, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    l->setFont(FontTable::uiFont(13, 400));
    const QString ink = SkinMgr::onSurface().name();
    // Both texts are escaped because the label reads them as rich text. The three values go in
    // through one arg() call, so a "%1" inside a text would not be replaced in turn. The colour
    // becomes part of the markup, so a new skin needs a new label.
    l->setText(QStringLiteral("<span style=\"color:%1;font-weight:600\">%2</span><span style=\"color:%1\">%3</span>")
                   .arg(ink, head.toHtmlEscaped(), text.toHtmlEscaped()));
    return l;
}

} // namespace

// --- VoiceOrderHelpLayer ---

VoiceOrderHelpLayer::VoiceOrderHelpLayer(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("voiceOrderHelp"));
    // Its own edge and shadow: the card lies on a panel of the same colour.
    static const BoxStyle look{.fill = SkinRole::popUpColor,
                               .border = SkinRole::outLine,
                               .borderWidth = 1,
                               .radii = allCorners(8),
                               .shadow = BoxShadowStyle{SkinColor(SkinRole::onSurfaceLow, 0.35), QPointF(0, 2), 10}};
    auto* card = new Card(look, this);
    m_card = card;
    m_card->setObjectName(QStringLiteral("voiceOrderHelpCard"));
    auto* col = new QVBoxLayout(m_card);
    // The card widget is larger than its visible box by the shadow's margins. Adding them here
    // keeps the content 16 px from the visible sides.
    col->setContentsMargins(card->shadowMargins() + QMargins(16, 12, 16, 16));
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(voiceLabel(QStringLiteral("播报顺序说明"), 15, 600, SkinMgr::onSurface(), m_card));
    head->addStretch(1);
    auto* close = new VoiceIconButton(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg")
                                                        : QStringLiteral("assets/svg/svg_close.svg"),
                                      QSize(16, 16), [this] { if (m_onClose) m_onClose(); }, m_card);
    close->setObjectName(QStringLiteral("voiceOrderHelpClose"));
    m_close = close;
    head->addWidget(close);
    col->addLayout(head);

    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("voiceOrderHelpBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* text = new QWidget;
    auto* tc = new QVBoxLayout(text);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(8);
    // With an empty second text the whole paragraph is the emphasised run.
    tc->addWidget(helpParagraph(QStringLiteral("仅在「Quvio」分类且未筛选快讯时可用"), {}, text));
    tc->addWidget(helpParagraph(QStringLiteral("实时播报："), QStringLiteral("等待新快讯下发后播报新快讯。"), text));
    tc->addWidget(helpParagraph(
        QStringLiteral("历史播报："),
        QStringLiteral("从当前列表第一条开始播报，播完往下继续播报旧快讯，以此类推，此场景下默认会打开插播最新的，在播报过程中，"
                       "会优先播放最新来的快讯。播完后继续之前的播报队列。"),
        text));
    tc->addStretch(1);
    scroll->setWidget(text);
    m_body = scroll;
    col->addWidget(scroll);
}

// Fits the layer to its parent, then sizes the card from the outside in: width first, then the
// text height at that width, then the final box. The order matters because the wrapped text's
// height depends on the width. Must run again whenever the parent changes size.
void VoiceOrderHelpLayer::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    auto* card = static_cast<Card*>(m_card);
    const QMargins reach = card->shadowMargins();
    // Leaves at least 12 px on each side: a layer 300 px wide allows a card of at most 276. Below
    // 24 px the width stops at 0 instead of going negative.
    const int w = std::min(kMaxCardWidth, std::max(0, width() - 24));
    // The cap is a share of the whole window's height, not of the panel's; the layer's own height
    // serves only when it has no other window around it.
    const int windowHeight = window() && window() != this ? window()->height() : height();
    const int maxBody = int(windowHeight * kMaxBodyShare);
    auto* scroll = static_cast<QScrollArea*>(m_body);
    QWidget* inner = scroll->widget();
    // The text wraps to the width the card leaves it; the body grows to the text, up to its cap.
    card->setFixedWidth(w + reach.left() + reach.right());
    // Applies the new width to the children now. Without it scroll->width() would still give the
    // old value and the text would be measured for the wrong width.
    card->layout()->activate();
    const int textWidth = std::max(1, scroll->width());
    // Wrapped labels make the height depend on the width; the plain size hint is only the
    // fallback.
    const int textHeight = inner->hasHeightForWidth() ? inner->heightForWidth(textWidth) : inner->sizeHint().height();
    // A few pixels of slack: a bar that shows for a rounding narrows the text and keeps itself.
    scroll->setFixedHeight(std::min(maxBody, textHeight + 4));
    card->adjustSize();
    // The hint includes the shadow, which is taken off to get the visible box. In a layer 500 px
    // high a 200 px box starts at 150; in one 180 px high it is cut to 180 and starts at 0.
    const int h = std::min(card->sizeHint().height() - reach.top() - reach.bottom(), height());
    card->setBoxGeometry(QRect((width() - w) / 2, std::max(0, (height() - h) / 2), w, h));
    // Controls made after the layer would otherwise lie above it.
    raise();
}

QRect VoiceOrderHelpLayer::cardBox() const { return static_cast<Card*>(m_card)->boxGeometry(); }

void VoiceOrderHelpLayer::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the backdrop closes: a release on the card reaches the card's own children.
    if (!cardBox().contains(event->pos()) && m_onClose)
        m_onClose();
}

// --- VoiceBroadPanel ---

std::optional<double> VoiceBroadPanel::rateOfSpeed(int index)
{
    // Turns a slider stop into a playback rate: stop 2 gives 1.1. A number with no rate gives
    // nothing, and callers then leave the player's speed alone.
    switch (index) {
    case 0: return 0.9;
    case 1: return 1.0;
    case 2: return 1.1;
    default: return std::nullopt;
    }
}

VoiceBroadPanel::VoiceBroadPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voiceBroadPanel"));
    // As wide as the drop-down leaves it: a scroll bar there takes its share.
    setMinimumWidth(kWidth - 24);
    setMaximumWidth(kWidth);
    setAutoFillBackground(true);
    // Runs before rebuild() can, since the controls take their first state from the members filled
    // here.
    loadSettings();
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(16, 12, 16, 16);
    m_col->setSpacing(10);
    SkinMgr::follow(this, [this] { rebuild(); });
}

void VoiceBroadPanel::loadSettings()
{
    m_order = LocalStorageUtil::getInt(QStringLiteral("voiceBroadcastOrder")).value_or(0);
    m_content = LocalStorageUtil::getInt(QStringLiteral("voiceBroadcastContent")).value_or(0);
    // Absent means off, as the queue reads it: the switch never claims a filter that is not applied.
    m_important = LocalStorageUtil::getBool(QStringLiteral("voiceImportantOnly")).value_or(false);
    m_background = LocalStorageUtil::getBool(QStringLiteral("voiceBackground")).value_or(false);
    // With nothing stored the middle stop is used, a rate of 1.0.
    m_speed = LocalStorageUtil::getInt(QStringLiteral("voiceSpeed")).value_or(1);
    const int speaker = LocalStorageUtil::getInt(QStringLiteral("voiceType")).value_or(0);
    const int speakers = int(VoiceBroadcastModel::catalogue().size());
    // A stored number outside the catalogue falls back to the first speaker: with four speakers, 7
    // becomes 0 here, whereas selectSpeaker(7) would settle on 3. The stored value itself is not
    // rewritten.
    m_speaker = speaker >= 0 && speaker < speakers ? speaker : 0;
    // A stored speed reaches the player each time the panel opens.
    if (const std::optional<double> rate = rateOfSpeed(m_speed))
        VoiceBroadcastDeps::voiceMag().player().setPlaybackSpeed(*rate);
}

void VoiceBroadPanel::rebuild()
{
    // The help layer's colours are fixed when it is made, so an open one is dropped with the
    // controls and made again at the end. m_help carries that over the rebuild.
    const bool helpWasOpen = m_help;
    if (m_helpLayer)
        delete m_helpLayer;
    while (QLayoutItem* item = m_col->takeAt(0)) {
        // selectSpeaker() gets here from a card's own tap handler. Deleting the card at once would
        // destroy it while that handler is still running.
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout()) {
            // Goes one level deep, which is enough because the rows and the grid added below hold
            // only widgets and stretches. A layout nested inside one of them would need its own
            // clearing.
            while (QLayoutItem* sub = l->takeAt(0)) {
                if (sub->widget())
                    sub->widget()->deleteLater();
                delete sub;
            }
        }
        delete item;
    }
    // These lists point at widgets now due for deletion. Left in place, they would have the
    // selection loops touch destroyed items and would mix old entries with new ones.
    m_orderItems.clear();
    m_contentItems.clear();
    m_cards.clear();
    m_listen.clear();
    QPalette ground = palette();
    ground.setColor(QPalette::Window, SkinMgr::popUpColor());
    setPalette(ground);
    const QColor text = SkinMgr::onSurface(), low = SkinMgr::onSurfaceLow();

    m_col->addWidget(voiceLabel(QStringLiteral("播报设置"), 15, 600, text, this));

    auto* orderRow = new QHBoxLayout;
    orderRow->setSpacing(6);
    orderRow->addWidget(voiceLabel(QStringLiteral("播放顺序"), 14, 400, text, this));
    auto* help = new VoiceIconButton(QStringLiteral("assets/mono_svg/voice_help.svg"), QSize(16, 16),
                                     [this] { _showOrderHelp(); }, this);
    help->setObjectName(QStringLiteral("voiceOrderHelpIcon"));
    help->setToolTip(QStringLiteral("播报顺序说明"));
    m_helpIcon = help;
    orderRow->addWidget(help);
    orderRow->addStretch(1);
    for (int i = 0; i < kOrders.size(); ++i) {
        // The callback ignores the reported state: selectOrder() marks the items itself, so
        // exactly the tapped one ends up selected.
        auto* item = new SelectableItem(kOrders[i], m_order == i, [this, i](bool) { selectOrder(i); }, false, {}, true, this);
        item->setAccessibleName(kOrders[i]);
        item->setTextSize(13);
        m_orderItems << item;
        orderRow->addWidget(item);
    }
    m_col->addLayout(orderRow);
    m_col->addWidget(voiceDivider(this));

    auto* contentRow = new QHBoxLayout;
    contentRow->setSpacing(6);
    contentRow->addWidget(voiceLabel(QStringLiteral("播报内容"), 14, 400, text, this));
    contentRow->addStretch(1);
    for (int i = 0; i < kContents.size(); ++i) {
        auto* item = new SelectableItem(kContents[i], m_content == i, [this, i](bool) { selectContent(i); }, false, {}, true, this);
        item->setAccessibleName(kContents[i]);
        item->setFixedWidth(kContentItemWidth);
        item->setTextSize(13);
        m_contentItems << item;
        contentRow->addWidget(item);
    }
    m_col->addLayout(contentRow);
    m_col->addWidget(voiceDivider(this));

    // Builds one labelled switch row and ties it to the given setter. The helper borrows locals by
    // reference since it is used only within this call; the connected callback runs later and so
    // takes its own copy of the setter.
    auto switchRow = [&](const QString& name, bool value, void (VoiceBroadPanel::*apply)(bool)) {
        auto* row = new QHBoxLayout;
        row->addWidget(voiceLabel(name, 14, 400, text, this));
        row->addStretch(1);
        auto* sw = new CustomSwitchAdvanced(value, this);
        sw->setAccessibleName(name);
        connect(sw, &CustomSwitchAdvanced::changed, this, [this, apply](bool v) { (this->*apply)(v); });
        row->addWidget(sw);
        m_col->addLayout(row);
        return sw;
    };
    m_importantSwitch = switchRow(QStringLiteral("只播重要"), m_important, &VoiceBroadPanel::setImportantOnly);
    m_col->addWidget(voiceDivider(this));
    m_backgroundSwitch = switchRow(QStringLiteral("后台播报"), m_background, &VoiceBroadPanel::setBackground);

    m_col->addSpacing(4);
    m_col->addWidget(voiceLabel(QStringLiteral("速度"), 15, 600, text, this));
    // The slider deals in stop numbers, not rates; setSpeed() does the conversion.
    m_slider = new CustomSlider(kSpeeds, m_speed, this);
    m_slider->setObjectName(QStringLiteral("voiceSpeedSlider"));
    connect(m_slider, &CustomSlider::changed, this, [this](int stop) { setSpeed(stop); });
    m_col->addWidget(m_slider);

    m_col->addSpacing(4);
    auto* speakerHead = new QHBoxLayout;
    speakerHead->setSpacing(8);
    speakerHead->addWidget(voiceLabel(QStringLiteral("声音选择"), 15, 600, text, this));
    speakerHead->addWidget(voiceLabel(QStringLiteral("生动的快讯播报"), 12, 400, low, this));
    speakerHead->addStretch(1);
    m_col->addLayout(speakerHead);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<VoiceBroadcastModel> speakers = VoiceBroadcastModel::catalogue();
    for (int i = 0; i < speakers.size(); ++i) {
        auto* card = new VoiceSpeakerCard(speakers[i], i == m_speaker, [this, i] { selectSpeaker(i); },
                                          [this, i] { listen(i); }, this);
        m_cards << card;
        m_listen << card->listenButton();
        // Two cards to a line: the fifth speaker, index 4, lands in row 2, column 0, counted from
        // 0.
        grid->addWidget(card, i / 2, i % 2);
    }
    m_col->addLayout(grid);
    adjustSize();
    // Done after adjustSize(), so the layer is placed over the panel's new size.
    if (helpWasOpen)
        _showOrderHelp();
}

void VoiceBroadPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The help layer is in no layout, so it has to be refitted by hand on each resize.
    if (m_helpLayer)
        m_helpLayer->place();
}

void VoiceBroadPanel::selectOrder(int index)
{
    m_order = index;
    // Each item is set, not just the tapped one, so tapping the current choice again leaves it
    // selected.
    for (int i = 0; i < m_orderItems.size(); ++i)
        m_orderItems[i]->setSelected(i == index);
    // Written before the queue is told below, so a reader of the key finds the new order by then.
    LocalStorageUtil::setData(QStringLiteral("voiceBroadcastOrder"), index);
    // Even the order already chosen: the queues are built again.
    VoiceBroadcastDeps::voiceMag().onBroadcastOrderChanged();
}

void VoiceBroadPanel::selectContent(int index)
{
    m_content = index;
    for (int i = 0; i < m_contentItems.size(); ++i)
        m_contentItems[i]->setSelected(i == index);
    // Unlike the order, this is only stored; no call goes to the player or the queue from here.
    // The two switches below work the same way.
    LocalStorageUtil::setData(QStringLiteral("voiceBroadcastContent"), index);
}

void VoiceBroadPanel::setImportantOnly(bool on)
{
    m_important = on;
    LocalStorageUtil::setData(QStringLiteral("voiceImportantOnly"), on);
}

void VoiceBroadPanel::setBackground(bool on)
{
    m_background = on;
    LocalStorageUtil::setData(QStringLiteral("voiceBackground"), on);
}

void VoiceBroadPanel::setSpeed(int index)
{
    // Takes effect at once on the player; the stored stop is what loadSettings() applies when a
    // panel is made later.
    if (const std::optional<double> rate = rateOfSpeed(index))
        VoiceBroadcastDeps::voiceMag().player().setPlaybackSpeed(*rate);
    m_speed = index;
    LocalStorageUtil::setData(QStringLiteral("voiceSpeed"), index);
    update();
}

void VoiceBroadPanel::selectSpeaker(int index)
{
    const int speakers = int(VoiceBroadcastModel::catalogue().size());
    // Handled apart because std::clamp needs its upper bound to be no lower than its lower one,
    // and with no speakers the upper bound would be -1.
    if (speakers == 0) {
        m_speaker = 0;
        LocalStorageUtil::setData(QStringLiteral("voiceType"), 0);
        return;
    }
    // Out-of-range numbers go to the nearest end: with four speakers, 9 becomes 3 and -1 becomes
    // 0.
    m_speaker = std::clamp(index, 0, speakers - 1);
    LocalStorageUtil::setData(QStringLiteral("voiceType"), m_speaker);
    // getSpeakerRole() is given no index, so the choice is written to storage before the role is
    // asked for.
    VoiceBroadcastDeps::sendSetSpeaker(VoiceMag::getSpeakerRole());
    // The cards show the chosen avatar and tint: build them again.
    rebuild();
}

// Plays a speaker's sample without choosing that speaker: neither m_speaker nor storage changes.
// An index outside the catalogue does nothing.
void VoiceBroadPanel::listen(int index)
{
    const QList<VoiceBroadcastModel> speakers = VoiceBroadcastModel::catalogue();
    if (index < 0 || index >= speakers.size())
        return;
    VoiceBroadcastDeps::voiceMag().player().play(speakers[index].sampleUrl);
}

void VoiceBroadPanel::_showOrderHelp()
{
    m_help = true;
    // An existing layer is used again, so repeated taps on the help icon do not stack layers.
    if (!m_helpLayer)
        m_helpLayer = new VoiceOrderHelpLayer([this] { hideOrderHelp(); }, this);
    // Placed before it is shown, so it does not appear for a moment at its default size.
    m_helpLayer->place();
    m_helpLayer->show();
}

void VoiceBroadPanel::hideOrderHelp()
{
    // Cleared so that a later rebuild() does not bring the help back.
    m_help = false;
    // The call comes from the layer's own close button or backdrop handler, so the layer must
    // outlive this function. The pointer is dropped at once, and a new request before the deletion
    // makes a fresh layer.
    if (m_helpLayer)
        m_helpLayer->deleteLater();
    m_helpLayer = nullptr;
}

} // namespace app
