/*
 * Holds the process's one calendar bridge, which can be swapped at run time, and reads the stored
 * variety filter as a list of codes. The filter manager keeps no state, so a change shows at the
 * next query.
 */
#include "app/news/newsbridges.h"

#include "corekit/json.h"
#include "corekit/localstorageutil.h"

namespace app {

namespace {
std::shared_ptr<CalendarBridge>& slot()
{
    static std::shared_ptr<CalendarBridge> s = std::make_shared<CalendarBridge>();
    return s;
}
} // namespace

CalendarBridge& CalendarBridge::current() { return *slot(); }

void CalendarBridge::install(std::shared_ptr<CalendarBridge> bridge)
{
    // This may destroy the previous bridge, so a reference taken from current() must not be kept
    // across an install.
    slot() = bridge ? std::move(bridge) : std::make_shared<CalendarBridge>();
}

CalendarFilterManager& CalendarFilterManager::instance()
{
    static CalendarFilterManager s;
    return s;
}

QList<qint64> CalendarFilterManager::selectedCodes() const
{
    const ordered_json stored = corekit::LocalStorageUtil::getData(QStringLiteral("calenderTypeABList"));
    if (stored.is_null())
        return {1};
    ordered_json list = stored;
    if (stored.is_string()) {
        list = corekit::parseJson(QByteArray::fromStdString(stored.get<std::string>()));
        if (list.is_discarded())
            return {1};
    }
    if (!list.is_array())
        return {1};
    QList<qint64> out;
    // Elements that are not integers are skipped, so an empty array gives an empty list, not the
    // default [1].
    for (const ordered_json& v : list)
        if (v.is_number_integer())
            out << v.get<qint64>();
    return out;
}

void CalendarFilterManager::changeType(bool isA, int index)
{
    const ordered_json list = ordered_json::array({codeOf(isA, index)});
    // Kept as the text of a JSON array, the form the calendar has always stored.
    corekit::LocalStorageUtil::setData(QStringLiteral("calenderTypeABList"), corekit::dumpJson(list).toStdString());
}

bool CalendarFilterManager::isAType() const
{
    // Class A covers codes 1 to 6; index 1 of class B is code 102 and fails the test.
    for (qint64 c : selectedCodes())
        if (c >= 1 && c <= kListA.size())
            return true;
    return false;
}

} // namespace app
