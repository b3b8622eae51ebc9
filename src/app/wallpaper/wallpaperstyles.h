#pragma once

#include "corekit/json.h"
#include "corekit/net/appnetwork.h"
#include "corekit/net/httptransfer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class WallpaperGenerator;

// One background style: a picture the calendar is drawn over instead of the user's own.
struct WallpaperStyleItem {
    QString id;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> thumbUrl;

    static constexpr const char* kSystemDefaultId = "ws_systemDefault";
    // Draws over the user's own picture.
    [[nodiscard]] static WallpaperStyleItem systemDefault();
    // "id" and "title" must be texts (else none, with the reason); an address is a text or
    // an array's first non-empty text.
    [[nodiscard]] static std::optional<WallpaperStyleItem> fromJson(const ordered_json& j, QString* error = nullptr);
    [[nodiscard]] ordered_json toJson() const;

    friend bool operator==(const WallpaperStyleItem&, const WallpaperStyleItem&) = default;
};

// The style list (remote, else built in), the selected style and its downloaded picture,
// refreshed once a week.
class WallpaperStyleDownloadMag {
public:
    static WallpaperStyleDownloadMag& instance();
    explicit WallpaperStyleDownloadMag(WallpaperGenerator& generator);
    ~WallpaperStyleDownloadMag();

    // Loads the list once per run; later callers, also during loading, wait for that load.
    void ensureStylesLoaded(QObject* context, std::function<void()> done);
    [[nodiscard]] QList<WallpaperStyleItem> styles() const { return m_styles; }
    [[nodiscard]] QString selectedStyleId() const;
    void setSelectedStyleId(const QString& id);
    [[nodiscard]] std::optional<WallpaperStyleItem> findById(const QString& id) const;
    [[nodiscard]] QString getStyleDownloadDirectory() const; // created when missing
    [[nodiscard]] QString getStyleDownloadPathDisplay() const;
    // "<folder>/<id>.jpg"; none for an id that is not a plain file name.
    [[nodiscard]] std::optional<QString> cachedFileForStyle(const QString& id) const;
    // Always fetches; the picture file, or none.
    void downloadStyle(const WallpaperStyleItem& style, QObject* context, std::function<void(std::optional<QString>)> done);
    // The selected style's picture when it is on disk; none draws over the user's picture.
    [[nodiscard]] std::optional<QString> backgroundFileForComposition() const;
    // That week's Monday, "yyyy-MM-dd".
    [[nodiscard]] static QString weekTag(const QDateTime& moment);
    // done(true) when the selected style's picture was downloaded anew by this call.
    void refreshCurrentStyleForWeekIfNeeded(std::optional<QDateTime> now, QObject* context, std::function<void(bool)> done);

    [[nodiscard]] static QList<WallpaperStyleItem> parseStylesFromJsonString(const QString& text);
    [[nodiscard]] static QList<WallpaperStyleItem> parseStylesFromRemoteResponse(const ordered_json& body);
    // The remote styles first, each id once, then those held whose ids are not yet taken.
    [[nodiscard]] static QList<WallpaperStyleItem> mergeInFront(const QList<WallpaperStyleItem>& remote,
                                                                const QList<WallpaperStyleItem>& held);
    // Only absolute http and https addresses are fetched.
    [[nodiscard]] static bool isFetchableUrl(const QString& address);

    QString assetPath = QStringLiteral(":/assets/json/wallpaper_styles.json");
    corekit::TransferTimeouts downloadTimeouts{15000, 30000, 120000};

private:
    void loadStyles();
    void finishLoading();

    WallpaperGenerator* m_generator;
    QList<WallpaperStyleItem> m_styles;
    enum class Load { NotStarted, Running, Done } m_load = Load::NotStarted;
    struct Waiter {
        bool guarded;
        QPointer<QObject> context;
        std::function<void()> done;
    };
    QList<Waiter> m_waiters;
    std::unique_ptr<QObject> m_context; // the load's own replies
    corekit::AppNetworkManager m_nam;
};

} // namespace app
