#pragma once

#include "platform/binarymessenger.h"

#include <QString>
#include <memory>

namespace platform {

class Platform;

// A plug-in's own object, handed to its registrar and destroyed with it.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// What "getPlatformVersion" answers: "Linux " and the kernel version.
[[nodiscard]] QString platformVersionText();

// What a plug-in receives when the host loads it. A plug-in is a shared library with its
// own copy of the static libraries, so it reaches the host's services only through here,
// never through a singleton of its own.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    [[nodiscard]] virtual QString pluginName() const = 0;
    // The plug-in end of the host's channel pipe.
    [[nodiscard]] virtual BinaryMessenger& messenger() = 0;
    [[nodiscard]] virtual Platform& platform() = 0;
    // Keeps the plug-in's object until the host lets go of this registrar.
    virtual void adopt(std::unique_ptr<Plugin> plugin) = 0;
};

// Bumped whenever PluginRegistrar or the channel classes change shape.
inline constexpr int kPluginAbiVersion = 2;

} // namespace platform

// The two functions every plug-in exports (unmangled):
//   int  orvanta_plugin_abi_version(void);                   returns kPluginAbiVersion
//   void orvanta_plugin_register(platform::PluginRegistrar*); sets up its channels
#define ORVANTA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
