/*
 * Shows a bar with a percentage between two zoom buttons, then a copy and a save item. The bar
 * does not change its own scale: a tap emits scaleChangeRequested with the next step, and the
 * number moves when the owner calls setScale. Saving is likewise passed on as a signal. Copying is
 * done here: the image bytes are loaded, put on the clipboard and the outcome shown in a toast,
 * while m_copied swaps the copy item for its done form until a timer turns it back.
 */
#include "uikit/controls/zoomcontrolbar.h"

#include "corekit/console.h"
#include "uikit/controls/controlrules.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/myglobal.h"
#include "uikit/mytooltip.h"
#include "uikit/widgets/hoverwidgets.h"
#include "corekit/toastsink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace app {

namespace {

// A copy or save item: the white-tinted icon of the bar with the kit's tooltip.
HoverableSvgIcon* barItem(const QString& icon, bool done, std::function<void()> action)
{
    HoverableSvgIcon::Options o;
    o.imageType = ImageType::svgColor;
    o.normalImage = o.hoverImage = icon;
    o.size = QSize(32, 32);
    o.direction = Qt::Vertical;
    QColor tint = Qt::white;
    tint.setAlphaF(0.9);
    o.tintColor = tint;
    // Hover differs from rest only in the tint, which goes from 90% to full white.
    o.hoverTintColor = QColor(Qt::white);
    o.bIsDone = done;
    if (done) {
        o.doneImage = QStringLiteral("assets/svg/image_copy_sucess.svg");
        o.doneLabelColor = QColor::fromRgba(0x7FFFFFFF);
    }
    // The action moves into the closure and so lives with the item; an empty one leaves the tap
    // with nothing to run.
    o.onTap = [action = std::move(action)] {
        corekit::Console::debug(QStringLiteral("点击了-----------------------"));
        if (action)
            action();
    };
    // Made without a parent; both callers hand it straight to getCommonTooltip.
    auto* item = new HoverableSvgIcon(std::move(o));
    item->setFixedSize(32, 32);
    return item;
}

} // namespace

ZoomControlBar::ZoomControlBar(double scale, QString imageUrl, QWidget* parent)
    : QWidget(parent), m_scale(scale), m_imageUrl(std::move(imageUrl))
{
    setFixedSize(253, 42);
    m_out = new KitIconButton(QStringLiteral("assets/svg/reduce.svg"), QStringLiteral("assets/dark/dark_reduce.svg"),
                              QSize(30, 30), this);
    m_in = new KitIconButton(QStringLiteral("assets/svg/add.svg"), QStringLiteral("assets/dark/dark_add.svg"),
                             QSize(30, 30), this);
    for (KitIconButton* b : {m_out, m_in}) {
        b->setFixedSize(30, 30);
        b->setHoverFill(false);
    }
    m_percent = new QLabel(this);
    // The fixed width keeps the zoom-in button in place when the text grows from two digits to
    // three.
    m_percent->setFixedWidth(50);
    m_percent->setAlignment(Qt::AlignCenter);
    QFont f = m_percent->font();
    f.setPixelSize(16);
    m_percent->setFont(f);
    QPalette pal = m_percent->palette();
    // The first byte is the alpha: B2 is 178 of 255, about 70% white.
    pal.setColor(QPalette::WindowText, QColor::fromRgba(0xB2FFFFFF));
    m_percent->setPalette(pal);
    m_percent->setText(percentText());
    m_save = barItem(QStringLiteral("assets/svg/image_down.svg"), false, [this] { emit saveRequested(); });
    m_saveTip = MyGlobal::getCommonTooltip(QStringLiteral("保存图片"), m_save);

    auto* row = new QHBoxLayout(this);
    m_row = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(5);
    row->addWidget(MyGlobal::getCommonTooltip(QStringLiteral("缩小"), m_out));
    row->addSpacing(6);
    row->addWidget(m_percent);
    row->addSpacing(6);
    row->addWidget(MyGlobal::getCommonTooltip(QStringLiteral("放大"), m_in));
    // Two spacers instead of a single one of 56, because buildCopyItem puts the copy item between
    // them.
    row->addSpacing(44);
    row->addSpacing(12);
    row->addWidget(m_saveTip);
    row->addStretch(1);

    m_copiedTimer = new QTimer(this);
    m_copiedTimer->setSingleShot(true);
    m_copiedTimer->setInterval(3000);
    connect(m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(false); });

    connect(m_out, &KitIconButton::tapped, this, &ZoomControlBar::zoomOut);
    connect(m_in, &KitIconButton::tapped, this, &ZoomControlBar::zoomIn);
    // Has to follow the filling of the row, since the first build finds its place from the save
    // item.
    buildCopyItem();
    SkinMgr::follow(this, [this] { update(); });
}

QString ZoomControlBar::percentText() const { return zoomrules::percentText(m_scale); }

QString ZoomControlBar::copyToolTip() const { return m_copyTip ? m_copyTip->message() : QString(); }

void ZoomControlBar::buildCopyItem()
{
    // The item's look and tooltip are fixed when built: a change of the done state builds it anew.
    int at = -1;
    if (m_copyTip) {
        // The place is read before the item leaves the row, so the new one lands at the same index
        // and the order holds.
        at = m_row->indexOf(m_copyTip);
        m_row->removeWidget(m_copyTip);
        // Deletion waits for the event loop; until then the old item would still be seen beside
        // the new one.
        m_copyTip->hide();
        m_copyTip->deleteLater(); // a tap on it may be running this
    }
    m_copy = barItem(QStringLiteral("assets/svg/image_copy.svg"), m_copied, [this] { copyImage(); });
    m_copyTip = MyGlobal::getCommonTooltip(m_copied ? QStringLiteral("复制成功") : QStringLiteral("复制图片"), m_copy, Qt::AlignBottom | Qt::AlignHCenter, this);
    if (at < 0)
        at = m_row->indexOf(m_saveTip) - 1; // before the 12 gap and the save item
    // On the first build the save item is at index 8, so the copy item goes in at 7, which pushes
    // the 12 gap and the save item one further.
    m_row->insertWidget(at, m_copyTip);
}

// Emits nothing, so an owner can call it from its scaleChangeRequested slot without starting a
// loop.
void ZoomControlBar::setScale(double scale)
{
    m_scale = scale;
    m_percent->setText(percentText());
}

void ZoomControlBar::zoomOut() { emit scaleChangeRequested(zoomrules::barStep(m_scale, false)); }
void ZoomControlBar::zoomIn() { emit scaleChangeRequested(zoomrules::barStep(m_scale, true)); }

void ZoomControlBar::setCopied(bool copied)
{
    // Rebuilding only on a real change keeps the item in place when a copy succeeds while the done
    // form still shows; copyImage then just restarts the 3 seconds.
    const bool changed = m_copied != copied;
    m_copied = copied;
    if (changed)
        buildCopyItem();
    // Going back early, as after a failed copy, also cancels the timeout left from an earlier
    // success.
    if (!copied)
        m_copiedTimer->stop();
}

void ZoomControlBar::copyImage()
{
    if (m_imageUrl.isEmpty()) {
        corekit::ToastSink::show(corekit::ToastKind::Info, QStringLiteral("无法获取图片内容"));
        setCopied(false);
        return;
    }
    ImageBytesLoader::current().load(m_imageUrl, this, [this](const QByteArray& bytes, const QString& error) {
        // The load error comes first and skips the clipboard. Otherwise copyImageBytesToClipboard
        // gives the reason for its failure, and an empty string means that the copy worked.
        const QString failure = error.isEmpty() ? copyImageBytesToClipboard(bytes) : error;
        if (!failure.isEmpty()) {
            // A failed copy is never reported as a success.
            corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("复制图片失败: ") + failure);
            setCopied(false);
            return;
        }
        // The done form waits for the clipboard result, so nothing on the bar changes while the
        // image is still loading.
        setCopied(true);
        corekit::ToastSink::show(corekit::ToastKind::Success, QStringLiteral("图片已复制到剪贴板"));
        m_copiedTimer->start();
    });
}

void ZoomControlBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()), boxlooks::zoomBar);
}

} // namespace app
