/*
 * Draws the two login cards and swaps the form inside them. A link in a form calls back into the
 * shell, which stores the new state, builds a fresh form for it and lets the concrete card put it
 * in its own container through placeForm(). The wide flag decides whether switches are recorded as
 * events and which agreement check the forms receive. Each card has to create its container before
 * it first calls buildCurrentLoginWidget(), since placeForm() uses that container at once.
 */
#include "app/account/login/loginpage.h"

#include "app/account/login/logindialogchild.h"
#include "app/account/login/loginforms.h"
#include "uikit/fonttable.h"
#include "uikit/imagecacheutil.h"
#include "uikit/mytooltip.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

// Gives each state a fixed name. The switch has no default, so compilers can warn when a new state
// lacks a case; a value outside the enum ends in the null string below.
QString toString(LoginState state)
{
    switch (state) {
    case LoginState::accountLogin: return QStringLiteral("LoginState.accountLogin");
    case LoginState::phoneLogin: return QStringLiteral("LoginState.phoneLogin");
    case LoginState::resetPassword: return QStringLiteral("LoginState.resetPassword");
    case LoginState::registerView: return QStringLiteral("LoginState.registerView");
    }
    return {};
}

namespace {

// "使用网页授权登录" between two rules of the given length (stretching when 0).
QWidget* webAuthCaption(int ruleWidth, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Makes a new line widget on each call, as one widget cannot stand on both sides of the text.
    auto rule = [&] {
        auto* r = new QWidget(w);
        r->setFixedHeight(1);
        if (ruleWidth > 0)
            r->setFixedWidth(ruleWidth);
        r->setAutoFillBackground(true);
        QPalette pal = r->palette();
        pal.setColor(QPalette::Window, SkinMgr::outLine());
        r->setPalette(pal);
        return r;
    };
    auto* text = new QLabel(QStringLiteral("使用网页授权登录"), w);
    text->setObjectName(QStringLiteral("webAuthCaption"));
    text->setFont(FontTable::uiFont(12, 400));
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    text->setPalette(pal);
    // Fixed rules need a stretch at both ends to keep the group centred. With width 0 the rules
    // themselves take the stretch and share the free width equally.
    if (ruleWidth > 0)
        row->addStretch(1);
    row->addWidget(rule(), ruleWidth > 0 ? 0 : 1);
    row->addWidget(text);
    row->addWidget(rule(), ruleWidth > 0 ? 0 : 1);
    if (ruleWidth > 0)
        row->addStretch(1);
    return w;
}

} // namespace

// Stores the state but builds no form: placeForm() is pure virtual here and the card's container
// does not exist yet, so the derived constructors start the first build.
LoginShell::LoginShell(LoginState initial, bool wide, QWidget* parent) : QWidget(parent), m_state(initial), m_wide(wide) {}

// Returns the tooltip wrapper, which is what the caller must add to its layout, while m_webAuth
// keeps the button inside it that receives the taps.
QWidget* LoginShell::makeWebAuthIcon(const QString& light, const QString& dark)
{
    auto* icon = new TintedSvgIcon(SkinMgr::assetPath(light, dark), QColor(), QSize(30, 30));
    icon->setFixedSize(30, 30);
    HoverLightContainer::Options o;
    o.width = 30;
    o.height = 30;
    o.padding = {};
    o.hoverColor = Qt::transparent;
    o.onTap = [this] { onWebAuthPressed(); };
    auto* button = new HoverLightContainer(icon, o);
    button->setObjectName(QStringLiteral("webAuth"));
    m_webAuth = button;
    auto* tip = new MyToolTip(QStringLiteral("网页授权登录"), button, Qt::AlignBottom | Qt::AlignHCenter, this);
    tip->setObjectName(QStringLiteral("webAuthTip"));
    return tip;
}

void LoginShell::buildCurrentLoginWidget()
{
    using loginform::AgreementCheck;
    // The compact card's check always says yes.
    const AgreementCheck check = m_wide ? AgreementCheck{} : AgreementCheck{[](std::function<void(bool)> answer) { answer(true); }};
    loginform::LoginFormBase* form = nullptr;
    // The callbacks capture the shell, which outlives its forms as their parent once placeForm()
    // has run.
    switch (m_state) {
    case LoginState::accountLogin:
        form = new AccountLogin([this] { switchToPhoneLogin(); }, [this] { onRegisterPressed(); },
                                [this] { switchToResetPassword(); }, check);
        break;
    case LoginState::phoneLogin:
        form = new PhoneLogin([this] { switchToAccountLogin(); }, [this] { onRegisterPressed(); }, check);
        break;
    case LoginState::resetPassword:
        form = new ResetPwd([this] { switchToAccountLogin(); });
        break;
    case LoginState::registerView:
        form = new RegisterView(check);
        break;
    }
    // A switch can start from a link inside the old form, whose code is then still running.
    // deleteLater() keeps the form alive until control is back in the event loop. On the first
    // build there is no old form.
    if (m_form)
        m_form->deleteLater();
    // The old form still exists at this point; hiding it takes it off the screen and out of the
    // layout's sums, so the new form gets the whole room.
    if (m_form)
        m_form->hide();
    m_form = form;
    placeForm(form);
}

// Records the target as JSON text, for example {"to":"sms"}, and only on the wide card. The state
// must be set before the build, which picks the form from it.
void LoginShell::switchTo(LoginState state, const char* to)
{
    if (m_wide)
        loginform::recordEvent(QStringLiteral("登录方式"), QStringLiteral("切换"),
                               ordered_json{{"to", to}}.dump());
    m_state = state;
    buildCurrentLoginWidget();
}

void LoginShell::onWebAuthPressed()
{
    if (m_wide)
        loginform::recordEvent(QStringLiteral("网页授权登录"), QStringLiteral("打开授权弹窗"));
    DialogUtils::showSimpleDialog2(this, new LoginDialogChild, this, webAuthDialogArea());
}

// Splits the 600 width at x = 327: the form column on the left, and the remaining 273 for the
// picture panel.
LoginPage::LoginPage(QWidget* parent) : LoginShell(LoginState::accountLogin, true, parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    setFixedSize(600, 403);
    m_column = new QWidget(this);
    m_column->setGeometry(0, 0, 327, 403);
    auto* l = new QVBoxLayout(m_column);
    l->setContentsMargins(0, 0, 0, 0);

    // The entry over the picture panel, low on it.
    auto* entry = new QWidget(this);
    auto* col = new QVBoxLayout(entry);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(webAuthCaption(40, entry));
    auto* iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(makeWebAuthIcon(QStringLiteral("assets/svg/web_eye.svg"), QStringLiteral("assets/dark/dark_web_eye.svg")));
    iconRow->addStretch(1);
    col->addLayout(iconRow);
    // Places the entry by hand from y = 303 to 373, which leaves 30 free below it.
    entry->setGeometry(327, 403 - 100, 600 - 327, 70);
    buildCurrentLoginWidget();
}

// Qt's setParent() leaves a widget hidden, so show() must follow it for a form swapped into a
// visible card.
void LoginPage::placeForm(QWidget* form)
{
    form->setParent(m_column);
    m_column->layout()->addWidget(form);
    form->show();
}

QRect LoginPage::webAuthDialogArea() const { return QRect(327, 0, width() - 327, height()); }

// Paints beneath the child widgets. The theme is read on every paint, so a repaint is enough to
// change the background picture.
void LoginPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect panel(327, 0, width() - 327, height());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    // Set before the fill and the pictures, so that the card's corners stay rounded where the
    // panel meets them.
    p.setClipPath(clip);
    p.fillRect(rect(), SkinMgr::popUpColor());
    const QImage bg(SvgIcon::resourcePath(SkinMgr::isDark() ? QStringLiteral("assets/image/dark_loginBg.png")
                                                            : QStringLiteral("assets/image/loginBg.png")));
    p.drawImage(QRectF(panel), bg);
    // The two figures stand on the panel's foot, the woman over its left edge.
    const QImage woman(SvgIcon::resourcePath(QStringLiteral("assets/image/woman.png")));
    const QImage man(SvgIcon::resourcePath(QStringLiteral("assets/image/man.png")));
    const QSizeF figure(96, 150);
    // Starts at x = 327 - 34 = 293, so 34 of its 96 width reach over the form column.
    p.drawImage(QRectF(QPointF(panel.left() - 34, 116), figure), woman);
    // QRect::right() is the last pixel, 599 here, so this figure runs from x = 481 to 581.
    p.drawImage(QRectF(QPointF(panel.right() - 118, 104), QSizeF(100, 160)), man);
}

AppLoginPage::AppLoginPage(LoginState initial, QWidget* parent) : LoginShell(initial, false, parent)
{
    setObjectName(QStringLiteral("AppLoginPage"));
    setFixedSize(420, 515);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(10);
    m_formSlot = new QWidget(this);
    auto* slot = new QVBoxLayout(m_formSlot);
    slot->setContentsMargins(24, 0, 24, 0);
    // The only item with a stretch, so the form gets all the height that the caption and the icon
    // leave.
    col->addWidget(m_formSlot, 1);
    // Width 0 lets the rules grow; the margins of 48 set on the caption keep them off the card's
    // edges.
    auto* caption = webAuthCaption(0, this);
    caption->setContentsMargins(48, 0, 48, 0);
    col->addWidget(caption);
    auto* iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(makeWebAuthIcon(QStringLiteral("assets/svg/app_login.svg"), QStringLiteral("assets/dark/dark_app_login.svg")));
    iconRow->addStretch(1);
    col->addLayout(iconRow);
    buildCurrentLoginWidget();
}

void AppLoginPage::placeForm(QWidget* form)
{
    form->setParent(m_formSlot);
    m_formSlot->layout()->addWidget(form);
    form->show();
}

void AppLoginPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline around the card.
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::popUpColor());
    p.drawRoundedRect(QRectF(rect()), kCardBorderRadius, kCardBorderRadius);
}

} // namespace app
