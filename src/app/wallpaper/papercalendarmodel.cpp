/*
 * Turns a calendar entry into a JSON object with one-letter keys and back. Both methods must use
 * the same keys, or a stored field is lost on reading.
 */
#include "app/wallpaper/papercalendarmodel.h"

#include "corekit/jsonfields.h"

namespace app {

ordered_json PaperCalendarModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["i"] = id ? ordered_json(*id) : ordered_json(nullptr);
    j["t"] = corekit::toStd(timeText);
    j["x"] = corekit::toStd(text);
    j["p"] = corekit::toStd(previousText);
    j["u"] = corekit::toStd(publishedText);
    // An invalid date is written as null, just like a missing one.
    j["e"] = dateTime && dateTime->isValid() ? ordered_json(corekit::toStd(dateTime->toString(Qt::ISODateWithMs)))
                                             : ordered_json(nullptr);
    j["d"] = isData;
    return j;
}

PaperCalendarModel PaperCalendarModel::fromJson(const ordered_json& j)
{
    using namespace corekit::jsonfield;
    PaperCalendarModel m;
    m.id = truncatedInt(j, "i");
    m.timeText = strictText(j, "t").value_or(QString());
    m.text = strictText(j, "x").value_or(QString());
    // Without a usable text the member keeps its default.
    if (std::optional<QString> p = strictText(j, "p"))
        m.previousText = *p;
    if (std::optional<QString> u = strictText(j, "u"))
        m.publishedText = *u;
    if (const ordered_json* e = present(j, "e"); e && e->is_string()) {
        const QDateTime t = QDateTime::fromString(QString::fromStdString(e->get<std::string>()), Qt::ISODateWithMs);
        // Text that does not parse as an ISO date leaves dateTime unset instead of storing an
        // invalid one.
        if (t.isValid())
            m.dateTime = t;
    }
    const ordered_json* d = present(j, "d");
    // Only a JSON true counts; the number 1 or the text "true" reads as false.
    m.isData = d && d->is_boolean() && d->get<bool>();
    return m;
}

} // namespace app
