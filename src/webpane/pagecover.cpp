/*
 * Covers a hosted page with a spinner or a failed state, driven by the page's load events. The
 * owner picks Face::Loading with setFace, and loadStarted then arms the reveal timer; loadEnded,
 * loadFailed or the timer decides what follows. The flag m_failedNow carries a failure from
 * loadFailed to the loadEnded after it, so the end of a failed load does not uncover the page. An
 * event filter on the page keeps size and stacking right.
 */
#include "webpane/pagecover.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "webpane/webviewpanel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace webpane {

// `page` must not be null: it is the parent, the source of the geometry and the object the filter
// watches. The cover starts hidden with Face::None.
PageCover::PageCover(QWidget* page) : QWidget(page)
{
    setObjectName(QStringLiteral("webpane_cover"));
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_spinner = new PageSpinner(this);
    stack->addWidget(m_spinner);

    m_failedPane = new QWidget(this);
    m_failedPane->setObjectName(QStringLiteral("webpane_failed"));
    auto* col = new QVBoxLayout(m_failedPane);
    col->addStretch(1);
    m_text = new QLabel(QString::fromUtf8(kFailedText), m_failedPane);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFont(app::FontTable::uiFont(15, 500));
    col->addWidget(m_text);
    col->addSpacing(6);
    m_hint = new QLabel(QString::fromUtf8(kFailedHint), m_failedPane);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setFont(app::FontTable::uiFont(13));
    col->addWidget(m_hint);
    col->addSpacing(14);
    m_retry = new QPushButton(QString::fromUtf8(kRetryText), m_failedPane);
    m_retry->setObjectName(QStringLiteral("webpane_retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(app::FontTable::uiFont(14, 500));
    m_retry->setFixedHeight(32);
    // The face changes before the signal goes out, so a slot that reports a new failure at once is
    // not overwritten by the spinner.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        setFace(Face::Loading);
        emit retryRequested(m_failedUrl);
    });
    col->addWidget(m_retry, 0, Qt::AlignHCenter);
    col->addStretch(1);
    stack->addWidget(m_failedPane);

    m_reveal.setSingleShot(true);
    m_reveal.setInterval(kRevealMs);
    connect(&m_reveal, &QTimer::timeout, this, [this] {
        if (m_face == Face::Loading && !m_failedNow)
            setFace(Face::None);
    });
    page->installEventFilter(this);
    setGeometry(page->rect());
    app::SkinMgr::follow(this, [this] { applySkin(); });
    hide();
}

void PageCover::applySkin()
{
    const app::SkinPalette& pal = app::SkinMgr::palette();
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(pal.onSurface.name()));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(pal.onSurfaceLow.name()));
    m_retry->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px;"
                                          " padding: 0 28px; }")
                               .arg(pal.primary.name()));
    update();
}

// Leaving Loading stops the reveal timer, so a late timeout cannot hide a failed state. Entering
// Loading does not start it; loadStarted does.
void PageCover::setFace(Face face)
{
    m_face = face;
    if (face != Face::Loading)
        m_reveal.stop();
    if (face == Face::None) {
        hide();
        return;
    }
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(face == Face::Loading ? static_cast<QWidget*>(m_spinner) : m_failedPane);
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

// Arms the timer only under the spinner. With Face::None a later load runs uncovered, and with
// Face::Failed the failed state stays until loadEnded. A second start at 2000 ms restarts the
// wait, so the reveal comes at 5000 ms.
void PageCover::loadStarted()
{
    m_failedNow = false;
    if (m_face == Face::Loading)
        m_reveal.start();
}

void PageCover::loadFailed(const QString& url)
{
    m_failedNow = true;
    m_failedUrl = url;
    setFace(Face::Failed);
}

void PageCover::loadEnded()
{
    if (!m_failedNow)
        setFace(Face::None);
}

// Only observes: the page still handles its own events. Raising is needed just while visible,
// since setFace raises the cover whenever it shows it.
bool PageCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise(); // a browser view added later would otherwise lie above the cover
    }
    return QWidget::eventFilter(watched, event);
}

void PageCover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), app::SkinMgr::palette().surface);
}

} // namespace webpane
