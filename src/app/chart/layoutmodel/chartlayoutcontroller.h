#pragma once

#include "app/chart/layoutmodel/chartlayoutseeder.h"
#include "app/chart/layoutmodel/chartlayoutstore.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace app::chart {

// What the layout's cold start and its later check read of the signed-in user.
class ChartLayoutUser : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] virtual bool hasToken() const = 0;
    // The user record has arrived after start (it has an id).
    [[nodiscard]] virtual bool hasUserRecord() const = 0;
    // The grids of more than one chart are for VIPs.
    [[nodiscard]] virtual bool hasLayoutVipAccess() const = 0;

    // The account's user.
    [[nodiscard]] static std::shared_ptr<ChartLayoutUser> account();

signals:
    void userRecordArrived();
};

// What a layout controller works with; empty members take the app's own.
struct ChartLayoutDeps {
    ChartLayoutStorage* storage = nullptr;            // default: ChartMultiLayoutStore
    std::shared_ptr<ChartLayoutUser> user;            // default: the account
    std::shared_ptr<ChartLayoutSymbolSource> symbols; // default: the installed source
};

// The chart area of the market page: the grid type, up to six cells (session id and
// symbol) and the focused cell. Cells beyond the shown count stay in the pool, so a smaller
// grid and back brings them back. A persisting controller writes every effective change;
// operations that change nothing notify nobody and write nothing.
class ChartLayoutController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSessionIdPrefix = "layout_col";

    using Deps = ChartLayoutDeps;

    // How a layout switch through enterMultiLayoutAsync ended.
    struct SwitchResult {
        bool applied = false;   // the layout was switched
        bool superseded = false; // a later switch started first; this one changed nothing
        QString error;          // the favourites could not be loaded
    };
    using SwitchDone = std::function<void(const SwitchResult&)>;

    // The single layout with one placeholder cell; reads no storage.
    explicit ChartLayoutController(bool persist, Deps deps = {}, QObject* parent = nullptr);
    // From the stored layout, persisting, with the cold-start clamp of the grid.
    [[nodiscard]] static std::unique_ptr<ChartLayoutController> fromPreferences(Deps deps = {});

    [[nodiscard]] ChartGridLayoutType layoutType() const { return m_type; }
    [[nodiscard]] ChartLayoutMode layoutMode() const { return m_mode; }
    [[nodiscard]] QList<ChartColumnConfig> columns() const { return m_columns; }
    [[nodiscard]] int focusColumnIndex() const { return m_focus; }
    [[nodiscard]] std::optional<ChartColumnConfig> focusColumn() const;
    [[nodiscard]] ChartColumnPool columnPool() const { return m_pool; }
    [[nodiscard]] QList<ChartLayoutSymbolSeed> seedQueue() const { return m_seedQueue; }
    [[nodiscard]] bool persists() const { return m_persist; }

    void setLayoutType(ChartGridLayoutType type);
    void changeColumnSymbol(int index, const QString& symbol);
    void changeFocusColumnSymbol(const QString& symbol);
    void setFocusColumnIndex(int index);

    // Prepares symbols for the cells the new grid adds, then switches. Of overlapping calls
    // only the one started last switches; done runs once in any case.
    void enterMultiLayoutAsync(ChartGridLayoutType type, const QString& focusSymbol, SwitchDone done = {});
    void enterMultiLayout(ChartGridLayoutType type, const QString& focusSymbol);
    // Fills the seed queue for the slots 0..n-1 the pool lacks; done gets the error text
    // (empty when ready).
    void prepareProductionSymbolSeed(const QString& focusSymbol, int n, std::function<void(const QString&)> done);

    [[nodiscard]] static QString labelForSymbol(const QString& symbol);
    [[nodiscard]] static bool _isDevPlaceholderSymbol(const QString& symbol);

    // Cold-start rule: the type and whether it was lowered.
    struct ColdStart {
        ChartGridLayoutType type;
        bool lowered;
        bool pendingUser;
    };
    [[nodiscard]] static ColdStart _resolveLayoutTypeForColdStart(ChartGridLayoutType type, const ChartLayoutUser& user);

signals:
    void changed();

private:
    [[nodiscard]] QList<ChartColumnConfig> _activeColumnsForType(ChartGridLayoutType type);
    [[nodiscard]] ChartColumnConfig _createDefaultColumn(int slot, const QSet<QString>& used);
    [[nodiscard]] std::optional<ChartLayoutSymbolSeed> _takeProductionSeed(const QSet<QString>& used);
    void _syncColumnPool();
    void _persistLayoutState();
    void _promoteFocusColumnToPoolZeroIfNeeded();
    [[nodiscard]] bool _shouldResetProductionPoolBeforeEnterMulti() const;
    void clampFocus();
    void onUserRecordArrived();
    void traceLayoutType(ChartGridLayoutType from);
    [[nodiscard]] ChartLayoutStorage& storage() const;

    void prepareSeed(const QString& focusSymbol, int n, quint64 generation, std::function<void(const QString&)> done);

    bool m_persist;
    Deps m_deps;
    ChartGridLayoutType m_type = ChartGridLayoutType::single;
    ChartLayoutMode m_mode = ChartLayoutMode::multi;
    ChartColumnPool m_pool;
    QList<ChartColumnConfig> m_columns;
    int m_focus = 0;
    QList<ChartLayoutSymbolSeed> m_seedQueue;
    int m_seedCursor = 0;
    // Raised by each enterMultiLayoutAsync and each seed preparation: a result that comes
    // back under an older number is dropped.
    quint64 m_switchGeneration = 0;
    quint64 m_seedGeneration = 0;
    QMetaObject::Connection m_userWatch;
};

} // namespace app::chart
