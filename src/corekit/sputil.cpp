/*
 * Stores typed values in a JSON file and tells listeners about changes. A setter reads the old
 * value, refuses to overwrite one of another kind, and passes both values to setValue(), which
 * saves and then notifies. One shared instance lives in a slot that init() fills and getInstance()
 * only looks at.
 */
#include "corekit/sputil.h"

#include "corekit/apppaths.h"
#include "corekit/logutils.h"

#include <memory>

namespace corekit {
namespace {
std::unique_ptr<SpUtil>& instanceSlot()
{
    static std::unique_ptr<SpUtil> s;
    return s;
}

// Arrays, objects and null have no counterpart here and give an invalid QVariant.
QVariant toVariant(const ordered_json& v)
{
    if (v.is_string()) return fromStd(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_float()) return v.get<double>();
    if (v.is_number_integer()) return qint64(v.get<qint64>());
    return {};
}
} // namespace

SpUtil& SpUtil::init()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<SpUtil>(AppPaths::supportDir());
    return *slot;
}

SpUtil* SpUtil::getInstance() { return instanceSlot().get(); }

// Pointers and references from init() or getInstance() dangle after this, and the registered
// listeners are gone with the store.
void SpUtil::resetForTests() { instanceSlot().reset(); }

SpUtil::SpUtil(const QString& dir)
    : m_store(QStringLiteral("shared_preferences.json"), QStringLiteral("SpUtil: "))
{
    m_store.init(dir);
}

void SpUtil::kindError(const QString& key, const ordered_json& v)
{
    LogUtil::e(QStringLiteral("SpUtil: key \"") + key + QStringLiteral("\" holds a value of kind ")
                   + JsonFileStore::kindName(v),
               QStringLiteral("SpUtil"));
}

bool SpUtil::setString(const QString& key, const QString& value)
{
    // Null means that nothing is stored, so any kind may be written.
    const ordered_json old = m_store.value(key);
    if (!old.is_null() && !old.is_string()) {
        kindError(key, old);
        return false;
    }
    return setValue(key, toStd(value), old);
}

bool SpUtil::setInt(const QString& key, qint64 value)
{
    const ordered_json old = m_store.value(key);
    // A stored 3.0 is a float, not an integer, and is refused.
    if (!old.is_null() && !old.is_number_integer()) {
        kindError(key, old);
        return false;
    }
    return setValue(key, value, old);
}

bool SpUtil::setValue(const QString& key, ordered_json value, const ordered_json& old)
{
    // The comparison and the listeners' copy must come before value is moved into the store.
    const bool changed = value != old;
    const QVariant newValue = toVariant(value);
    m_store.setData(key, std::move(value));
    const bool ok = m_store.lastSaveOk();
    // An equal value is still written, but listeners hear only of a change that was saved.
    if (ok && changed) {
        auto it = m_listeners.find(key);
        if (it != m_listeners.end()) {
            const auto listeners = it->second; // a listener may remove itself
            for (const auto& [owner, listener] : listeners)
                listener(newValue);
        }
    }
    return ok;
}

// Listeners are not told about a removal; they stay registered for the next write.
bool SpUtil::remove(const QString& key)
{
    m_store.remove(key);
    return m_store.lastSaveOk();
}

void SpUtil::addListener(const QString& key, const void* owner, Listener listener)
{
    // One listener per key and owner: adding again under the same owner replaces the earlier one.
    m_listeners[key][owner] = std::move(listener);
}

void SpUtil::removeListener(const QString& key, const void* owner)
{
    auto it = m_listeners.find(key);
    if (it != m_listeners.end())
        it->second.erase(owner);
}

} // namespace corekit
