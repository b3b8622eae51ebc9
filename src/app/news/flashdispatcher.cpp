/*
 * Turns one socket frame, given as a message id and a cursor over its body, into calls on the news
 * hub, the calendar managers, the log or the sinks that other subsystems fill. The dispatcher
 * picks a handler, and the handler reads its fields in wire order, since the cursor only moves on.
 * Where a handler needs JSON it goes through the decode helpers, and a wrong outer shape throws
 * and abandons the frame. The cached batch is more lenient and drops single items that fail to
 * parse. A sink nobody has set is skipped.
 */
#include "app/news/flashdispatcher.h"
#include "corekit/jsonflat.h"
#include "corekit/jsonquick.h"

#include "app/news/calendarsocket.h"
#include "corekit/jsonfields.h"
#include "app/news/newsmag.h"
#include "corekit/logutils.h"

#include <QScopedValueRollback>

#include <stdexcept>

namespace app {

using corekit::LogUtils;

// One instance for the whole process, returned by reference so that owners can assign their
// receivers into it. The handlers look it up per message, so a receiver set later takes effect
// from the next frame.
FlashMessageSinks& FlashMessageSinks::current()
{
    static FlashMessageSinks s;
    return s;
}

namespace {
// Parses under the network limits and turns a failed result into an exception, so callers can use
// the returned value without checking it.
ordered_json decode(QByteArrayView utf8)
{
    corekit::JsonParseResult r = corekit::parseJsonTextQuick(utf8.data(), utf8.size(), corekit::JsonLimits::network());
    if (!r.ok())
        throw std::runtime_error(r.errorText.toStdString()); // the frame's handler logs it
    // The value is a member of a local, which a plain return would copy; the move avoids
    // duplicating the whole document.
    return std::move(r.value);
}
// The temporary UTF-8 array lives until the end of the full expression, so the view stays valid
// throughout the parse.
ordered_json decode(const QString& text) { return decode(QByteArrayView(text.toUtf8())); }
} // namespace

// Holds the same ids as the switch in dispatch; a new message id has to be added to both.
bool WebSocket1MessageDispatcher::isHandled(int id)
{
    switch (id) {
    case 1000: case 1001: case 1005: case 1006: case 1010: case 1100: case 1110: case 1200:
    case 2006: case 4002: case 4005: case 4007:
        return true;
    default:
        return false;
    }
}

// True means the id was routed, not that the body was usable: a login reply whose text can't be
// read still gives true. The login callback is passed on for 4002 alone.
bool WebSocket1MessageDispatcher::dispatch(int id, FlashBodyReader& body, const LoginReply& onLoginReply)
{
    switch (id) {
    case 1000: case 1010: case 1100: WebSocket1FlashHandlers::handleFlashNews(body); return true;
    case 1001: WebSocket1FlashHandlers::handleEvent(); return true;
    case 1005: WebSocket1FlashHandlers::handleTopFlashNews(body); return true;
    case 1006: WebSocket1VoiceHandlers::handleVoiceNewsV2(body); return true;
    case 1110: WebSocket1FlashHandlers::handleFlashNewsHeat(body); return true;
    case 1200: WebSocket1FlashHandlers::handleCachedFlashNews(body); return true;
    case 2006: WebSocket1CalendarHandlers::handleCalendarSocketData(body); return true;
    case 4002: WebSocket1AuthHandlers::handleLoginResponse(body, onLoginReply); return true;
    case 4005: WebSocket1AuthHandlers::handleTokenExpired(); return true;
    case 4007: WebSocket1VoiceHandlers::handleUserSetSpeaker(body); return true;
    default: return false;
    }
}

void WebSocket1FlashHandlers::handleFlashNews(FlashBodyReader& body)
{
    // The frame's UTF-8 as it is: parsed once, and the hub's log line can use it as it stands.
    const QByteArrayView bytes = body.readStringBytes();
    NewsMag& mag = NewsMag::instance();
    {
        // Pushes come as their dump: read in place into one table that keeps its memory,
        // unless a push arrives while another is still being handled (a nested event loop).
        static corekit::FlatJson shared;
        static bool sharedInUse = false;
        corekit::FlatJson own;
        const bool useShared = !sharedInUse;
        corekit::FlatJson& doc = useShared ? shared : own;
        // The in-place reader takes only well-formed UTF-8 that opens with "{", so a text
        // it takes needs neither the frame's UTF-8 check nor a byte-order mark dropped.
        if (doc.parseObject(bytes)) {
            // Puts the former value back on scope exit, even when receiveMsg throws. In a nested
            // push that value is already true, so leaving the inner call keeps the table claimed
            // for the outer one.
            const QScopedValueRollback inUse(sharedInUse, true);
            mag.receiveMsg(doc, mag.mainId(), true, body.bytes()); // the cache may keep the frame
            return;
        }
    }
    // Reached when the in-place reader refuses the text. An object with leading whitespace is
    // parsed here and accepted, while an array such as [1] parses but fails the object check
    // below.
    const QByteArrayView text = FlashBodyReader::checkedUtf8(bytes);
    ordered_json item = decode(text);
    if (!item.is_object())
        throw corekit::jsonfield::FormatError("flash item is not an object");
    mag.receiveMsg(std::move(item), mag.mainId(), true, text);
}

void WebSocket1FlashHandlers::handleEvent()
{
    LogUtils::i(QStringLiteral("[WebSocket1] 事件（如直播）"));
}

void WebSocket1FlashHandlers::handleTopFlashNews(FlashBodyReader& body)
{
    const ordered_json actions = decode(body.readString());
    if (!actions.is_array())
        throw corekit::jsonfield::FormatError("top flash actions are not an array");
    NewsMag::instance().receFlasshAction(actions);
    // Read after the hub has taken the actions, so a bad length here throws with those actions
    // already applied.
    const QString plus = body.readString();
    if (const auto& sink = FlashMessageSinks::current().plusTopFlashUpdate)
        sink(plus);
}

void WebSocket1FlashHandlers::handleFlashNewsHeat(FlashBodyReader& body)
{
    const ordered_json obj = decode(body.readString());
    if (!obj.is_object())
        throw corekit::jsonfield::FormatError("hot update is not an object");
    const ordered_json* data = corekit::jsonfield::member(obj, "data");
    if (!data || !data->is_array())
        throw corekit::jsonfield::FormatError("hot update without a \"data\" array");
    // Entries that aren't objects are passed over without an error: for {"data":[{},5]} the hub
    // receives one item. The elements belong to obj, which has to live through the loop.
    for (const ordered_json& e : *data)
        if (e.is_object())
            NewsMag::instance().receiveMsg(e, -1, false);
}

void WebSocket1FlashHandlers::handleCachedFlashNews(FlashBodyReader& body)
{
    // A zero or negative count skips the loop, and the hub is still given an empty list.
    const qint32 count = body.readInt32();
    QList<ordered_json> items;
    for (qint32 i = 0; i < count; ++i) {
        const QString text = body.readString(); // a bad length abandons the whole frame
        // The cursor is already past this string, so a parse error costs one item and the next
        // read starts in the right place. With a count of 3 and one broken text, the log shows
        // count=3 parsed=2.
        try {
            ordered_json item = decode(text);
            if (item.is_object())
                items.append(std::move(item));
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("[WebSocket1] cachedFlashNews parse error: ") + QString::fromUtf8(e.what()));
        }
    }
    LogUtils::i(QStringLiteral("[WebSocket1] cachedFlashNews count=%1 parsed=%2").arg(count).arg(items.size()));
    NewsMag::instance().applyCachedFlashHistory(std::move(items));
}

void WebSocket1VoiceHandlers::handleVoiceNewsV2(FlashBodyReader& body)
{
    // Handed on as undecoded text; checking the JSON is left to the receiver.
    const QString text = body.readString();
    if (const auto& sink = FlashMessageSinks::current().voiceIntake)
        sink(text);
}

void WebSocket1VoiceHandlers::handleUserSetSpeaker(FlashBodyReader& body)
{
    LogUtils::i(QStringLiteral("[WebSocket1] 设置语音角色成功: ") + body.readString());
}

void WebSocket1AuthHandlers::handleLoginResponse(FlashBodyReader& body,
                                                 const WebSocket1MessageDispatcher::LoginReply& callback)
{
    // The non-throwing read lets a missing message be logged here; the callback is then not called
    // at all.
    const std::optional<QString> text = body.tryReadString();
    if (!text) {
        LogUtils::e(QStringLiteral("[WebSocket1] 登录响应解析失败：无法读取 message 字段"));
        return;
    }
    if (callback)
        callback(*text);
    LogUtils::i(QStringLiteral("登录信息返回:") + *text);
    // This second string is optional, and a reply without it is still complete.
    if (const std::optional<QString> uc = body.tryReadString())
        LogUtils::i(QStringLiteral("登录UC:") + *uc);
}

void WebSocket1AuthHandlers::handleTokenExpired()
{
    if (const auto& sink = FlashMessageSinks::current().tokenExpired)
        sink();
}

} // namespace app
