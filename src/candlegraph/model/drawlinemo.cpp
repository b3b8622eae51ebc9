/*
 * Carries a drawn chart line through its life: it gets an id, steps through the drawing states,
 * has its anchors moved and is stored as JSON and read back. Reading goes through Reader, whose
 * methods return false and record why, so fromSpJson can chain them with && and hand out either a
 * complete line or the first error. Writing stores the line as finished whatever its current
 * state. The id generator is the one piece of state shared by all lines; equality and hash rest on
 * the two begin points.
 */
#include "candlegraph/model/drawlinemo.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/candle/candlemo.h"
#include "formulakit/value.h"

#include "corekit/clock.h"

#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <functional>

namespace candlegraph {
namespace {

// Indexed by the enum's numeric value, so the order must match DrawLineEnum. The names are also
// the stored form of "lineEnum"; after a rename, lines stored under the old name are rejected.
constexpr std::array<const char*, 4> kNames = {"trendLine", "horizontalLine", "verticalLine", "fibonacciLine"};

// A function-local static is built on first use, so a line created during static initialisation
// still finds a valid, empty function.
std::function<int()>& idGenerator()
{
    static std::function<int()> g;
    return g;
}

// Multiplication binds tighter than ^, so x is scaled before y is mixed in; without the factor,
// (1, 2) and (2, 1) would hash alike.
std::size_t pointHash(const std::optional<QPointF>& p)
{
    if (!p)
        return 0;
    return std::hash<double>{}(p->x()) * 31 ^ std::hash<double>{}(p->y());
}

QString pointDebug(const std::optional<QPointF>& p)
{
    if (!p)
        return QStringLiteral("null");
    return QStringLiteral("Offset(%1, %2)").arg(p->x(), 0, 'f', 1).arg(p->y(), 0, 'f', 1);
}

// Each reading method leaves its output untouched when it fails.
struct Reader {
    const ordered_json& j;
    QString error;

    // Keeps the first reason and returns false, so a caller can report and leave in one statement.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }
    const ordered_json* find(const char* key) const
    {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    // Expects "x,y" with optional blanks: "120.5, 33" gives (120.5, 33). Text without a comma
    // fails because okY stays false; parts after the second are ignored.
    bool point(const char* key, std::optional<QPointF>& out)
    {
        const ordered_json* v = find(key);
        if (!v || !v->is_string())
            return fail(QStringLiteral("\"%1\" is no text").arg(QLatin1String(key)));
        const QStringList parts = QString::fromStdString(v->get<std::string>()).split(QLatin1Char(','));
        bool okX = false, okY = false;
        const double x = parts.value(0).trimmed().toDouble(&okX);
        const double y = parts.size() > 1 ? parts[1].trimmed().toDouble(&okY) : 0;
        if (!okX || !okY)
            return fail(QStringLiteral("\"%1\" is no point").arg(QLatin1String(key)));
        out = QPointF(x, y);
        return true;
    }
    // An integer is refused: 2.0 passes, 2 does not. The JSON library writes a double of 2 as 2.0,
    // so values from toSpJson pass.
    bool real(const char* key, double& out)
    {
        const ordered_json* v = find(key);
        if (!v || !v->is_number_float())
            return fail(QStringLiteral("\"%1\" is no floating-point number").arg(QLatin1String(key)));
        out = v->get<double>();
        return true;
    }
    bool integer(const char* key, qint64& out)
    {
        const ordered_json* v = find(key);
        if (!v || !v->is_number_integer())
            return fail(QStringLiteral("\"%1\" is no integer").arg(QLatin1String(key)));
        // The JSON library keeps non-negative parsed integers as unsigned, hence the two branches.
        out = v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
        return true;
    }
    // A missing key and null both count as success with no value; just a present value of another
    // type is an error.
    bool optionalReal(const char* key, std::optional<double>& out)
    {
        const ordered_json* v = find(key);
        if (!v || v->is_null()) {
            out.reset();
            return true;
        }
        if (!v->is_number_float())
            return fail(QStringLiteral("\"%1\" is no floating-point number").arg(QLatin1String(key)));
        out = v->get<double>();
        return true;
    }
    bool optionalInteger(const char* key, std::optional<qint64>& out)
    {
        const ordered_json* v = find(key);
        if (!v || v->is_null()) {
            out.reset();
            return true;
        }
        qint64 n = 0;
        if (!integer(key, n))
            return false;
        out = n;
        return true;
    }
    // The anchor time, or for old records the time of the candle stored beside it.
    bool time(const char* key, const char* legacy, std::optional<qint64>& out)
    {
        const ordered_json* v = find(key);
        const ordered_json* old = find(legacy);
        // The key wins when it holds a value. The old candle is consulted when the key is missing
        // or null, and if it cannot be read the whole line is refused. With neither present the
        // time stays empty.
        if ((!v || v->is_null()) && old) {
            QString why;
            const auto candle = CandleMo::fromJson(*old, &why);
            if (!candle)
                return fail(QStringLiteral("\"%1\": %2").arg(QLatin1String(legacy), why));
            out = candle->time;
            return true;
        }
        return optionalInteger(key, out);
    }
};

// An empty value becomes null rather than a missing key, which optionalReal and optionalInteger
// read back as empty.
ordered_json optionalJson(const std::optional<double>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }
ordered_json optionalJson(const std::optional<qint64>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

} // namespace

QString toString(DrawLineEnum value) { return QStringLiteral("DrawLineEnum.") + drawLineEnumName(value); }

// There is no bounds check: value must be one of the four enumerators.
QString drawLineEnumName(DrawLineEnum value) { return QString::fromLatin1(kNames[size_t(value)]); }

std::optional<DrawLineEnum> drawLineEnumFromName(const QString& name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return DrawLineEnum(i);
    return std::nullopt;
}

bool hasTwoAnchors(DrawLineEnum value)
{
    return value == DrawLineEnum::trendLine || value == DrawLineEnum::fibonacciLine;
}

// Each construction draws an id, including the one in fromSpJson, where a stored id then replaces
// it.
DrawLineMo::DrawLineMo(DrawLineEnum kind) : lineEnum(kind), createTime(corekit::Clock::nowMs()), id(nextId()) {}

void DrawLineMo::setIdGenerator(std::function<int()> generator) { idGenerator() = std::move(generator); }

// Without a generator the id is random in 0 to kIdLimit - 1, so two lines may share one. Setting
// an empty function returns to this.
int DrawLineMo::nextId()
{
    if (idGenerator())
        return idGenerator()();
    return int(QRandomGenerator::global()->bounded(kIdLimit));
}

// Lines with two anchors go 0, 1, 2, 3; the others need one anchor and go 0, 2, 3. Status 3 is
// final and leaves draw mode; further calls do not advance it.
void DrawLineMo::nextStatus(DataHolder& holder)
{
    if (hasTwoAnchors(lineEnum)) {
        if (status == 0 || status == 1 || status == 2)
            ++status;
    } else if (status == 0) {
        status = 2;
    } else if (status == 2) {
        status = 3;
    }
    if (status == 3) {
        isEdit = false;
        holder.isDrawMode = false;
    }
    // Assigned on every call, so the board appears on reaching 2 and goes away on the step to 3.
    holder.isShowDrawBoard = status == 2;
}

void DrawLineMo::beginPointTranslate(QPointF delta)
{
    if (!beginPoint)
        return;
    *beginPoint += delta;
    // The value and time describe the old position and would contradict the moved point. They are
    // cleared even for a zero delta, but stay when there is no point to move.
    beginYValue.reset();
    beginTime.reset();
}

void DrawLineMo::endPointTranslate(QPointF delta)
{
    if (!endPoint)
        return;
    *endPoint += delta;
    endYValue.reset();
    endTime.reset();
}

QString DrawLineMo::pointText(const std::optional<QPointF>& p)
{
    // The reader demands text for all four points, so a missing one is written as (-1, -1). A line
    // read back therefore has all four set.
    const QPointF q = p.value_or(QPointF(-1, -1));
    return formulakit::formatReal(q.x()) + QLatin1Char(',') + formulakit::formatReal(q.y());
}

ordered_json DrawLineMo::toSpJson() const
{
    ordered_json j = ordered_json::object();
    j["lineEnum"] = drawLineEnumName(lineEnum).toStdString();
    j["beginPoint"] = pointText(beginPoint).toStdString();
    j["endPoint"] = pointText(endPoint).toStdString();
    j["beginDrawPoint"] = pointText(beginDrawPoint).toStdString();
    j["endDrawPoint"] = pointText(endDrawPoint).toStdString();
    j["color"] = quint64(color);
    j["size"] = size;
    j["step"] = step;
    j["span"] = span;
    j["createTime"] = createTime;
    // Fixed values: a line saved half drawn or in editing comes back finished and not in edit
    // mode.
    j["status"] = 3;
    j["isEdit"] = false;
    j["beginYValue"] = optionalJson(beginYValue);
    j["endYValue"] = optionalJson(endYValue);
    j["beginTime"] = optionalJson(beginTime);
    j["endTime"] = optionalJson(endTime);
    j["id"] = id;
    return j;
}

std::optional<DrawLineMo> DrawLineMo::fromSpJson(const ordered_json& j, QString* error)
{
    auto failed = [&](const QString& why) -> std::optional<DrawLineMo> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!j.is_object())
        return failed(QStringLiteral("a drawn line is no map"));
    Reader r{j, {}};
    const ordered_json* kind = r.find("lineEnum");
    const auto lineEnum = kind && kind->is_string()
                            ? drawLineEnumFromName(QString::fromStdString(kind->get<std::string>()))
                            : std::nullopt;
    if (!lineEnum)
        return failed(QStringLiteral("\"lineEnum\" names no kind of line"));
    DrawLineMo m(*lineEnum);
    qint64 color = 0, createTime = 0, status = 0, id = 0;
    // && stops at the first failure, so later keys are not read and the error names the first bad
    // key in this order.
    bool ok = r.point("beginPoint", m.beginPoint) && r.point("endPoint", m.endPoint)
           && r.point("beginDrawPoint", m.beginDrawPoint) && r.point("endDrawPoint", m.endDrawPoint)
           && r.integer("color", color) && r.real("size", m.size) && r.real("step", m.step)
           && r.real("span", m.span) && r.integer("createTime", createTime) && r.integer("status", status);
    if (ok) {
        // Missing or null means not in edit mode; another non-boolean value refuses the line.
        const ordered_json* edit = r.find("isEdit");
        if (edit && !edit->is_null() && !edit->is_boolean())
            ok = r.fail(QStringLiteral("\"isEdit\" is no boolean"));
        else
            m.isEdit = edit && edit->is_boolean() && edit->get<bool>();
    }
    ok = ok && r.optionalReal("beginYValue", m.beginYValue) && r.optionalReal("endYValue", m.endYValue)
      && r.time("beginTime", "begin", m.beginTime) && r.time("endTime", "end", m.endTime);
    if (ok) {
        const ordered_json* v = r.find("id");
        // A line stored without an id keeps the one its constructor drew.
        if (v && !v->is_null()) {
            ok = r.integer("id", id);
            m.id = int(id);
        }
    }
    if (!ok)
        return failed(r.error);
    // Keeps the low 32 bits, so a colour stored as a signed number works too: -65536 becomes
    // 0xFFFF0000.
    m.color = quint32(quint64(color) & 0xFFFFFFFFu);
    m.createTime = createTime;
    m.status = int(status);
    return m;
}

// Kind, end points, colour and id play no part: two lines with the same begin points are equal,
// and so are two that have neither. QPointF compares with a small tolerance.
bool DrawLineMo::operator==(const DrawLineMo& o) const
{
    return this == &o || (beginPoint == o.beginPoint && beginDrawPoint == o.beginDrawPoint);
}

// Moving the begin point changes the hash, so a line must not be moved while it serves as a key in
// a hashed container.
std::size_t DrawLineMo::hash() const { return pointHash(beginPoint) ^ pointHash(beginDrawPoint); }

// Rounds to one decimal, for display: a begin point of (12, 3.5) shows as Offset(12.0, 3.5).
QString DrawLineMo::toString() const
{
    return QStringLiteral("DrawLineMo{beginPoint: ") + pointDebug(beginPoint) + QStringLiteral(", beginDrawPoint: ")
         + pointDebug(beginDrawPoint) + QLatin1Char('}');
}

} // namespace candlegraph
