/*
 * Fetches a version record from the service, keeps it in memory and in local storage, and
 * downloads and starts the installer that record points to. Callers queue a callback; a single
 * load serves the whole queue, and failLoad falls back to the stored record and arms a retry timer
 * with growing waits. onPressUpdate needs a cached record, so a load must have delivered one
 * first. It either starts an installer already on disk that matches its manifest or downloads a
 * new one, whose finish handler writes the manifest and starts it. The outcome of a download is
 * reported by the installerStarted and installerFailed signals, not by a return value.
 */
#include "app/account/updatechecker.h"

#include "app/account/accounthttp.h"
#include "app/core/net/diohttps.h"
#include "corekit/apppaths.h"
#include "corekit/atomicfile.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/sputil.h"
#include "corekit/toastsink.h"
#include "platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace app {
namespace {

// Empty means that the platform decides; a value replaces that answer until it is set to empty
// again.
std::optional<bool>& supportedOverride() { static std::optional<bool> s; return s; }

// Gives the digest as lower-case hex, the same form the manifest stores, so the two can be
// compared byte by byte. The file is read through the device and not loaded whole, and one that
// cannot be opened gives an empty array.
QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// On Unix the execute bit on a directory is what lets its owner enter it, so it can't be dropped
// here as it could for a plain file.
constexpr auto kPrivateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

// ---------------------------------------------------------------- AppVersionModel

std::optional<AppVersionModel> AppVersionModel::read(const ordered_json& j, QString* error)
{
    // A missing key takes its default, but one field of the wrong type throws and rejects the
    // whole record, so callers never see a half-read one. On failure the reason goes to error if
    // the caller passed one; on success error is left as it was.
    if (!j.is_object()) {
        if (error) *error = QStringLiteral("version file is not an object");
        return std::nullopt;
    }
    using namespace corekit::jsonfield;
    try {
        AppVersionModel m;
        m.version = strictInt(j, "version").value_or(0);
        m.version_ex = strictText(j, "version_ex").value_or(QString());
        m.title = strictText(j, "title").value_or(QString());
        m.download_url = strictText(j, "download_url").value_or(QString());
        m.force = strictBool(j, "force").value_or(false);
        m.newsAdOpen = strictBool(j, "newsAdOpen").value_or(false);
        m.data = strictText(j, "data").value_or(QString());
        m.show_a = strictBool(j, "show_a").value_or(false);
        m.policy_id = textFormOf(j, "policy_id").value_or(QString());
        m.policy_data = textFormOf(j, "policy_data").value_or(QString());
        // A missing key is passed on as null, which reads as false. This field accepts several
        // types, so it can't cause a rejection.
        auto it = j.find("in_review");
        m.in_review = parseInReview(it == j.end() ? ordered_json() : *it);
        (void)strictText(j, "open_url"); // type-checked only
        return m;
    } catch (const FieldError& e) {
        if (error)
            *error = QStringLiteral("\"%1\" has type %2").arg(QString::fromStdString(e.key()), QString::fromUtf8(e.foundType()));
        return std::nullopt;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// Since read fills in defaults, it would accept any object, even an empty one. This check asks for
// at least one known key that is not null. "data" is not among them, so {"data": "x"} alone
// doesn't count as a version file.
bool AppVersionModel::isVersionFile(const ordered_json& j)
{
    if (!j.is_object())
        return false;
    for (const char* key : {"version", "version_ex", "title", "download_url", "force", "newsAdOpen", "show_a", "policy_id",
                            "policy_data", "in_review", "open_url"})
        if (!corekit::jsonfield::memberOrNull(j, key).is_null())
            return true;
    return false;
}

// Writes a subset: version_ex, show_a, policy_id and policy_data are left out and would come back
// as defaults if this were read again. That is why load stores the received value and not this
// form.
ordered_json AppVersionModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["version"] = version;
    j["title"] = title.toStdString();
    j["download_url"] = download_url.toStdString();
    j["force"] = force;
    j["newsAdOpen"] = newsAdOpen;
    j["data"] = data.toStdString();
    j["in_review"] = in_review;
    return j;
}

// Numbers count as true unless zero, and text is trimmed and compared without case: 2 and " TRUE "
// give true, while "yes", 1.0 and null give false.
bool AppVersionModel::parseInReview(const ordered_json& v)
{
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<qint64>() != 0;
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return false;
}

// ---------------------------------------------------------------- UpdateChecker

UpdateChecker& UpdateChecker::instance()
{
    static UpdateChecker s;
    return s;
}

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    // The timer fires once per start, so each further attempt depends on failLoad arming it again.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_loading)
            load();
    });
}
UpdateChecker::~UpdateChecker() = default;

// The return value reflects the record held at this moment and doesn't wait for the load. Call it
// again, or use a callback, to learn what the service answered.
bool UpdateChecker::init()
{
    ensureRemoteVersionInfo(this, [](std::optional<AppVersionModel>, const QString&) {});
    return isUpdateAvailable();
}

void UpdateChecker::ensureRemoteVersionInfo(QObject* context, Done done)
{
    // A stored record counts as cached too, so it is handed out here without an error text. The
    // zero timer delays the callback until control is back in the event loop, so on this path it
    // never runs inside the caller's own call.
    if (m_cached) {
        QTimer::singleShot(0, context ? context : this, [rec = m_cached, done = std::move(done)] { done(rec, {}); });
        return;
    }
    m_waiters.push_back({context, context != nullptr, std::move(done)});
    if (!m_loading)
        load();
}

// Unlike ensureRemoteVersionInfo this skips the cache, but a call made during a load joins that
// load and gets its result. The old record stays in place until a new one has been read.
void UpdateChecker::refreshRemoteVersionInfo(QObject* context, Done done)
{
    m_waiters.push_back({context, context != nullptr, std::move(done)});
    if (!m_loading)
        load();
}

void UpdateChecker::load()
{
    m_retry.stop(); // a caller's load and the timer's are the same fetch
    m_loading = true;
    ServiceRequest request{ServiceFamily::VersionFile, "GET", kVersionPath};
    // Has to be taken before the request is moved into send.
    const QString url = ServiceCall::urlOf(request);
    // A failure carries a text: the about page's tap must not take it for "no newer build".
    AccountHttp::send(std::move(request), this, [this, url](const ordered_json& body) {
        if (DioHttps::responseBlockEnabled()) { // the file as it came, for whoever reads the console
            corekit::TransferResult shown;
            shown.url = QUrl(url);
            shown.status = 200;
            shown.reason = QStringLiteral("OK");
            corekit::Console::debug(DioHttps::responseBlock(shown, body));
        }
        ordered_json value = body;
        // The body may be a JSON string that itself holds the file as text; it is then parsed a
        // second time, under the network limits.
        if (value.is_string()) {
            const std::string raw = value.get<std::string>();
            value = corekit::parseJson(QByteArray(raw.data(), qsizetype(raw.size())), corekit::JsonLimits::network());
            if (value.is_discarded()) {
                corekit::Console::out(QStringLiteral("请求失败: version file is not JSON"));
                failLoad(QStringLiteral("version file is not JSON"));
                return;
            }
        }
        // This text remains if isVersionFile says no; read replaces it with its own reason if it
        // fails.
        QString error = QStringLiteral("the reply is not the version file");
        auto record = AppVersionModel::isVersionFile(value) ? AppVersionModel::read(value, &error) : std::nullopt;
        if (!record) {
            corekit::LogUtils::e(QStringLiteral("版本文件无法解析: ") + error);
            failLoad(error);
            return;
        }
        m_cached = std::move(record);
        m_cachedIsStored = false;
        m_failures = 0;
        // The file as given, so every key reads back as it came.
        corekit::LocalStorageUtil::setData(kStoredKey, value);
        finishLoad(m_cached, {});
    }, [this](const std::exception_ptr&) { failLoad(QStringLiteral("version file unavailable")); });
}

void UpdateChecker::failLoad(const QString& error)
{
    // Storage is only consulted while there is no record at all, so a failed refresh never
    // replaces a fetched record with an older one.
    if (!m_cached) {
        if (const std::optional<ordered_json> stored = corekit::LocalStorageUtil::getMap(kStoredKey)) {
            if (auto record = AppVersionModel::read(*stored)) {
                corekit::LogUtils::i(QStringLiteral("UpdateChecker: version file unavailable, starting from the stored one"));
                m_cached = std::move(record);
                m_cachedIsStored = true;
            }
        }
    }
    // Until the service has given a record in this run, it is asked again by itself.
    if (!m_cached || m_cachedIsStored) {
        // The wait doubles with each failure up to maxMs. With firstMs 1000 and maxMs 60000,
        // counting from zero failures, it is 1000, 2000, 4000 and so on, and the seventh, 64000,
        // is cut to 60000. Capping the shift at 16 keeps a long outage from overflowing the value.
        const qint64 wait = qMin(qint64(m_retryTiming.firstMs) << qMin(m_failures++, 16), qint64(m_retryTiming.maxMs));
        m_retry.start(int(wait));
    }
    // Waiters get the stored record together with the error. If a record was fetched earlier in
    // this run they get none, only the error, though ensureRemoteVersionInfo goes on answering
    // with the cached one.
    finishLoad(m_cachedIsStored ? m_cached : std::nullopt, error);
}

void UpdateChecker::finishLoad(std::optional<AppVersionModel> record, const QString& error)
{
    // The flag is cleared and the list moved out before any callback runs. A callback may thus ask
    // for another load, which joins a new list and doesn't alter the one being walked.
    m_loading = false;
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& w : waiters) {
        // hadContext tells a caller that gave no context, and is still called, from one whose
        // context has since been destroyed, which is skipped.
        if (w.hadContext && !w.context)
            continue;
        w.done(record, error);
    }
}

// ---------------------------------------------------------------- installer

bool UpdateChecker::installerSupported()
{
    if (supportedOverride())
        return *supportedOverride();
#ifdef Q_OS_WIN
    return true;
#else
    return false; // releases for this platform come as packages, not as an installer program
#endif
}

void UpdateChecker::setInstallerSupportedForTests(std::optional<bool> supported) { supportedOverride() = supported; }

// Each call creates the directory if needed and sets its permissions again, so callers can use the
// path at once.
QString UpdateChecker::updatesDir()
{
    const QString dir = corekit::AppPaths::cacheDir() + QStringLiteral("/updates");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, kPrivateDir);
    return dir;
}

// The version is part of the name, so a new release gets its own file: version 215 ends in
// "215Installer.exe".
QString UpdateChecker::installerPath() const
{
    const QString version = m_cached ? QString::number(m_cached->version) : QStringLiteral("unknown");
    return updatesDir() + QStringLiteral("/Quvio桌面") + version + QStringLiteral("Installer.exe");
}

bool UpdateChecker::isVerified(const QString& path) const
{
    QFile manifest(path + QStringLiteral(".verified"));
    if (!manifest.open(QIODevice::ReadOnly))
        return false;
    const ordered_json m = corekit::parseJson(manifest.readAll());
    if (!m.is_object())
        return false;
    // The cheap size check comes first and spares hashing a file of the wrong length. A manifest
    // without a size gives -1, which no file has.
    return QFileInfo(path).size() == corekit::jsonfield::intOf(m, "size").value_or(-1)
        && sha256Of(path) == corekit::jsonfield::stringOf(m, "sha256").value_or(QString()).toLatin1();
}

UpdateChecker::UpdateStart UpdateChecker::onPressUpdate()
{
    if (!installerSupported())
        return UpdateStart::NoInstaller;
    if (!m_cached || m_cached->download_url.isEmpty())
        return UpdateStart::NoRecord;
    if (corekit::SpUtil* sp = corekit::SpUtil::getInstance())
        sp->remove(QStringLiteral("spMarketSymbolListJson"));
    corekit::LocalStorageUtil::remove(QStringLiteral("strOppKey"));
    const QString path = installerPath();
    if (QFile::exists(path) && isVerified(path))
        return startInstaller(path) ? UpdateStart::Started : UpdateStart::Failed;
    // Whatever lies there unverified is not ours to run.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".verified"));
    download(m_cached->download_url, path);
    corekit::ToastSink::show(corekit::ToastKind::Info, QStringLiteral("开始下载，下载成功后自动安装"));
    return UpdateStart::Downloading;
}

void UpdateChecker::download(const QString& url, const QString& path)
{
    QNetworkAccessManager* nam = m_downloads.get();
    if (!nam) { // the application has ended
        corekit::Console::out(QStringLiteral("download dropped, the application has ended: ") + url);
        return;
    }
    // Written under a temporary name, so an interrupted download never sits at the path
    // onPressUpdate looks at. Both handlers share ownership, which keeps the file open after this
    // function returns.
    auto part = std::make_shared<QFile>(path + QStringLiteral(".part"));
    if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        corekit::Console::out(QStringLiteral("下载初始化失败: ") + part->errorString());
        emit installerFailed(part->errorString());
        return;
    }
    part->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QNetworkRequest req{QUrl(url)};
    // Redirects are followed, except from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nam->get(req);
    connect(reply, &QNetworkReply::readyRead, this, [reply, part] { part->write(reply->readAll()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, part, path] {
        reply->deleteLater();
        // Takes what arrived since the last readyRead. Closing then flushes it, so the size
        // compared below is the full one.
        part->write(reply->readAll());
        part->close();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString why;
        if (reply->error() != QNetworkReply::NoError)
            why = reply->errorString();
        else if (status < 200 || status > 299)
            why = QStringLiteral("HTTP %1").arg(status);
        else if (!length.isValid() || length.toLongLong() <= 0)
            why = QStringLiteral("length unknown");
        else if (part->size() != length.toLongLong())
            why = QStringLiteral("incomplete: %1 of %2 bytes").arg(part->size()).arg(length.toLongLong());
        if (!why.isEmpty()) {
            part->remove();
            corekit::LogUtils::e(QStringLiteral("安装包下载失败: ") + why);
            emit installerFailed(why);
            return;
        }
        // QFile::rename doesn't overwrite, so an existing file has to go first.
        QFile::remove(path);
        if (!part->rename(path)) {
            part->remove();
            emit installerFailed(QStringLiteral("rename failed"));
            return;
        }
        // Replaced whole: a cut write would leave a manifest that vouches for nothing.
        const ordered_json m{{"size", QFileInfo(path).size()}, {"sha256", sha256Of(path).toStdString()}};
        QString writeError;
        // A failed write is only logged and the installer still starts; the next press then finds
        // no matching manifest and downloads again.
        if (!corekit::writeFileReplacing(path + QStringLiteral(".verified"), corekit::dumpJson(m), &writeError))
            corekit::LogUtils::e(QStringLiteral("安装包校验清单写入失败: ") + writeError);
        startInstaller(path);
    });
}

bool UpdateChecker::startInstaller(const QString& path)
{
    // The download was created without the execute bit, which Unix systems need to start it. A
    // failed start is also signalled, as the download handler ignores the return value.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!platform::Platform::instance().processes().startDetached(path, {QStringLiteral("-update")})) {
        emit installerFailed(QStringLiteral("start failed"));
        return false;
    }
    emit installerStarted(path);
    return true;
}

} // namespace app
