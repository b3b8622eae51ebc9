#pragma once

#include <QString>

namespace app {

// The debug switches of the preference store. Each reads false when absent; the app never
// writes them. Four select test configuration and test version headers of market services;
// the other five are read and change nothing.
class DebugUtil {
public:
    static DebugUtil& debugUtil();

    [[nodiscard]] bool isOpenVelnorConfig() const { return read("spDebugConfigVelnor"); }
    [[nodiscard]] bool isOpenMarketTestServer() const { return read("spDebugMarketTestServerBool"); }
    [[nodiscard]] bool isOpenIndicatorsTestServer() const { return read("spDebugIndicatorsTestServerBool"); }
    [[nodiscard]] bool isOpenDinPanTestServer() const { return read("spDebugDingPanServerBool"); }
    [[nodiscard]] bool isOpenChatTestServer() const { return read("spDebugChatServerBool"); }
    [[nodiscard]] bool isOpenAdTestServer() const { return read("spDebugAdTestServer"); }
    [[nodiscard]] bool isOpenVipV2TestServer() const { return read("spDebugVipV2TestServer"); }
    [[nodiscard]] bool isOpenLiveTestServer() const { return read("spDebugLiveTestServer"); }
    [[nodiscard]] bool isOpenFlashTestServer() const { return read("spDebugFlashTestServer"); }

private:
    [[nodiscard]] static bool read(const char* key);
};

} // namespace app
