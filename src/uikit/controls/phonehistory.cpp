/*
 * Reads and edits the stored list of phone numbers through LocalStorageUtil. Both methods fetch
 * the stored value anew and keep no copy, and both turn exceptions into a return value.
 */
#include "uikit/controls/phonehistory.h"

#include "corekit/localstorageutil.h"

namespace app {
namespace {
QString elementText(const ordered_json& v)
{
    // Strings are taken without their JSON quotes; a stored number 138 becomes "138" through
    // dump().
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

QStringList toTexts(const ordered_json& list)
{
    QStringList out;
    for (const auto& v : list)
        out << elementText(v);
    return out;
}
} // namespace

std::optional<QStringList> PhoneHistory::load()
{
    try {
        const ordered_json v = corekit::LocalStorageUtil::getData(QString::fromLatin1(kKey));
        if (!v.is_array())
            return std::nullopt;
        return toTexts(v);
    } catch (...) {
        return std::nullopt;
    }
}

PhoneHistory::RemoveResult PhoneHistory::remove(const QString& number)
{
    RemoveResult r;
    try {
        const ordered_json v = corekit::LocalStorageUtil::getData(QString::fromLatin1(kKey));
        // An absent value counts as an empty list, but another type is left unwritten.
        if (!v.is_null() && !v.is_array()) {
            r.error = QStringLiteral("phone_history is not a list");
            return r;
        }
        r.list = v.is_array() ? toTexts(v) : QStringList{};
        // Drops one match only, so a duplicate further down stays.
        r.list.removeOne(number);
        ordered_json stored = ordered_json::array();
        for (const QString& s : r.list)
            stored.push_back(s.toStdString());
        corekit::LocalStorageUtil::setData(QString::fromLatin1(kKey), std::move(stored));
    } catch (const std::exception& e) {
        // The list may already be filled when storing throws, so callers must check ok() first.
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

} // namespace app
