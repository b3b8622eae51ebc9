#pragma once

#include "app/core/pager.h"
#include "app/detail/capitalflow.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>

namespace app::detail {

// One row of the capital-flow list: a date line, or a value under it.
struct CapitalFlowListEntry {
    bool isHeader = false;
    qint64 day = 0; // epoch ms of the local midnight that starts the row's day
    std::optional<CapitalFlowItemMo> item;
};

class CapitalFlowRepository {
public:
    static constexpr int kPageSize = 20;
    // A page of values at or before `time` (epoch s), newest first; fail gets the transfer's,
    // the envelope's or the reading's failure.
    static void fetchCapitalFlowList(const QString& symbol, qint64 time, QObject* context,
                                     std::function<void(QList<CapitalFlowItemMo>)> done,
                                     std::function<void(std::exception_ptr)> fail);
};

// The capital-flow tab's data for the whole app: the configured target, the REST pages and
// the market socket's room whose pushes keep the latest value. The last initialize decides
// what every capital-flow view shows.
class CapitalMag : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kNewest = 2147483647;
    static constexpr int kValueType = 5002;

    using Fetch = std::function<void(const QString& symbol, qint64 time, QObject* context,
                                     std::function<void(QList<CapitalFlowItemMo>)> done,
                                     std::function<void(std::exception_ptr)> fail)>;
    // The room and listener operations of the market socket.
    struct Socket {
        std::function<void(const void* owner, std::function<void()> onOpen)> addOnOpen;
        std::function<void(const void* owner, std::function<void(int type, const QString& text)>)> addOnBroadcast;
        std::function<void(const QString& target, int flag)> requestRoom;
        std::function<void(const void* owner)> removeOnOpen;
        std::function<void(const void* owner)> removeOnBroadcast;
    };

    static CapitalMag& instance();
    // Empty seams: the REST request and the process's market socket.
    explicit CapitalMag(Fetch fetch = {}, Socket socket = {}, QObject* parent = nullptr);
    ~CapitalMag() override;

    void initialize(const QVariantMap& config);
    // Whether the last initialize was for this config's target and code.
    [[nodiscard]] bool follows(const QVariantMap& config) const;
    // done runs when the page has been answered or has failed (or was not asked).
    void loadFirstPage(std::function<void()> done = {});
    void loadMore(std::function<void()> done = {});
    void setupSocket();
    void tearDownSocket();
    [[nodiscard]] QList<CapitalFlowListEntry> buildListEntries() const;

    [[nodiscard]] const std::optional<QString>& targetCode() const { return m_targetCode; }
    [[nodiscard]] const std::optional<QString>& target() const { return m_target; }
    [[nodiscard]] bool inRoom() const { return m_inRoom; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loadingMore() const { return m_pager.loading() && !m_loading; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const std::optional<QString>& errorText() const { return m_error; }
    [[nodiscard]] bool hasMore() const { return m_pager.hasMore(); }
    [[nodiscard]] const QList<CapitalFlowItemMo>& items() const { return m_items; }
    [[nodiscard]] const std::optional<CapitalFlowItemMo>& latestItem() const { return m_latest; }

    void _onSocketOpen();
    void _handleCapitalFlowSocketData(const QString& payload);

signals:
    // Any of the states above changed.
    void changed();
    // Only the latest value changed.
    void latestChanged();

private:
    [[nodiscard]] bool _configValid() const { return m_targetCode && !m_targetCode->isEmpty(); }
    [[nodiscard]] bool _roomValid() const { return m_target && !m_target->isEmpty(); }

    Fetch m_fetch;
    Socket m_socket;
    std::optional<QString> m_targetCode, m_target;
    bool m_inRoom = false;
    bool m_loading = false, m_loaded = false; // m_loading: the first page
    std::optional<QString> m_error;
    QList<CapitalFlowItemMo> m_items;
    std::optional<CapitalFlowItemMo> m_latest;
    // Pages by the time before the oldest value; a page of an older start or refresh is dropped.
    Pager<qint64> m_pager;
    quint64 m_start = 0; // of initialize: an older start joins no room
};

} // namespace app::detail
