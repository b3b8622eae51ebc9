#pragma once

#include "corekit/json.h"
#include "corekit/net/appnetwork.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace app {

// The version file "/quvioclient/version_windows.txt". Reading is strict: a present value
// of the wrong type makes the whole record fail; an absent or null key takes its default.
struct AppVersionModel {
    qint64 version = 0;
    QString version_ex;
    QString title;
    QString download_url;
    bool force = false;
    bool newsAdOpen = false;
    QString data;
    bool show_a = false;
    QString policy_id;   // the value's text form
    QString policy_data; // the value's text form
    bool in_review = false;

    static std::optional<AppVersionModel> read(const ordered_json& j, QString* error = nullptr);
    // Whether an object is the version file at all: it names one of the record's keys with a
    // value. Every key may be absent, so a service's error envelope would read as a file of
    // defaults; its "data" member alone does not make it one.
    [[nodiscard]] static bool isVersionFile(const ordered_json& j);
    static AppVersionModel fromJson(const ordered_json& j) { return read(j).value_or(AppVersionModel{}); }
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static bool parseInReview(const ordered_json& v);
};

// Fetches the version file once per run and keeps the one record; downloads and starts the
// installer where the platform has one. A failed fetch is tried again by itself, waiting
// longer each time, until a record arrives; meanwhile the last record the service gave
// (stored on disk) stands in, and the fresh one replaces it.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBuildNumber = 27;
    static inline const QString kVersionPath = QStringLiteral("/quvioclient/version_windows.txt");
    static inline const QString kStoredKey = QStringLiteral("storedVersionFile");

    static UpdateChecker& instance();
    explicit UpdateChecker(QObject* parent = nullptr);
    ~UpdateChecker() override;

    using Done = std::function<void(std::optional<AppVersionModel> record, const QString& error)>;
    // The cached record at once, else joins the load in flight or starts one. done is
    // dropped when context dies first.
    void ensureRemoteVersionInfo(QObject* context, Done done);
    // Asks the server again even with a record cached (a user's "检查更新"): joins the load in
    // flight or starts one; a record that arrives replaces the cached one, a failed load
    // keeps it.
    void refreshRemoteVersionInfo(QObject* context, Done done);
    // Starts the fetch early; the test on what is cached now.
    bool init();

    [[nodiscard]] const std::optional<AppVersionModel>& cached() const { return m_cached; }
    void setCachedForTests(std::optional<AppVersionModel> record) { m_cached = std::move(record); }
    [[nodiscard]] bool isUpdateAvailable() const { return m_cached && m_cached->version > kBuildNumber; }
    // The wait before the n-th automatic fetch after a failure: firstMs, doubling, at most maxMs.
    struct RetryTiming {
        int firstMs = 5000;
        int maxMs = 300000;
    };
    void setRetryTiming(const RetryTiming& t) { m_retryTiming = t; }
    [[nodiscard]] bool retryPending() const { return m_retry.isActive(); }
    // Whether the cached record is the stored one, not yet confirmed by the service.
    [[nodiscard]] bool cachedIsStored() const { return m_cachedIsStored; }

    // --- the installer
    enum class UpdateStart { Started, Downloading, NoInstaller, NoRecord, Failed };
    // Reuses a verified earlier download, else downloads into a private folder, checks that
    // it arrived whole and starts it with "-update" (argument list, no shell).
    UpdateStart onPressUpdate();
    [[nodiscard]] static bool installerSupported();
    static void setInstallerSupportedForTests(std::optional<bool> supported);
    [[nodiscard]] QString installerPath() const;
    [[nodiscard]] static QString updatesDir();

signals:
    void installerStarted(const QString& path);
    void installerFailed(const QString& why);

private:
    void load();
    void finishLoad(std::optional<AppVersionModel> record, const QString& error);
    void failLoad(const QString& error);
    void download(const QString& url, const QString& path);
    bool startInstaller(const QString& path);
    [[nodiscard]] bool isVerified(const QString& path) const;

    struct Waiter { QPointer<QObject> context; bool hadContext; Done done; };
    std::optional<AppVersionModel> m_cached;
    bool m_loading = false;
    bool m_cachedIsStored = false;
    int m_failures = 0;
    RetryTiming m_retryTiming;
    QTimer m_retry;
    std::vector<Waiter> m_waiters;
    corekit::AppNetworkManager m_downloads; // the checker is process-wide: this ends with the application
};

} // namespace app
