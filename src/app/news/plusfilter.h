#pragma once

#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {

struct NewsModel;

// How the include conditions of a plus filter combine.
enum class PlusFilterMatchMode { all, any };

struct PlusFilterMatchModeText {
    // "any" gives any; every other text, and none, gives all.
    [[nodiscard]] static PlusFilterMatchMode fromWire(const std::optional<QString>& text);
    [[nodiscard]] static QString toWire(PlusFilterMatchMode m);
};

// A plus member's feed filter; a value.
struct PlusFlashFilterConfig {
    PlusFilterMatchMode matchMode = PlusFilterMatchMode::all;
    QList<qint64> includeKinds;
    QList<qint64> excludeKinds;
    QStringList includeKeywords;
    QStringList excludeKeywords;

    [[nodiscard]] bool hasActiveFilter() const;
    // Keywords go out trimmed, blank ones dropped.
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] ordered_json toRequestData() const { return toJson(); }
    // Kind entries that do not read as a positive integer are dropped; keywords are kept as stored.
    [[nodiscard]] static PlusFlashFilterConfig fromJson(const ordered_json& j);
    [[nodiscard]] static QStringList normalisedKeywords(const QStringList& words);

    bool operator==(const PlusFlashFilterConfig&) const = default;
};

[[nodiscard]] size_t qHash(const PlusFlashFilterConfig& c, size_t seed = 0);

class PlusFlashFilterMatcher {
public:
    // On the record: its title and content as the row shows them, and its kinds.
    [[nodiscard]] static bool passes(const PlusFlashFilterConfig& config, const NewsModel& item);
    [[nodiscard]] static bool passesFields(const PlusFlashFilterConfig& config, const QString& content,
                                           const QList<qint64>& kindIds, const QString& title);
    // The ids of a "kinds" array (each entry's "id" and "cids"), each once, in order; entries
    // that do not read as a positive integer are dropped.
    [[nodiscard]] static QList<qint64> extractKindIds(const ordered_json& kinds);
    [[nodiscard]] static QList<qint64> extractKindIds(const corekit::FlatValue& kinds);
};

struct PlusFilterKindItem {
    qint64 id = 0;
    QString name;
};

// The catalogue of filter kinds, loaded once from the files host.
class PlusFilterKinds : public QObject {
    Q_OBJECT
public:
    static PlusFilterKinds& instance();

    // Starts the load unless loaded or loading; done (if given) runs when this call's load ends.
    static void ensureLoaded(std::function<void()> done = {});
    [[nodiscard]] static const QList<PlusFilterKindItem>& all() { return instance().m_items; }
    [[nodiscard]] static QHash<qint64, PlusFilterKindItem> byId();
    // None when the reply is not an object with an "items" array; throws for an item
    // without a numeric "id".
    [[nodiscard]] static std::optional<QList<PlusFilterKindItem>> parseItems(const ordered_json& reply);
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    void resetForTests();

signals:
    void changed(); // the list was set

private:
    void fetch();
    QList<PlusFilterKindItem> m_items;
    bool m_loaded = false;
    bool m_loading = false;
    QList<std::function<void()>> m_waiters;
};

enum class PlusFilterPanelTab { quick, advanced };

// The plus member's saved filter, the panel's draft and the counts of the last custom page.
class PlusFilterMag : public QObject {
    Q_OBJECT
public:
    static inline const QString kStoreKey = QStringLiteral("plus_flash_filter_config_v1");
    static PlusFilterMag& instance();

    [[nodiscard]] static bool isEligible();
    [[nodiscard]] bool isFiltering() const { return isEligible() && m_saved.hasActiveFilter(); }
    [[nodiscard]] const PlusFlashFilterConfig& saved() const { return m_saved; }
    [[nodiscard]] const PlusFlashFilterConfig& draft() const { return m_draft; }
    [[nodiscard]] std::optional<qint64> shownCount() const { return m_shown; }
    [[nodiscard]] std::optional<qint64> filteredCount() const { return m_filtered; }
    PlusFilterPanelTab lastTab = PlusFilterPanelTab::quick;

    void beginEditing();
    void updateDraft(const PlusFlashFilterConfig& config);
    void saveDraft(bool bReset = false);
    void resetDraft();
    // Whether the saved configuration changed.
    bool syncWithAuth();
    void updateCounts(std::optional<qint64> shown, std::optional<qint64> filtered);
    [[nodiscard]] ordered_json buildRequestData() const;

    // The flash socket's login again (a reset filter); the app wires it.
    std::function<void()> resendFlashLogin;
    void resetForTests();

signals:
    void changed();

private:
    void loadFromLocal();
    void clearInMemory();
    PlusFlashFilterConfig m_saved;
    PlusFlashFilterConfig m_draft;
    std::optional<qint64> m_shown;
    std::optional<qint64> m_filtered;
};

// What the feed engine asks of the plus filter.
class PlusFilterBridge {
public:
    // Listens to sign-in and membership changes (once), syncs and loads the kinds.
    static void init();
    static void syncWithAuth();
    [[nodiscard]] static bool isFiltering() { return PlusFilterMag::instance().isFiltering(); }
    [[nodiscard]] static bool shouldShowInMainList(const NewsModel& item);
    static void updateCounts(std::optional<qint64> shown, std::optional<qint64> filtered)
    {
        PlusFilterMag::instance().updateCounts(shown, filtered);
    }
    [[nodiscard]] static ordered_json buildRequestData() { return PlusFilterMag::instance().buildRequestData(); }
    // Called by the app for its membership signal.
    static void onMembershipChanged() { syncWithAuth(); }
    static void resetForTests();
};

struct FlashReply;
// POST "/v2/customize/flash" {"data": filter + {key: timeText}}: the envelope's data or the failure.
void requestCustomizeFlashHistory(const QString& timeText, const QString& key, QObject* context,
                                  std::function<void(FlashReply)> reply);

} // namespace app
