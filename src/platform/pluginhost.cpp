/*
 * Finds plug-in libraries by name, loads them and lets them register. load takes the first
 * matching file in the search folders, checks its two entry points and its ABI version, and only
 * then calls into registration with a Registrar. The Registrar owns what the plug-in adopts and is
 * kept in m_loaded, which is also the record of what is loaded. A failure leaves its reason in
 * m_error and the name out of m_loaded, so load can be tried again.
 */
#include "platform/pluginhost.h"

#include "corekit/console.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <vector>

namespace platform {

class PluginHost::Registrar final : public PluginRegistrar {
public:
    Registrar(QString name, BinaryMessenger& messenger, Platform& platform)
        : m_name(std::move(name)), m_messenger(messenger), m_platform(platform)
    {
    }
    QString pluginName() const override { return m_name; }
    BinaryMessenger& messenger() override { return m_messenger; }
    Platform& platform() override { return m_platform; }
    void adopt(std::unique_ptr<Plugin> plugin) override
    {
        // A null plug-in is ignored, so the list holds only real objects.
        if (plugin)
            m_plugins.push_back(std::move(plugin));
    }
    // A vector's own destructor promises no such order. The body runs before the members go, so
    // the name and the references still work while plug-ins die.
    ~Registrar() override
    {
        // Last adopted goes first, as a stack of registrations unwinds.
        while (!m_plugins.empty())
            m_plugins.pop_back();
    }

private:
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    QString m_name;
    BinaryMessenger& m_messenger;
    Platform& m_platform;
};

PluginHost::PluginHost(Platform& platform, BinaryMessenger& pluginEnd, QStringList searchDirs)
    : m_platform(platform), m_messenger(pluginEnd), m_dirs(std::move(searchDirs))
{
}

PluginHost::~PluginHost() = default;

QStringList PluginHost::defaultSearchDirs()
{
    // Order matters, as load stops at the first match: the environment's folder comes before the
    // application's own.
    QStringList dirs;
    const QString env = qEnvironmentVariable("ORVANTA_PLUGIN_DIR");
    if (!env.isEmpty())
        dirs << env;
    // applicationDirPath needs an application object, so without one these folders are left out.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        dirs << app << app + QStringLiteral("/plugins") << app + QStringLiteral("/../lib/orvanta");
    }
#ifdef ORVANTA_PLUGIN_BUILD_DIR
    dirs << QStringLiteral(ORVANTA_PLUGIN_BUILD_DIR);
#endif
    return dirs;
}

bool PluginHost::isLoaded(const QString& name) const { return m_loaded.count(name) != 0; }

bool PluginHost::load(const QString& name)
{
    static const QRegularExpression kPlainName(QStringLiteral("^[a-z][a-z0-9_]{0,63}$"));
    // Cleared before the early return, so a successful call leaves no old error behind.
    m_error.clear();
    if (isLoaded(name))
        return true;
    // Returns false so that each failed check can record, log and leave in one statement.
    auto fail = [this, &name](const QString& why) {
        m_error = why;
        corekit::Console::warning(QStringLiteral("plugin ") + name + QStringLiteral(" : ") + why);
        return false;
    };
    // The name picks a file in fixed folders; it must never be able to name a path.
    if (!kPlainName.match(name).hasMatch())
        return fail(QStringLiteral("not a plug-in name"));

    const QString fileName = QStringLiteral("lib") + name + QStringLiteral(".so");
    QString path;
    // The first file found is final: if it fails to load, later folders are not tried.
    for (const QString& dir : m_dirs) {
        const QFileInfo candidate(dir + QLatin1Char('/') + fileName);
        if (candidate.isFile()) {
            path = candidate.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty())
        return fail(QStringLiteral("%1 not found in %2").arg(fileName, m_dirs.join(QLatin1Char(':'))));

    // QLibrary's destructor does not unload, so the code stays mapped after lib goes out of scope,
    // as the adopted objects need.
    QLibrary lib(path);
    if (!lib.load())
        return fail(lib.errorString());
    using AbiFn = int (*)();
    using RegisterFn = void (*)(PluginRegistrar*);
    const auto abi = reinterpret_cast<AbiFn>(lib.resolve("orvanta_plugin_abi_version"));
    const auto reg = reinterpret_cast<RegisterFn>(lib.resolve("orvanta_plugin_register"));
    if (!abi || !reg)
        return fail(QStringLiteral("no registration entry point in %1").arg(path));
    // Checked before registration because reg receives a C++ interface whose layout both sides
    // must agree on.
    if (abi() != kPluginAbiVersion)
        return fail(QStringLiteral("ABI version %1, expected %2").arg(abi()).arg(kPluginAbiVersion));

    // Lives on the heap, so the pointer given to the plug-in stays valid when ownership moves into
    // m_loaded.
    auto registrar = std::make_unique<Registrar>(name, m_messenger, m_platform);
    reg(registrar.get());
    m_loaded.emplace(name, std::move(registrar));
    corekit::Console::info(QStringLiteral("plugin ") + name + QStringLiteral(" loaded from ") + path);
    return true;
}

} // namespace platform
