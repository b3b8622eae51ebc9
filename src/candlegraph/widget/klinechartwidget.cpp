/*
 * Hosts the chart as a stack of child widgets over a plain background, and joins the controller's
 * shared data to layout, images and repainting. Change requests are gathered by level and carried
 * out later in flushFrame, which may adjust the height, lay out the layers and rebuild the body,
 * or merely repaint it. Drawing waits for a usable width, and the body and overlay stay hidden
 * until the first image step has finished. Images load in two queued steps that a newer load makes
 * void. The constructor must bind the controller first, since the other setup reads the holders
 * found there.
 */
#include "candlegraph/widget/klinechartwidget.h"

#include "candlegraph/widget/bombpanelwidget.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/gesture/klinegesturehandler.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/logutil.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/util/viewutil.h"
#include "candlegraph/widget/imageutil.h"
#include "candlegraph/widget/klinechartpainter.h"

#include "corekit/console.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace candlegraph {

namespace {
// QUVIO_CHART_FRAME_TRACE=1 logs each painted frame's time per chart, for reading a live
// session's smoothness; off by default. Read per frame so a test can switch it.
bool klineFrameTraceOn() { return qEnvironmentVariableIntValue("QUVIO_CHART_FRAME_TRACE") != 0; }
// Numbers the bodies from 1 within the process, so that trace lines of several charts can be told
// apart.
int nextKlineBodyTraceId()
{
    static int last = 0;
    return ++last;
}
} // namespace

// The data holder is dereferenced here, so it must not be null. A first painter is made at once,
// which lets a paint that comes before build() draw.
KLineChartBodyWidget::KLineChartBodyWidget(DataHolder* dataHolder, KLineChartController* controller,
                                           std::function<void()> onBuild,
                                           std::function<void(RepaintLevel)> requestRepaint, QWidget* parent)
    : QWidget(parent), m_dataHolder(dataHolder), m_controller(controller), m_onBuild(std::move(onBuild)),
      m_handler(std::make_unique<KLineGestureHandler>(controller, dataHolder, std::move(requestRepaint)))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_painter = std::make_unique<KLineChartPainter>(controller, *dataHolder);
    m_traceId = nextKlineBodyTraceId();
}

KLineChartBodyWidget::~KLineChartBodyWidget() = default;

// The callback goes first because it refreshes the style and shared state; the new painter, with
// its new renderers, is then created on top of that.
void KLineChartBodyWidget::build()
{
    if (m_onBuild)
        m_onBuild();
    m_painter = std::make_unique<KLineChartPainter>(m_controller, *m_dataHolder);
    update();
}

bool KLineChartBodyWidget::event(QEvent* e)
{
    // These events go to the gesture detector alone and skip QWidget's own handlers; everything
    // else keeps the default handling.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click instead of a press, so without
    // this case that press would be lost.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
        m_handler->detector().handleEvent(e);
        return true;
    case QEvent::Wheel:
        // An unused wheel is left ignored, so an enclosing scroll area gets it.
        m_handler->detector().handleEvent(e);
        return true;
    default:
        return QWidget::event(e);
    }
}

void KLineChartBodyWidget::paintEvent(QPaintEvent*)
{
    ++m_paints;
    const bool traced = klineFrameTraceOn();
    QElapsedTimer took;
    if (traced)
        took.start();
    {
        // The scope ends the QPainter before the clock is read, so the logged time includes
        // finishing the paint.
        QPainter p(this);
        if (m_painter)
            m_painter->paint(p, QSizeF(size()));
    }
    if (traced)
        corekit::Console::info(QStringLiteral("chart-frame cell=%1 bars=%2 size=%3x%4 us=%5")
                                   .arg(m_traceId)
                                   .arg(m_dataHolder ? qsizetype(m_dataHolder->candles.size()) : 0)
                                   .arg(width())
                                   .arg(height())
                                   .arg(took.nsecsElapsed() / 1000));
}

KLineChartWidget::KLineChartWidget(std::shared_ptr<KLineConfigMo> config, KLineChartController* controller,
                                   QWidget* parent)
    : QWidget(parent), m_config(config ? std::move(config) : std::make_shared<KLineConfigMo>()), m_controller(controller)
{
    setAutoFillBackground(false);
    // Sets the holder pointers that setupData, the child widgets and the style setup below all
    // use. The controller must not be null.
    bindController();
    m_controller->setupConfig(m_config);
    setupData();

    m_body = new KLineChartBodyWidget(
        m_dataHolder, controller, [this] { prepareBuild(); }, [this](RepaintLevel l) { requestRepaint(l); }, this);
    m_topLayout = new TopLayoutWidget(m_dataHolder, controller, this);
    m_topLayout->onWidthChanged = [this] { m_body->gestureHandler().removeLongPressStatus(); };
    m_bombPanel = new BombPanelWidget(*m_dataHolder, this);
    m_bullet = new BulletAnimWidget(m_dataHolder, this);
    m_loading = new LoadingWidget(m_dataHolder, this);
    m_heightAnim.setStartValue(0.0);
    m_heightAnim.setEndValue(0.0);
    // Each step fixes the widget's height, rounded up so that a fraction cuts nothing off: 300.2
    // becomes 301.
    connect(&m_heightAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(int(std::ceil(v.toDouble()))); });

    // This only queues the loading, so the chart is fully constructed before the first image is
    // read.
    setupResource();
    setupStyle();
    applyHeight();
    layoutLayers();
}

KLineChartWidget::~KLineChartWidget()
{
    // Stopped first, so that no further step resizes a widget being torn down.
    m_heightAnim.stop();
    if (m_controller) {
        m_controller->dispose();
        m_controller->bind(nullptr);
    }
}

void KLineChartWidget::bindController()
{
    m_controller->bind(this);
    m_dataHolder = &m_controller->dataHolder();
    m_styleHolder = m_dataHolder->styleHolder.get();
    m_resourceHolder = m_dataHolder->resourceHolder.get();
}

void KLineChartWidget::setupData()
{
    m_dataHolder->clickRegions.clear();
    m_dataHolder->scrollReset();
    // The twinkle of today's newest point starts with the controller's crosshair commands.
}

// A null config keeps the current one, but the height is still measured again and a rebuild
// requested.
void KLineChartWidget::setConfig(std::shared_ptr<KLineConfigMo> config)
{
    if (config)
        m_config = std::move(config);
    scheduleHeightMeasure();
    rebuild();
}

void KLineChartWidget::scheduleHeightMeasure()
{
    // The height is read when the timer fires, not when it is set. The timer is tied to this
    // widget and lapses if the widget is destroyed first.
    QTimer::singleShot(kHeightMeasureMs, this, [this] {
        if (!guarded([&] { m_dataHolder->chartHeight = height(); }))
            return; // recorded; the height stays as it was
    });
}

bool KLineChartWidget::isMeasured() const { return m_dataHolder->chartWidth > 0; }

// Stores a positive, finite width and asks for a full repaint. Zero, negative, infinite or NaN
// input returns false and queues another try with the widget's own width, which goes on once per
// event-loop turn until a width is usable.
bool KLineChartWidget::captureKlineWidth(double w)
{
    if (w > 0 && std::isfinite(w)) {
        m_dataHolder->chartWidth = w;
        rebuild();
        return true;
    }
    // The flag keeps several failed calls from queuing more than one retry. It is cleared before
    // the retry runs, so a retry that fails can queue the next.
    if (!m_widthRetryPending) {
        m_widthRetryPending = true;
        QTimer::singleShot(0, this, [this] {
            m_widthRetryPending = false;
            if (!isMeasured())
                captureKlineWidth(width());
        });
    }
    return false;
}

// The level is recorded at once but drawn from the event loop, so callers can change several
// things in a row before flushFrame reads any of them.
void KLineChartWidget::requestRepaint(RepaintLevel level)
{
    if (m_repaints.raise(level))
        QTimer::singleShot(0, this, [this] { flushFrame(); });
}

void KLineChartWidget::rebuild()
{
    if (m_config->isDarkMode != KLineGlobal::isDarkMode()) {
        // The global mode is set before the reload. The rebuild() calls that end the loading then
        // find no difference, so they do not start another load.
        KLineGlobal::setDarkMode(m_config->isDarkMode);
        setupResource();
    }
    requestRepaint(RepaintLevel::full);
}

void KLineChartWidget::rebuildKline() { requestRepaint(RepaintLevel::body); }

// Carries out the gathered request. Before a width is known it draws nothing; captureKlineWidth
// requests a full repaint once it has one. The height is applied before the layers are laid out,
// as they take their geometry from the widget's current size, and the body is built last.
void KLineChartWidget::flushFrame()
{
    const RepaintLevel level = m_repaints.take();
    if (level == RepaintLevel::none || !isMeasured())
        return;
    ++m_frames;
    if (level == RepaintLevel::full) {
        applyHeight();
        update();
    }
    if (level >= RepaintLevel::body) {
        layoutLayers();
        m_body->build();
    } else {
        m_body->update();
    }
}

void KLineChartWidget::rebuildBombPanel() { m_bombPanel->rebuild(); }

void KLineChartWidget::updateBombPanel()
{
    // New data first: layoutLayers shows the panel only if its model has rows.
    m_bombPanel->updateData();
    layoutLayers();
}

void KLineChartWidget::closeBombPanel() { m_bombPanel->close(); }

void KLineChartWidget::execBulletUpAnim() { m_bullet->execUpAnim(); }

void KLineChartWidget::execBulletDownAnim() { m_bullet->execDownAnim(); }

void KLineChartWidget::applyConfig(const std::shared_ptr<KLineConfigMo>& config)
{
    // setConfig only queues the repaint, so the controller has the settings before anything is
    // drawn with them. Passing m_config below also covers a null argument, which setConfig
    // ignores.
    setConfig(config);
    // The computations that follow read the new selections and settings.
    if (m_controller)
        m_controller->setupConfig(m_config);
}

void KLineChartWidget::setupBulletResource()
{
    // The resource holder answers the active pair from the rise colour; the body redraws it.
    rebuildKline();
}

// Runs at the start of each body build, before the new painter exists. It brings the orientation,
// pixel ratio, colours, config and style in the shared holders up to date for the renderers.
void KLineChartWidget::prepareBuild()
{
    DataHolder& h = *m_dataHolder;
    StyleHolder& s = *m_styleHolder;
    const QWidget* win = window();
    // Taken from the whole window, not from the chart; a square window counts as portrait.
    const Orientation o = win->width() > win->height() ? Orientation::landscape : Orientation::portrait;
    if (o != h.orientation) {
        h.orientation = o;
        if (s.mainChartType == MainChartTypeEnum::todayTimeLine || s.mainChartType == MainChartTypeEnum::timeLine) {
            // The controller may be destroyed before the timer fires, so the lambda holds a
            // guarded pointer instead of a plain one.
            QPointer<KLineChartController> c = m_controller;
            QTimer::singleShot(kOrientationRecomputeMs, this, [c] {
                if (!c)
                    return;
                c->computeData();
                c->resetScrollAndScaleStatus();
            });
        }
    }
    // Indicators are compared by address. With no bomb pane selected, its lock opacity goes back
    // to 0.
    const auto& secondaries = *h.secondaryIndicators;
    if (std::find(secondaries.begin(), secondaries.end(), &SecondaryIndicatorEnum::bomb) == secondaries.end())
        h.bombLockOpacity.setValue(0.0);
    h.devicePixelRatio = devicePixelRatioF();
    h.clickRegions.clear();
    KLineGlobal::riseColor() = s.riseColor;
    KLineGlobal::fallColor() = s.fallColor;
    // Applied before setupStyle, which counts the selected secondary panes.
    m_controller->setupConfig(m_config);
    setupStyle();
    s.screenHeight = win->height();
    // A value of 0 or less switches the item off in the config object itself; nothing here
    // switches it on again.
    for (IndicatorConfigItemMo* item : {&h.configHolder->maConfig->ma1, &h.configHolder->maConfig->ma2,
                                        &h.configHolder->maConfig->ma3, &h.configHolder->maConfig->ma4})
        if (item->value <= 0)
            item->enable = false;
}

void KLineChartWidget::setupStyle()
{
    DataHolder& h = *m_dataHolder;
    StyleHolder& s = *m_styleHolder;
    s.secondaryChartCount = int(h.secondaryIndicators->size());
    s.secondaryChartRatio = 0.2;
    const QString sample = h.candles.empty() || !h.candles.front()
                               ? QStringLiteral("0000.0000")
                               : QString::number(h.candles.front()->close, 'f', std::max(0, h.precision));
    // The axis is as wide as a sample price plus padding on both sides. A first close of 1234.5
    // with precision 2 is measured as "1234.50"; without candles a fixed sample stands in, and a
    // negative precision counts as 0.
    s.priceAxisWidth = ViewUtil::measureTextWidth(sample, s.verticalScaleTextStyle) + 2 * s.scaleTextPadding;
    s.mainChartHeaderHeight = s.indicatorMainHeaderHeight() + 5 + s.extremeHeight;
    s.klineChartDefaultOffset = s.defaultOffsetNoTodayTimeLine();
}

// Adds one height for each selected secondary pane to the main chart's. A main chart of 300 with a
// bomb pane of 80 and two ordinary panes of 60 comes to 500.
double KLineChartWidget::computeFixedHeight() const
{
    const StyleHolder& s = *m_styleHolder;
    double total = s.mainChartHeight;
    for (const AbsSecondaryIndicatorEnum* e : *m_dataHolder->secondaryIndicators) {
        if (e == &SecondaryIndicatorEnum::bomb)
            total += s.bombChartHeight();
        else if (e == &SecondaryOtherIndicatorEnum::fss)
            total += s.fssChartHeight();
        else
            total += s.secondaryChartHeight;
    }
    return total;
}

QSize KLineChartWidget::sizeHint() const
{
    return QSize(960, int(std::ceil(m_styleHolder->autoChartHeight ? 400 : computeFixedHeight())));
}

// Fits the widget to its content, or frees its height in automatic mode. Called on full repaints
// and once from the constructor, where the widget is not yet visible and so takes its height
// without animation.
void KLineChartWidget::applyHeight()
{
    if (m_styleHolder->autoChartHeight) {
        // A run left going would fix the height again at its next step and undo the limits
        // released below.
        m_heightAnim.stop();
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const double target = computeFixedHeight();
    // Matching the target is not enough: after automatic mode the height may be right by chance
    // while the limits are still open, so it must also be fixed already.
    if (std::abs(target - height()) < 0.5 && minimumHeight() == maximumHeight())
        return;
    // Size changes animate in portrait; a landscape chart jumps.
    const int duration = m_dataHolder->orientation == Orientation::landscape || !isVisible() ? 0 : 200;
    m_heightAnim.stop();
    if (duration == 0) {
        setFixedHeight(int(std::ceil(target)));
        return;
    }
    m_heightAnim.setDuration(duration);
    // Starting from the present height lets a change that arrives in mid-run carry on from there
    // without a jump.
    m_heightAnim.setStartValue(double(height()));
    m_heightAnim.setEndValue(target);
    m_heightAnim.start();
}

// Gives the layers their geometry, visibility and stacking. The order of the raise calls is the
// stacking order: bomb panel, drawing board, bullet, and the loading layer on top when shown.
void KLineChartWidget::layoutLayers()
{
    const QRect all = rect();
    const bool measured = isMeasured();
    const bool loaded = m_resourceHolder->isLoaded;
    m_body->setGeometry(all);
    m_topLayout->setGeometry(all);
    m_bullet->setGeometry(all);
    m_body->setVisible(measured && loaded);
    m_topLayout->setVisible(measured && loaded);
    m_bullet->setVisible(measured && loaded && m_bullet->isFlying());
    // The capital-bomb panel, over the body and the overlay layer, shows only while a marker's
    // rows are open; its tap-outside layer lies right under it.
    m_bombPanel->setVisible(measured && loaded && m_dataHolder->bombPanelOpen && !m_bombPanel->model().rows().empty());
    m_bombPanel->raiseWithLayer();
    // The drawing board is made anew each time a line is selected and goes when it is let go.
    const bool showBoard = measured && loaded && m_dataHolder->isShowDrawBoard;
    if (showBoard && !m_drawBoard) {
        m_drawBoard = new DrawBoardWidget(m_dataHolder, m_controller, this);
        m_drawBoard->show();
    } else if (!showBoard && m_drawBoard) {
        m_drawBoard->hide();
        // Deletion waits for the event loop, so a call that came from the board's own handler can
        // still return into it. The pointer is cleared at once, and the next selection makes a new
        // board.
        m_drawBoard->deleteLater();
        m_drawBoard = nullptr;
    }
    if (m_drawBoard) {
        m_drawBoard->update();
        m_drawBoard->raise();
    }
    m_bullet->raise();

    const LoadStatusEnum st = m_dataHolder->loadMoreStatus;
    // Also shown until the first images are in, whatever the load status says.
    const bool showLoading = measured && (st == LoadStatusEnum::load || st == LoadStatusEnum::loading || !loaded);
    if (showLoading) {
        // With a fixed height the loading layer covers the main chart from the top. In automatic
        // mode it covers the main body once that has a height, for example top 30 and height 250,
        // and the whole widget before that.
        QRect r(0, 0, width(), int(m_styleHolder->mainChartHeight));
        if (m_styleHolder->autoChartHeight) {
            if (m_dataHolder->mainBodySize.height() != 0)
                r = QRect(0, int(m_dataHolder->mainBodyTop), width(), int(m_dataHolder->mainBodySize.height()));
            else
                r = QRect(0, 0, width(), height());
        }
        m_loading->setGeometry(r);
        m_loading->show();
        m_loading->raise();
    } else {
        m_loading->hide();
    }
}

void KLineChartWidget::setupResource()
{
    // Each call makes the queued steps of earlier ones void: after two quick calls the generation
    // is 2, and the step that carries 1 returns without loading.
    const int generation = ++m_resourceGeneration;
    // Asynchronous on this thread, as the images load in turns: the lock pictures first.
    QTimer::singleShot(0, this, [this, generation] { setupNetResource(generation); });
}

void KLineChartWidget::setupNetResource(int generation)
{
    if (generation != m_resourceGeneration)
        return;
    ResourceHolder& r = *m_resourceHolder;
    try {
        // Both looks are loaded whatever the current mode, by forcing light for day and dark for
        // night.
        r.bombLockGif.day = ImageUtil::loadAssetBytes(
            PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bomb_lock.gif"), false, true));
        r.bombLockGif.night = ImageUtil::loadAssetBytes(
            PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bomb_lock.gif"), true, false));
        r.bombLockLandscapeGif.day = ImageUtil::loadAssetBytes(
            PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bomb_lock_landscape.gif"), false, true));
        r.bombLockLandscapeGif.night = ImageUtil::loadAssetBytes(
            PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bomb_lock_landscape.gif"), true, false));
        r.fssLockImage.day = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_fss_lock.png"), false, true);
        r.fssLockImage.night = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_fss_lock.png"), true, false);
        r.fssLandscapeLockImage.day =
            ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_fss_landscape_lock.png"), false, true);
        r.fssLandscapeLockImage.night =
            ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_fss_landscape_lock.png"), true, false);
        rebuildKline();
    } catch (const std::exception& e) {
        LogUtil::e(QString::fromUtf8(e.what()), QStringLiteral("KLineChartWidget"));
    }
    // Set even after a failure above, so that a missing lock picture cannot keep the chart hidden
    // behind the loading layer.
    r.isLoaded = true;
    rebuild();
    // The remaining images wait for a later turn of the event loop.
    QTimer::singleShot(0, this, [this, generation] { setupLocalResource(generation); });
}

void KLineChartWidget::setupLocalResource(int generation)
{
    if (generation != m_resourceGeneration)
        return;
    m_gifDrawUtil.init(this);
    ResourceHolder& r = *m_resourceHolder;
    // Pairs a target in the resource holder with its file. Where forceLight is true the day
    // picture is used in both modes; where it is false the choice is left to the path lookup, as
    // forceDark is false for each slot.
    struct Slot {
        QImage* image;
        const char* file;
        bool forceLight;
    };
    const Slot imageSlots[] = {
        {&r.logoImage, "ic_kline_logo.png", true},
        {&r.fullScreenImage, "ic_kline_full_screen.png", false},
        {&r.fullScreenVerticalImage, "ic_kline_full_screen_vertical.png", false},
        {&r.indicatorSettingImage, "ic_kline_indicator_setting.png", false},
        {&r.bombImage, "ic_kline_bomb.png", true},
        {&r.headerShrinkImage, "ic_kline_indicator_header_shrink.png", true},
        {&r.headerExpandImage, "ic_kline_indicator_header_expand.png", true},
        {&r.twinkleGrayImage, "ic_kline_point_twinkle_gray.png", true},
        {&r.twinkleRedImage, "ic_kline_point_twinkle_red.png", true},
        {&r.twinkleGreenImage, "ic_kline_point_twinkle_green.png", true},
        {&r.bombPointRiseImage, "ic_kline_bomb_point_rise.png", true},
        {&r.bombPointFallImage, "ic_kline_bomb_point_fall.png", true},
        {&r.radarImage, "ic_kline_radar.png", true},
        {&r.radarImage2, "ic_kline_radar.png", true},
        {&r.bulletRiseRedImage, "ic_kline_bullet_rise_red.png", true},
        {&r.bulletRiseGreenImage, "ic_kline_bullet_rise_green.png", true},
        {&r.bulletFallGreenImage, "ic_kline_bullet_fall_green.png", true},
        {&r.bulletFallRedImage, "ic_kline_bullet_fall_red.png", true},
        {&r.deltaBgRiseImage, "ic_kline_delta_bg_rise_yellow.png", false},
        {&r.deltaBgFallImage, "ic_kline_delta_bg_fall_yellow.png", false},
        {&r.deltaFgRiseImage, "ic_kline_delta_fg_rise_yellow.png", false},
        {&r.deltaFgFallImage, "ic_kline_delta_fg_fall_yellow.png", false},
    };
    for (const Slot& slot : imageSlots) {
        // An image missing in both looks leaves its slot empty; the next one still loads.
        QString error;
        // Two slots name the same radar file; once it has decoded, the second gets it from the
        // image cache and shares its pixels.
        const QImage image =
            ImageUtil::loadUiImageByFileName(QString::fromLatin1(slot.file), false, slot.forceLight, &error);
        if (image.isNull())
            LogUtil::e(error, QStringLiteral("KLineChartWidget"));
        *slot.image = image;
    }
    m_loading->reloadIcon();
    setupBulletResource();
    rebuild();
}

void KLineChartWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Only a chart still without a width takes it from here; a stored width is not overwritten.
    if (!isMeasured())
        captureKlineWidth(width());
    layoutLayers();
    scheduleHeightMeasure();
    // The body level is deliberate: the height animation resizes the widget at its steps, and a
    // full repaint would call applyHeight, which would restart that animation each time.
    requestRepaint(RepaintLevel::body);
}

void KLineChartWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Covers a chart that becomes visible before any resize has given it a usable width.
    if (!isMeasured())
        captureKlineWidth(width());
}

// Paints only the background. It is what shows while the layers are hidden, and it lies beneath
// the body, which does not claim to be opaque.
void KLineChartWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_styleHolder->bgColor);
}

} // namespace candlegraph
