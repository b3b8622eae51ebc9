/*
 * Keeps the registry as an ordered JSON tree in memory and answers lookups and edits on it. Bytes
 * enter through parse and leave through serialize, which stamps the format version. Each lookup
 * and edit first normalizes the key path, then compares names without regard to case, so an entry
 * keeps its stored spelling and is found by any other. Reads go through keys(), which creates
 * nothing; edits go through keysForWrite(), which makes the object when it is missing. encodeValue
 * and decodeValue must stay in step, or stored values read as missing.
 */
#include "platform/registrydocument.h"

#include "platform/native/registrystore.h"

namespace platform {
namespace {

constexpr int kVersion = 1;

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool sameName(const std::string& stored, const QString& wanted)
{
    return qstr(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Windows matches names without regard to case, so lookups walk the members.
template <typename Json>
auto findMember(Json& obj, const QString& name) -> decltype(obj.begin())
{
    // Json deduces as const or not, so value() gets a const iterator and setValue() one it can
    // write through. The first match in document order wins.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (sameName(it.key(), name))
            return it;
    }
    return obj.end();
}

const char* typeName(RegValue::Type t)
{
    switch (t) {
    case RegValue::Type::String: return "REG_SZ";
    case RegValue::Type::DWord: return "REG_DWORD";
    case RegValue::Type::QWord: return "REG_QWORD";
    case RegValue::Type::Binary: return "REG_BINARY";
    }
    return "REG_SZ";
}

ordered_json encodeValue(const RegValue& v)
{
    ordered_json out = ordered_json::object();
    out["type"] = typeName(v.type);
    switch (v.type) {
    case RegValue::Type::String: out["data"] = utf8(v.text); break;
    // The number stays unsigned, the only kind decodeValue accepts.
    case RegValue::Type::DWord: out["data"] = static_cast<quint32>(v.number); break;
    case RegValue::Type::QWord: out["data"] = v.number; break;
    case RegValue::Type::Binary: out["data"] = v.bytes.toBase64().toStdString(); break;
    }
    return out;
}

std::optional<RegValue> decodeValue(const ordered_json& j)
{
    if (!j.is_object())
        return std::nullopt;
    const auto type = j.find("type");
    const auto data = j.find("data");
    if (type == j.end() || data == j.end() || !type->is_string())
        return std::nullopt;
    const std::string t = type->get<std::string>();
    if (t == "REG_SZ" && data->is_string())
        return RegValue::string(qstr(data->get<std::string>()));
    // The range check keeps the cast from wrapping: 4294967296 would otherwise read as 0. Negative
    // numbers and fractions are not unsigned in JSON, so they read as missing too.
    if (t == "REG_DWORD" && data->is_number_unsigned() && data->get<quint64>() <= 0xffffffffULL)
        return RegValue::dword(static_cast<quint32>(data->get<quint64>()));
    if (t == "REG_QWORD" && data->is_number_unsigned())
        return RegValue::qword(data->get<quint64>());
    if (t == "REG_BINARY" && data->is_string())
        return RegValue::binary(QByteArray::fromBase64(QByteArray::fromStdString(data->get<std::string>())));
    return std::nullopt;
}

} // namespace

RegistryDocument::RegistryDocument(ordered_json doc) : m_doc(std::move(doc))
{
    // keysForWrite indexes m_doc by name, which throws on an array or a scalar.
    if (!m_doc.is_object())
        m_doc = ordered_json::object();
}

bool RegistryDocument::parse(const QByteArray& bytes, RegistryDocument& out)
{
    // Cleared first, so each failure below leaves out empty instead of holding its earlier
    // content.
    out = RegistryDocument();
    ordered_json doc = corekit::parseJson(bytes);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    // A document without "keys" is accepted as an empty registry; one where "keys" is, say, an
    // array is refused.
    const auto keys = doc.find("keys");
    if (keys != doc.end() && !keys->is_object())
        return false;
    out.m_doc = std::move(doc);
    return true;
}

QByteArray RegistryDocument::serialize() const
{
    ordered_json doc = m_doc;
    doc["version"] = kVersion;
    if (!doc.contains("keys"))
        doc["keys"] = ordered_json::object();
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw.
    // Nesting is indented by one tab per level.
    return QByteArray::fromStdString(doc.dump(1, '\t', false, ordered_json::error_handler_t::replace));
}

QString RegistryDocument::normalizeKey(const QString& key)
{
    return QString::fromStdU16String(native::normalizeKey(key.toStdU16String()));
}

const ordered_json* RegistryDocument::keys() const
{
    const auto it = m_doc.find("keys");
    if (it == m_doc.end() || !it->is_object())
        return nullptr;
    return &*it;
}

ordered_json& RegistryDocument::keysForWrite()
{
    auto& k = m_doc["keys"];
    if (!k.is_object())
        k = ordered_json::object();
    return k;
}

std::optional<RegValue> RegistryDocument::value(const QString& key, const QString& name) const
{
    const ordered_json* all = keys();
    if (!all)
        return std::nullopt;
    const auto k = findMember(*all, normalizeKey(key));
    if (k == all->end() || !k->is_object())
        return std::nullopt;
    const auto v = findMember(*k, name);
    if (v == k->end())
        return std::nullopt;
    return decodeValue(*v);
}

QStringList RegistryDocument::valueNames(const QString& key) const
{
    QStringList out;
    const ordered_json* all = keys();
    if (!all)
        return out;
    const auto k = findMember(*all, normalizeKey(key));
    if (k == all->end() || !k->is_object())
        return out;
    for (auto it = k->begin(); it != k->end(); ++it) {
        // Entries that do not decode are left out, so the list agrees with what value() can
        // return.
        if (decodeValue(it.value()))
            out << qstr(it.key());
    }
    return out;
}

bool RegistryDocument::setValue(const QString& key, const QString& name, const RegValue& value)
{
    const QString path = normalizeKey(key);
    if (path.isEmpty())
        return false;
    ordered_json& all = keysForWrite();
    auto k = findMember(all, path);
    if (k == all.end()) {
        all[utf8(path)] = ordered_json::object();
        // Searched again because k still holds the end iterator from before the insertion.
        k = findMember(all, path);
    }
    if (!k->is_object())
        *k = ordered_json::object();
    const ordered_json encoded = encodeValue(value);
    auto v = findMember(*k, name);
    if (v != k->end()) {
        // Type and data both count: writing dword 5 over a stored REG_DWORD 5 changes nothing,
        // while qword 5 replaces it.
        if (*v == encoded)
            return false;
        *v = encoded;
    } else {
        (*k)[utf8(name)] = encoded;
    }
    return true;
}

bool RegistryDocument::removeValue(const QString& key, const QString& name)
{
    ordered_json& all = keysForWrite();
    auto k = findMember(all, normalizeKey(key));
    if (k == all.end() || !k->is_object())
        return false;
    auto v = findMember(*k, name);
    if (v == k->end())
        return false;
    // The key itself stays, even when this was its last value.
    k->erase(v);
    return true;
}

bool RegistryDocument::removeKey(const QString& key)
{
    const QString path = normalizeKey(key);
    if (path.isEmpty())
        return false;
    // The trailing backslash limits the match to real subkeys: removing "Software\App" takes
    // "Software\App\Sub" but leaves "Software\Apple".
    const QString prefix = path + QLatin1Char('\\');
    ordered_json& all = keysForWrite();
    // Names are collected first, since erasing inside the loop would invalidate its iterator.
    std::vector<std::string> doomed;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString name = qstr(it.key());
        if (name.compare(path, Qt::CaseInsensitive) == 0 || name.startsWith(prefix, Qt::CaseInsensitive))
            doomed.push_back(it.key());
    }
    for (const auto& name : doomed)
        all.erase(name);
    return !doomed.empty();
}

} // namespace platform
