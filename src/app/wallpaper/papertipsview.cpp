/*
 * Builds the two fixed-size panels that offer to switch the desktop calendar on, and carries out
 * that choice. Each panel stacks a picture that follows the skin, optionally a text, and a shared
 * footer whose buttons lead to knowIt or openNow. Switching on closes the panel first, then stores
 * the setting, announces it and starts composing, using a local copy of the dependencies.
 */
#include "app/wallpaper/papertipsview.h"

#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/skinmgr.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// A skin-following picture drawn at a fixed size.
class TipsPicture : public QWidget {
public:
    TipsPicture(QString light, QString dark, QSize size, QWidget* parent)
        : QWidget(parent), m_light(std::move(light)), m_dark(std::move(dark))
    {
        setFixedSize(size);
        setObjectName(QStringLiteral("tipsPicture"));
        // This callback is where m_image gets loaded, so a skin change swaps the picture and
        // repaints it. The "asset" property exposes the path in use.
        SkinMgr::follow(this, [this] {
            m_image = QImage(SkinMgr::assetPath(m_light, m_dark));
            setProperty("asset", SkinMgr::assetPath(m_light, m_dark));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the widget's size without keeping its proportions; one that
        // failed to load leaves the area unpainted.
        if (!m_image.isNull())
            p.drawImage(QRectF(rect()), m_image);
    }

private:
    QString m_light, m_dark;
    QImage m_image;
};

} // namespace

WallpaperTipsBase::WallpaperTipsBase(QSize size, WallpaperViewDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setFixedSize(size);
}

QWidget* WallpaperTipsBase::_buildFooter()
{
    // Both handlers capture this, so they may run only while the view exists.
    return wallpaperFooter(QStringLiteral("我知道了"), [this] { knowIt(); }, QStringLiteral("立即开启"), [this] { openNow(); }, this);
}

void WallpaperTipsBase::knowIt() { closeHostingPanel(this); }

void WallpaperTipsBase::openNow()
{
    // The panel goes first; what follows belongs to the app, not to this view.
    const WallpaperViewDeps deps = m_deps;
    // From here on only the local deps may be used: closing the panel can destroy this view, and
    // m_deps with it.
    closeHostingPanel(this);
    // The setting is stored before the notification goes out, so an observer that reads it on
    // being notified finds it switched on.
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStartWallpaper);
    WallpaperGenerator& generator = deps.wallpaperGenerator();
    // Failing to confirm the original wallpaper is only logged; composing still goes ahead.
    if (!generator.ensureNonQuvioWallpaper())
        corekit::LogUtils::i(QStringLiteral("WallpaperTips: 未能确认原始壁纸，继续合成"));
    generator.setWallpaper(deps.styleMag().backgroundFileForComposition(), true);
}

PaperTipsView::PaperTipsView(WallpaperViewDeps deps, QWidget* parent)
    : WallpaperTipsBase(QSize(414, 354), std::move(deps), parent)
{
    setObjectName(QStringLiteral("PaperTipsView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(0);
    // The margins leave 414 - 32 = 382 units of width, so the 360-wide picture is centred with 11
    // on either side.
    col->addWidget(new TipsPicture(QStringLiteral("assets/image/calendar_tipsbg.png"),
                                   QStringLiteral("assets/image/dark_calendar_tipsbg.png"), QSize(360, 225), this),
                   0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* text = new QLabel(QString::fromUtf8(kText), this);
    text->setObjectName(QStringLiteral("tipsText"));
    text->setWordWrap(true);
    text->setFont(FontTable::uiFont(14, 400));
    col->addWidget(text);
    // The stretch takes up spare height and keeps the footer at the bottom whatever the text's
    // length.
    col->addStretch(1);
    col->addWidget(_buildFooter());
    // The label's colour is set through its palette, which does not track the skin by itself, so
    // it is set again here.
    SkinMgr::follow(text, [text] {
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
        text->setPalette(pal);
    });
}

OpenTipsView::OpenTipsView(WallpaperViewDeps deps, QWidget* parent)
    : WallpaperTipsBase(QSize(414, 548), std::move(deps), parent)
{
    setObjectName(QStringLiteral("OpenTipsView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(0);
    // At 382 wide the picture fills the width between the margins. Of the 524 units of height
    // inside them it takes 470, leaving 54 for the footer and stretch.
    col->addWidget(new TipsPicture(QStringLiteral("assets/image/paperTips.png"), QStringLiteral("assets/image/dark_paperTips.png"),
                                   QSize(382, 470), this),
                   0, Qt::AlignHCenter);
    col->addStretch(1);
    col->addWidget(_buildFooter());
}

} // namespace app
