/*
 * Loads the emoji table from a JSON asset, searches it by name, and keeps a most-recent-first list
 * of glyphs in local storage. Parsing skips malformed entries instead of failing, so the groups
 * that remain hold at least one emoji, with a non-empty glyph and a lower-case name. Recents go
 * through load and add, which filter the stored list again on every read.
 */
#include "uikit/controls/emojidata.h"

#include "corekit/json.h"
#include "corekit/localstorageutil.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace app {

namespace {

QString emojiDataText(const ordered_json& v)
{
    // The type check comes first because get<std::string>() throws on other types; a missing or
    // odd field thus reads as empty text.
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

} // namespace

const EmojiData& EmojiData::instance()
{
    // Built once, on first use. If the asset cannot be opened, the table stays empty for the rest
    // of the run.
    static const EmojiData data = [] {
        QFile f(QString::fromLatin1(kAssetPath));
        return f.open(QIODevice::ReadOnly) ? fromJsonBytes(f.readAll()) : EmojiData();
    }();
    return data;
}

EmojiData EmojiData::fromJsonBytes(const QByteArray& bytes)
{
    EmojiData out;
    const ordered_json doc = corekit::parseJson(bytes);
    // contains() has to come before []: looking up a missing key in a const json object is
    // undefined.
    if (!doc.is_object() || !doc.contains("groups") || !doc["groups"].is_array())
        return out;
    for (const ordered_json& g : doc["groups"]) {
        if (!g.is_object() || !g.contains("emoji") || !g["emoji"].is_array())
            continue;
        Group group;
        group.name = emojiDataText(g.value("name", ordered_json()));
        for (const ordered_json& e : g["emoji"]) {
            // [glyph, name]
            if (!e.is_array() || e.size() < 2)
                continue;
            const QString glyph = emojiDataText(e[0]);
            if (glyph.isEmpty())
                continue;
            group.emoji.push_back({glyph, emojiDataText(e[1]).toLower()});
        }
        // Also guarantees that front() below has an element.
        if (group.emoji.isEmpty())
            continue;
        group.icon = emojiDataText(g.value("icon", ordered_json()));
        if (group.icon.isEmpty())
            group.icon = group.emoji.front().glyph;
        out.m_groups.push_back(std::move(group));
    }
    return out;
}

QString EmojiData::nameOf(const QString& glyph) const
{
    for (const Group& g : m_groups) {
        for (const Emoji& e : g.emoji) {
            if (e.glyph == glyph)
                return e.name;
        }
    }
    return {};
}

QStringList EmojiData::search(const QString& query) const
{
    // Names are stored in lower case, so the query is lowered to match. Each word must occur
    // somewhere in the name, in any order: "fa sm" finds "smiling face". A blank query finds
    // nothing.
    const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    if (words.isEmpty())
        return out;
    for (const Group& g : m_groups) {
        for (const Emoji& e : g.emoji) {
            bool all = true;
            for (const QString& w : words) {
                if (!e.name.contains(w)) {
                    all = false;
                    break;
                }
            }
            if (all)
                out << e.glyph;
        }
    }
    return out;
}

QStringList EmojiRecents::load(int limit)
{
    QStringList out;
    const ordered_json v = corekit::LocalStorageUtil::getData(QString::fromLatin1(kKey));
    if (!v.is_array())
        return out;
    for (const ordered_json& e : v) {
        const QString glyph = emojiDataText(e);
        if (glyph.trimmed().isEmpty() || out.contains(glyph))
            continue;
        out << glyph;
        if (out.size() >= limit)
            break;
    }
    return out;
}

QStringList EmojiRecents::add(const QString& glyph, int limit)
{
    QStringList list = load(limit);
    if (glyph.trimmed().isEmpty())
        return list;
    // With limit 3 and A B C stored, adding B gives B A C, and adding D instead gives D A B. The
    // shortened list is what gets saved, so a smaller limit drops the older entries for good.
    list.removeAll(glyph);
    list.prepend(glyph);
    while (list.size() > limit)
        list.removeLast();
    ordered_json stored = ordered_json::array();
    for (const QString& g : list)
        stored.push_back(g.toStdString());
    corekit::LocalStorageUtil::setData(QString::fromLatin1(kKey), std::move(stored));
    return list;
}

} // namespace app
