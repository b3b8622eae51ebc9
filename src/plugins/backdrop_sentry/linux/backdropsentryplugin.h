#pragma once

#include "platform/methodchannel.h"
#include "platform/pluginregistrar.h"

namespace backdrop_sentry {

// The wallpaper watcher plug-in: registration starts the process-wide watcher, and the
// method channel "backdrop_sentry" answers "getPlatformVersion".
class BackdropSentryPlugin final : public platform::Plugin {
public:
    static void RegisterWithRegistrar(platform::PluginRegistrar& registrar);

    BackdropSentryPlugin(platform::PluginRegistrar* registrar, int windowDelegateId);
    ~BackdropSentryPlugin() override;
    BackdropSentryPlugin(const BackdropSentryPlugin&) = delete;
    BackdropSentryPlugin& operator=(const BackdropSentryPlugin&) = delete;

    void HandleMethodCall(const platform::MethodCall& call, const platform::MethodReply& reply) const;

private:
    platform::PluginRegistrar* m_registrar;
    // Top-level window hooks exist only on Windows; here it stays -1.
    int m_windowDelegateId;
};

} // namespace backdrop_sentry
