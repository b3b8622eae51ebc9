/*
 * Sends the community requests and turns what comes back into typed results or a PostError. A
 * public request builds its query, picks a Reader and goes through send to the shared HTTP client;
 * deleting, liking and commenting first check the session token and their input, and report a
 * problem through failSoon. Data of a successful reply passes through readData, a failure through
 * failureOf, and both use the same Reader. The public read methods run these steps on a reply
 * already in hand and throw where a request would call fail.
 */
#include "app/detail/post/postrepository.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/servicecall.h"
#include "app/core/session.h"
#include "app/core/utils.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/neterror.h"

#include <QCoreApplication>

namespace app::detail {

namespace {

constexpr const char* kDefaultSharedText = "QvPostSalt#13";

// The store is asked only once it is initialised. Before that, or with no stored value, the result
// is empty, and postComment sends and hashes that empty text.
QString udid()
{
    if (!corekit::LocalStorageUtil::store().isInitialised())
        return {};
    return corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString());
}

// Gives the type words for the error texts. Signed and unsigned integers share "int"; texts and
// objects fall to the default.
QString kindName(const ordered_json& v)
{
    switch (v.type()) {
    case ordered_json::value_t::null: return QStringLiteral("Null");
    case ordered_json::value_t::array: return QStringLiteral("List<dynamic>");
    case ordered_json::value_t::boolean: return QStringLiteral("bool");
    case ordered_json::value_t::number_float: return QStringLiteral("double");
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned: return QStringLiteral("int");
    default: return QStringLiteral("Object");
    }
}

// The words for a reply that is not an object, after what it was.
PostError notAnObject(const ordered_json& reply)
{
    // The text is parsed only to choose the words of the error; the parsed value is not used as a
    // result.
    if (reply.is_string()) {
        const corekit::JsonParseResult r = corekit::parseJsonText(reply.get<std::string>(), corekit::JsonLimits::network());
        if (!r.ok())
            return PostError{std::nullopt, QStringLiteral("FormatException: ") + r.errorText};
        // Text that does parse is reported by the kind it holds: the reply text "[1]" names
        // List<dynamic>. Like the parse failure above, this goes into clientText and carries no
        // code.
        return PostError{std::nullopt,
                         QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(kindName(r.value))};
    }
    // A reply that is not text takes the refusal form without a code, so toString wraps it as a
    // PostApiException. A reply of 3.5 ends in "double".
    return PostError::of(std::nullopt, QStringLiteral("接口返回非 JSON 对象：") + kindName(reply));
}

// Read anew for each request, so a change of session between two requests takes effect. Callers
// treat an empty token as not logged in.
QString tokenText()
{
    return Session::current().token();
}

// What one action reads from a reply's data (throwing PostError for a wrong shape), and the
// words of a refusal that brings none.
template <typename T>
struct Reader {
    // A plain function pointer lets a Reader be constexpr and be copied cheaply into the callbacks
    // of send.
    T (*read)(const ordered_json& data);
    // Copying a Reader copies only this pointer, so the text must outlive the request. The
    // requests here pass literals, which last as long as the program.
    const char* refused;
};

template <typename T>
T readData(const Reader<T>& reader, const ordered_json& data)
{
    try {
        return reader.read(data);
    } catch (const PostError&) {
        throw;
    } catch (const std::exception& e) {
        // Other standard exceptions keep only their what() text, so callers have a single error
        // type to handle.
        throw PostError{std::nullopt, QString::fromUtf8(e.what())};
    }
}

// The failure the one call handed back, as the views show it. The data's shape is tested
// before the status, so a refusal without the data it should carry fails on its shape.
template <typename T>
PostError failureOf(const std::exception_ptr& error, const Reader<T>& reader)
{
    // Rethrowing is how the type behind the pointer is found. Handlers are tried from the top, so
    // std::exception has to stay last or it would take the kinds derived from it.
    try {
        std::rethrow_exception(error);
    } catch (const corekit::ApiError& refusal) {
        try {
            (void)readData(reader, refusal.data());
        } catch (const PostError& shape) {
            // A post list refused with null data ends here: postList demands an array, and its
            // error replaces the refusal's code and message. Actions read by acted do not get
            // here, because acted accepts whatever the data is.
            return shape;
        }
        const QString message = refusal.message();
        // A negative code counts as no code: -1 shows as null, while 0 and 403 are kept. An empty
        // message gives way to the reader's own words.
        return PostError::of(refusal.code() < 0 ? OptInt() : OptInt(refusal.code()),
                             message.isEmpty() ? QString::fromUtf8(reader.refused) : message);
    } catch (const ReplyFormatError& e) {
        return notAnObject(e.reply());
    } catch (const corekit::NetError&) {
        return PostError{std::nullopt, QStringLiteral("HttpError: 网络请求失败")};
    } catch (const std::exception& e) {
        return PostError{std::nullopt, QString::fromUtf8(e.what())};
    }
}

// A whole reply read as the call reads it (a stored or a test reply).
template <typename T>
T readReply(const Reader<T>& reader, const ordered_json& reply)
{
    ordered_json data;
    try {
        data = ServiceCall::dataOf(ServiceFamily::Posts, reply);
    } catch (...) {
        // current_exception is valid only inside the handler, so the failure is translated here
        // before the new throw.
        throw failureOf(std::current_exception(), reader);
    }
    // Stays outside the try above, since an error from readData already has its final form.
    return readData(reader, data);
}

// Elements that are not objects are skipped: an array of one post, a 3 and a null gives one post.
// A post that throws while being read fails the whole list.
QList<PostModel> postList(const ordered_json& data)
{
    if (!data.is_array())
        throw PostError::of(std::nullopt, QStringLiteral("帖子接口 data 须为数组"));
    QList<PostModel> out;
    try {
        for (const auto& e : data)
            if (e.is_object())
                out << PostModel::fromJson(e);
    } catch (const corekit::jsonfield::FormatError& e) {
        // Caught here, ahead of the general handler in readData, to put the "FormatException: "
        // prefix before the text.
        throw PostError{std::nullopt, QStringLiteral("FormatException: ") + QString::fromUtf8(e.what())};
    }
    return out;
}

// Skips elements that are not objects, as postList does. An empty array is a valid reply and gives
// an empty list.
QList<PostCommentModel> comments(const ordered_json& data)
{
    if (!data.is_array())
        throw PostError::of(std::nullopt, QStringLiteral("评论接口 data 须为数组"));
    QList<PostCommentModel> out;
    for (const auto& e : data)
        if (e.is_object())
            out << PostCommentModel::fromJson(e);
    return out;
}

PostCommentModel newComment(const ordered_json& data)
{
    if (!data.is_object())
        throw PostError::of(std::nullopt, QStringLiteral("发评论接口 data 须为对象"));
    return PostCommentModel::fromJson(data);
}

// Ignores the data, so success depends on the reply's status alone.
bool acted(const ordered_json&) { return true; }

constexpr Reader<QList<PostModel>> kPostList{&postList, "帖子接口失败"};
constexpr Reader<QList<PostCommentModel>> kComments{&comments, "评论接口失败"};
constexpr Reader<PostCommentModel> kNewComment{&newComment, "发评论失败"};

// One request of the community service; its reply's data goes through the reader.
template <typename T>
void send(const QByteArray& method, ordered_json query, std::optional<ordered_json> body, QObject* context, Reader<T> reader,
          PostRepository::Done<T> done, PostRepository::Fail fail)
{
    ServiceRequest request{ServiceFamily::Posts, method, QStringLiteral("/"), std::move(query), std::move(body)};
    DioHttps::instance().call(
        std::move(request), context,
        [reader, done, fail](const ordered_json& data) {
            // The value is held outside the try so that done runs after it. A PostError thrown by
            // done is then not mistaken for a failed read and passed to fail.
            std::optional<T> value;
            try {
                value = readData(reader, data);
            } catch (const PostError& e) {
                if (fail)
                    fail(e);
                return;
            }
            if (done)
                done(std::move(*value));
        },
        [reader, fail](const std::exception_ptr& error) {
            // Both callbacks hold their own copy of fail, since either may need it. It is tested
            // first because calling an empty std::function throws.
            if (fail)
                fail(failureOf(error, reader));
        });
}

void act(const QByteArray& method, ordered_json query, const char* refused, QObject* context, PostRepository::Ok done,
         PostRepository::Fail fail)
{
    // Adapts a callback without arguments to the bool result of acted. The wrapping lambda is
    // itself never empty, so the test for an empty done has to sit inside it.
    send<bool>(method, std::move(query), std::nullopt, context, Reader<bool>{&acted, refused},
               [done = std::move(done)](bool) { if (done) done(); }, std::move(fail));
}

// Fails now, on the next turn of the loop, as a request would.
void failSoon(QObject* context, PostRepository::Fail fail, const QString& message)
{
    // The queued connection delays the callback until control is back in the event loop, even on
    // the same thread, so a caller can finish its own setup first. Without a context the
    // application object receives it; a context destroyed before delivery drops the call.
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), [fail = std::move(fail), message] {
        if (fail)
            fail(PostError::of(std::nullopt, message));
    }, Qt::QueuedConnection);
}

} // namespace

QList<PostModel> PostRepository::readPostList(const ordered_json& reply) { return readReply(kPostList, reply); }

QList<PostCommentModel> PostRepository::readComments(const ordered_json& reply) { return readReply(kComments, reply); }

void PostRepository::readAction(const ordered_json& reply, const char* refused)
{
    (void)readReply(Reader<bool>{&acted, refused}, reply);
}

PostCommentModel PostRepository::readNewComment(const ordered_json& reply) { return readReply(kNewComment, reply); }

QString PostRepository::sharedText()
{
    QString text = qEnvironmentVariable("QUVIO_COMMUNITY_SHARED_TEXT");
    // The store is consulted only when the environment gives nothing, and only once it is
    // initialised. An empty setting falls through to the default below.
    if (text.isEmpty() && corekit::LocalStorageUtil::store().isInitialised())
        text = corekit::LocalStorageUtil::getString(QStringLiteral("community_shared_text")).value_or(QString());
    if (text.isEmpty())
        text = QString::fromLatin1(kDefaultSharedText);
    // Registered before it is returned, so this precedes any use by a caller.
    corekit::LogUtils::registerSecret(text);
    return text;
}

// Joins the three parts without a separator, in this order: device "d1", content "hi" and shared
// text "s" hash as "d1his".
QString PostRepository::accessToken(const QString& deviceToken, const QString& content)
{
    return Utils::MD5(deviceToken + content + sharedText());
}

void PostRepository::fetchPostListBySymbol(const QString& maxId, const QString& symbol, QObject* context,
                                           Done<QList<PostModel>> done, Fail fail)
{
    ordered_json q = {{"action", "getBySymbol"}, {"symbol", symbol.toStdString()}, {"limit", "20"}};
    // The key is left out for an empty maxId instead of being sent empty.
    if (!maxId.isEmpty())
        q["max_id"] = maxId.toStdString();
    send(QByteArrayLiteral("GET"), std::move(q), std::nullopt, context, kPostList, std::move(done), std::move(fail));
}

void PostRepository::fetchPostComments(const QString& postId, QObject* context, Done<QList<PostCommentModel>> done, Fail fail)
{
    // Needs no session token, unlike the actions below. The limit goes out as the number 10, while
    // the post list sends its limit as text.
    ordered_json q = {{"action", "comments/v1"}, {"item_id", postId.toStdString()}, {"limit", kCommentLimit}};
    send(QByteArrayLiteral("GET"), std::move(q), std::nullopt, context, kComments, std::move(done), std::move(fail));
}

void PostRepository::deleteFeed(const QString& postId, QObject* context, Ok done, Fail fail)
{
    const QString token = tokenText();
    // The login test comes first, so an empty token together with an empty id reports the missing
    // login. In either case no request is sent.
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    // The token is registered before it enters the query, so the logger knows it by the time the
    // request is made.
    corekit::LogUtils::registerSecret(token);
    ordered_json q = {{"action", "removeFeed"}, {"sid", token.toStdString()}, {"id", postId.toStdString()}};
    act(QByteArrayLiteral("GET"), std::move(q), "删除帖子失败", context, std::move(done), std::move(fail));
}

void PostRepository::like(const QString& postId, QObject* context, Ok done, Fail fail)
{
    _postLikeAction(QStringLiteral("like"), postId, context, std::move(done), std::move(fail));
}

void PostRepository::unlike(const QString& postId, QObject* context, Ok done, Fail fail)
{
    _postLikeAction(QStringLiteral("unlike"), postId, context, std::move(done), std::move(fail));
}

// Shared by like and unlike, which differ only in the action word. Everything travels in the
// query; act sends no body.
void PostRepository::_postLikeAction(const QString& action, const QString& postId, QObject* context, Ok done,
                                     Fail fail)
{
    const QString token = tokenText();
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    corekit::LogUtils::registerSecret(token);
    ordered_json q = {{"action", action.toStdString()}, {"id", postId.toStdString()}, {"sid", token.toStdString()}};
    act(QByteArrayLiteral("POST"), std::move(q), "操作失败", context, std::move(done), std::move(fail));
}

void PostRepository::postComment(const QString& content, const QString& postId, const OptText& referId, QObject* context,
                                 Done<PostCommentModel> done, Fail fail)
{
    const QString token = tokenText();
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.trimmed().isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    // From here on the trimmed text is used for the empty test, the body and the hash, so "  hi "
    // is both sent and hashed as "hi".
    const QString text = content.trimmed();
    if (text.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("评论内容不能为空"));
    corekit::LogUtils::registerSecret(token);
    const QString device = udid().trimmed();
    // The hash must be built from the same device and text values that go into the body beside it;
    // changing one without the other would make them disagree.
    ordered_json body = {{"item_id", postId.toStdString()},
                         {"content", text.toStdString()},
                         {"device_token", device.toStdString()},
                         {"access_token", accessToken(device, text).toStdString()}};
    // A blank reference is treated like an absent one, and the key is left out.
    if (referId && !referId->trimmed().isEmpty())
        body["refer_id"] = referId->trimmed().toStdString();
    ordered_json q = {{"action", "postComment"}, {"sid", token.toStdString()}};
    send(QByteArrayLiteral("POST"), std::move(q), std::move(body), context, kNewComment, std::move(done), std::move(fail));
}

} // namespace app::detail
