#pragma once

#include "app/news/flashbodyreader.h"

#include <QString>
#include <functional>

namespace app {

// Receivers of the flash socket's messages that live outside the news hub; each is a seam
// the owning subsystem fills (voice queue, plus edition, account).
struct FlashMessageSinks {
    std::function<void(const QString& voiceJson)> voiceIntake;           // 1006
    std::function<void(const QString& plusText)> plusTopFlashUpdate;     // 1005, second string
    std::function<void()> tokenExpired;                                  // 4005

    static FlashMessageSinks& current();
};

// Picks the handler of a message id. Errors of a bad body (string length, JSON kind)
// leave the handler; the socket catches them per frame.
class WebSocket1MessageDispatcher {
public:
    using LoginReply = std::function<void(const QString& text)>;
    // False, touching nothing, for an id outside the table.
    static bool dispatch(int messageId, FlashBodyReader& body, const LoginReply& onLoginReply);
    [[nodiscard]] static bool isHandled(int messageId);
};

class WebSocket1FlashHandlers {
public:
    static void handleFlashNews(FlashBodyReader& body);
    static void handleEvent();
    static void handleTopFlashNews(FlashBodyReader& body);
    static void handleFlashNewsHeat(FlashBodyReader& body);
    static void handleCachedFlashNews(FlashBodyReader& body);
};

class WebSocket1VoiceHandlers {
public:
    static void handleVoiceNewsV2(FlashBodyReader& body);
    static void handleUserSetSpeaker(FlashBodyReader& body);
};

class WebSocket1AuthHandlers {
public:
    static void handleLoginResponse(FlashBodyReader& body, const WebSocket1MessageDispatcher::LoginReply& callback);
    static void handleTokenExpired();
};

} // namespace app
