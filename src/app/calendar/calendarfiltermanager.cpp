/*
 * Loads the calendar's filter choices from the settings store into one shared object and writes
 * them back. Loading begins with defaults and lays the usable stored values over them, so a
 * damaged entry costs only its own choice and a console line. Views change the public fields first
 * and then call the save, which stores them and tells the listeners; a change of variety stores
 * itself.
 */
#include "app/calendar/calendarfiltermanager.h"

#include "corekit/console.h"
#include "corekit/json.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"

namespace app {

namespace {
const QString kCountryKey = QStringLiteral("calenderFilterCountry");
const QString kStateKey = QStringLiteral("calenderFilterState");
const QString kTypeKey = QStringLiteral("calenderTypeABList");

// The titles double as the stored identity: reload() matches saved names by exact text, so a
// reworded title loses its saved selection.
const char* const kCountries[] = {"美国", "加拿大", "欧元区", "德国", "英国", "法国", "瑞士", "意大利", "西班牙",
                                  "中国", "日本", "韩国", "印度", "中国香港", "中国台湾", "新加坡", "澳大利亚", "新西兰"};

// A stored text holding a JSON value; stores written by other versions may hold the value
// itself. A text that is no JSON gives a discarded value and the parser's reason.
ordered_json storedJson(const QString& key, QString* error)
{
    const ordered_json v = corekit::LocalStorageUtil::getData(key);
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        // An empty text counts as nothing stored: null passes storedValueProblem() without a
        // console line and the defaults stay.
        if (text.empty())
            return nullptr;
        corekit::JsonParseResult parsed = corekit::parseJsonText(text);
        if (!parsed.ok())
            *error = parsed.errorText;
        // A member of a local object is not moved implicitly on return, so std::move saves copying
        // the whole tree.
        return std::move(parsed.value);
    }
    return v;
}

// The console line for a stored value that cannot be used; "" when it can.
QString storedValueProblem(const ordered_json& v, const QString& parseError)
{
    if (v.is_discarded())
        return parseError.isEmpty() ? QStringLiteral("not JSON") : parseError;
    if (!v.is_null() && !v.is_array())
        return QStringLiteral("not a JSON array");
    return {};
}
} // namespace

CalendarFilterManager& CalendarFilterManager::instance()
{
    // Built at the first call, so that is when the constructor first reads the settings store, not
    // at program start.
    static CalendarFilterManager s;
    return s;
}

CalendarFilterManager::CalendarFilterManager() { reload(); }

void CalendarFilterManager::reload()
{
    // Rebuilt from the fixed table, so a second reload drops the old selections and does not list
    // each country twice.
    ltState.clear();
    for (const char* c : kCountries)
        ltState.append(Country{QString::fromUtf8(c), false});

    QString parseError;
    const ordered_json countries = storedJson(kCountryKey, &parseError);
    if (const QString problem = storedValueProblem(countries, parseError); !problem.isEmpty())
        corekit::Console::info(QStringLiteral("Error loading saved countries: ") + problem);
    else if (countries.is_array()) {
        // A saved ["美国","日本"] selects those two; names outside the table match nothing and are
        // passed over.
        for (const ordered_json& e : countries) {
            if (!e.is_string())
                continue;
            const QString title = QString::fromStdString(e.get<std::string>());
            for (Country& c : ltState)
                if (c.title == title) {
                    c.select = true;
                    break;
                }
        }
    }
    // Unlike the two lists, the state is stored as plain text and not as JSON text. Any text is
    // accepted here, known option or not.
    const ordered_json state = corekit::LocalStorageUtil::getData(kStateKey);
    filterState = state.is_string() ? QString::fromStdString(state.get<std::string>()) : QStringLiteral("全部");
    if (!state.is_null() && !state.is_string())
        corekit::Console::info(QStringLiteral("Error loading saved state: not a text"));

    // The first known integer code; anything else leaves gold and silver.
    typeABList.clear();
    // storedJson() writes the error only on failure, so a reason left over from the countries must
    // not linger for this key.
    parseError.clear();
    const ordered_json codes = storedJson(kTypeKey, &parseError);
    if (const QString problem = storedValueProblem(codes, parseError); !problem.isEmpty())
        corekit::Console::info(QStringLiteral("Error loading saved variety data: ") + problem);
    else if (codes.is_array())
        for (const ordered_json& e : codes)
            if (e.is_number_integer()) {
                // The loop ends at the first integer, known or not: [101, 2] gives 101, ["x", 2]
                // gives 2, and [7, 2] gives nothing and falls back to 1.
                if (isKnownCode(e.get<qint64>()))
                    typeABList.append(e.get<qint64>());
                break;
            }
    if (typeABList.isEmpty())
        typeABList.append(1);
    judgmentAOrBType();
}

QStringList CalendarFilterManager::getSelectedCountries() const
{
    // Follows the table's order and not the order of tapping, so the same selection is stored as
    // the same text.
    QStringList out;
    for (const Country& c : ltState)
        if (c.select)
            out << c.title;
    return out;
}

void CalendarFilterManager::clearLtSelectState()
{
    for (Country& c : ltState)
        c.select = false;
}

void CalendarFilterManager::saveFilterCountry()
{
    corekit::LocalStorageUtil::setData(kStateKey, corekit::toStd(filterState));
    ordered_json titles = ordered_json::array();
    for (const QString& t : getSelectedCountries())
        titles.push_back(corekit::toStd(t));
    corekit::LocalStorageUtil::setData(kCountryKey, corekit::dumpJson(titles).toStdString());
    // Comes after both setData() calls, so no listener is called between the two.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strCalendarFilter);
}

void CalendarFilterManager::changeType(bool isA, int index)
{
    typeABList.clear();
    // (true, 0) gives code 1 and (false, 1) gives 102. The index must lie within the title list of
    // its class: it is not checked here, and reload() would replace an unknown code with 1.
    typeABList.append(codeOf(isA, index));
    judgmentAOrBType();
    // Kept as the text of a JSON array, the form the calendar has always stored.
    corekit::LocalStorageUtil::setData(kTypeKey, corekit::dumpJson(ordered_json::array({typeABList.first()})).toStdString());
}

void CalendarFilterManager::judgmentAOrBType()
{
    // Class A codes run from 1 to 6 and B codes begin at 101, so the code alone tells the class: 3
    // sets the flag, 101 leaves it false.
    isAType = false;
    for (qint64 c : typeABList)
        if (c >= 1 && c <= tATitleList.size())
            isAType = true;
}

QList<qint64> CalendarFilterManager::storedStarLevels()
{
    QList<qint64> out;
    const ordered_json v = corekit::LocalStorageUtil::getData(QStringLiteral("calendarSelectedStarLevels"));
    // The levels are stored as a JSON array itself and not as its text, so storedJson() is not
    // needed. Anything else gives an empty list, which ImportantChoice::opening() takes as "全部"
    // unless the major flag is set.
    if (v.is_array())
        for (const ordered_json& e : v)
            if (e.is_number_integer())
                out << e.get<qint64>();
    return out;
}

bool CalendarFilterManager::storedMajorOnly()
{
    return corekit::LocalStorageUtil::getBool(QStringLiteral("bCalendarMajor")).value_or(false);
}

} // namespace app
