#pragma once

#include "corekit/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace corekit {

// One flat JSON object on disk, read once and rewritten whole after each change.
// Public API shared by every subsystem; see localstorageutil.cpp for the file rules.
//
// Every rewrite goes to "<file>.tmp" (mode 0600), is flushed and renamed over the file, so a
// crash leaves either the old or the new file whole. An existing file that cannot be read or
// parsed is copied aside as "<file>.bad-<yyyyMMdd_HHmmss>" before anything rewrites it.
// Values under the sealed keys are kept in clear in memory and sealed in the file (SecretBox).
// All members are safe to call from any thread; rewrites never overlap.
class JsonFileStore {
public:
    explicit JsonFileStore(QString fileName, QString consoleLabel, QStringList sealedKeys = {});
    ~JsonFileStore();
    JsonFileStore(const JsonFileStore&) = delete;
    JsonFileStore& operator=(const JsonFileStore&) = delete;

    // Binds the store to <dir>/<fileName> and loads it.
    void init(const QString& dir);
    [[nodiscard]] bool isInitialised() const;
    [[nodiscard]] QString filePath() const;
    // Where a damaged file was copied at init (empty when none was).
    [[nodiscard]] QString damagedCopyPath() const;

    // The stored value (null when absent).
    [[nodiscard]] ordered_json value(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const;
    void setData(const QString& key, ordered_json value);
    // Each value whose key is absent, in one rewrite.
    void setAbsent(const std::vector<std::pair<QString, ordered_json>>& defaults);
    void remove(const QString& key);
    [[nodiscard]] ordered_json all() const;

    // Typed reads with the conversions of the settings store; null on a mismatch, which
    // also writes the " 类型不匹配: ..." line to the app log. A number reads as double, a
    // number as int (cut toward zero), anything as text (its JSON text form).
    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] std::optional<ordered_json> getList(const QString& key) const;
    [[nodiscard]] std::optional<ordered_json> getMap(const QString& key) const;

    // Grows with every change of the content (load, set, removal).
    [[nodiscard]] quint64 changeCount() const;
    // A boolean setting that a hot path reads, kept until the store changes: get() answers as
    // getBool() does (a value of another kind is read, and its mismatch line written, each time).
    class KeptBool {
    public:
        explicit KeptBool(QString key) : m_key(std::move(key)) {}
        [[nodiscard]] std::optional<bool> get(const JsonFileStore& store);

    private:
        QString m_key;
        quint64 m_seen = ~quint64(0);
        std::optional<bool> m_value;
    };

    // Rewrites the file now (normally done by every change). False when the write failed;
    // the memory content stays either way.
    bool save();
    // Whether the latest rewrite (by save, setData or remove) reached the disk.
    [[nodiscard]] bool lastSaveOk() const;

    // The kind names used in the mismatch line: bool, int, double, String, List, Map, null.
    [[nodiscard]] static QString kindName(const ordered_json& v);

    struct Impl;
private:
    Impl* d;
};

// The settings store of the main window engine ("local_storage.json").
class LocalStorageUtil {
public:
    static JsonFileStore& store();
    static void init(); // the application-support folder
    static void init(const QString& dir);

    [[nodiscard]] static ordered_json getData(const QString& key) { return store().value(key); }
    [[nodiscard]] static std::optional<bool> getBool(const QString& key) { return store().getBool(key); }
    [[nodiscard]] static std::optional<qint64> getInt(const QString& key) { return store().getInt(key); }
    [[nodiscard]] static std::optional<double> getDouble(const QString& key) { return store().getDouble(key); }
    [[nodiscard]] static std::optional<QString> getString(const QString& key) { return store().getString(key); }
    [[nodiscard]] static std::optional<ordered_json> getList(const QString& key) { return store().getList(key); }
    [[nodiscard]] static std::optional<ordered_json> getMap(const QString& key) { return store().getMap(key); }
    static void setData(const QString& key, ordered_json value) { store().setData(key, std::move(value)); }
    static void remove(const QString& key) { store().remove(key); }
};

// The queue of unsent usage events ("collect_storage.json", key "track_event_cache").
class CollectStorageUtil {
public:
    static JsonFileStore& store();
    static void init();
    static void init(const QString& dir);
    [[nodiscard]] static std::optional<ordered_json> getData() { return store().getList(QStringLiteral("track_event_cache")); }
    static void setData(ordered_json list) { store().setData(QStringLiteral("track_event_cache"), std::move(list)); }
};

} // namespace corekit
