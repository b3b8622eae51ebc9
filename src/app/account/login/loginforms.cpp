/*
 * Builds the four sign-in forms as single columns of rows and turns what was typed into one
 * request to the shared request manager. The constructors fix the order of the rows and the gaps
 * between them, and keep pointers to the code and password fields because submit() reads them
 * later. Three of the forms wait for the agreement check before they send; the password reset
 * sends at once. Links to other forms are callbacks handed in by the owner, so no form here
 * creates or knows another.
 */
#include "app/account/login/loginforms.h"

#include "app/account/login/agreementtextwidget.h"
#include "app/account/loginrequestmag.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/controls/verificationcodeinputfield.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {
namespace {

// Installs the column as the layout of w, so call it once per form: Qt refuses a second layout on
// the same widget. The side margins of 24 leave 279 of a 327 wide column for the rows, and the
// zero spacing leaves the room between rows to gap().
QVBoxLayout* formColumn(QWidget* w)
{
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 40, 24, 16);
    col->setSpacing(0);
    return col;
}

// Room under a row, so that the rows keep their gaps whatever height the card gives.
void gap(QVBoxLayout* col, int px) { col->addSpacing(px); }

} // namespace

using namespace loginform;

// The check goes to the base and the forgot callback into a member; the other two callbacks are
// moved into the link row below and must not be used after that call.
AccountLogin::AccountLogin(std::function<void()> onSwitchToPhoneLogin, std::function<void()> onRegister,
                           std::function<void()> onForgotPassword, AgreementCheck check, QWidget* parent)
    : LoginFormBase(std::move(check), parent), m_onForgot(std::move(onForgotPassword))
{
    setObjectName(QStringLiteral("AccountLogin"));
    auto* col = formColumn(this);
    col->addWidget(greeting(QStringLiteral("Hi!"), QStringLiteral("欢迎登录Quvio"), this));
    gap(col, 24);
    col->addWidget(makePhoneField(true));
    gap(col, 6);
    col->addWidget(thinRule(this));
    // Made before the password row, which takes it as its trailing widget.
    auto* forgot = new CustomTextButton([this] { onForgotPasswordPressed(); }, QStringLiteral("忘记密码?"),
                                        MyTextStyle{13, 400, std::nullopt});
    forgot->setObjectName(QStringLiteral("forgot"));
    m_password = new PasswordRow(QStringLiteral("密码"), forgot, this);
    col->addWidget(m_password);
    col->addWidget(thinRule(this));
    gap(col, 8);
    col->addWidget(linkRow(QStringLiteral("手机验证码登录"), std::move(onSwitchToPhoneLogin), QStringLiteral("立即注册"),
                           std::move(onRegister), this));
    gap(col, 14);
    col->addWidget(makeSubmit(QStringLiteral("登录")));
    gap(col, 12);
    col->addWidget(new AgreementTextWidget(this));
    // The last stretch takes the spare height, so the rows stay together at the top.
    col->addStretch(1);
}

void AccountLogin::onForgotPasswordPressed()
{
    // Calling an empty std::function throws, so a form made without this callback ignores the
    // press.
    if (m_onForgot)
        m_onForgot();
}

// Reads the fields inside the callback, so the request carries what they hold when the agreement
// is answered, not when submit() was called. The event is recorded there too, so a refused
// agreement counts as no submission.
void AccountLogin::submit()
{
    QPointer<AccountLogin> self(this);
    afterAgreement([self] {
        recordEvent(QStringLiteral("账号密码登录"), QStringLiteral("提交"));
        requests().requestLogin(self->phoneText(), self->m_password->lineEdit()->text(), self->m_regionCode);
    });
}

PhoneLogin::PhoneLogin(std::function<void()> onSwitchToAccountLogin, std::function<void()> onRegister,
                       AgreementCheck check, QWidget* parent)
    : LoginFormBase(std::move(check), parent)
{
    setObjectName(QStringLiteral("PhoneLogin"));
    auto* col = formColumn(this);
    col->addWidget(greeting(QStringLiteral("Hi!"), QStringLiteral("欢迎登录Quvio"), this));
    gap(col, 24);
    col->addWidget(makePhoneField(true));
    gap(col, 6);
    col->addWidget(thinRule(this));
    gap(col, 6);
    // Here asking for a code awaits the agreement and is recorded under the same event name that
    // submit() uses.
    m_code = makeCodeField(true, QStringLiteral("短信验证码登录"));
    col->addWidget(m_code);
    gap(col, 6);
    col->addWidget(thinRule(this));
    gap(col, 8);
    col->addWidget(linkRow(QStringLiteral("账号密码登录"), std::move(onSwitchToAccountLogin), QStringLiteral("立即注册"),
                           std::move(onRegister), this));
    gap(col, 14);
    col->addWidget(makeSubmit(QStringLiteral("登录")));
    gap(col, 12);
    col->addWidget(new AgreementTextWidget(this));
    col->addStretch(1);
}

// Sends phone, region and code in that order, while the password login puts the region last. The
// arguments are all strings, so a swap would still compile.
void PhoneLogin::submit()
{
    QPointer<PhoneLogin> self(this);
    afterAgreement([self] {
        recordEvent(QStringLiteral("短信验证码登录"), QStringLiteral("提交"));
        requests().requestPhoneSmsLogin(self->phoneText(), self->m_regionCode, self->m_code->lineEdit()->text());
    });
}

RegisterView::RegisterView(AgreementCheck check, QWidget* parent) : LoginFormBase(std::move(check), parent)
{
    setObjectName(QStringLiteral("RegisterView"));
    auto* col = formColumn(this);
    col->addWidget(greeting(QStringLiteral("Hi!"), QStringLiteral("创建您的Quvio账号"), this));
    gap(col, 24);
    col->addWidget(makePhoneField(false));
    gap(col, 6);
    col->addWidget(thinRule(this));
    gap(col, 6);
    // Awaits the agreement like the SMS login, but without an event name asking for a code records
    // nothing.
    m_code = makeCodeField(true, std::nullopt);
    col->addWidget(m_code);
    gap(col, 6);
    col->addWidget(thinRule(this));
    m_password = new PasswordRow(QStringLiteral("请输入新密码"), nullptr, this);
    col->addWidget(m_password);
    col->addWidget(thinRule(this));
    gap(col, 20);
    col->addWidget(makeSubmit(QStringLiteral("注册")));
    gap(col, 12);
    col->addWidget(new AgreementTextWidget(this));
    col->addStretch(1);
}

void RegisterView::submit()
{
    QPointer<RegisterView> self(this);
    afterAgreement([self] {
        requests().requestPhoneRegister(self->phoneText(), self->m_regionCode, self->m_code->lineEdit()->text(),
                                        self->m_password->lineEdit()->text());
    });
}

// Passes an empty check to the base, as neither the code request nor submit() of this form asks
// for agreement.
ResetPwd::ResetPwd(std::function<void()> onBackToLogin, QWidget* parent) : LoginFormBase({}, parent)
{
    setObjectName(QStringLiteral("ResetPwd"));
    auto* col = formColumn(this);
    col->addWidget(greeting(QStringLiteral("Oh!"), QStringLiteral("请重新设置密码"), this));
    gap(col, 6);
    auto* back = new QWidget(this);
    auto* backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(0, 0, 0, 0);
    backRow->setSpacing(2);
    // The question is a plain label and only the text after it reacts to a click, hence two
    // widgets in one row.
    auto* remember = new QLabel(QStringLiteral("记得密码？"), back);
    remember->setFont(FontTable::uiFont(13, 400));
    QPalette pal = remember->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    remember->setPalette(pal);
    auto* login = new HoverText(MyTextStyle{13, 500, SkinMgr::primary()}, MyTextStyle{13, 500, SkinMgr::primary().lighter(120)},
                                QStringLiteral("立即登录"), false, std::move(onBackToLogin), {0, 2, 0, 2}, back);
    login->setObjectName(QStringLiteral("backToLogin"));
    backRow->addWidget(remember);
    backRow->addWidget(login);
    backRow->addStretch(1);
    col->addWidget(back);
    gap(col, 14);
    col->addWidget(makePhoneField(true));
    gap(col, 6);
    col->addWidget(thinRule(this));
    gap(col, 6);
    m_code = makeCodeField(false, std::nullopt);
    col->addWidget(m_code);
    gap(col, 6);
    col->addWidget(thinRule(this));
    m_password = new PasswordRow(QStringLiteral("请输入新密码"), nullptr, this);
    col->addWidget(m_password);
    col->addWidget(thinRule(this));
    // The stretch stands before the button here, not after it, so the button sits at the foot of
    // the form: 16 of gap plus the 16 bottom margin keep it 32 above the edge.
    col->addStretch(1);
    col->addWidget(makeSubmit(QStringLiteral("修改密码")));
    gap(col, 16);
}

// Sends directly instead of through afterAgreement(), so the fields are read at the moment of the
// call.
void ResetPwd::submit()
{
    requests().requestForgetPassword(phoneText(), m_regionCode, m_code->lineEdit()->text(), m_password->lineEdit()->text());
}

} // namespace app
