/*
 * Requests calendar days of futures and stocks over the socket, decodes the replies and keeps them
 * in memory for the views. Futures, Hong Kong and US stocks share CalendarDayKindMag and differ in
 * their Texts; A shares have a separate class with one list across dates. In both, a request
 * returns nothing: the reply comes in later through the process method, which stores the items and
 * then posts a notification so that views read again. Filters are applied on reading, so stored
 * days stay complete when the user changes them.
 */
#include "app/calendar/calendarstockmags.h"

#include "app/calendar/calendarfiltermanager.h"
#include "corekit/console.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"

#include <algorithm>

namespace app {

using corekit::LogUtils;

namespace {
// Carries no date or kind; a listener has to read the managers again to see what changed.
void postDate() { corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarDate); }

// index counts from 0 while the log counts from 1, so index 0 is reported as 第1项.
QString elementLine(const QString& word, int index, const char* error, const ordered_json& e)
{
    return QStringLiteral("解析第") + QString::number(index + 1) + QStringLiteral("项") + word
        + QStringLiteral("数据失败: ") + QString::fromUtf8(error) + QStringLiteral(", 数据: ")
        + QString::fromUtf8(corekit::dumpJson(e));
}
} // namespace

void CalendarDayKindMag::request(const QString& date)
{
    // Logged before sending, so the line appears even when no sender is installed and the request
    // is dropped.
    LogUtils::i(m_texts.requestLine.arg(date));
    CalendarSocketSender::send(date, calendarRequestId(date), m_texts.kind, false);
}

// The reply is filed under the date given here; the request id is not used. An early return leaves
// the day already held as it was and posts nothing.
void CalendarDayKindMag::process(const QString& date, const QString&, const QString& payload)
{
    const CalendarPayload p = CalendarPayload::open(payload);
    switch (p.step) {
    case CalendarPayload::Step::Empty:
    case CalendarPayload::Step::NoData:
        return;
    case CalendarPayload::Step::Failed:
        // Both values go into one arg call, so a percent sign and digit inside the first is not
        // taken for the next placeholder.
        LogUtils::e(m_texts.payloadFailed.arg(date, p.error));
        return;
    case CalendarPayload::Step::BadJson:
        LogUtils::e(m_texts.jsonFailed.arg(p.error));
        return;
    case CalendarPayload::Step::Ok:
        break;
    }
    if (m_texts.printJson)
        corekit::Console::out(QStringLiteral("jsonData: ") + QString::fromUtf8(corekit::dumpJson(p.json)));
    // An object is noted with its keys but not stored; this kind of reply has to be an array.
    if (p.json.is_object()) {
        LogUtils::i(m_texts.objectLine.arg(calendarJsonKeys(p.json)));
        return;
    }
    if (!p.json.is_array()) {
        LogUtils::e(m_texts.unknownJson.arg(calendarJsonTypeName(p.json)));
        return;
    }
    // An empty template means the kind has no length line.
    if (!m_texts.arrayLength.isEmpty())
        LogUtils::i(m_texts.arrayLength.arg(p.json.size()));
    QList<CalendarDateModel> day;
    int index = 0;
    for (const ordered_json& e : p.json) {
        // Caught per element, so one malformed item costs its own entry and not the whole day.
        try {
            day.append(CalendarDateModel::fromJson(e));
        } catch (const std::exception& ex) {
            LogUtils::e(elementLine(m_texts.word, index, ex.what(), e));
        }
        // Advances after a failed item too, so the logged position is the one in the received
        // array.
        ++index;
    }
    // Replaces the whole day. An empty array is stored as well, after which isDateHasData is true
    // and filtered gives an empty list instead of none.
    m_map.insert(date, day);
    LogUtils::i(m_texts.summary.arg(date).arg(day.size()));
    LogUtils::i(QStringLiteral("socket 单日") + m_texts.word + QStringLiteral("数据已返回: ") + date);
    // Comes after the insert, so a listener that reads at once finds the new day.
    postDate();
}

std::optional<QList<CalendarDateModel>> CalendarDayKindMag::filtered(const QString& date) const
{
    const auto it = m_map.constFind(date);
    if (it == m_map.constEnd())
        return std::nullopt;
    // The three filters are read once before the loop, so one call judges its items by the same
    // settings.
    const QStringList countries = CalendarFilterManager::instance().getSelectedCountries();
    const QList<qint64> levels = CalendarFilterManager::storedStarLevels();
    const bool major = CalendarFilterManager::storedMajorOnly();
    QList<CalendarDateModel> out;
    for (const CalendarDateModel& c : *it) {
        // Major-only overrides the chosen star levels. Example: with levels 1 and 2, a 3-star item
        // is dropped; with major-only on, that item stays and a 2-star one is dropped by the next
        // test.
        if (!levels.isEmpty() && !levels.contains(c.iStarNum) && !major)
            continue;
        if (major && c.iStarNum < 3)
            continue;
        const QString country = c.strCountry.value_or(QString());
        // Matches by substring: a selected 中国 also accepts 中国香港. No selection lets every country
        // through, while an item without a country fails against a non-empty name.
        if (!countries.isEmpty()
            && std::none_of(countries.begin(), countries.end(), [&](const QString& n) { return country.contains(n); }))
            continue;
        out.append(c);
    }
    return out;
}

// The values fill Texts by position, so they must keep the order of its fields. The empty fourth
// one switches off the array length line.
CalendarFuMag::CalendarFuMag()
    : CalendarDayKindMag(Texts{CalendarSocketDataRequestType::eFutures, QStringLiteral("单日socket期货请求: %1"),
                               QStringLiteral("期货"), QString(), QStringLiteral("期货数据处理完成 - 日期:%1,  总计:%2"),
                               QStringLiteral("收到的是JSON对象而非数组，键: %1"), QStringLiteral("未知的期货JSON数据类型: %1"),
                               QStringLiteral("zlib inflate 期货数据 failed:%1, error: %2"), QStringLiteral("解析期货JSON失败: %1"),
                               false})
{
}

CalendarFuMag& CalendarFuMag::instance()
{
    // Built on first use and shared from then on, so requests, replies and views meet in the same
    // day map.
    static CalendarFuMag s;
    return s;
}

CalendarHKStockMag::CalendarHKStockMag()
    : CalendarDayKindMag(Texts{CalendarSocketDataRequestType::eHKStock, QStringLiteral("单日 socket 港股请求: %1"),
                               QStringLiteral("港股"), QStringLiteral("港股 JSON 数组长度: %1"),
                               QStringLiteral("港股数据处理完成 - 日期:%1, 总计:%2"), QStringLiteral("港股数据为 JSON 对象，键: %1"),
                               QStringLiteral("未知的港股 JSON 数据类型: %1"), QStringLiteral("zlib inflate 港股数据失败: %1, error: %2"),
                               QStringLiteral("解析港股解压后 JSON 失败: %1"), false})
{
}

CalendarHKStockMag& CalendarHKStockMag::instance()
{
    static CalendarHKStockMag s;
    return s;
}

// The closing true is printJson, which writes the decoded reply to the console before its shape is
// checked.
CalendarUSStockMag::CalendarUSStockMag()
    : CalendarDayKindMag(Texts{CalendarSocketDataRequestType::eUSStock, QStringLiteral("单日 socket 美股请求: %1"),
                               QStringLiteral("美股"), QStringLiteral("美股 JSON 数组长度: %1"),
                               QStringLiteral("美股数据处理完成 - 日期:%1, 总计:%2"), QStringLiteral("美股数据为 JSON 对象，键: %1"),
                               QStringLiteral("未知的美股 JSON 数据类型: %1"), QStringLiteral("zlib inflate 美股数据失败: %1, error: %2"),
                               QStringLiteral("解析美股解压后 JSON 失败: %1"), true})
{
}

CalendarUSStockMag& CalendarUSStockMag::instance()
{
    static CalendarUSStockMag s;
    return s;
}

CalendarAStockMag& CalendarAStockMag::instance()
{
    static CalendarAStockMag s;
    return s;
}

void CalendarAStockMag::reqAStockByDateBySocket(const QString& date)
{
    LogUtils::i(QStringLiteral("单日socketA股请求: ") + date);
    CalendarSocketSender::send(date, calendarRequestId(date), CalendarSocketDataRequestType::eAStock, false);
}

std::optional<QList<CalendarAStockModel>> CalendarAStockMag::getCalenAStockModel() const
{
    // An empty list is reported as none, so a caller cannot tell "not answered yet" from "answered
    // with nothing".
    if (_aStockList.isEmpty())
        return std::nullopt;
    return _aStockList;
}

// Unlike the shared class, this accepts a bare array or an object with the array under "data". The
// request id is not used here either.
void CalendarAStockMag::processAStockData(const QString& date, const QString&, const QString& payload)
{
    const CalendarPayload p = CalendarPayload::open(payload);
    switch (p.step) {
    case CalendarPayload::Step::Empty:
    case CalendarPayload::Step::NoData:
        return;
    case CalendarPayload::Step::Failed:
        LogUtils::e(QStringLiteral("zlib inflate A股数据 failed:") + date + QStringLiteral(", error: ") + p.error);
        return;
    case CalendarPayload::Step::BadJson:
        LogUtils::e(QStringLiteral("解析A股JSON失败: ") + p.error);
        return;
    case CalendarPayload::Step::Ok:
        break;
    }
    // Points into p.json instead of copying, so p has to outlive the loop below.
    const ordered_json* items = nullptr;
    if (p.json.is_array()) {
        items = &p.json;
    } else if (p.json.is_object()) {
        const auto d = p.json.find("data");
        // An object without an array under "data" is passed over without a log line.
        if (d == p.json.end() || !d->is_array())
            return;
        items = &*d;
    } else {
        LogUtils::e(QStringLiteral("未知的A股JSON数据类型: ") + calendarJsonTypeName(p.json));
        return;
    }
    // Returns before the removal below, so an empty answer keeps the date's earlier items and
    // sends no notification.
    if (items->empty())
        return;
    QList<CalendarAStockModel> parsed;
    int index = 0;
    for (const ordered_json& e : *items) {
        try {
            parsed.append(CalendarAStockModel::fromJson(e));
        } catch (const std::exception& ex) {
            LogUtils::e(elementLine(QStringLiteral("A股"), index, ex.what(), e));
        }
        ++index;
    }
    // Removes the date's old items before the new ones are added, or a repeated answer would
    // double them. Example: 20 items with 5 of this date become 21 after an answer of 6. The date
    // must be written as yyyy-MM-dd to match.
    _aStockList.removeIf([&](const CalendarAStockModel& a) {
        return a.date && a.date->toString(QStringLiteral("yyyy-MM-dd")) == date;
    });
    _aStockList.append(parsed);
    // The last number is the size of the list over the dates held, not the count for this day.
    LogUtils::i(QStringLiteral("A股数据处理完成 - 日期:%1,  成功解析:%2条, 总计:%3").arg(date).arg(parsed.size()).arg(_aStockList.size()));
    LogUtils::i(QStringLiteral("socket 单日A股数据已返回: ") + date);
    postDate();
}

} // namespace app
