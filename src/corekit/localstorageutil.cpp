/*
 * Holds JSON settings in memory and mirrors them to one file per store. init() binds the path and
 * the secret box, then load() fills the cache; a setter changes the cache under the mutex, raises
 * the change count and rewrites the whole file through writeFile() and writeReplacing(). Reads
 * take copies from the cache and convert them by kind. Values under sealed keys are clear in the
 * cache and sealed on their way to the file. Before init() there is no path, so changes stay in
 * memory, and the load in init() then discards them.
 */
#include "corekit/localstorageutil.h"

#include "corekit/atomicfile.h"

#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/errnotext.h"
#include "corekit/logutils.h"
#include "corekit/secretbox.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace corekit {
namespace {

// A key as the stored document names it. Keys are ASCII names: copied as they are, without
// the general conversion's buffer (settings are read on hot paths, such as every live item).
std::string keyText(const QString& key)
{
    std::string out(std::size_t(key.size()), '\0');
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        if (c >= 0x80)
            return key.toStdString();
        out[std::size_t(i)] = char(c);
    }
    return out;
}

// An ASCII key's bytes into `out` (room for its length); false for any other key.
bool asciiInto(const QString& key, char* out)
{
    const QChar* u = key.constData();
    char16_t any = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Gathers the bits of all units so that one test at the end covers the whole key: 'a'
        // (0x61) and 'é' (0xE9) give 0xE9, which is not below 0x80. On false, `out` holds cut-off
        // units and must not be used.
        any |= u[i].unicode();
        out[i] = char(u[i].unicode());
    }
    return any < 0x80;
}

// Writes all bytes to a fresh "<path>.tmp", flushes it to disk and renames it over <path>.
bool writeReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // Beside the target, so that the rename stays within one file system, where it replaces the
    // old file in one step.
    const QByteArray tmp = target + ".tmp";
    // O_TRUNC drops what an interrupted run left behind; O_NOFOLLOW makes the open fail when the
    // .tmp name is a symbolic link, instead of writing to where it points.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    ::fchmod(fd, 0600); // a leftover .tmp may carry wider bits
    qsizetype done = 0;
    // write() may take only a part: of 10000 bytes with 4096 taken, the next round offers the 5904
    // from offset 4096. Empty input skips the loop and gives an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could turn forever. The error text is taken
        // before close() and unlink(), which may change errno.
        if (n <= 0) {
            *error = errnoText();
            ::close(fd);
            ::unlink(tmp.constData());
            return false;
        }
        done += n;
    }
    // Must come before the rename: otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) {
        *error = errnoText();
        ::close(fd);
        ::unlink(tmp.constData());
        return false;
    }
    ::close(fd);
    if (::rename(tmp.constData(), target.constData()) != 0) {
        *error = errnoText();
        ::unlink(tmp.constData());
        return false;
    }
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    // The new file is already in place here, so a folder that cannot be opened or flushed does not
    // turn the result into a failure.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Names the key and the two kinds but not the value, which therefore stays out of the log.
void mismatchLine(const QString& key, const char* expected, const ordered_json& v)
{
    LogUtils::i(QStringLiteral(" 类型不匹配: key=\"") + key + QStringLiteral("\"，预期类型=")
                + QLatin1String(expected) + QStringLiteral("，实际类型=") + JsonFileStore::kindName(v));
}

void readErrorLine(const QString& key, const QString& error)
{
    LogUtils::i(QStringLiteral(" 读取数据出错: key=\"") + key + QStringLiteral("\"，错误=") + error);
}

} // namespace

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    // writeReplacing() writes through `error` without a check, so a caller's null pointer is
    // replaced by this local.
    QString ignored;
    return writeReplacing(path, bytes, error ? error : &ignored);
}

// The mutex guards everything that changes after construction except the atomic `changes`. load(),
// keepDamaged(), save() and writeFile() expect the caller to hold it; the mutex is not recursive,
// so calling a public locking method or get() from them would deadlock.
struct JsonFileStore::Impl {
    QString fileName;
    QString label;
    QStringList sealedKeys;
    mutable std::mutex mutex;
    QString path;
    // Under a sealed key this is the clear text, except for keys in `unopened`, where it is still
    // the sealed text from the file.
    ordered_json cache = ordered_json::object();
    // Sealed values that did not open (key file lost or replaced): written back as found, so a
    // restored key file can still open them; they read as absent.
    std::set<std::string> unopened;
    // False when a damaged file could be neither copied nor moved aside: it is then never
    // overwritten in this run.
    bool mayReplace = true;
    QString damagedCopy;
    bool lastSaveOk = false;
    // The file holds what the cache holds, as it would be written now: a value set again
    // unchanged needs no write.
    bool fileMatches = false;
    // Null until init(), which sets it together with `path`; the empty-path check in writeFile()
    // therefore also covers it.
    std::unique_ptr<SecretBox> box;
    // Counts the changes of the content (a load, a set, a removal), for readers that keep a value.
    std::atomic<quint64> changes{0};

    bool isSealedKey(const std::string& key) const
    {
        return sealedKeys.contains(QString::fromStdString(key));
    }
    void load();
    void keepDamaged(const QString& why);
    bool save();
    bool writeFile();
    ordered_json get(const QString& key) const
    {
        // Keys are short ASCII names read on hot paths (every live item reads one): looked
        // up as they stand, without a text of their own.
        char ascii[64];
        // The size is tested first because asciiInto() does not check the buffer: 64 characters
        // just fit, 65 take the string route below.
        if (key.size() <= qsizetype(sizeof ascii) && asciiInto(key, ascii))
            return get(std::string_view(ascii, std::size_t(key.size())));
        return get(std::string_view(keyText(key)));
    }
    // Returns a copy, so the caller can use it after the lock is gone. An absent key and a stored
    // null both come back as null; contains() tells them apart.
    ordered_json get(std::string_view k) const
    {
        std::lock_guard lock(mutex);
        if (!unopened.empty() && unopened.count(std::string(k)))
            return nullptr;
        auto it = cache.find(k);
        return it == cache.end() ? ordered_json() : *it;
    }
};

void JsonFileStore::Impl::keepDamaged(const QString& why)
{
    const QString base = path + QStringLiteral(".bad-")
        + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString target = base;
    // A second damaged file in the same second gets "-2" after the stamp, the next "-3", so no
    // earlier copy is touched.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    bool kept = QFile::copy(path, target);
    if (!kept)
        kept = QFile::rename(path, target); // an unreadable file may still be movable
    if (kept) {
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        damagedCopy = target;
        LogUtils::e(QStringLiteral("配置文件无法读取，已另存为 ") + target + QStringLiteral("：") + why);
    } else {
        // writeFile() refuses from now on; changes live in memory until the next load() resets the
        // flag.
        mayReplace = false;
        LogUtils::e(QStringLiteral("配置文件无法读取，也无法另存，本次运行不覆盖它: ") + path
                    + QStringLiteral("：") + why);
    }
}

// Resets all load results first, so a second init() carries nothing over from the former file. It
// writes nothing to the store's own path, though keepDamaged() may move that file away.
void JsonFileStore::Impl::load()
{
    cache = ordered_json::object();
    unopened.clear();
    mayReplace = true;
    damagedCopy.clear();
    // Stays false on each early return below, so the next set writes the file even if the value is
    // unchanged.
    fileMatches = false;
    QFile f(path);
    if (!f.exists()) {
        Console::info(QStringLiteral("Storage file not found. Initializing new cache."));
        return;
    }
    QString error;
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
    } else {
        const QByteArray bytes = f.readAll();
        // Checked before parsing, since readAll() returns the bytes it got before an error and a
        // cut-off text must not pass for the document.
        if (f.error() != QFileDevice::NoError)
            error = f.errorString();
        else if (bytes.isEmpty())
            return; // an empty file is simply empty settings
        else {
            JsonParseResult parsed = parseJsonText(bytes);
            if (!parsed.ok())
                error = parsed.errorText;
            else if (parsed.value.is_object())
                cache = std::move(parsed.value);
            else
                error = QStringLiteral("not a JSON object");
        }
    }
    if (!error.isEmpty()) {
        Console::info(QStringLiteral("Error reading storage: ") + error);
        cache = ordered_json::object();
        keepDamaged(error);
        return;
    }
    QStringList failures;
    bool clearSecrets = false;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        // Only strings are ever sealed; a number or null under a sealed key passes through here
        // and in writeFile() as it is.
        if (!isSealedKey(it.key()) || !it->is_string())
            continue;
        const QString text = fromStd(it->get<std::string>());
        if (!SecretBox::isSealedText(text)) {
            LogUtils::registerSecret(text); // clear text from an older file: sealed at the next rewrite
            clearSecrets = true;
            continue;
        }
        const auto plain = box->openText(text);
        if (!plain) {
            // The cache entry keeps its sealed text; this mark makes reads hide it and writeFile()
            // copy it unchanged.
            unopened.insert(it.key());
            failures << QStringLiteral("凭据无法解密: key=") + fromStd(it.key()) + QStringLiteral("，") + box->lastError();
            continue;
        }
        LogUtils::registerSecret(*plain);
        *it = toStd(*plain);
    }
    // With clear text still in the file this stays false, so even setting the same value again
    // causes the rewrite that seals it.
    fileMatches = !clearSecrets;
    if (unopened.empty())
        return;
    if (box->replacedDamagedKey()) {
        // Their key is gone for good: keeping them would only sign the user out at every start.
        QStringList keys;
        for (const std::string& k : unopened) {
            keys << fromStd(k);
            cache.erase(k);
        }
        unopened.clear();
        fileMatches = false; // the file still holds them
        LogUtils::e(QStringLiteral("密钥文件已损坏并已更换，旧密钥加密的凭据已无法解密，已丢弃: ") + keys.join(QStringLiteral(", ")));
        return;
    }
    for (const QString& line : failures)
        LogUtils::e(line);
}

// Records the outcome for lastSaveOk() and for the shortcut in setData(): after a failed write,
// setting the same value again tries the disk again.
bool JsonFileStore::Impl::save()
{
    lastSaveOk = writeFile();
    fileMatches = lastSaveOk;
    return lastSaveOk;
}

bool JsonFileStore::Impl::writeFile()
{
    if (path.isEmpty()) {
        Console::info(QStringLiteral("Error saving storage: not initialised"));
        return false;
    }
    if (!mayReplace) {
        Console::info(QStringLiteral("Error saving storage: the damaged file could not be kept aside"));
        return false;
    }
    // Built apart from the cache, which must keep the clear values for reads.
    ordered_json out = ordered_json::object();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        // Unopened entries are already sealed text; sealing them again would wrap them twice, and
        // a restored key file would no longer give back the value.
        if (isSealedKey(it.key()) && it->is_string() && !unopened.count(it.key())) {
            const auto sealed = box->sealText(fromStd(it->get<std::string>()));
            if (!sealed) {
                // Never in clear: the value stays in memory only for this run.
                Console::info(QStringLiteral("Error saving storage: cannot seal ")
                              + fromStd(it.key()) + QStringLiteral(": ") + box->lastError());
                continue;
            }
            out[it.key()] = toStd(*sealed);
        } else {
            out[it.key()] = *it;
        }
    }
    QString error;
    if (!writeReplacing(path, dumpJson(out), &error)) {
        Console::info(QStringLiteral("Error saving storage: ") + error);
        return false;
    }
    return true;
}

// Only takes the names; the disk is not touched until init().
JsonFileStore::JsonFileStore(QString fileName, QString consoleLabel, QStringList sealedKeys)
    : d(new Impl)
{
    d->fileName = std::move(fileName);
    d->label = std::move(consoleLabel);
    d->sealedKeys = std::move(sealedKeys);
}

JsonFileStore::~JsonFileStore() { delete d; }

void JsonFileStore::init(const QString& dir)
{
    std::lock_guard lock(d->mutex);
    d->path = dir + QLatin1Char('/') + d->fileName;
    // load() needs both path and box, so they are set first. Stores bound to the same folder name
    // the same key file.
    d->box = std::make_unique<SecretBox>(dir + QStringLiteral("/secret.key"));
    Console::info(d->label + d->path);
    d->load();
    // Raised even when no file was found, since the former content is gone either way. It happens
    // under the lock, so a reader that sees the new count waits in value() for the finished
    // content.
    d->changes.fetch_add(1, std::memory_order_release);
}

bool JsonFileStore::isInitialised() const
{
    std::lock_guard lock(d->mutex);
    return !d->path.isEmpty();
}

QString JsonFileStore::filePath() const
{
    std::lock_guard lock(d->mutex);
    return d->path;
}

QString JsonFileStore::damagedCopyPath() const
{
    std::lock_guard lock(d->mutex);
    return d->damagedCopy;
}

ordered_json JsonFileStore::value(const QString& key) const { return d->get(key); }

// A stored null counts as present, while a sealed value that did not open counts as absent
// although the cache holds it.
bool JsonFileStore::contains(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    const std::string k = keyText(key);
    return d->cache.contains(k) && !d->unopened.count(k);
}

void JsonFileStore::setData(const QString& key, ordered_json value)
{
    std::lock_guard lock(d->mutex);
    const std::string k = keyText(key);
    if (d->isSealedKey(k) && value.is_string())
        LogUtils::registerSecret(fromStd(value.get<std::string>()));
    if (d->fileMatches && !d->unopened.count(k)) {
        // The same value again (a token re-read at start, a default): sealing it anew would
        // rewrite the file, and wait for the disk, for nothing.
        const auto it = d->cache.find(k);
        // The library's == finds 1 and 1.0 equal, so without the kind test an int set over a
        // double would be dropped and the file would keep 1.0. Signed and unsigned integers pass
        // as one kind: a parsed 5 is unsigned, a 5 from a C++ int is signed, and both are written
        // alike.
        const bool sameKind = it != d->cache.end()
            && (it->type() == value.type() || (it->is_number_integer() && value.is_number_integer()));
        if (sameKind && *it == value) {
            d->lastSaveOk = true; // the file holds it
            return;
        }
    }
    // Needed before the save: a key still marked here would have its new value written unsealed
    // and hidden from reads.
    d->unopened.erase(k);
    d->cache[k] = std::move(value);
    d->changes.fetch_add(1, std::memory_order_release);
    d->save();
}

// When nothing is missing, neither the file, the count nor lastSaveOk changes. If a key is listed
// twice, the first value wins, as the second finds it present.
void JsonFileStore::setAbsent(const std::vector<std::pair<QString, ordered_json>>& defaults)
{
    std::lock_guard lock(d->mutex);
    bool added = false;
    for (const auto& [key, value] : defaults) {
        const std::string k = keyText(key);
        // A sealed value that did not open blocks the default, which would otherwise overwrite
        // text that a restored key file can still open.
        if (d->cache.contains(k) || d->unopened.count(k))
            continue;
        if (d->isSealedKey(k) && value.is_string())
            LogUtils::registerSecret(fromStd(value.get<std::string>()));
        d->cache[k] = value;
        added = true;
    }
    if (!added)
        return;
    d->changes.fetch_add(1, std::memory_order_release);
    d->save();
}

// Counts and rewrites even when the key was absent. For an unopened value this also drops its
// sealed text from the file.
void JsonFileStore::remove(const QString& key)
{
    std::lock_guard lock(d->mutex);
    const std::string k = keyText(key);
    d->unopened.erase(k);
    d->cache.erase(k);
    d->changes.fetch_add(1, std::memory_order_release);
    d->save();
}

// Sealed-key values that opened are in this copy as clear text.
ordered_json JsonFileStore::all() const
{
    std::lock_guard lock(d->mutex);
    ordered_json out = d->cache;
    for (const std::string& k : d->unopened)
        out.erase(k);
    return out;
}

bool JsonFileStore::lastSaveOk() const
{
    std::lock_guard lock(d->mutex);
    return d->lastSaveOk;
}

// Writes even when the file already matches.
bool JsonFileStore::save()
{
    std::lock_guard lock(d->mutex);
    return d->save();
}

QString JsonFileStore::kindName(const ordered_json& v)
{
    switch (v.type()) {
    case ordered_json::value_t::null: return QStringLiteral("null");
    case ordered_json::value_t::boolean: return QStringLiteral("bool");
    case ordered_json::value_t::number_integer:
    // The parser keeps 5 as unsigned and -5 as signed; both are "int" to the reader of the log.
    case ordered_json::value_t::number_unsigned: return QStringLiteral("int");
    case ordered_json::value_t::number_float: return QStringLiteral("double");
    case ordered_json::value_t::string: return QStringLiteral("String");
    case ordered_json::value_t::array: return QStringLiteral("List");
    case ordered_json::value_t::object: return QStringLiteral("Map");
    default: return QStringLiteral("unknown");
    }
}

quint64 JsonFileStore::changeCount() const { return d->changes.load(std::memory_order_acquire); }

// The kept members have no lock, so an instance belongs to one thread at a time, and to one store,
// since m_seen does not say whose count it is.
std::optional<bool> JsonFileStore::KeptBool::get(const JsonFileStore& store)
{
    // Read before the value: if a set moves the count from 5 to 6 in between, the new value is
    // kept under 5 and the next call merely reads again. The other order could keep an old value
    // under 6.
    const quint64 now = store.changeCount();
    if (now == m_seen)
        return m_value;
    const ordered_json v = store.value(m_key);
    if (v.is_null() || v.is_boolean()) {
        m_value = v.is_null() ? std::nullopt : std::optional<bool>(v.get<bool>());
        m_seen = now;
        return m_value;
    }
    // No count in practice reaches this value, so the next call reads the store again; it is also
    // the initial value, which makes the first call read.
    m_seen = ~quint64(0);
    return store.getBool(m_key); // writes the mismatch line, as every read does
}

std::optional<bool> JsonFileStore::getBool(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_boolean()) return v.get<bool>();
    mismatchLine(key, "bool", v);
    return std::nullopt;
}

std::optional<qint64> JsonFileStore::getInt(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_number_float()) {
        // 2.9 becomes 2 and -2.9 becomes -2. The negated range test below also refuses NaN, for
        // which both comparisons are false.
        const double x = std::trunc(v.get<double>());
        // 2^63 itself is out of range, so compare with < on the upper bound.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) {
            readErrorLine(key, QStringLiteral("数值超出整数范围"));
            return std::nullopt;
        }
        return qint64(x);
    }
    // Must precede the is_number_integer() test, which is true for unsigned values too:
    // 9223372036854775808 would pass there and come out negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) {
            readErrorLine(key, QStringLiteral("数值超出整数范围"));
            return std::nullopt;
        }
        return qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    mismatchLine(key, "int", v);
    return std::nullopt;
}

std::optional<double> JsonFileStore::getDouble(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
    if (v.is_number()) return v.get<double>();
    mismatchLine(key, "double", v);
    return std::nullopt;
}

std::optional<QString> JsonFileStore::getString(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return fromStd(v.get<std::string>());
    // Compact form without a mismatch line: true gives "true", a list gives "[1,2]". The replace
    // handler puts a substitute character for invalid UTF-8, where the default would throw.
    return fromStd(v.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// Gives a copy: edits reach the store only through setData(). An empty list is a value, not none.
std::optional<ordered_json> JsonFileStore::getList(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_array()) return v;
    mismatchLine(key, "List", v);
    return std::nullopt;
}

std::optional<ordered_json> JsonFileStore::getMap(const QString& key) const
{
    const ordered_json v = value(key);
    if (v.is_null()) return std::nullopt;
    if (v.is_object()) return v;
    mismatchLine(key, "Map", v);
    return std::nullopt;
}

JsonFileStore& LocalStorageUtil::store()
{
    // Made at the first call, so it exists whichever code asks first, but it is empty until
    // init(). The listed keys are the ones sealed in the file.
    static JsonFileStore s(QStringLiteral("local_storage.json"), QStringLiteral("本地保存配置路径: "),
                           {QStringLiteral("quvio_token"), QStringLiteral("quvio_session_id")});
    return s;
}
void LocalStorageUtil::init() { store().init(AppPaths::supportDir()); }
void LocalStorageUtil::init(const QString& dir) { store().init(dir); }

JsonFileStore& CollectStorageUtil::store()
{
    // No sealed keys are given, so everything in this store is written in clear.
    static JsonFileStore s(QStringLiteral("collect_storage.json"), QStringLiteral("埋点上报本地保存路径: "));
    return s;
}
void CollectStorageUtil::init() { store().init(AppPaths::supportDir()); }
void CollectStorageUtil::init(const QString& dir) { store().init(dir); }

} // namespace corekit
