#pragma once

#include "app/core/collectdatamag.h"
#include "app/quotes/quotationdao.h"
#include "app/quotes/quoterows.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// The user's favourites ("自选"): the list on screen, its copy in the settings store
// ("market.user_favorites", with its owner in "market.user_favorites_owner") and, signed in,
// the service's configuration "marketChoose". An empty list is filled from the hot stocks,
// which are also kept for other screens. Every change fires FavoriteStocksChangedEvent.
//
// The stored copy is used only by the user who owns it ("guest" signed out), and nothing is
// uploaded in a token session whose server copy could not be read, so one account's list
// never replaces another's on the server.
class FavoriteMag : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStoreKey = "market.user_favorites";
    static constexpr const char* kOwnerKey = "market.user_favorites_owner";
    static constexpr const char* kGuestOwner = "guest";

    using Done = std::function<void()>;
    // Why a load ended without favourites: what went wrong, and the steps it went wrong in.
    struct LoadError {
        QString message;
        QString stack;
    };
    using Failed = std::function<void(const LoadError& error)>;
    // The server copy, or the error text.
    using ConfigDone = std::function<void(const MineChooseList* rows, const QString& error)>;
    using UsageSink = std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)>;

    static FavoriteMag& instance();
    // Drops the app's manager, so the next instance() is a new one on the session installed
    // then (tests: every test starts from an empty, unloaded list).
    static void resetForTests();
    explicit FavoriteMag(std::shared_ptr<QuotationDao> dao = std::make_shared<QuotationDao>(), QObject* parent = nullptr);

    [[nodiscard]] MineChooseList userFavorites() const { return m_favorites; }
    [[nodiscard]] MineChooseList hotStocks() const { return m_hotStocks; }
    [[nodiscard]] QStringList hotStocksQuoteCodes() const;
    [[nodiscard]] bool isFavorite(const QString& fullCode) const;

    // Loads what is missing (server copy once per token, stored copy, hot stocks); done runs
    // when this call's part is over, whether or not it failed.
    void ensureLoaded(Done done = {});
    // The same, except that a part which ends with no favourites because the hot stocks it
    // needed could not be read goes to `failed` instead of `done`.
    void ensureLoaded(Done done, Failed failed);
    void addFavorite(const MineChooseRef& row);
    // False, and nothing changes, when the code is no favourite.
    bool removeFavorite(const QString& fullCode);
    void pinToTop(const QString& fullCode);
    // Only a permutation of the current full codes is taken; false otherwise.
    bool updateFavoritesOrder(const MineChooseList& rows);
    void requestMarketChooseConfig(ConfigDone done);

    void setUsageSink(UsageSink sink) { m_usage = std::move(sink); }
    [[nodiscard]] int uploadsStarted() const { return m_uploadsStarted; }
    [[nodiscard]] bool isUploading() const { return m_uploading; }
    // Uploads wait for a server copy read in this token session.
    [[nodiscard]] bool uploadAllowed() const { return m_server == Server::Read || m_server == Server::NoCopy; }

    // The owner text of the stored copy for the current session: the user id, "guest" when
    // signed out, empty while a token waits for its user record.
    [[nodiscard]] static QString currentOwner();

private:
    enum class Server { NotAsked, Pending, Read, NoCopy, Failed };

    void onSessionChanged();
    void resetForToken();
    using HotDone = std::function<void(const std::optional<LoadError>& error)>;
    void afterServerStep(quint64 generation, Done done, Failed failed);
    void loadStoredCopy();
    void loadHotStocks(quint64 generation, HotDone done);
    // Ends one call's part: a failed hot-stocks load counts only while there is nothing to show.
    void finishLoad(const std::optional<LoadError>& error, const Done& done, const Failed& failed) const;
    void fillFromHotStocks(bool persist);
    void saveStoredCopy();
    void changed();
    void upload();
    void trackUsage(const QString& mn, const MineChooseMo& row);
    void failConfig(const ConfigDone& done, const QString& error, bool noCopy = false);
    void applyServerRows(const ordered_json& list, const ConfigDone& done);

    std::shared_ptr<QuotationDao> m_dao;
    MineChooseList m_favorites;
    MineChooseList m_hotStocks;
    bool m_serverRequested = false;
    bool m_localLoaded = false;
    bool m_hotLoading = false;
    bool m_uploading = false;
    bool m_uploadPending = false;
    Server m_server = Server::NotAsked;
    QString m_token;
    QString m_userId;
    quint64 m_generation = 0; // raised with every token change; late replies of an old one go
    int m_uploadsStarted = 0;
    UsageSink m_usage;
};

} // namespace app
