/*
 * Brings the market side up in a fixed order: project settings, stored colours, time-outs, app
 * configuration, symbol list, sockets. The chain runs on the event loop in a self-deleting object,
 * and an exception from a step ends it and goes to the caller's callback. If the configuration
 * request fails, the last stored configuration is used and a background retry starts; with none
 * stored, the start fails. The symbol list comes from the preference store or, failing that, from
 * a zip asset unpacked through a library loaded at run time. A time-bounded variant answers once,
 * by result or by timeout.
 */
#include "app/market/initializetask.h"

#include "app/core/net/serviceconfig.h"
#include "app/market/chartconfigmo.h"
#include "app/market/configutil.h"
#include "app/market/domains.h"
#include "app/market/marketcolorutil.h"
#include "app/market/marketrequest.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/sputil.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <zip.h>

#include <memory>
#include <type_traits>

namespace app {
namespace {

using corekit::LogUtils;

int g_symbolAssetReads = 0;

// Step 2. An unreadable stored configuration is logged and leaves the default colours, as
// a blank one does: a bad text must not lock every start out.
void applyStoredColours()
{
    corekit::SpUtil& sp = corekit::SpUtil::init();
    const QString text = sp.get<QString>(QString::fromLatin1(InitializeTask::kChartConfigKey), QString());
    if (text.trimmed().isEmpty())
        return;
    const corekit::JsonParseResult parsed = corekit::parseJsonText(text.toUtf8());
    try {
        if (!parsed.ok() || !parsed.value.is_object())
            throw corekit::jsonfield::FormatError("not a JSON object");
        MarketColorUtil::marketColorUtil().updateColorType(ChartConfigMo::fromJson(parsed.value).riseFallColorType);
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("InitializeTask: stored chart configuration unreadable, default colours: ")
                    + QString::fromUtf8(e.what()));
    }
}

// Step 3: the time-outs of every market request, the start's own included.
void setUpNetwork(int requestMs)
{
    Domains::refresh();
    for (ServiceFamily f : {ServiceFamily::MarketOrder, ServiceFamily::MarketDingPan, ServiceFamily::MarketIndicators,
                            ServiceFamily::MarketMsg, ServiceFamily::MarketCapitalFlow, ServiceFamily::MarketDelta,
                            ServiceFamily::AppConfig})
        ServiceFamilies::setTimeouts(f, corekit::TransferTimeouts{requestMs, requestMs, requestMs});
    // A file may take longer than a reply: the connect and silence limits together.
    ServiceFamilies::setTimeouts(ServiceFamily::HistoryFiles, corekit::TransferTimeouts{requestMs, requestMs, 0});
}

// Step 5's text: the stored copy when it reads as a symbol list, else the asset's (stored
// for the next start). Only a broken asset fails.
MarketDataMo loadSymbolList(const QString& assetPath)
{
    corekit::SpUtil& sp = corekit::SpUtil::init();
    const QString key = QString::fromLatin1(InitializeTask::kSymbolListKey);
    const QString stored = sp.get<QString>(key, QString());
    // Shared by both sources and throws on bad text: for the stored copy the catch below turns
    // that into a read of the asset, for the asset it leaves the function and fails the start.
    auto decode = [](const QByteArray& text) {
        const corekit::JsonParseResult parsed = corekit::parseJsonText(text);
        if (!parsed.ok() || !parsed.value.is_object())
            throw corekit::jsonfield::FormatError("symbol list: not a JSON object");
        MarketDataMo data = MarketDataMo::fromJson(parsed.value);
        if (!data.allStock)
            throw corekit::jsonfield::FormatError("symbol list: no \"all_stock\"");
        return data;
    };
    if (!stored.trimmed().isEmpty()) {
        try {
            return decode(stored.toUtf8());
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("InitializeTask: stored symbol list unreadable, reading the asset: ")
                        + QString::fromUtf8(e.what()));
        }
    }
    LogUtils::i(QStringLiteral("重新加载Quvio品种列表"));
    // Counted before the file is opened, so a failed attempt counts too.
    ++g_symbolAssetReads;
    QFile f(assetPath);
    if (!f.open(QIODevice::ReadOnly))
        throw corekit::jsonfield::FormatError("symbol list: cannot open " + assetPath.toStdString());
    const QByteArray text = InitializeTask::symbolListFromZip(f.readAll());
    if (text.isEmpty())
        throw corekit::jsonfield::FormatError("symbol list: no list in " + assetPath.toStdString());
    MarketDataMo data = decode(text);
    // Stored only after decode() accepted the text, so a broken asset does not end up in the
    // store.
    sp.setString(key, QString::fromUtf8(text));
    return data;
}

// One run of the six steps. It owns itself and goes once the chain ends.
class BootstrapRun : public QObject {
public:
    BootstrapRun(InitializeTask::Options options, QObject* context, std::function<void(std::exception_ptr)> done)
        : m_options(std::move(options)), m_context(context), m_done(std::move(done))
    {
    }

    void start()
    {
        // Posted to the event loop, so no step runs and no callback fires before the caller has
        // returned from starting the run.
        QTimer::singleShot(0, this, [this] { guarded([this] { step1(); }); });
    }

private:
    // Runs a step and turns an exception into the end of the run. Code that runs later from a
    // callback is outside this try and needs a guarded() of its own.
    void guarded(const std::function<void()>& step)
    {
        try {
            step();
        } catch (...) {
            finish(std::current_exception());
        }
    }
    // Ends the run; a null error means success. With a null or destroyed context the callback is
    // skipped, but the run still cleans up after itself.
    void finish(std::exception_ptr error)
    {
        if (m_context && m_done)
            m_done(error);
        // Releases what the callback captured without waiting for the deferred deletion.
        m_done = nullptr;
        deleteLater();
    }

    void step1()
    {
        QString error;
        // Comes first because the configuration address below takes its "t" value from this asset.
        if (!ProjectConfigUtil::_instance().init(&error))
            throw corekit::jsonfield::FormatError(error.toStdString());
        applyStoredColours();
        // Has to precede getConfig(), whose own family gets its time-outs here.
        setUpNetwork(m_options.requestMs);
        HttpRequest::getConfig(
            this,
            [this](AppConfigMo config) {
                ConfigUtil::configUtil().saveFetchedAppConfig(std::move(config));
                // The reply arrives after step1() has returned, so the guard in start() no longer
                // covers this step.
                guarded([this] { step5(); });
            },
            [this](const std::exception_ptr& e) {
                // The last good configuration carries the start; the service is asked again
                // in the background until it answers.
                std::optional<AppConfigMo> stored = ConfigUtil::storedAppConfig();
                if (!stored) {
                    finish(e);
                    return;
                }
                LogUtils::i(QStringLiteral("InitializeTask: app configuration unavailable (") + describeError(e)
                            + QStringLiteral("), starting from the stored one"));
                // Only held, not written back: this record has just been read from the store.
                ConfigUtil::configUtil().saveAppConfig(std::move(*stored));
                InitializeTask::refreshAppConfigLater(m_options.configRetryFirstMs, m_options.configRetryMaxMs);
                guarded([this] { step5(); });
            });
    }

    void step5()
    {
        // A list that cannot be loaded throws here, so the sockets are not initialised without
        // symbols.
        SymbolUtil::symbolUtil().saveMarketData(loadSymbolList(m_options.symbolAsset));
        SocketFactory::instance().init();
        finish(nullptr);
    }

    InitializeTask::Options m_options;
    QPointer<QObject> m_context;
    std::function<void(std::exception_ptr)> m_done;
};

} // namespace

int InitializeTask::symbolAssetReads() { return g_symbolAssetReads; }

// Asks for the configuration after delayMs and, on each failure, again after twice the last wait,
// up to maxDelayMs. With 5000 and 60000 the waits are 5, 10, 20, 40 and then 60 seconds. The first
// wait is not capped, and a call made while a chain is waiting or asking is ignored, its delays
// included.
void InitializeTask::refreshAppConfigLater(int delayMs, int maxDelayMs)
{
    // One refresh chain at a time: a second bootstrap joins the running one.
    static bool running = false;
    if (running)
        return;
    running = true;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [delayMs, maxDelayMs] {
        HttpRequest::getConfig(
            QCoreApplication::instance(),
            [](AppConfigMo config) {
                running = false;
                LogUtils::i(QStringLiteral("InitializeTask: app configuration refreshed"));
                ConfigUtil::configUtil().saveFetchedAppConfig(std::move(config));
            },
            [delayMs, maxDelayMs](const std::exception_ptr&) {
                running = false;
                // The flag is cleared just before, or this call would return at once and end the
                // chain. Doubling in 64 bits keeps a large delay from overflowing int before the
                // cap applies.
                refreshAppConfigLater(qMin(qint64(delayMs) * 2, qint64(maxDelayMs)), maxDelayMs);
            });
    });
}

namespace {

// libzip, loaded with the first archive: linked, it and the crypto library it brings cost
// every start a few milliseconds for a file read once in a while.
struct ZipApi {
    // decltype takes the signature from zip.h without evaluating the name, so the types match the
    // header and nothing has to be linked.
    decltype(&zip_error_init) errorInit = nullptr;
    decltype(&zip_error_fini) errorFini = nullptr;
    decltype(&zip_source_buffer_create) sourceBufferCreate = nullptr;
    decltype(&zip_source_free) sourceFree = nullptr;
    decltype(&zip_open_from_source) openFromSource = nullptr;
    decltype(&zip_get_num_entries) numEntries = nullptr;
    decltype(&zip_get_name) name = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_discard) discard = nullptr;
    bool ok = false;
};

const ZipApi& zipApi()
{
    // Resolved once per process; a failed load is remembered as well and not tried again.
    static const ZipApi api = [] {
        ZipApi a;
        // Destroying this object at the end of the lambda does not unload the library, so the
        // resolved pointers stay valid.
        QLibrary lib(QStringLiteral("zip"), ORVANTA_LIBZIP_SOVERSION);
        if (!lib.load()) {
            LogUtils::e(QStringLiteral("InitializeTask: the archive library cannot be loaded: ") + lib.errorString());
            return a;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(symbol));
            // One missing function makes the whole table unusable, so callers test ok and not each
            // pointer.
            all = all && fn;
        };
        get(a.errorInit, "zip_error_init");
        get(a.errorFini, "zip_error_fini");
        get(a.sourceBufferCreate, "zip_source_buffer_create");
        get(a.sourceFree, "zip_source_free");
        get(a.openFromSource, "zip_open_from_source");
        get(a.numEntries, "zip_get_num_entries");
        get(a.name, "zip_get_name");
        get(a.statInit, "zip_stat_init");
        get(a.statIndex, "zip_stat_index");
        get(a.fopenIndex, "zip_fopen_index");
        get(a.fread, "zip_fread");
        get(a.fclose, "zip_fclose");
        get(a.discard, "zip_discard");
        if (!all)
            LogUtils::e(QStringLiteral("InitializeTask: the archive library lacks a function it should have"));
        a.ok = all;
        return a;
    }();
    return api;
}

} // namespace

// Returns the bytes of the first usable list entry. Empty stands for every failure alike: no
// library, no readable archive or no matching entry; loadSymbolList() turns it into an error.
QByteArray InitializeTask::symbolListFromZip(const QByteArray& archive)
{
    const ZipApi& z = zipApi();
    if (!z.ok)
        return {};
    zip_error_t error;
    z.errorInit(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from archive, which must stay
    // unchanged until the discard below.
    zip_source_t* source = z.sourceBufferCreate(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        z.errorFini(&error);
        return {};
    }
    zip_t* za = z.openFromSource(source, ZIP_RDONLY, &error);
    z.errorFini(&error);
    if (!za) {
        // Only a successful open takes over the source; after a failed one it is still ours to
        // free.
        z.sourceFree(source);
        return {};
    }
    QByteArray out;
    const zip_int64_t n = z.numEntries(za, 0);
    // An error count of -1 skips the loop. A matching entry that is empty or cannot be read leaves
    // out empty, so the search goes on.
    for (zip_int64_t i = 0; i < n && out.isEmpty(); ++i) {
        const char* raw = z.name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // Either sign is enough: the ".json" ending, matched by case, or the list's title anywhere
        // in the name, folders included.
        if (!name.endsWith(QLatin1String(".json")) && !name.contains(QStringLiteral("Quvio品种列表")))
            continue;
        zip_stat_t st;
        z.statInit(&st);
        // The size sets the buffer length below, so an entry without a known size is passed over.
        if (z.statIndex(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        // The list is a few megabytes at most; a larger entry is not ours.
        if (st.size > 256u * 1024 * 1024)
            continue;
        zip_file_t* file = z.fopenIndex(za, zip_uint64_t(i), 0);
        if (!file)
            continue;
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = z.fread(file, bytes.data(), st.size);
        z.fclose(file);
        // A short read or the -1 of a failed one does not match, so a partly filled buffer is
        // never returned.
        if (got == zip_int64_t(st.size))
            out = bytes;
    }
    // Closes the archive without writing and frees the source with it.
    z.discard(za);
    return out;
}

void InitializeTask::initializeApp(QObject* context, std::function<void(std::exception_ptr)> done) const
{
    auto* run = new BootstrapRun(m_options, context, std::move(done));
    run->start();
}

// The timeout only answers the caller; it does not stop the chain, which goes on to save its
// configuration and symbols while its late result is dropped.
void InitializeTask::initializeAppWithTimeout(QObject* context, Done done)
{
    // Whichever comes first answers: the chain or the bound.
    auto answered = std::make_shared<bool>(false);
    // Both callbacks outlive this call and need the same flag and the same Done, hence the shared
    // ownership.
    auto shared = std::make_shared<Done>(std::move(done));
    // The logged seconds are cut to whole ones: a bound of 8500 ms reads as 8s.
    QTimer::singleShot(m_options.boundMs, context, [answered, shared, ms = m_options.boundMs] {
        if (*answered)
            return;
        *answered = true;
        LogUtils::i(QStringLiteral("InitializeTask: bootstrap timeout after %1s").arg(ms / 1000));
        (*shared)(false, QString::fromUtf8(kTimeoutMessage));
    });
    initializeApp(context, [answered, shared](std::exception_ptr error) {
        if (*answered)
            return;
        *answered = true;
        (*shared)(!error, describeError(error));
    });
}

} // namespace app
