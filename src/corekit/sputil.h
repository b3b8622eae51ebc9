#pragma once

#include "corekit/localstorageutil.h"

#include <QVariant>

#include <functional>
#include <map>
#include <type_traits>

namespace corekit {

// The chart and market modules' preference store: typed values under text keys in
// "<support>/shared_preferences.json" (same atomic rewrite as the settings store).
// A value is read only as the kind it was written as.
class SpUtil {
public:
    // Opens the store of the application-support folder (once) and returns the instance.
    static SpUtil& init();
    // Null before init().
    [[nodiscard]] static SpUtil* getInstance();

    // A store of its own under `dir` (tests; init() uses the support folder).
    explicit SpUtil(const QString& dir);
    // Drops the instance, so the next init() opens the store again (tests: a restart, or a
    // fresh support folder).
    static void resetForTests();

    // Whether anything is stored under the key, of whatever kind.
    [[nodiscard]] bool containsKey(const QString& key) const { return m_store.contains(key); }

    // The stored value, or `def` when nothing is stored. A value of another kind than T is
    // a caller error: it goes to the console logger and `def` is returned.
    template <class T>
    [[nodiscard]] T get(const QString& key, const T& def) const
    {
        static_assert(std::is_same_v<T, QString> || std::is_same_v<T, qint64> || std::is_same_v<T, int>
                          || std::is_same_v<T, bool> || std::is_same_v<T, double>,
                      "SpUtil holds texts, integers, booleans and doubles");
        const ordered_json v = m_store.value(key);
        if (v.is_null())
            return def;
        if constexpr (std::is_same_v<T, QString>) {
            if (v.is_string()) return fromStd(v.get<std::string>());
        } else if constexpr (std::is_same_v<T, bool>) {
            if (v.is_boolean()) return v.get<bool>();
        } else if constexpr (std::is_same_v<T, double>) {
            if (v.is_number_float()) return v.get<double>();
        } else {
            if (v.is_number_integer()) return T(v.get<qint64>());
        }
        kindError(key, v);
        return def;
    }

    // False, with a console line, when the key holds a value of another kind (nothing is
    // written then) or when the write fails.
    bool setString(const QString& key, const QString& value);
    bool setInt(const QString& key, qint64 value);
    bool remove(const QString& key);

    // Called with the new value after a successful write that changed the key's value.
    using Listener = std::function<void(const QVariant& value)>;
    void addListener(const QString& key, const void* owner, Listener listener);
    void removeListener(const QString& key, const void* owner);

private:
    bool setValue(const QString& key, ordered_json value, const ordered_json& old);
    static void kindError(const QString& key, const ordered_json& v);

    JsonFileStore m_store;
    std::map<QString, std::map<const void*, Listener>> m_listeners;
};

} // namespace corekit
