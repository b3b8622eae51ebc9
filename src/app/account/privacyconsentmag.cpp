/*
 * Asks for, stores and reports the user's answer to one policy id. A check first takes the policy
 * id and text from the version record, compares the id with the two stored keys and, if an answer
 * is needed, hands the presenter an Answer object. The choice made there is reported over HTTP,
 * and when that request ends, well or badly, the keys are rewritten, a change notification goes
 * out and the caller's callback runs. Agreed and disagreed ids exclude each other, since storing
 * one removes the other.
 */
#include "app/account/privacyconsentmag.h"

#include "app/account/accounthttp.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "app/core/appinfo.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"

#include <QRegularExpression>
#include <QUuid>
#include <memory>

namespace app {
namespace {
const QString kAgreed = QStringLiteral("privacy_policy_agreed_id");
const QString kDisagreed = QStringLiteral("privacy_policy_disagreed_id");
const QString kUuid = QStringLiteral("local_uuid");

PrivacyConsentMag::DialogPresenter& presenter() { static PrivacyConsentMag::DialogPresenter p; return p; }
UpdateChecker*& checkerSource() { static UpdateChecker* c = nullptr; return c; }
UserInfoMag*& usersSource() { static UserInfoMag* u = nullptr; return u; }
// An injected source wins over the singleton; a null given to setSources() brings the singleton
// back.
UpdateChecker& checker() { return checkerSource() ? *checkerSource() : UpdateChecker::instance(); }
UserInfoMag& users() { return usersSource() ? *usersSource() : UserInfoMag::instance(); }

// A missing key gives an empty string, and a value that is not a string is dumped, so a stored
// number 12 still compares equal to the id "12".
QString stored(const QString& key)
{
    const ordered_json v = corekit::LocalStorageUtil::getData(key);
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    return QString::fromStdString(v.dump()).trimmed();
}

void notifyChanged() { corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strPrivacyConsentChanged); }

// The policy version and text of the version record (empty without one).
void withPolicy(QObject*, std::function<void(QString, QString)> fn)
{
    // The context is not handed on here, so callers keep it in a QPointer and test it in their
    // callback.
    checker().ensureRemoteVersionInfo(nullptr, [fn](std::optional<AppVersionModel> r, const QString&) {
        fn(r ? r->policy_id.trimmed() : QString(), r ? r->policy_data : QString());
    });
}
} // namespace

void PrivacyConsentMag::setDialogPresenter(DialogPresenter p) { presenter() = std::move(p); }

void PrivacyConsentMag::setSources(UpdateChecker* c, UserInfoMag* u)
{
    checkerSource() = c;
    usersSource() = u;
}

bool PrivacyConsentMag::hasAgreedForPolicy(const QString& p) { return !p.isEmpty() && stored(kAgreed) == p; }
bool PrivacyConsentMag::hasBasicModeForPolicy(const QString& p) { return !p.isEmpty() && stored(kDisagreed) == p; }
// An agreed id of an older policy counts too, unlike in hasAgreedForPolicy().
bool PrivacyConsentMag::isFullVersion() { return !stored(kAgreed).isEmpty(); }

QStringList PrivacyConsentMag::parsePolicyChanges(const QString& text)
{
    QStringList out;
    if (text.trimmed().isEmpty())
        return out;
    // The dialog numbers the lines itself, so " 1. abc" and "2.def" become "abc" and "def"; blank
    // lines are dropped.
    static const QRegularExpression numbering(QStringLiteral("^\\d+\\.\\s*"));
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        out << line.remove(numbering);
    }
    return out;
}

QString PrivacyConsentMag::resolveUdid()
{
    // The id is made on first use and then kept, so later reports carry the same device_id.
    QString id = stored(kUuid);
    if (!id.isEmpty())
        return id;
    id = QUuid::createUuid().toString(QUuid::Id128);
    corekit::LocalStorageUtil::setData(kUuid, id.toStdString());
    return id;
}

void PrivacyConsentMag::reportConsent(const QString& action, const QString& policyId, QObject* context,
                                      std::function<void(bool)> done)
{
    ordered_json body{{"policy_id", policyId.toStdString()}, {"device_id", resolveUdid().toStdString()},
                      {"action", action.toStdString()}, {"platform", "windows"},
                      {"client_version", AppInfo::version().toStdString()}};
    // The reply is not read: a request that ended counts as reported.
    AccountHttp::send(
        ServiceRequest{ServiceFamily::PrivacyConsent, "POST", QStringLiteral("/api/privacy/consent"),
                       ordered_json::object(), std::move(body)},
        context, [done](const ordered_json&) { done(true); },
        [done](const std::exception_ptr&) {
            corekit::LogUtils::i(QStringLiteral("privacy consent report failed: no reply"));
            done(false);
        });
}

void PrivacyConsentMag::enterBasicMode(const QString& p)
{
    corekit::LocalStorageUtil::setData(kDisagreed, p.toStdString());
    corekit::LocalStorageUtil::remove(kAgreed);
    // Sent after both keys are settled, so a listener that reads them sees one answer.
    notifyChanged();
}

void PrivacyConsentMag::handleAgree(QObject* context, const QString& p, std::function<bool()> current,
                                    std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    // The report's result is ignored: an agreement made offline is stored as well.
    reportConsent(QStringLiteral("agree"), p, context, [p, ctx, current, done](bool) {
        if (!current())
            return;
        corekit::LocalStorageUtil::setData(kAgreed, p.toStdString());
        corekit::LocalStorageUtil::remove(kDisagreed);
        notifyChanged();
        done(true);
    });
}

void PrivacyConsentMag::handleBasicVersion(QObject* context, const QString& p, std::function<bool()> current,
                                           std::function<void(bool)> done)
{
    // Read before the report, because enterBasicMode() writes the very key this tests. A user
    // already in basic mode for this policy does not have the user info cleared again.
    const bool wasBasic = hasBasicModeForPolicy(p);
    reportConsent(QStringLiteral("disagree"), p, context, [p, wasBasic, current, done](bool) {
        if (!current())
            return;
        enterBasicMode(p);
        if (!wasBasic && users().hasUser())
            users().clearnUserInfo();
        done(false);
    });
}

void PrivacyConsentMag::showDialog(QObject* context, const QString& p, const QString& data, std::function<void(bool)> done)
{
    if (!presenter()) {
        done(false);
        return;
    }
    QPointer<QObject> ctx(context);
    auto finished = std::make_shared<bool>(false);
    auto latest = std::make_shared<int>(0);
    Answer answer{[ctx, p, done, finished, latest](Choice c, std::function<void()> handled) {
        // Each choice takes a number. If Agree (2) follows BasicVersion (1) while the first report
        // runs, latest is 2, so the first one's current() is false and it stores nothing.
        const int mine = ++*latest;
        auto current = [latest, mine] { return *latest == mine; };
        auto once = [done, finished, handled](bool result) {
            if (*finished)
                return;
            *finished = true;
            // handled lets the presenter close the dialog before done lets the caller go on, for
            // example to the login.
            if (handled)
                handled();
            done(result);
        };
        if (!ctx) {
            once(false);
            return;
        }
        if (c == Choice::Agree)
            handleAgree(ctx, p, current, once);
        else
            handleBasicVersion(ctx, p, current, once);
    }};
    presenter()(context, p, parsePolicyChanges(data), answer);
}

void PrivacyConsentMag::checkAndShowIfNeeded(QObject* context, std::function<void()> done)
{
    QPointer<QObject> ctx(context);
    withPolicy(context, [ctx, done](const QString& p, const QString& data) {
        // Either answer to this policy ends the check; with no policy id there is nothing to ask.
        if (p.isEmpty() || hasAgreedForPolicy(p) || hasBasicModeForPolicy(p) || !ctx) {
            done();
            return;
        }
        showDialog(ctx, p, data, [done](bool) { done(); });
    });
}

void PrivacyConsentMag::ensurePrivacyBeforeLogin(QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    withPolicy(context, [ctx, done](const QString& p, const QString& data) {
        // Basic mode does not pass here: a user who chose it is asked again before a login.
        if (p.isEmpty() || hasAgreedForPolicy(p)) {
            done(true);
            return;
        }
        if (!ctx) {
            done(false);
            return;
        }
        showDialog(ctx, p, data, done);
    });
}

void PrivacyConsentMag::withdrawConsent(QObject* context, std::function<void(bool)> done)
{
    if (!isFullVersion()) {
        done(false);
        return;
    }
    // Read now, since enterBasicMode() removes the key. The withdrawn id becomes the disagreed
    // one, so checkAndShowIfNeeded() does not ask again for that policy.
    const QString id = stored(kAgreed);
    reportConsent(QStringLiteral("disagree"), id, context, [id, done](bool) {
        enterBasicMode(id);
        done(true);
    });
}

} // namespace app
