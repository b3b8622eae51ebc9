/*
 * Supplies the parts that login forms are put together from, and a base class that ties the phone
 * field, code field and submit button to one form. The phone field reports country changes to the
 * base, and a code request reads the number and region from there when it is sent. Steps that need
 * consent go through m_check, which answers yes or no by callback; without a check they go ahead
 * directly. Those callbacks hold the form through a QPointer, because it may be closed before the
 * answer comes.
 */
#include "app/account/login/loginformkit.h"

#include "app/account/login/loginscreens.h"
#include "app/account/loginrequestmag.h"
#include "app/core/collectdatamag.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/controls/verificationcodeinputfield.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace app::loginform {
namespace {

void tintLabel(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

void styleEdit(QLineEdit* e)
{
    e->setFrame(false);
    e->setFont(FontTable::uiFont(14, 400));
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    e->setPalette(pal);
}

} // namespace

// The eye of the password row; it paints the asset of the row's state.
class PasswordEye : public HoverWidget {
public:
    // Keeps no state of its own: it asks the row for the picture on each paint, so the row must
    // call update() after a change. As a child of the row it cannot outlive m_row.
    explicit PasswordEye(PasswordRow* row) : HoverWidget(row), m_row(row)
    {
        takeTaps([row] { row->togglePasswordVisibility(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Centres a 20 pixel picture; in the 28 pixel square that the row gives it, the offset is
        // 4.
        SvgIcon::paint(p, m_row->eyeAsset(), QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20));
    }

private:
    PasswordRow* m_row;
};

// Files the event under the login page's name, which is fixed here, so callers pass just the parts
// that differ.
void recordEvent(const QString& mn, const QString& opo, const std::optional<ordered_json>& opp)
{
    UsageEventArgs args;
    args.mn = mn;
    args.opo = opo;
    args.opp = opp;
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("登录页"), args);
}

QWidget* greeting(const QString& hello, const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* hi = new QLabel(hello, w);
    hi->setObjectName(QStringLiteral("greeting"));
    hi->setFont(FontTable::uiFont(26, 700));
    tintLabel(hi, SkinMgr::onSurface());
    auto* t = new QLabel(title, w);
    t->setObjectName(QStringLiteral("title"));
    t->setFont(FontTable::uiFont(20, 500));
    tintLabel(t, SkinMgr::onSurface());
    col->addWidget(hi);
    col->addWidget(t);
    return w;
}

QWidget* thinRule(QWidget* parent)
{
    auto* r = new QWidget(parent);
    r->setObjectName(QStringLiteral("rule"));
    r->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this on; without it the rule
    // would be invisible.
    r->setAutoFillBackground(true);
    QPalette pal = r->palette();
    pal.setColor(QPalette::Window, SkinMgr::outLine());
    r->setPalette(pal);
    return r;
}

QWidget* linkRow(const QString& left, std::function<void()> onLeft, const QString& right, std::function<void()> onRight,
                 QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    const MyTextStyle normal{13, 400, SkinMgr::onSurface()};
    const MyTextStyle hover{13, 400, SkinMgr::primary()};
    auto* l = new HoverText(normal, hover, left, false, std::move(onLeft), {0, 4, 0, 4}, w);
    auto* r = new HoverText(normal, hover, right, false, std::move(onRight), {0, 4, 0, 4}, w);
    row->addWidget(l);
    // The stretch pushes the two links to opposite ends of the row.
    row->addStretch(1);
    row->addWidget(r);
    return w;
}

PrimaryButton::PrimaryButton(QString text, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_text(std::move(text))
{
    setFixedHeight(45);
    takeTaps(std::move(onTap));
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = SkinMgr::primary();
    // A factor of 110 makes the fill ten percent brighter under the pointer.
    if (m_hovered)
        fill = fill.lighter(110);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(FontTable::uiFont(16, 500));
    p.setPen(SkinMgr::onPrimary());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

PasswordRow::PasswordRow(const QString& hint, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    styleEdit(m_edit);
    m_edit->setPlaceholderText(hint);
    m_edit->setEchoMode(QLineEdit::Password);
    // The mask is the bullet whatever the platform style draws.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; background: transparent; }"));
    m_eye = new PasswordEye(this);
    m_eye->setObjectName(QStringLiteral("eye"));
    m_eye->setFixedSize(28, 28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);
    row->addWidget(m_edit, 1);
    row->addWidget(m_eye);
    // The extra widget is optional and sits to the right of the eye. The row becomes its parent
    // and so deletes it.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    // Margins of 6 above and below leave 32 pixels, enough for the 28 pixel eye.
    setFixedHeight(44);
}

// The picture shows the present state, not what a tap would do: the eye is open while the password
// is readable.
QString PasswordRow::eyeAsset() const
{
    return m_visible ? SkinMgr::assetPath(QStringLiteral("assets/svg/open_eye.svg"), QStringLiteral("assets/dark/dark_open_eye.svg"))
                     : SkinMgr::assetPath(QStringLiteral("assets/svg/close_eye.svg"), QStringLiteral("assets/dark/dark_close_eye.svg"));
}

void PasswordRow::togglePasswordVisibility()
{
    m_visible = !m_visible;
    // The echo mode changes only how the text is drawn; what was typed stays in the field.
    m_edit->setEchoMode(m_visible ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->update();
}

LoginFormBase::LoginFormBase(AgreementCheck check, QWidget* parent) : QWidget(parent), m_check(std::move(check)) {}

LoginRequestMag& LoginFormBase::requests() { return LoginScreens::requests(); }

// Gives an empty string until makePhoneField has been called, so forms without a phone row can use
// it too.
QString LoginFormBase::phoneText() const { return m_phone ? m_phone->lineEdit()->text() : QString(); }

PhoneInputField* LoginFormBase::makePhoneField(bool historyEnabled)
{
    m_phone = new PhoneInputField(m_dialCode, historyEnabled, this);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    // Keeps the form's copies in step with the field. The region stored here goes out with the
    // next code request.
    connect(m_phone, &PhoneInputField::countryCodeChanged, this, [this](const QString& dial, const QString& region) {
        m_dialCode = dial;
        m_regionCode = region;
    });
    return m_phone;
}

PrimaryButton* LoginFormBase::makeSubmit(const QString& text)
{
    // The button is a child of the form, so the captured pointer stays valid as long as the button
    // can be tapped.
    m_submit = new PrimaryButton(text, [this] { submit(); }, this);
    m_submit->setObjectName(QStringLiteral("submit"));
    return m_submit;
}

// Runs the step at once if the form has no check. Otherwise it runs only after a yes and only if
// the form still exists; a no drops it without notice.
void LoginFormBase::afterAgreement(std::function<void()> then)
{
    if (!m_check) {
        then();
        return;
    }
    QPointer<LoginFormBase> self(this);
    m_check([self, then = std::move(then)](bool yes) {
        if (yes && self)
            then();
    });
}

// Builds the code field together with the handler for its request button. The handler replies
// through answer on each path: false after a refusal or when the form is gone, otherwise whatever
// openCefUrl returns. Replying matters because the field learns the outcome in no other way here.
VerificationCodeInputField* LoginFormBase::makeCodeField(bool checkAgreement, std::optional<QString> eventMn)
{
    auto* field = new VerificationCodeInputField(
        [this, checkAgreement, eventMn](VerificationCodeInputField::Answer answer) {
            QPointer<LoginFormBase> self(this);
            auto ask = [self, eventMn, answer] {
                // The card may have closed while the check was open.
                if (!self) {
                    answer(false);
                    return;
                }
                // Recorded after consent and just before the request, so a refused tap leaves no
                // event. Without an event name nothing is recorded.
                if (eventMn)
                    recordEvent(*eventMn, QStringLiteral("获取验证码"));
                // The number and region are read now, not when the button was tapped, so a change
                // made while the check was open counts.
                answer(requests().openCefUrl(self->phoneText(), self->m_regionCode));
            };
            // Skips the check if the caller does not want one or the form was given none; calling
            // an empty m_check would throw.
            if (!checkAgreement || !m_check) {
                ask();
                return;
            }
            m_check([ask, answer](bool yes) {
                if (yes)
                    ask();
                else
                    answer(false);
            });
        },
        QStringLiteral("请输入验证码"), QStringLiteral("获取验证码"), this);
    field->setObjectName(QStringLiteral("codeField"));
    return field;
}

} // namespace app::loginform
