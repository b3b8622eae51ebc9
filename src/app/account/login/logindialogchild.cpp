/*
 * Runs a browser sign-in from a small dialog and ends it exactly once, with success or without.
 * doLogin starts a numbered attempt and shows the waiting page; its answer either ends the dialog
 * or shows an error with a retry button. One timer, started in the constructor, spans all the
 * attempts. Success, the close button and the timeout meet in finish, where the stored result
 * turns away any second ending and late answers are ignored.
 */
#include "app/account/login/logindialogchild.h"

#include "app/account/login/loginscreens.h"
#include "app/account/loginmanager.h"
#include "corekit/toastsink.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// Zero means that no override is set. The value is shared by the whole process and read when a
// dialog starts its timer, so changing it leaves open dialogs alone.
int& timeoutOverride()
{
    static int ms = 0;
    return ms;
}

QLabel* dialogLabel(const QString& text, int size, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(size, weight));
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

} // namespace

void LoginDialogChild::setTimeoutForTests(int ms) { timeoutOverride() = ms; }

LoginDialogChild::LoginDialogChild(QWidget* parent)
    : QWidget(parent), m_manager(new LoginManager(&LoginScreens::requests(), this))
{
    setObjectName(QStringLiteral("LoginDialogChild"));
    setFixedSize(270, 124);
    m_views = new QStackedWidget(this);
    // A margin of 16 on each side leaves 238 by 92 for the pages.
    m_views->setGeometry(16, 16, 270 - 32, 124 - 32);

    auto* loading = new QWidget(m_views);
    auto* lc = new QVBoxLayout(loading);
    lc->setContentsMargins(0, 4, 0, 0);
    lc->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* nav = new TintedSvgIcon(QStringLiteral("assets/svg/nav_g.svg"), QColor(), QSize(20, 20), loading);
    nav->setFixedSize(20, 20);
    titleRow->addWidget(nav);
    titleRow->addWidget(dialogLabel(QStringLiteral("正在跳转网页登录..."), 15, 600, SkinMgr::onSurface(), loading), 1);
    lc->addLayout(titleRow);
    lc->addWidget(dialogLabel(QStringLiteral("在网页中完成登录并授权后，返回应用程序即可继续使用。"), 12, 400,
                              SkinMgr::onSurfaceLow(), loading));
    lc->addStretch(1);
    m_views->addWidget(loading);

    auto* failed = new QWidget(m_views);
    auto* fc = new QVBoxLayout(failed);
    fc->setContentsMargins(0, 4, 0, 0);
    fc->setSpacing(10);
    m_errorLabel = dialogLabel(QString(), 14, 500, SkinMgr::onSurface(), failed);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    fc->addWidget(m_errorLabel);
    auto* retry = new QPushButton(QStringLiteral("重试"), failed);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFixedSize(80, 30);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px; }")
                             .arg(SkinMgr::primary().name(), SkinMgr::onPrimary().name()));
    connect(retry, &QPushButton::clicked, this, [this] { doLogin(); });
    fc->addWidget(retry, 0, Qt::AlignLeft);
    fc->addStretch(1);
    m_views->addWidget(failed);

    auto* icon = new TintedSvgIcon(SkinMgr::assetPath(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg")),
                                   QColor(), QSize(18, 18));
    HoverLightContainer::Options o;
    o.padding = {2, 2, 2, 2};
    o.onTap = [this] { finish(false); };
    auto* close = new HoverLightContainer(icon, o, this);
    close->setObjectName(QStringLiteral("dialogClose"));
    // The 18 pixel icon with 2 of padding on each side gives 22; the button spans x 240 to 262, 8
    // from the right edge.
    close->setGeometry(270 - 8 - 22, 8, 22, 22);
    // The button overlaps the corner of the pages by 14 pixels in both directions, so it must lie
    // above them to get its clicks.
    close->raise();

    // The timer must exist before anything can reach finish, which stops it.
    startTimeoutTimer();
    // After the dialog is up, so a browser that fails at once shows its error in it.
    QTimer::singleShot(0, this, [this] { doLogin(); });
}

LoginDialogChild::~LoginDialogChild()
{
    // A callback that comes later reaches nobody.
    MyProtocolHandler::clearLoginCallback();
}

void LoginDialogChild::startTimeoutTimer()
{
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        // The browser may still be at it: its callback signs in after the card is gone.
        if (LoginManager::isWebSignInPending())
            corekit::ToastSink::show(corekit::ToastKind::Info, kStillPendingText);
        finish(false);
    });
    m_timeout->start(timeoutOverride() > 0 ? timeoutOverride() : kTimeoutMs);
}

int LoginDialogChild::timeoutRemainingMs() const { return m_timeout->isActive() ? m_timeout->remainingTime() : -1; }

void LoginDialogChild::doLogin()
{
    m_loading = true;
    m_error.reset();
    showState();
    // A retry does not cancel the attempt before it. If the first one answers after a retry, it
    // carries 1 while m_attempt is 2, and its answer is dropped.
    const quint64 attempt = ++m_attempt;
    // The answer may come after the widget is gone; the pointer is then null, which is why the
    // callback tests it first.
    QPointer<LoginDialogChild> self(this);
    m_manager->login([self, attempt](std::optional<LoginResultModel> result, const QString& error) {
        if (!self || self->m_result || attempt != self->m_attempt)
            return;
        // No result at all means the attempt broke off, and the error text says why. A result
        // without success or without a token gets the general message further down.
        if (!result) {
            self->m_loading = false;
            self->m_error = QStringLiteral("登录异常：") + error;
            self->showState();
            return;
        }
        if (result->success && result->token) {
            self->finish(true);
            return;
        }
        self->m_loading = false;
        self->m_error = QStringLiteral("登录失败，请重试");
        self->showState();
    });
}

void LoginDialogChild::showState()
{
    // Page 0 is the waiting page and page 1 the error page, in the order the constructor added
    // them.
    m_views->setCurrentIndex(m_loading ? 0 : 1);
    m_errorLabel->setText(m_error.value_or(QString()));
}

void LoginDialogChild::finish(bool ok)
{
    if (m_result)
        return;
    // Stored before the signal and the close, so that a call back into finish from either one
    // returns at once.
    m_result = ok;
    m_timeout->stop();
    MyProtocolHandler::clearLoginCallback();
    emit finished(ok);
    // Close the dialog that holds this content.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Walks up to the nearest enclosing OverlayDialog. Without one, the finished signal is the
        // only notice of the end.
        if (auto* dialog = qobject_cast<OverlayDialog*>(w)) {
            dialog->close(ok ? DialogResult::confirm : DialogResult::cancel);
            return;
        }
    }
}

} // namespace app
