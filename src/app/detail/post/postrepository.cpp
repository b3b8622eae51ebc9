#include "app/detail/post/postrepository.h"

#include "app/account/userinfomag.h"
#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/utils.h"
#include "app/market/domains.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QCoreApplication>

namespace app::detail {

namespace {

constexpr const char* kDefaultSharedText = "QvPostSalt#13";

QString udid()
{
    if (!corekit::LocalStorageUtil::store().isInitialised())
        return {};
    return corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString());
}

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

// The status test shared by every action.
void check(const ordered_json& map, const QString& defaultMessage)
{
    const PostStatus s = PostStatus::fromJson(map);
    if (s.isSuccess())
        return;
    const QString message = s.message.value_or(QString());
    throw PostError::of(s.status ? s.status : s.statusCode, message.isEmpty() ? defaultMessage : message);
}

QString tokenText()
{
    return UserInfoMag::instance().token();
}

// One request; the body goes through read, whose PostError (or record error) is the failure.
template <typename T>
void send(DioMethod method, ordered_json query, std::optional<ordered_json> body, QObject* context,
          std::function<T(const ordered_json&)> read, PostRepository::Done<T> done, PostRepository::Fail fail)
{
    DioOptions o;
    o.params = std::move(query);
    o.data = std::move(body);
    o.headers = PostRepository::_wbConnectHeaders();
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::Community, QStringLiteral("/")), method, std::move(o), context,
                                 [read = std::move(read), done = std::move(done), fail = std::move(fail)](std::optional<ordered_json> reply) {
                                     if (!reply) {
                                         if (fail)
                                             fail(PostError{std::nullopt, QStringLiteral("HttpError: 网络请求失败")});
                                         return;
                                     }
                                     std::optional<T> value;
                                     try {
                                         value = read(*reply);
                                     } catch (const PostError& e) {
                                         if (fail)
                                             fail(e);
                                         return;
                                     } catch (const std::exception& e) {
                                         if (fail)
                                             fail(PostError{std::nullopt, QString::fromUtf8(e.what())});
                                         return;
                                     }
                                     if (done)
                                         done(std::move(*value));
                                 });
}

// Fails now, on the next turn of the loop, as a request would.
void failSoon(QObject* context, PostRepository::Fail fail, const QString& message)
{
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), [fail = std::move(fail), message] {
        if (fail)
            fail(PostError::of(std::nullopt, message));
    }, Qt::QueuedConnection);
}

} // namespace

corekit::HeaderMap PostRepository::_wbConnectHeaders()
{
    corekit::HeaderMap h;
    const QString version = Domains::marketMsg.version;
    h.set(QStringLiteral("x-version"), version);
    h.set(QStringLiteral("x-app-id"), Domains::marketMsg.appId);
    h.set(QStringLiteral("User-Agent"), QStringLiteral("quvio_desktop_1.0.0"));
    h.set(QStringLiteral("x-udid"), udid());
    h.set(QStringLiteral("x-token"), tokenText());
    h.set(QStringLiteral("x-app-ver"), version);
    return h;
}

ordered_json PostRepository::_decodeBodyMap(const ordered_json& body)
{
    if (body.is_string()) {
        const corekit::JsonParseResult r = corekit::parseJsonText(body.get<std::string>(), corekit::JsonLimits::network());
        if (!r.ok())
            throw PostError{std::nullopt, QStringLiteral("FormatException: ") + r.errorText};
        if (!r.value.is_object())
            throw PostError{std::nullopt, QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(kindName(r.value))};
        return r.value;
    }
    if (body.is_object())
        return body;
    throw PostError::of(std::nullopt, QStringLiteral("接口返回非 JSON 对象：") + kindName(body));
}

QList<PostModel> PostRepository::readPostList(const ordered_json& body)
{
    const ordered_json map = _decodeBodyMap(body);
    const auto it = map.find("data");
    if (it == map.end() || !it->is_array())
        throw PostError::of(std::nullopt, QStringLiteral("帖子接口 data 须为数组"));
    QList<PostModel> out;
    try {
        for (const auto& e : *it)
            if (e.is_object())
                out << PostModel::fromJson(e);
    } catch (const corekit::jsonfield::FormatError& e) {
        throw PostError{std::nullopt, QStringLiteral("FormatException: ") + QString::fromUtf8(e.what())};
    }
    check(map, QStringLiteral("帖子接口失败"));
    return out;
}

QList<PostCommentModel> PostRepository::readComments(const ordered_json& body)
{
    const ordered_json map = _decodeBodyMap(body);
    const auto it = map.find("data");
    if (it == map.end() || !it->is_array())
        throw PostError::of(std::nullopt, QStringLiteral("评论接口 data 须为数组"));
    QList<PostCommentModel> out;
    for (const auto& e : *it)
        if (e.is_object())
            out << PostCommentModel::fromJson(e);
    check(map, QStringLiteral("评论接口失败"));
    return out;
}

PostStatus PostRepository::readStatus(const ordered_json& body, const QString& defaultMessage)
{
    const ordered_json map = _decodeBodyMap(body);
    check(map, defaultMessage);
    return PostStatus::fromJson(map);
}

PostCommentModel PostRepository::readNewComment(const ordered_json& body)
{
    const ordered_json map = _decodeBodyMap(body);
    const auto it = map.find("data");
    if (it == map.end() || !it->is_object())
        throw PostError::of(std::nullopt, QStringLiteral("发评论接口 data 须为对象"));
    const PostCommentModel c = PostCommentModel::fromJson(*it);
    check(map, QStringLiteral("发评论失败"));
    return c;
}

QString PostRepository::sharedText()
{
    QString text = qEnvironmentVariable("QUVIO_COMMUNITY_SHARED_TEXT");
    if (text.isEmpty() && corekit::LocalStorageUtil::store().isInitialised())
        text = corekit::LocalStorageUtil::getString(QStringLiteral("community_shared_text")).value_or(QString());
    if (text.isEmpty())
        text = QString::fromLatin1(kDefaultSharedText);
    corekit::LogUtils::registerSecret(text);
    return text;
}

QString PostRepository::accessToken(const QString& deviceToken, const QString& content)
{
    return Utils::MD5(deviceToken + content + sharedText());
}

void PostRepository::fetchPostListBySymbol(const QString& maxId, const QString& symbol, QObject* context,
                                           Done<QList<PostModel>> done, Fail fail)
{
    ordered_json q = {{"action", "getBySymbol"}, {"symbol", symbol.toStdString()}, {"limit", "20"}};
    if (!maxId.isEmpty())
        q["max_id"] = maxId.toStdString();
    send<QList<PostModel>>(DioMethod::Get, std::move(q), std::nullopt, context, &readPostList, std::move(done), std::move(fail));
}

void PostRepository::fetchPostComments(const QString& postId, QObject* context, Done<QList<PostCommentModel>> done, Fail fail)
{
    ordered_json q = {{"action", "comments/v1"}, {"item_id", postId.toStdString()}, {"limit", kCommentLimit}};
    send<QList<PostCommentModel>>(DioMethod::Get, std::move(q), std::nullopt, context, &readComments, std::move(done),
                                  std::move(fail));
}

void PostRepository::deleteFeed(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail)
{
    const QString token = tokenText();
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    corekit::LogUtils::registerSecret(token);
    ordered_json q = {{"action", "removeFeed"}, {"sid", token.toStdString()}, {"id", postId.toStdString()}};
    send<PostStatus>(DioMethod::Get, std::move(q), std::nullopt, context,
                     [](const ordered_json& b) { return readStatus(b, QStringLiteral("删除帖子失败")); }, std::move(done),
                     std::move(fail));
}

void PostRepository::like(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail)
{
    _postLikeAction(QStringLiteral("like"), postId, context, std::move(done), std::move(fail));
}

void PostRepository::unlike(const QString& postId, QObject* context, Done<PostStatus> done, Fail fail)
{
    _postLikeAction(QStringLiteral("unlike"), postId, context, std::move(done), std::move(fail));
}

void PostRepository::_postLikeAction(const QString& action, const QString& postId, QObject* context, Done<PostStatus> done,
                                     Fail fail)
{
    const QString token = tokenText();
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    corekit::LogUtils::registerSecret(token);
    ordered_json q = {{"action", action.toStdString()}, {"id", postId.toStdString()}, {"sid", token.toStdString()}};
    send<PostStatus>(DioMethod::Post, std::move(q), std::nullopt, context,
                     [](const ordered_json& b) { return readStatus(b, QStringLiteral("操作失败")); }, std::move(done),
                     std::move(fail));
}

void PostRepository::postComment(const QString& content, const QString& postId, const OptText& referId, QObject* context,
                                 Done<PostCommentModel> done, Fail fail)
{
    const QString token = tokenText();
    if (token.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("未登录"));
    if (postId.trimmed().isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("帖子 id 为空"));
    const QString text = content.trimmed();
    if (text.isEmpty())
        return failSoon(context, std::move(fail), QStringLiteral("评论内容不能为空"));
    corekit::LogUtils::registerSecret(token);
    const QString device = udid().trimmed();
    ordered_json body = {{"item_id", postId.toStdString()},
                         {"content", text.toStdString()},
                         {"device_token", device.toStdString()},
                         {"access_token", accessToken(device, text).toStdString()}};
    if (referId && !referId->trimmed().isEmpty())
        body["refer_id"] = referId->trimmed().toStdString();
    ordered_json q = {{"action", "postComment"}, {"sid", token.toStdString()}};
    send<PostCommentModel>(DioMethod::Post, std::move(q), std::move(body), context, &readNewComment, std::move(done),
                           std::move(fail));
}

} // namespace app::detail
