/*
 * Holds the state of the chart layout: the type, the columns on show, the focus index and a pool
 * of columns by slot that outlasts a smaller layout. Shown columns come from the pool; a slot
 * missing there is filled from a queue of seeded symbols, or else from placeholders. Changes
 * update the columns and the pool, save, and emit changed last, so listeners read finished state.
 * Entering a grid asynchronously prepares the seed queue first, and generation counters keep an
 * overtaken request from being applied. A cold start restores the saved state and lowers a grid to
 * single when the user may not have one.
 */
#include "app/chart/layoutmodel/chartlayoutcontroller.h"

#include "app/account/userinfomag.h"
#include "app/market/chartperiodswitchlog.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace app::chart {

namespace {

// Answers the layout's questions about the user from the account singleton. Its login signal is
// passed on as userRecordArrived, which a cold start with a pending user waits for.
class AccountLayoutUser : public ChartLayoutUser {
public:
    AccountLayoutUser()
    {
        connect(&UserInfoMag::instance(), &UserInfoMag::loginSucceeded, this, &ChartLayoutUser::userRecordArrived);
    }
    bool hasToken() const override { return UserInfoMag::instance().isLoggedIn(); }
    bool hasUserRecord() const override { return UserInfoMag::instance().hasUser(); }
    bool hasLayoutVipAccess() const override { return UserInfoMag::instance().isVipUser(); }
};

// The id names the slot a column was created for, so slot 2 gives the prefix plus "_2". A later
// swap in the pool moves the id along with its column, so an id need not match the slot it sits
// at.
QString sessionIdFor(int slot) { return QString::fromLatin1(ChartLayoutController::kSessionIdPrefix) + QLatin1Char('_') + QString::number(slot); }

// Keeps the part before the first dot: "XAUUSD.GOODS" gives "XAUUSD", and a symbol without a dot
// comes back whole.
QString codeOf(const QString& symbol) { return symbol.section(QLatin1Char('.'), 0, 0); }

void trace(const QString& tag, const QString& message, const std::optional<QString>& layoutType = std::nullopt,
           const std::optional<QString>& symbol = std::nullopt, const std::optional<QString>& sessionId = std::nullopt)
{
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    ChartPeriodSwitchLog::PrefFields f;
    f.layoutType = layoutType;
    f.symbol = symbol;
    f.sessionId = sessionId;
    ChartPeriodSwitchLog::pref(message, tag, f);
}

// Joins the seeds as symbol:source pairs with commas, for the trace only.
QString describeQueue(const QList<ChartLayoutSymbolSeed>& q)
{
    QStringList parts;
    for (const ChartLayoutSymbolSeed& s : q)
        parts << s.symbol + QLatin1Char(':') + s.source;
    return parts.join(QLatin1Char(','));
}

} // namespace

std::shared_ptr<ChartLayoutUser> ChartLayoutUser::account() { return std::make_shared<AccountLayoutUser>(); }

ChartLayoutController::ChartLayoutController(bool persist, Deps deps, QObject* parent)
    : QObject(parent), m_persist(persist), m_deps(std::move(deps))
{
    if (!m_deps.user)
        m_deps.user = ChartLayoutUser::account();
    // The pool and the seed queue are still empty, so slot 0 gets the first placeholder. Nothing
    // is saved or signalled here.
    m_columns = _activeColumnsForType(ChartGridLayoutType::single);
}

ChartLayoutStorage& ChartLayoutController::storage() const
{
    return m_deps.storage ? *m_deps.storage : ChartMultiLayoutStore::instance();
}

// The checks go from token to user record to membership, because membership can only be judged
// once the record is there. A token without a record keeps the grid for now and sets pendingUser,
// which makes fromPreferences wait for the record. A type lowered to single is marked so that the
// caller saves it.
ChartLayoutController::ColdStart ChartLayoutController::_resolveLayoutTypeForColdStart(ChartGridLayoutType type,
                                                                                      const ChartLayoutUser& user)
{
    if (type == ChartGridLayoutType::single)
        return {type, false, false};
    const QString label = ChartGridLayoutTypeX::label(type);
    if (!user.hasToken()) {
        trace(QStringLiteral("LAYOUT_VIP_CLAMP"), QStringLiteral("no token → single"), label);
        return {ChartGridLayoutType::single, true, false};
    }
    if (!user.hasUserRecord()) {
        trace(QStringLiteral("LAYOUT_VIP_CLAMP"), QStringLiteral("token pending user info → keep loaded"), label);
        return {type, false, true};
    }
    if (!user.hasLayoutVipAccess()) {
        trace(QStringLiteral("LAYOUT_VIP_CLAMP"), QStringLiteral("logged in non-VIP → single"), label);
        return {ChartGridLayoutType::single, true, false};
    }
    return {type, false, false};
}

std::unique_ptr<ChartLayoutController> ChartLayoutController::fromPreferences(Deps deps)
{
    // Picked before deps is moved into the controller below.
    ChartLayoutStorage& store = deps.storage ? *deps.storage : ChartMultiLayoutStore::instance();
    const std::optional<ChartMultiLayoutSnapshot> snapshot = store.load();
    if (!snapshot)
        return std::make_unique<ChartLayoutController>(true, std::move(deps));

    auto c = std::make_unique<ChartLayoutController>(true, std::move(deps));
    // A snapshot saved in chartPage mode starts as single, whatever grid type it carries.
    const ChartGridLayoutType stored =
        snapshot->mode == ChartLayoutMode::chartPage ? ChartGridLayoutType::single : snapshot->layoutType;
    const ColdStart start = _resolveLayoutTypeForColdStart(stored, *c->m_deps.user);

    // The fields are set directly, not through setLayoutType, so no signal is sent and no column
    // is swapped. The stored pool replaces the one the constructor filled, and only then are the
    // columns taken from it.
    c->m_type = start.type;
    c->m_mode = ChartLayoutMode::multi;
    c->m_focus = snapshot->focusColumnIndex;
    c->m_pool = snapshot->columnPool;
    c->m_seedQueue.clear();
    c->m_seedCursor = 0;
    c->m_columns = c->_activeColumnsForType(start.type);
    // The stored form allows any number; a negative one would address no cell.
    c->clampFocus();
    c->_syncColumnPool();
    // Only a lowered type is written back. With a pending user the stored grid stays as it is
    // until the decision in onUserRecordArrived.
    if (start.lowered)
        c->_persistLayoutState();
    if (start.pendingUser) {
        // The plain pointer stays valid when the unique_ptr is handed on, as the object itself
        // does not move. As the context object it also ends the connection when the controller is
        // destroyed.
        ChartLayoutController* raw = c.get();
        c->m_userWatch = connect(c->m_deps.user.get(), &ChartLayoutUser::userRecordArrived, raw,
                                 [raw] { raw->onUserRecordArrived(); });
    }
    return c;
}

void ChartLayoutController::onUserRecordArrived()
{
    // Decided once, when the user record the cold start waited for comes in; a membership
    // that lapses later keeps its grid.
    disconnect(m_userWatch);
    // The user may have gone to single while the record was on its way, and then there is nothing
    // left to lower.
    if (m_type == ChartGridLayoutType::single || m_deps.user->hasLayoutVipAccess())
        return;
    trace(QStringLiteral("LAYOUT_VIP_CLAMP"), QStringLiteral("logged in non-VIP → single"),
          ChartGridLayoutTypeX::label(m_type));
    const ChartGridLayoutType from = m_type;
    // Keeps the grid's columns in the pool before m_columns shrinks to one. Unlike setLayoutType,
    // the focused column is not swapped to slot 0, so the column already at slot 0 is shown.
    _syncColumnPool();
    m_type = ChartGridLayoutType::single;
    m_columns = _activeColumnsForType(m_type);
    clampFocus();
    traceLayoutType(from);
    _persistLayoutState();
    emit changed();
}

std::optional<ChartColumnConfig> ChartLayoutController::focusColumn() const
{
    if (m_columns.isEmpty())
        return std::nullopt;
    return m_columns.value(std::clamp(m_focus, 0, int(m_columns.size()) - 1));
}

void ChartLayoutController::clampFocus()
{
    // With 4 columns a focus of 5 becomes 3 and -1 becomes 0; without columns the result is 0.
    m_focus = std::clamp(m_focus, 0, std::max(0, int(m_columns.size()) - 1));
}

bool ChartLayoutController::_isDevPlaceholderSymbol(const QString& symbol)
{
    for (const ChartLayoutPlaceholder& p : kChartLayoutPlaceholders)
        if (symbol == QLatin1String(p.symbol))
            return true;
    return false;
}

QString ChartLayoutController::labelForSymbol(const QString& symbol)
{
    for (const ChartLayoutPlaceholder& p : kChartLayoutPlaceholders)
        if (symbol == QLatin1String(p.symbol))
            return QString::fromUtf8(p.label);
    return codeOf(symbol);
}

// The cursor also moves past seeds that are skipped, so a queue entry is handed out at most once.
// With the queue A, B, C and A in use, the call returns B and leaves the cursor at 2.
std::optional<ChartLayoutSymbolSeed> ChartLayoutController::_takeProductionSeed(const QSet<QString>& used)
{
    while (m_seedCursor < m_seedQueue.size()) {
        const ChartLayoutSymbolSeed seed = m_seedQueue.at(m_seedCursor++);
        if (!used.contains(seed.symbol))
            return seed;
    }
    return std::nullopt;
}

// A seed comes first. Without one, the search through the placeholders starts at the slot's own
// entry and wraps round: with four entries, slot 3 would try 3, 0, 1, 2. If all are in use, the
// slot's own entry is repeated rather than leaving the slot without a column.
ChartColumnConfig ChartLayoutController::_createDefaultColumn(int slot, const QSet<QString>& used)
{
    if (const auto seed = _takeProductionSeed(used)) {
        trace(QStringLiteral("LAYOUT_SYMBOL_SEED"),
              QStringLiteral("assign col=%1 source=%2").arg(slot).arg(seed->source), std::nullopt, seed->symbol);
        return {sessionIdFor(slot), seed->symbol};
    }
    constexpr int n = int(std::size(kChartLayoutPlaceholders));
    for (int k = 0; k < n; ++k) {
        const QString symbol = QString::fromLatin1(kChartLayoutPlaceholders[(slot + k) % n].symbol);
        if (!used.contains(symbol))
            return {sessionIdFor(slot), symbol};
    }
    return {sessionIdFor(slot), QString::fromLatin1(kChartLayoutPlaceholders[slot % n].symbol)};
}

// Slots already in the pool are taken unchanged and only missing ones are created and stored
// there, so returning to a larger layout brings its earlier columns back. Pool entries beyond the
// type's count are left alone.
QList<ChartColumnConfig> ChartLayoutController::_activeColumnsForType(ChartGridLayoutType type)
{
    QList<ChartColumnConfig> out;
    QSet<QString> used;
    const int n = ChartGridLayoutTypeX::count(type);
    for (int i = 0; i < n; ++i) {
        auto it = m_pool.find(i);
        if (it == m_pool.end())
            it = m_pool.insert(i, _createDefaultColumn(i, used));
        used.insert(it->symbol);
        out << *it;
    }
    return out;
}

// Overwrites only the slots on show; columns kept from a larger layout stay in the pool.
void ChartLayoutController::_syncColumnPool()
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_pool.insert(i, m_columns.at(i));
}

void ChartLayoutController::_persistLayoutState()
{
    if (!m_persist)
        return;
    _syncColumnPool();
    storage().save(m_pool, m_focus, m_type);
}

// Swaps the focused column with the one at slot 0 so that the single layout shows the chart the
// user was on. With A, B, C, D and focus 2 the pool becomes C, B, A, D and the focus 0. m_columns
// still has the old order afterwards, so it must be rebuilt from the pool before the next
// _syncColumnPool, which would otherwise undo the swap.
void ChartLayoutController::_promoteFocusColumnToPoolZeroIfNeeded()
{
    const int f = m_focus;
    const std::optional<ChartColumnConfig> p0 = m_pool.contains(0) ? std::optional(m_pool.value(0)) : std::nullopt;
    std::optional<ChartColumnConfig> fc;
    if (f >= 0 && f < m_columns.size())
        fc = m_columns.at(f);
    else if (m_pool.contains(f))
        fc = m_pool.value(f);
    // The lambda logs f, fc and p0 as copied before the swap, so the "after" entry still names the
    // original focus and columns.
    const auto promote = [&](const QString& phase, const QString& msg) {
        ChartPeriodSwitchLog::FocusFields ff;
        ff.msg = msg;
        ChartPeriodSwitchLog::layoutFocusPromote(f, fc ? std::optional(fc->sessionId) : std::nullopt,
                                                 fc ? std::optional(fc->symbol) : std::nullopt, phase,
                                                 p0 ? std::optional(p0->sessionId) : std::nullopt,
                                                 p0 ? std::optional(p0->symbol) : std::nullopt,
                                                 QStringLiteral("setLayoutType"), ff);
    };
    if (f < 1 || !fc) {
        promote(QStringLiteral("skip"), QStringLiteral("focus already slot0, skip swap"));
        return;
    }
    promote(QStringLiteral("before"), QStringLiteral("will swap pool[0]<->pool[%1]").arg(f));
    m_pool.insert(0, *fc);
    if (!p0)
        m_pool.remove(f);
    else
        m_pool.insert(f, *p0);
    m_focus = 0;
    promote(QStringLiteral("after"), p0 ? QStringLiteral("swapped; displaced=%1 -> pool[%2]").arg(p0->symbol).arg(f)
                                        : QStringLiteral("promoted focus to pool[0]"));
}

void ChartLayoutController::traceLayoutType(ChartGridLayoutType from)
{
    // Called once the new type, columns and focus are in place; the old type has to be passed in
    // because m_type has already changed.
    const QString tag = QStringLiteral("LAYOUT_TYPE");
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    QStringList cells;
    for (const ChartColumnConfig& c : m_columns)
        cells << c.sessionId + QLatin1Char(':') + codeOf(c.symbol);
    trace(tag,
          QStringLiteral("%1(%2) -> %3(%4) focus=%5 mode=%6 cols=[%7]")
              .arg(ChartGridLayoutTypeX::label(from))
              .arg(ChartGridLayoutTypeX::count(from))
              .arg(ChartGridLayoutTypeX::label(m_type))
              .arg(ChartGridLayoutTypeX::count(m_type))
              .arg(m_focus)
              .arg(ChartLayoutModeCodec::storageValue(m_mode))
              .arg(cells.join(QLatin1Char(','))),
          ChartGridLayoutTypeX::label(m_type));
}

void ChartLayoutController::setLayoutType(ChartGridLayoutType type)
{
    if (type == m_type)
        return;
    const ChartGridLayoutType from = m_type;
    // Must come before the swap, which works on the pool, and before m_columns is replaced.
    _syncColumnPool();
    if (type == ChartGridLayoutType::single)
        _promoteFocusColumnToPoolZeroIfNeeded();
    m_type = type;
    m_mode = ChartLayoutMode::multi;
    m_columns = _activeColumnsForType(type);
    if (m_focus >= m_columns.size())
        m_focus = int(m_columns.size()) - 1;
    clampFocus();
    traceLayoutType(from);
    _persistLayoutState();
    emit changed();
}

void ChartLayoutController::changeColumnSymbol(int index, const QString& symbol)
{
    // An index out of range or an unchanged symbol ends here without a save or a signal. Otherwise
    // only the symbol changes and the session id stays, which lets the chart host keep the panel.
    if (index < 0 || index >= m_columns.size() || m_columns.at(index).symbol == symbol)
        return;
    m_columns[index].symbol = symbol;
    m_pool.insert(index, m_columns.at(index));
    trace(QStringLiteral("PANEL_SYMBOL_CHANGE"), QStringLiteral("columnIndex=%1").arg(index), std::nullopt, symbol,
          m_columns.at(index).sessionId);
    _persistLayoutState();
    emit changed();
}

void ChartLayoutController::changeFocusColumnSymbol(const QString& symbol) { changeColumnSymbol(m_focus, symbol); }

void ChartLayoutController::setFocusColumnIndex(int index)
{
    // Stops repeated presses on the focused cell from saving and rebuilding again.
    if (index < 0 || index >= m_columns.size() || index == m_focus)
        return;
    const int old = m_focus;
    m_focus = index;
    const ChartColumnConfig& c = m_columns.at(index);
    ChartPeriodSwitchLog::panelFocus(index, true, c.sessionId,
                                     QStringLiteral("controller focusIndex %1->%2").arg(old).arg(index), c.symbol);
    _persistLayoutState();
    emit changed();
}

// True only on the single layout, with nothing saved and nothing but placeholder symbols in the
// pool. One other symbol is enough to keep the pool as it is.
bool ChartLayoutController::_shouldResetProductionPoolBeforeEnterMulti() const
{
    if (m_type != ChartGridLayoutType::single || m_pool.isEmpty() || storage().hasSavedLayout())
        return false;
    for (const ChartColumnConfig& c : m_pool)
        if (!_isDevPlaceholderSymbol(c.symbol))
            return false;
    return true;
}

void ChartLayoutController::enterMultiLayoutAsync(ChartGridLayoutType type, const QString& focusSymbol, SwitchDone done)
{
    // A later call raises the counter, so an earlier one that finishes afterwards reports
    // superseded and leaves the layout alone.
    const quint64 generation = ++m_switchGeneration;
    if (_shouldResetProductionPoolBeforeEnterMulti())
        m_pool.clear();
    QPointer<ChartLayoutController> self(this);
    // When no slot is missing the callback runs before this call returns, so the switch and done
    // can happen inside it.
    prepareProductionSymbolSeed(focusSymbol, ChartGridLayoutTypeX::count(type),
                                [self, generation, type, focusSymbol, done = std::move(done)](const QString& error) {
                                    SwitchResult r;
                                    if (!self) {
                                        r.superseded = true;
                                    } else if (generation != self->m_switchGeneration) {
                                        r.superseded = true;
                                    } else if (!error.isEmpty()) {
                                        r.error = error;
                                    } else {
                                        self->enterMultiLayout(type, focusSymbol);
                                        r.applied = true;
                                    }
                                    if (done)
                                        done(r);
                                });
}

// The layout goes first, since it creates the columns; then the focused one takes the symbol.
// Listeners may therefore get changed twice, once for the layout and once for the symbol.
void ChartLayoutController::enterMultiLayout(ChartGridLayoutType type, const QString& focusSymbol)
{
    setLayoutType(type);
    if (!focusSymbol.isEmpty())
        changeFocusColumnSymbol(focusSymbol);
}

void ChartLayoutController::prepareProductionSymbolSeed(const QString& focusSymbol, int n,
                                                        std::function<void(const QString&)> done)
{
    prepareSeed(focusSymbol, n, ++m_seedGeneration, std::move(done));
}

// Counts the first n slots missing from the pool and collects the symbols a seed must not repeat,
// including the one the focused column is about to take. With n = 4 and slots 0 and 2 filled,
// missing is 2 and two seeds are requested.
void ChartLayoutController::prepareSeed(const QString& focusSymbol, int n, quint64 generation,
                                        std::function<void(const QString&)> done)
{
    QSet<QString> used;
    int missing = 0;
    for (int i = 0; i < n; ++i) {
        const auto it = m_pool.find(i);
        if (it == m_pool.end())
            ++missing;
        else if (!it->symbol.isEmpty())
            used.insert(it->symbol);
    }
    if (!focusSymbol.isEmpty())
        used.insert(focusSymbol);

    if (missing == 0) {
        // Drops seeds left from an earlier preparation, so that a column created later does not
        // pick them up.
        m_seedQueue.clear();
        m_seedCursor = 0;
        ChartModeSwitchTrace::phase(QStringLiteral("seed_skip"), {std::nullopt, QStringLiteral("pool_full")});
        if (done)
            done({});
        return;
    }
    ChartModeSwitchTrace::phase(QStringLiteral("seed_build_start"), {missing, QStringLiteral("missing=%1").arg(missing)});
    QPointer<ChartLayoutController> self(this);
    ChartLayoutSymbolSeeder seeder(m_deps.symbols ? m_deps.symbols : ChartLayoutSymbolSource::current());
    seeder.buildQueue(
        used, missing, this,
        [self, generation, missing, focusSymbol, n, done](QList<ChartLayoutSymbolSeed> queue) {
            if (!self)
                return;
            // A preparation started later owns the queue.
            if (generation == self->m_seedGeneration) {
                self->m_seedQueue = std::move(queue);
                self->m_seedCursor = 0;
                ChartModeSwitchTrace::phase(QStringLiteral("seed_build_done"), {int(self->m_seedQueue.size()),
                                                                                describeQueue(self->m_seedQueue)});
                trace(QStringLiteral("LAYOUT_SYMBOL_SEED"),
                      QStringLiteral("prepareProductionSymbolSeed missing=%1 queue=%2 cols=%3")
                          .arg(missing)
                          .arg(describeQueue(self->m_seedQueue))
                          .arg(n),
                      std::nullopt, focusSymbol);
            }
            // An overtaken preparation also reports done without an error; enterMultiLayoutAsync
            // then decides by its own generation whether to switch.
            if (done)
                done({});
        },
        [self, done](const QString& error) {
            // An empty string means success to enterMultiLayoutAsync, so a failure without a
            // message needs a text of its own. The seed queue is left as it was.
            if (self && done)
                done(error.isEmpty() ? QStringLiteral("loading failed") : error);
        });
}

} // namespace app::chart
