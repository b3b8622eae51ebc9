#include "corekit/localstorageutil.h"

#include "corekit/apppaths.h"

#include <QDebug>
#include <QFile>

namespace corekit {

struct JsonFileStore::Impl {
    QString fileName;
    QString label;
    QString path;
    ordered_json cache = ordered_json::object();
};

JsonFileStore::JsonFileStore(QString fileName, QString consoleLabel)
    : d(new Impl{std::move(fileName), std::move(consoleLabel), {}, ordered_json::object()})
{
}

JsonFileStore::~JsonFileStore() { delete d; }

void JsonFileStore::init(const QString& dir)
{
    d->path = dir + QLatin1Char('/') + d->fileName;
    qDebug().noquote() << d->label << d->path;
    QFile f(d->path);
    if (!f.exists()) {
        d->cache = ordered_json::object();
        return;
    }
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        return;
    ordered_json j = parseJson(bytes);
    d->cache = j.is_object() ? j : ordered_json::object();
}

bool JsonFileStore::isInitialised() const { return !d->path.isEmpty(); }
QString JsonFileStore::filePath() const { return d->path; }

ordered_json JsonFileStore::value(const QString& key) const
{
    auto it = d->cache.find(key.toStdString());
    return it == d->cache.end() ? ordered_json() : *it;
}

bool JsonFileStore::contains(const QString& key) const { return d->cache.contains(key.toStdString()); }

void JsonFileStore::setData(const QString& key, ordered_json value)
{
    d->cache[key.toStdString()] = std::move(value);
    save();
}

void JsonFileStore::remove(const QString& key)
{
    d->cache.erase(key.toStdString());
    save();
}

ordered_json JsonFileStore::all() const { return d->cache; }

std::optional<bool> JsonFileStore::getBool(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_boolean()) return v.get<bool>();
    return std::nullopt;
}

std::optional<qint64> JsonFileStore::getInt(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_number_float()) return qint64(v.get<double>());
    if (v.is_number()) return v.get<qint64>();
    return std::nullopt;
}

std::optional<double> JsonFileStore::getDouble(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

std::optional<QString> JsonFileStore::getString(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return fromStd(v.get<std::string>());
    return fromStd(v.dump());
}

std::optional<ordered_json> JsonFileStore::getList(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_array()) return v;
    return std::nullopt;
}

std::optional<ordered_json> JsonFileStore::getMap(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_object()) return v;
    return std::nullopt;
}

void JsonFileStore::save()
{
    if (d->path.isEmpty()) {
        qDebug() << "Error saving storage: not initialised";
        return;
    }
    QFile f(d->path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Error saving storage:" << f.errorString();
        return;
    }
    f.write(dumpJson(d->cache));
}

JsonFileStore& LocalStorageUtil::store()
{
    static JsonFileStore s(QStringLiteral("local_storage.json"), QStringLiteral("本地保存配置路径: "));
    return s;
}
void LocalStorageUtil::init() { store().init(AppPaths::supportDir()); }
void LocalStorageUtil::init(const QString& dir) { store().init(dir); }

JsonFileStore& CollectStorageUtil::store()
{
    static JsonFileStore s(QStringLiteral("collect_storage.json"), QStringLiteral("埋点上报本地保存路径: "));
    return s;
}
void CollectStorageUtil::init() { store().init(AppPaths::supportDir()); }
void CollectStorageUtil::init(const QString& dir) { store().init(dir); }

} // namespace corekit
