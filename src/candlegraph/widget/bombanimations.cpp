/*
 * Builds the animated bomb images shown over the chart and the overlay that covers it while a bomb
 * image loads. The two small bombs share one factory; the red one and the overlay take their
 * controller from the parent when it is a TopLayoutWidget, and otherwise each gets its own. The
 * overlay's opacity lives in the DataHolder, so it outlasts any single overlay: a finished fetch
 * writes it there, and the overlay follows the change signal to fade its image in over the loading
 * text.
 */
#include "candlegraph/widget/bombanimations.h"

#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/widget/chartlayers.h"

#include <QPainter>

namespace candlegraph {
namespace bombanimations {
namespace {

// Every gif leaves here with a controller, which buildRedBomb relies on when it sets the replay
// range.
Gif* makeBombGif(Autostart start, GifController* shared, const char* file, const QString& tag,
                 const StyleHolder* style, QWidget* parent)
{
    const GifImage image{PathUtil::getImageNightPathByFileName(QString::fromLatin1(file), false, true), {}};
    auto* gif = new Gif(start, shared, tag, image, parent);
    if (!shared)
        gif->setController(new GifController(gif));
    // The colour is looked up through the raw style pointer when the gif asks for it, so the style
    // must outlive the gif.
    gif->setBackground([style] { return style->bgColor; });
    return gif;
}

// Gives null for a null parent or one of another type; callers then fall back to a controller of
// their own.
GifController* layerController(QWidget* parent, GifController* (TopLayoutWidget::*which)() const)
{
    const auto* layer = qobject_cast<const TopLayoutWidget*>(parent);
    return layer ? (layer->*which)() : nullptr;
}

} // namespace

Gif* buildYellowBomb(const QString& tag, const StyleHolder* style, QWidget* parent)
{
    return makeBombGif(Autostart::loop, nullptr, "ic_kline_bomb_yellow.gif", tag, style, parent);
}

Gif* buildRedBomb(const QString& tag, const StyleHolder* style, QWidget* parent)
{
    Gif* gif = makeBombGif(Autostart::once, layerController(parent, &TopLayoutWidget::bombRedGifCtrl),
                           "ic_kline_bomb_red.gif", tag, style, parent);
    gif->controller()->setReplay(kRedReplayFrom, 1.0);
    return gif;
}

} // namespace bombanimations

BombLockOverlay* BombLockOverlay::build(DataHolder* holder, const QString& key, const QByteArray& image,
                                        const QString& tag, QWidget* parent)
{
    // A new key hides the image until its fetch completes; the same key keeps the opacity, so an
    // overlay rebuilt after loading starts at 1.0 without a second fade. This must precede the
    // constructor, which reads the value.
    if (holder->bombLockKey != key) {
        holder->bombLockOpacity.setValue(0.0);
        holder->bombLockKey = key;
    }
    GifController* ctrl = bombanimations::layerController(parent, &TopLayoutWidget::bombLockGifCtrl);
    return new BombLockOverlay(holder, image, ctrl, tag, parent);
}

BombLockOverlay::BombLockOverlay(DataHolder* holder, const QByteArray& image, GifController* controller,
                                 const QString& tag, QWidget* parent)
    : QWidget(parent), m_holder(holder),
      m_content(new Gif(Autostart::loop, controller, tag, GifImage{{}, image}, this))
{
    // Both layers are opaque boxes: a new frame repaints this overlay and nothing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!controller)
        m_content->setController(new GifController(m_content));
    m_content->controller()->setReplay(bombanimations::kLockReplayFrom, bombanimations::kLockReplayUntil);
    m_content->setFit(GifFit::cover);
    const StyleHolder* style = holder->styleHolder.get();
    m_content->setBackground([style] { return style->bgColor; });
    // With no image bytes nothing here raises the opacity.
    if (!image.isEmpty()) {
        DataHolder* h = holder;
        m_content->setOnFetchCompleted([h] { h->bombLockOpacity.setValue(1.0); });
    }
    // The signal reports only later changes, so the current value is applied by hand.
    m_content->setOpacity(holder->bombLockOpacity.value());
    m_fade.setDuration(kFadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_content->setOpacity(v.toDouble()); });
    connect(&holder->bombLockOpacity, &DoubleNotifier::changed, this, [this](double v) { follow(v); });
}

void BombLockOverlay::follow(double opacity)
{
    // A fade still running would overwrite the opacity set below on its next tick.
    m_fade.stop();
    // Fading in takes 100 ms; anything else switches at once.
    if (opacity != 1.0) {
        m_content->setOpacity(opacity);
        return;
    }
    // Starting from the present opacity avoids a jump when a fade is interrupted: stopped at 0.4,
    // it goes on from 0.4.
    m_fade.setStartValue(m_content->opacity());
    m_fade.setEndValue(1.0);
    m_fade.start();
}

void BombLockOverlay::resizeEvent(QResizeEvent*) { m_content->setGeometry(rect()); }

void BombLockOverlay::paintEvent(QPaintEvent*)
{
    const StyleHolder& s = *m_holder->styleHolder;
    QPainter p(this);
    // The fill must cover the whole rectangle, since an opaque widget gets no background from Qt.
    p.fillRect(rect(), s.darkBgColor);
    CanvasExtension::drawTextExt(p, Anchor::center, width() / 2.0, height() / 2.0, QStringLiteral("加载中"),
                                 TextStyle{s.textColor, 10, 1.0, {}});
}

} // namespace candlegraph
