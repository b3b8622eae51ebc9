/*
 * Holds the typed reads shared by registry stores, the key path rules, and the in-memory store.
 * That store keeps a flat list of normalized key paths, each with its values; a subkey is simply
 * another entry whose path starts with its parent's. Lookups scan the list, ignoring case.
 */
#include "platform/native/registrystore.h"

#include "platform/native/text.h"

#include <algorithm>

namespace native {

std::optional<std::u16string> RegistryStore::stringValue(std::u16string_view key, std::u16string_view name) const
{
    auto v = value(key, name);
    if (!v || v->type != RegValue::Type::String)
        return std::nullopt;
    return std::move(v->text);
}

std::optional<std::uint32_t> RegistryStore::dwordValue(std::u16string_view key, std::u16string_view name) const
{
    const auto v = value(key, name);
    if (!v || v->type != RegValue::Type::DWord)
        return std::nullopt;
    // A QWord is refused above even if its number would fit in 32 bits.
    return static_cast<std::uint32_t>(v->number);
}

std::u16string normalizeKey(std::u16string_view key)
{
    std::u16string out;
    out.reserve(key.size());
    // A separator is written only once a further character follows, so runs collapse to one and
    // trailing ones disappear. Leading ones are dropped because out is still empty.
    bool pendingSeparator = false;
    for (char16_t c : key) {
        if (c == u'\\' || c == u'/') {
            pendingSeparator = !out.empty();
            continue;
        }
        if (pendingSeparator)
            out += u'\\';
        pendingSeparator = false;
        out += c;
    }
    return out;
}

bool keyIsUnder(std::u16string_view key, std::u16string_view prefix)
{
    const std::u16string k = normalizeKey(key);
    const std::u16string p = normalizeKey(prefix);
    if (k.size() < p.size() || !equalsIgnoringCase(std::u16string_view(k).substr(0, p.size()), p))
        return false;
    // The match must end at a whole path part: for prefix A\B, the next character in A\BC is C, so
    // it is refused, while A\B\C passes.
    return k.size() == p.size() || k[p.size()] == u'\\';
}

const MemoryRegistryStore::Key* MemoryRegistryStore::find(std::u16string_view key) const
{
    const std::u16string k = normalizeKey(key);
    for (const Key& entry : m_keys) {
        if (equalsIgnoringCase(entry.path, k))
            return &entry;
    }
    return nullptr;
}

std::optional<RegValue> MemoryRegistryStore::value(std::u16string_view key, std::u16string_view name) const
{
    const Key* k = find(key);
    if (!k)
        return std::nullopt;
    for (const Entry& e : k->values) {
        if (equalsIgnoringCase(e.name, name))
            return e.value;
    }
    return std::nullopt;
}

bool MemoryRegistryStore::setValue(std::u16string_view key, std::u16string_view name, const RegValue& value)
{
    const std::u16string path = normalizeKey(key);
    // A path made only of separators normalizes to empty and is refused as well.
    if (path.empty())
        return false;
    // find is const only so that the reading methods can use it; the keys belong to this non-const
    // object.
    Key* k = const_cast<Key*>(find(path));
    if (!k) {
        m_keys.push_back({path, {}});
        // Taken after the push, which may move the elements. Pointers from find likewise last only
        // until m_keys changes.
        k = &m_keys.back();
    }
    for (Entry& e : k->values) {
        if (equalsIgnoringCase(e.name, name)) {
            // Replaces type and data together, but leaves the stored name's spelling.
            e.value = value;
            return true;
        }
    }
    k->values.push_back({std::u16string(name), value});
    return true;
}

bool MemoryRegistryStore::removeValue(std::u16string_view key, std::u16string_view name)
{
    Key* k = const_cast<Key*>(find(key));
    if (!k)
        return false;
    const auto it = std::find_if(k->values.begin(), k->values.end(),
                                 [&](const Entry& e) { return equalsIgnoringCase(e.name, name); });
    if (it == k->values.end())
        return false;
    // The key stays in the list even when this was its last value, so removeKey can still find it.
    k->values.erase(it);
    return true;
}

bool MemoryRegistryStore::removeKey(std::u16string_view key)
{
    if (normalizeKey(key).empty())
        return false;
    const auto before = m_keys.size();
    // Subkeys are separate entries, so they are matched by path. Keys that exist only as part of a
    // longer path count too: removing A drops A\B even if A has no entry.
    std::erase_if(m_keys, [&](const Key& k) { return keyIsUnder(k.path, key); });
    return m_keys.size() != before;
}

std::vector<std::u16string> MemoryRegistryStore::valueNames(std::u16string_view key) const
{
    std::vector<std::u16string> out;
    if (const Key* k = find(key)) {
        for (const Entry& e : k->values)
            out.push_back(e.name);
    }
    // An unknown key and a key without values both give an empty list.
    return out;
}

} // namespace native
