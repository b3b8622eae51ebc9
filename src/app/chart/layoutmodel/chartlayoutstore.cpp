/*
 * Converts the chart layout to and from one JSON text kept under a single preference key, and
 * holds the table of stored name, label and dimensions for the grid types. Saving encodes the
 * whole pool and writes it; loading reads the text, decodes it and traces the outcome. Decoding
 * tolerates bad fields by using defaults or leaving cells out, but blank text, broken JSON or a
 * value that is not an object gives no snapshot, only a reason.
 */
#include "app/chart/layoutmodel/chartlayoutstore.h"

#include "app/market/chartperiodswitchlog.h"
#include "corekit/sputil.h"
#include "corekit/jsonfields.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app::chart {

namespace {

// One grid type's fixed data. name is the text written to storage, so changing it makes layouts
// saved under the old name read back as double_. cells must equal perRow times rows, as in 3 x 2 =
// 6 for multi.
struct TypeRow {
    ChartGridLayoutType type;
    const char* name;
    const char* label;
    int cells;
    int perRow;
    int rows;
};

constexpr TypeRow kTypes[] = {
    {ChartGridLayoutType::single, "single", "单列", 1, 1, 1},
    {ChartGridLayoutType::double_, "double", "双列", 2, 2, 1},
    {ChartGridLayoutType::four, "four", "四宫格", 4, 2, 2},
    {ChartGridLayoutType::multi, "multi", "六宫格", 6, 3, 2},
};

const TypeRow& rowOf(ChartGridLayoutType t)
{
    for (const TypeRow& r : kTypes)
        if (r.type == t)
            return r;
    // A type without a table row acts as single, so a new enum value needs its own row to get its
    // size and name.
    return kTypes[0];
}

void traceStore(const QString& message, const QString& tag, const QString& label)
{
    ChartPeriodSwitchLog::PrefFields f;
    f.spKey = QString::fromLatin1(ChartMultiLayoutStore::kKey);
    f.layoutType = label;
    ChartPeriodSwitchLog::pref(message, tag, f);
}

} // namespace

QString ChartGridLayoutTypeX::storageValue(ChartGridLayoutType t) { return QString::fromLatin1(rowOf(t).name); }

// The match is exact and case-sensitive. Missing or unknown text gives the two-column grid, unlike
// rowOf, which falls back to single.
ChartGridLayoutType ChartGridLayoutTypeX::fromStorage(const QString& text)
{
    for (const TypeRow& r : kTypes)
        if (text == QLatin1String(r.name))
            return r.type;
    return ChartGridLayoutType::double_;
}

QString ChartGridLayoutTypeX::label(ChartGridLayoutType t) { return QString::fromUtf8(rowOf(t).label); }
int ChartGridLayoutTypeX::count(ChartGridLayoutType t) { return rowOf(t).cells; }
int ChartGridLayoutTypeX::columnsPerRow(ChartGridLayoutType t) { return rowOf(t).perRow; }
int ChartGridLayoutTypeX::rowCount(ChartGridLayoutType t) { return rowOf(t).rows; }

QString ChartLayoutModeCodec::storageValue(ChartLayoutMode m)
{
    return m == ChartLayoutMode::multi ? QStringLiteral("multi") : QStringLiteral("chartPage");
}

ChartLayoutMode ChartLayoutModeCodec::fromStorage(const QString& text)
{
    // Anything but the exact text "multi" reads as chartPage, including the empty text decode
    // passes for a missing field.
    return text == QLatin1String("multi") ? ChartLayoutMode::multi : ChartLayoutMode::chartPage;
}

ChartMultiLayoutStore& ChartMultiLayoutStore::instance()
{
    static ChartMultiLayoutStore store;
    return store;
}

QString ChartMultiLayoutStore::storedText()
{
    corekit::SpUtil* sp = corekit::SpUtil::getInstance();
    // Reading may come before the preferences are set up, so they are initialised here on demand;
    // save does the same.
    if (!sp)
        sp = &corekit::SpUtil::init();
    return sp->get<QString>(QString::fromLatin1(kKey), QString());
}

QString ChartMultiLayoutStore::encode(const ChartColumnPool& pool, int focusColumnIndex, ChartGridLayoutType type)
{
    // The position in the array is the slot number, so an empty slot is written as null rather
    // than skipped. A pool with slots 0 and 2 becomes cell, null, cell, then nulls up to
    // kMaxLayoutColumns. Cells beyond the current grid's count are written too, which lets them
    // survive a restart.
    ordered_json columns = ordered_json::array();
    for (int i = 0; i < kMaxLayoutColumns; ++i) {
        const auto it = pool.find(i);
        if (it == pool.end()) {
            columns.push_back(nullptr);
            continue;
        }
        ordered_json cell = ordered_json::object();
        cell["sessionId"] = corekit::toStd(it->sessionId);
        cell["symbol"] = corekit::toStd(it->symbol);
        columns.push_back(std::move(cell));
    }
    ordered_json o = ordered_json::object();
    o["layoutMode"] = corekit::toStd(ChartLayoutModeCodec::storageValue(ChartLayoutMode::multi));
    o["layoutType"] = corekit::toStd(ChartGridLayoutTypeX::storageValue(type));
    o["focusColumnIndex"] = focusColumnIndex;
    o["columns"] = std::move(columns);
    return QString::fromUtf8(corekit::dumpJson(o));
}

void ChartMultiLayoutStore::save(const ChartColumnPool& pool, int focusColumnIndex, ChartGridLayoutType type)
{
    corekit::SpUtil* sp = corekit::SpUtil::getInstance();
    if (!sp)
        sp = &corekit::SpUtil::init();
    sp->setString(QString::fromLatin1(kKey), encode(pool, focusColumnIndex, type));
    // active is the cell count of the grid type, not the number of cells in the pool.
    traceStore(QStringLiteral("saved focus=%1 mode=multi active=%2").arg(focusColumnIndex).arg(ChartGridLayoutTypeX::count(type)),
          QStringLiteral("LAYOUT_SP_SAVE"), ChartGridLayoutTypeX::label(type));
}

ChartColumnPool ChartMultiLayoutStore::_parseColumnPool(const ordered_json& value)
{
    ChartColumnPool pool;
    if (!value.is_array())
        return pool;
    // Entries past kMaxLayoutColumns are ignored, which keeps every slot key within the range
    // encode writes.
    const int n = std::min<int>(int(value.size()), kMaxLayoutColumns);
    for (int i = 0; i < n; ++i) {
        const ordered_json& e = value[size_t(i)];
        if (!e.is_object())
            continue;
        const QString id = corekit::jsonfield::strictText(e, "sessionId").value_or(QString());
        const QString symbol = corekit::jsonfield::strictText(e, "symbol").value_or(QString());
        // A cell needs both texts. A dropped entry leaves a gap and the later ones keep their
        // slots, so null followed by a valid cell gives a pool holding only slot 1.
        if (id.isEmpty() || symbol.isEmpty())
            continue;
        pool.insert(i, ChartColumnConfig{id, symbol});
    }
    return pool;
}

// Returns the snapshot, or nothing with the reason in why. why may be null and is left untouched
// on success.
std::optional<ChartMultiLayoutSnapshot> ChartMultiLayoutStore::decode(const QString& text, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::optional<ChartMultiLayoutSnapshot>();
    };
    if (text.trimmed().isEmpty())
        return fail(QStringLiteral("skip: sp key empty"));
    const corekit::JsonParseResult parsed = corekit::parseJsonText(text.toUtf8());
    if (!parsed.ok())
        return fail(QStringLiteral("WARN parse failed: ") + parsed.errorText);
    const ordered_json& o = parsed.value;
    if (!o.is_object())
        return fail(QStringLiteral("WARN parse failed: not an object"));
    try {
        // Fields that are absent keep the snapshot's defaults or the codecs' fallbacks. The focus
        // number is clamped while still a double, because converting an out-of-range double to int
        // is undefined: 2.9 gives 2 and 1e12 gives 1000000. It is not checked against the grid or
        // the pool here.
        ChartMultiLayoutSnapshot s;
        s.mode = ChartLayoutModeCodec::fromStorage(corekit::jsonfield::strictText(o, "layoutMode").value_or(QString()));
        s.layoutType = ChartGridLayoutTypeX::fromStorage(corekit::jsonfield::strictText(o, "layoutType").value_or(QString()));
        // Cut towards zero; out-of-range numbers are clamped by the controller.
        if (const std::optional<double> f = corekit::jsonfield::strictNumber(o, "focusColumnIndex"))
            s.focusColumnIndex = std::isfinite(*f) ? int(std::clamp(std::trunc(*f), -1e6, 1e6)) : 0;
        const auto colsIt = o.find("columns");
        if (colsIt != o.end())
            s.columnPool = _parseColumnPool(*colsIt);
        return s;
    } catch (const std::exception& e) {
        // An exception thrown while the fields are read becomes an ordinary failure, so the caller
        // handles it like unparsable text.
        return fail(QStringLiteral("WARN parse failed: ") + QString::fromUtf8(e.what()));
    }
}

std::optional<ChartMultiLayoutSnapshot> ChartMultiLayoutStore::load()
{
    QString why;
    auto s = decode(storedText(), &why);
    // An empty key is traced the same way as damaged text, with the reason from decode and no
    // layout label.
    if (!s) {
        traceStore(why, QStringLiteral("LAYOUT_SP_LOAD"), QString());
        return s;
    }
    traceStore(QStringLiteral("loaded focus=%1 mode=%2 pool=%3")
              .arg(s->focusColumnIndex)
              .arg(ChartLayoutModeCodec::storageValue(s->mode))
              .arg(s->columnPool.size()),
          QStringLiteral("LAYOUT_SP_LOAD"), ChartGridLayoutTypeX::label(s->layoutType));
    return s;
}

// Tests only for text that is not blank. Damaged JSON therefore counts as saved although load
// returns nothing for it, so a true result does not promise a snapshot.
bool ChartMultiLayoutStore::hasSavedLayout() const { return !storedText().trimmed().isEmpty(); }

} // namespace app::chart
