#pragma once

#include "corekit/json.h"

#include <QString>
#include <optional>

namespace corekit {

// One flat JSON object on disk, read once and rewritten whole after each change.
// Public API shared by every subsystem; see localstorageutil.cpp for the file rules.
class JsonFileStore {
public:
    explicit JsonFileStore(QString fileName, QString consoleLabel);
    ~JsonFileStore();
    JsonFileStore(const JsonFileStore&) = delete;
    JsonFileStore& operator=(const JsonFileStore&) = delete;

    // Binds the store to <dir>/<fileName> and loads it.
    void init(const QString& dir);
    [[nodiscard]] bool isInitialised() const;
    [[nodiscard]] QString filePath() const;

    // The stored value (null when absent).
    [[nodiscard]] ordered_json value(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const;
    void setData(const QString& key, ordered_json value);
    void remove(const QString& key);
    [[nodiscard]] ordered_json all() const;

    // Typed reads with the conversions of the settings store; null on a mismatch.
    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] std::optional<ordered_json> getList(const QString& key) const;
    [[nodiscard]] std::optional<ordered_json> getMap(const QString& key) const;

    // Rewrites the file now (normally done by every change).
    void save();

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
