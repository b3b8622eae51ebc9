/*
 * Shows a logo and a spinner while the market start-up runs, and a failure view between failed
 * attempts. The first run is queued by the constructor; the retry button and the timer go through
 * the same runBootstrap, which numbers each attempt so that its answer can be matched. Success
 * replaces the router's stack with the home route, while failure changes the phase and arms a
 * single-shot timer with a growing wait. The retry timing is shared by all instances of the page.
 */
#include "app/root/bootstrappage.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "app/core/neighbours.h"
#include "uikit/widgets/statusviews.h"
#include "app/root/approuter.h"
#include "corekit/logutils.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// A 24x24 turning arc, stroke 2, in the accent colour.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(24, 24);
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Six degrees every 16 ms make a full turn in 60 steps, a little under a second.
            m_angle = (m_angle + 6) % 360;
            update();
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(SkinMgr::primary(), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // turns it clockwise. The inset of 1 keeps the stroke of 2 inside the widget.
        p.drawArc(QRectF(1, 1, 22, 22), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// Read at each failure, so a changed timing applies from the next failed run, not to a wait
// already started.
AppBootstrapPage::RetryTiming& retryTiming()
{
    static AppBootstrapPage::RetryTiming t;
    return t;
}

QPixmap logoPixmap()
{
    // Read as the PNG it is: a reader that may detect the format loads every image plug-in
    // to ask it first, before the first frame.
    QImageReader reader(QStringLiteral(":/assets/image/quvio_logo02.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read()).scaledToWidth(120, Qt::SmoothTransformation);
}
} // namespace

AppBootstrapPage::AppBootstrapPage(QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch();
    m_logo = new QLabel(this);
    m_logo->setPixmap(logoPixmap());
    m_logo->setAlignment(Qt::AlignCenter);
    col->addWidget(m_logo);

    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_loading = new QWidget(bodyHost);
    auto* lc = new QVBoxLayout(m_loading);
    lc->setContentsMargins(0, 32, 0, 0);
    lc->setSpacing(0);
    lc->addWidget(new Spinner(m_loading), 0, Qt::AlignHCenter);
    lc->addSpacing(16);
    m_loadingText = new QLabel(QStringLiteral("正在连接服务…"), m_loading);
    m_loadingText->setFont(FontTable::uiFont(14));
    m_loadingText->setAlignment(Qt::AlignCenter);
    lc->addWidget(m_loadingText);
    lc->addStretch();
    m_body->addWidget(m_loading);
    col->addWidget(bodyHost);
    col->addStretch();

    // Connected once the loading label exists, because applySkin writes to it.
    SkinMgr::follow(this, [this] { applySkin(); });
    m_autoRetry.setSingleShot(true);
    connect(&m_autoRetry, &QTimer::timeout, this, &AppBootstrapPage::runBootstrap);
    // The first run starts from the event loop, after the creator has had the chance to connect
    // signals and put the page in the router.
    QTimer::singleShot(0, this, &AppBootstrapPage::runBootstrap);
}

void AppBootstrapPage::setRetryTiming(const RetryTiming& t) { retryTiming() = t; }

void AppBootstrapPage::applySkin()
{
    m_loadingText->setStyleSheet(QStringLiteral("color:%1").arg(SkinMgr::onSurfaceLow().name()));
    // The failure view takes its colours when built: build it again for the new skin.
    if (m_failure) {
        m_body->removeWidget(m_failure);
        // Deleting clears the guarded pointer, which makes setPhase build a new view. Outside the
        // failed phase none is built until the next failure.
        delete m_failure;
        if (m_phase == Phase::Failed)
            setPhase(Phase::Failed);
    }
    update();
}

void AppBootstrapPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

void AppBootstrapPage::setPhase(Phase phase)
{
    m_phase = phase;
    if (phase == Phase::Loading) {
        m_body->setCurrentWidget(m_loading);
    } else {
        if (!m_failure) {
            m_failure = noNetworkUI([this] { runBootstrap(); }, QStringLiteral("无法连接Quvio服务"),
                                    QStringLiteral("当前网络可能无法访问外网，请检查网络设置或联系管理员"), this);
            m_failure->setContentsMargins(0, 40, 0, 0);
            m_body->addWidget(m_failure);
        }
        m_body->setCurrentWidget(m_failure);
    }
    update();
}

void AppBootstrapPage::runBootstrap()
{
    m_autoRetry.stop(); // the button and the timer start the same run
    setPhase(Phase::Loading);
    // If run 1 answers after run 2 has started, 1 no longer equals m_run and the answer is dropped
    // without counting as a failure.
    const int run = ++m_run;
    // The page may be gone when the answer comes (the window closed, the stack replaced).
    QPointer<AppBootstrapPage> self(this);
    Neighbours::marketBootstrap().initializeAppWithTimeout(this, [self, run](bool ok, const QString& error) {
        if (!self || run != self->m_run)
            return;
        if (ok) {
            emit self->bootstrapSucceeded();
            // A page whose parent is not a router only emits the signal.
            if (auto* router = qobject_cast<AppRouter*>(self->parentWidget()))
                router->pushNamedAndRemoveUntil(QStringLiteral("/homeRoute"));
            return;
        }
        const RetryTiming& t = retryTiming();
        // With the default timing the waits are 2, 4, 8, 16 and 32 s, then 60 s, as 64 s exceeds
        // the maximum. Failed manual retries lengthen the wait too. The 64-bit value and the shift
        // limit of 16 keep the doubling from overflowing.
        const qint64 wait = qMin(qint64(t.firstMs) << qMin(self->m_failures++, 16), qint64(t.maxMs));
        corekit::LogUtils::i(QStringLiteral("AppBootstrapPage: init failed ") + error
                             + QStringLiteral(", retrying in %1 ms").arg(wait));
        self->setPhase(Phase::Failed);
        self->m_autoRetry.start(int(wait));
    });
}

} // namespace app
