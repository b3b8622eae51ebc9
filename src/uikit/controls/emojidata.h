#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace app {

// The emoji list of the picker: assets/json/emoji.json, the fully-qualified emoji by group
// (made by tools/asset-src/emoji.py; tone variants left out). Read once, then shared.
class EmojiData {
public:
    struct Emoji {
        QString glyph;
        QString name; // lower-case English name, what the search matches
    };
    struct Group {
        QString name;
        QString icon; // the tab's glyph
        QVector<Emoji> emoji;
    };

    static constexpr const char* kAssetPath = ":/assets/json/emoji.json";

    // The embedded list; empty groups when the asset is missing or unreadable.
    [[nodiscard]] static const EmojiData& instance();
    // Reads a list of the asset's shape; wrong entries are skipped.
    [[nodiscard]] static EmojiData fromJsonBytes(const QByteArray& bytes);

    [[nodiscard]] const QVector<Group>& groups() const { return m_groups; }
    [[nodiscard]] QString nameOf(const QString& glyph) const;
    // Every emoji whose name holds all of the query's words (case-insensitive), in list
    // order; nothing for a blank query.
    [[nodiscard]] QStringList search(const QString& query) const;

private:
    QVector<Group> m_groups;
};

// The recently picked emoji, newest first, kept in the settings store under "emoji_recents"
// so every composer's picker opens on the same list.
class EmojiRecents {
public:
    static constexpr const char* kKey = "emoji_recents";
    static constexpr int kDefaultLimit = 32;

    // The stored list; texts only, blanks and repeats dropped, at most limit.
    [[nodiscard]] static QStringList load(int limit = kDefaultLimit);
    // Moves (or puts) glyph to the front, trims to limit, stores and returns the list.
    static QStringList add(const QString& glyph, int limit = kDefaultLimit);
};

} // namespace app
