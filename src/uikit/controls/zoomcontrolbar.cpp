#include "uikit/controls/zoomcontrolbar.h"

#include "uikit/controls/controlrules.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/myglobal.h"
#include "uikit/mytooltip.h"
#include "corekit/toastsink.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace app {

TintedIconItem::TintedIconItem(QString icon, QString tooltip, QWidget* parent)
    : HoverWidget(parent), m_icon(std::move(icon)), m_tooltip(std::move(tooltip))
{
    setFixedSize(32, 32);
    setToolTip(m_tooltip);
    // Connected first, so the line comes before the owner's action.
    takeTaps([] { qDebug().noquote() << QStringLiteral("点击了-----------------------"); });
}

void TintedIconItem::setDone(bool done, const QString& doneTooltip)
{
    setToolTip(done ? doneTooltip : m_tooltip);
    // In the done state taps still run; the cursor is left to what lies beneath.
    setTapCursor(done ? std::nullopt : std::optional<Qt::CursorShape>(Qt::PointingHandCursor));
}

void TintedIconItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor tint = Qt::white;
    if (!m_hovered)
        tint.setAlphaF(0.9);
    SvgIcon::paint(p, m_icon, QRectF(rect()), tint);
}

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
    m_percent->setFixedWidth(50);
    m_percent->setAlignment(Qt::AlignCenter);
    QFont f = m_percent->font();
    f.setPixelSize(16);
    m_percent->setFont(f);
    QPalette pal = m_percent->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(0xB2FFFFFF));
    m_percent->setPalette(pal);
    m_percent->setText(percentText());
    m_copy = new TintedIconItem(QStringLiteral("assets/svg/image_copy.svg"), QStringLiteral("复制图片"), this);
    m_save = new TintedIconItem(QStringLiteral("assets/svg/image_down.svg"), QStringLiteral("保存图片"), this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(5);
    row->addWidget(MyGlobal::getCommonTooltip(QStringLiteral("缩小"), m_out));
    row->addSpacing(6);
    row->addWidget(m_percent);
    row->addSpacing(6);
    row->addWidget(MyGlobal::getCommonTooltip(QStringLiteral("放大"), m_in));
    row->addSpacing(44);
    row->addWidget(m_copy);
    row->addSpacing(12);
    row->addWidget(m_save);
    row->addStretch(1);

    m_copiedTimer = new QTimer(this);
    m_copiedTimer->setSingleShot(true);
    m_copiedTimer->setInterval(3000);
    connect(m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(false); });

    connect(m_out, &KitIconButton::tapped, this, &ZoomControlBar::zoomOut);
    connect(m_in, &KitIconButton::tapped, this, &ZoomControlBar::zoomIn);
    connect(m_copy, &TintedIconItem::tapped, this, &ZoomControlBar::copyImage);
    connect(m_save, &TintedIconItem::tapped, this, &ZoomControlBar::saveRequested);
    SkinMgr::follow(this, [this] { update(); });
}

QString ZoomControlBar::percentText() const { return zoomrules::percentText(m_scale); }

QString ZoomControlBar::copyToolTip() const { return m_copy->toolTip(); }

void ZoomControlBar::setScale(double scale)
{
    m_scale = scale;
    m_percent->setText(percentText());
}

void ZoomControlBar::zoomOut() { emit scaleChangeRequested(zoomrules::barStep(m_scale, false)); }
void ZoomControlBar::zoomIn() { emit scaleChangeRequested(zoomrules::barStep(m_scale, true)); }

void ZoomControlBar::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setDone(copied, QStringLiteral("复制成功"));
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
        const QString failure = error.isEmpty() ? copyImageBytesToClipboard(bytes) : error;
        if (!failure.isEmpty()) {
            // A failed copy is never reported as a success.
            corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("复制图片失败: ") + failure);
            setCopied(false);
            return;
        }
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
