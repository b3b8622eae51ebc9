/*
 * Defers loading the browser engine's shared library until the channel's first call. installLazily
 * sets a handler that runs loadModule, which finds the library, checks its ABI version and keeps
 * its start function in one process-wide state. The handler then passes the call and its reply to
 * that function, so the module answers even the call that caused the load. The same state keeps
 * the error text that failed calls and lastError report.
 */
#include "webpane/enginemodule.h"

#include "corekit/console.h"
#include "platform/methodchannel.h"
#include "platform/platform.h"
#include "platform/pluginhost.h"
#include "webpane/browsersurfaces.h"
#include "webpane/webviewmanager.h"

#include <QFileInfo>
#include <QLibrary>
#include <QPointer>

namespace webpane {
namespace {

// `start` is set last, after the file, entry points and ABI version have passed, so a non-null
// value means a usable module.
struct ModuleState {
    EngineModuleStartFn start = nullptr;
    QString error;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

// Finds and loads the module once; the library stays loaded for the life of the process,
// since the handlers it installs point into its code.
EngineModuleStartFn loadModule(const QStringList& searchDirs)
{
    // After one success the cached function is returned, whatever folders are passed.
    ModuleState& s = state();
    if (s.start)
        return s.start;
    const QStringList dirs = searchDirs.isEmpty() ? platform::PluginHost::defaultSearchDirs() : searchDirs;
    const QString fileName = QStringLiteral("lib") + QString::fromLatin1(kEngineModuleName) + QStringLiteral(".so");
    QString path;
    // The first folder holding the file wins; if that file then fails to load, later folders are
    // not tried.
    for (const QString& dir : dirs) {
        const QFileInfo candidate(dir + QLatin1Char('/') + fileName);
        if (candidate.isFile()) {
            path = candidate.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        s.error = QStringLiteral("%1 not found in %2").arg(fileName, dirs.join(QLatin1Char(':')));
        return nullptr;
    }
    // QLibrary's destructor does not unload the library, so the resolved functions stay valid
    // after `lib` is gone.
    QLibrary lib(path);
    if (!lib.load()) {
        s.error = lib.errorString();
        return nullptr;
    }
    const auto abi = reinterpret_cast<EngineModuleAbiFn>(lib.resolve("orvanta_webengine_abi_version"));
    const auto start = reinterpret_cast<EngineModuleStartFn>(lib.resolve("orvanta_webengine_start"));
    if (!abi || !start) {
        s.error = QStringLiteral("no entry point in %1").arg(path);
        return nullptr;
    }
    // Compared before start is called, because C++ objects cross the boundary by pointer and both
    // sides must agree on their layout.
    if (abi() != kEngineModuleAbiVersion) {
        s.error = QStringLiteral("ABI version %1 in %2, expected %3").arg(abi()).arg(path).arg(kEngineModuleAbiVersion);
        return nullptr;
    }
    corekit::Console::info(QStringLiteral("browser engine loaded from ") + path);
    s.error.clear();
    s.start = start;
    return start;
}

} // namespace

void EngineModule::installLazily(QObject* owner, const QStringList& searchDirs)
{
    // Each install gets a fresh try: the old error is dropped and its own `failed` flag starts
    // false.
    if (!state().start)
        state().error.clear();
    QPointer<QObject> guard(owner);
    platform::MethodChannel channel(platform::Platform::instance().channels().pluginEnd(), QString::fromLatin1(WebviewManager::kChannelName));
    // A failed load is not tried again: the same folders give the same answer.
    auto failed = std::make_shared<bool>(false);
    channel.setMethodCallHandler([guard, searchDirs, failed](const platform::MethodCall& call, const platform::MethodReply& reply) {
        if (!guard) {
            reply.error(QStringLiteral("no-backend"), QStringLiteral("the browser backend is gone"));
            return;
        }
        const EngineModuleStartFn start = *failed ? nullptr : loadModule(searchDirs);
        if (!start) {
            if (!*failed)
                corekit::Console::warning(QStringLiteral("browser engine: ") + state().error);
            *failed = true;
            reply.error(QStringLiteral("no-backend"), state().error);
            return;
        }
        // `host` lives only for this call, so the module must copy the pointers out of it. When
        // start returns false, `failed` stays false, and the next call reaching this handler runs
        // start again without another load.
        EngineModuleHost host;
        host.pluginEnd = &platform::Platform::instance().channels().pluginEnd();
        host.surfaces = &BrowserSurfaces::instance();
        host.owner = guard.data();
        // The module's backend replaces this handler and answers the call.
        if (!start(&host, &call, &reply))
            reply.error(QStringLiteral("no-backend"), QStringLiteral("the browser engine did not start"));
    });
}

bool EngineModule::isLoaded() { return state().start != nullptr; }

QString EngineModule::lastError() { return state().error; }

} // namespace webpane
