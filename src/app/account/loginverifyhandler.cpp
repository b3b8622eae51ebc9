/*
 * Turns the result posted by the captcha page into an SMS code request and builds the widget that
 * shows that page. The page comes from an installed factory, which receives handleVerifyComplete
 * as its callback; a passed captcha then goes on to LoginRequestMag. That object takes the phone
 * from its own pending fields, so openCefUrl has to have run on the same object first. The
 * installed target and factory are process-wide statics.
 */
#include "app/account/loginverifyhandler.h"

#include "app/account/accounthttp.h"
#include "app/account/loginrequestmag.h"
#include "corekit/logutils.h"
#include "corekit/jsonfields.h"
#include "uikit/widgets/modaloverlay.h"

#include <QPointer>

namespace app {
namespace {

// A QPointer, so it turns null by itself when the installed object is destroyed.
QPointer<LoginRequestMag>& verifyRequests()
{
    static QPointer<LoginRequestMag> r;
    return r;
}
bool& verifyRequestsSet()
{
    static bool set = false;
    return set;
}

LoginVerifyWebViewPage::PanelFactory& panelFactory()
{
    static LoginVerifyWebViewPage::PanelFactory f;
    return f;
}

// The string "12" gives 12, while true is dumped as "true", fails to parse and gives 0.
qint64 verifyRet(const ordered_json& result)
{
    const auto it = result.is_object() ? result.find("ret") : result.end();
    if (result.is_object() && it != result.end() && it->is_number_integer())
        return it->get<qint64>();
    QString text = QStringLiteral("0");
    if (result.is_object() && it != result.end())
        text = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

} // namespace

bool LoginVerifyHandler::handleVerifyCallback(const ordered_json& result, const Action& action)
{
    const qint64 ret = verifyRet(result);
    const QString ticket = corekit::jsonfield::stringOf(result, "ticket").value_or(QString());
    const QString randstr = corekit::jsonfield::stringOf(result, "randstr").value_or(QString());
    // Failed or cancelled: the page stays, the user tries again or closes it.
    if (ret != 0 || ticket.isEmpty() || randstr.isEmpty())
        return false;
    if (action)
        action(ticket, randstr);
    return true;
}

void LoginVerifyHandler::handleVerifyComplete(const ordered_json& result)
{
    handleVerifyCallback(result, [](const QString& ticket, const QString& randstr) {
        // The flag tells "none installed" from "installed but since destroyed": in the second case
        // the pointer is null and the request is dropped instead of going to the shared instance.
        LoginRequestMag* r = verifyRequestsSet() ? verifyRequests().data() : &LoginRequestMag::instance();
        if (r)
            r->requestGetSmsCode(ticket, randstr);
        // Runs even when no request object is left, so a passed captcha still closes the slot.
        ModalOverlay::hideVerify();
    });
}

// Passing null clears the flag too, which brings the shared instance back.
void LoginVerifyHandler::setRequests(LoginRequestMag* requests)
{
    verifyRequests() = requests;
    verifyRequestsSet() = requests != nullptr;
}

void LoginVerifyWebViewPage::setPanelFactory(PanelFactory factory) { panelFactory() = std::move(factory); }

QString LoginVerifyWebViewPage::url()
{
    return AccountHosts::url(AccountHost::Files, QStringLiteral("/quvioclient/config/index.html?port=0"));
}

QWidget* LoginVerifyWebViewPage::create()
{
    const QString address = url();
    QWidget* page = panelFactory() ? panelFactory()(address, &LoginVerifyHandler::handleVerifyComplete) : nullptr;
    if (!page) {
        // Only a build without the browser gets here: say so, and keep the slot empty.
        corekit::LogUtils::e(QStringLiteral("验证页: 没有安装浏览器面板，无法打开 ") + address);
        page = new QWidget;
    }
    // A name given by the factory is kept; only an unnamed page gets the default.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("loginVerifyPage") : page->objectName());
    return page;
}

} // namespace app
