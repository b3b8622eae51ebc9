/*
 * Answers the per-user config store (list, fetch, save) and the hot-stocks list over HTTP, with
 * control routes that change how they reply. A config call passes the header check, then has its
 * token turned into a user, and only then looks at the mode, so a refusal wins over a simulated
 * failure. Listing hands out random file addresses, and the file route resolves them back to a
 * user and a config name. Saves and listings share one in-memory store. The hot-stocks half checks
 * a stricter header set and can return its items in several JSON shapes.
 */
#include "userconfigservice.h"

#include "corekit/jsonfields.h"

#include <QRandomGenerator>
#include <QUrl>

namespace sim {
namespace {

QString modeText(UserConfigService::Mode m)
{
    switch (m) {
    case UserConfigService::Mode::Ok: return QStringLiteral("ok");
    case UserConfigService::Mode::Fail: return QStringLiteral("fail");
    case UserConfigService::Mode::Hold: return QStringLiteral("hold");
    case UserConfigService::Mode::Malformed: return QStringLiteral("malformed");
    }
    return {};
}

// Goes through modeText so each spelling is kept in one place; a new mode has to be added to that
// switch and to this list. Empty or unknown text gives nullopt, which setModes takes as "leave it
// as it is".
std::optional<UserConfigService::Mode> modeOf(const QString& text)
{
    for (auto m : {UserConfigService::Mode::Ok, UserConfigService::Mode::Fail, UserConfigService::Mode::Hold,
                   UserConfigService::Mode::Malformed})
        if (modeText(m) == text)
            return m;
    return std::nullopt;
}

HttpReply refused(const QString& why) { return HttpReply::json(ordered_json{{"status", 401}, {"message", corekit::toStd(why)}}, 401); }

} // namespace

// Creates the user's entry on first use and replaces a config of the same name. It doesn't touch
// the save count; save() raises that itself.
void UserConfigService::setStored(const QString& user, const QString& name, const QString& text)
{
    m_stored[user][name] = text;
}

// value() rather than operator[], so asking for an unknown user or name adds nothing to the store
// and gives a null string.
QString UserConfigService::stored(const QString& user, const QString& name) const
{
    return m_stored.value(user).value(name);
}

// Tokens held by this service win; others are passed to identity when one is set. An empty result
// means not signed in, and both list() and save() refuse it.
QString UserConfigService::userOf(const HttpCall& call) const
{
    const QByteArray token = call.header("x-token");
    if (token.isEmpty())
        return {};
    const QString direct = m_tokens.value(QString::fromUtf8(token));
    if (!direct.isEmpty())
        return direct;
    return identity ? identity->userOf(token) : QString();
}

// With appId unset, any non-empty x-app-id passes; once it is set, the header must equal it
// exactly.
bool UserConfigService::headersOk(const HttpCall& call) const
{
    const QByteArray id = call.header("x-app-id");
    return call.header("x-version") == "1.0.0" && !id.isEmpty() && (appId.isEmpty() || id == appId.toUtf8());
}

// Gives one key per user and config name: an existing pair is found by scanning the values, so
// repeated listings return the same address. New keys are two 64-bit random numbers in hex, drawn
// again if already taken.
QString UserConfigService::addressKey(const QString& user, const QString& name)
{
    for (auto it = m_address.cbegin(); it != m_address.cend(); ++it)
        if (it.value() == qMakePair(user, name))
            return it.key();
    QString key;
    do {
        key = QString::number(QRandomGenerator::global()->generate64(), 16) +
              QString::number(QRandomGenerator::global()->generate64(), 16);
    } while (m_address.contains(key));
    m_address.insert(key, qMakePair(user, name));
    return key;
}

// The store.

HttpReply UserConfigService::list(const HttpCall& call)
{
    if (!headersOk(call))
        return refused(QStringLiteral("bad headers"));
    const QString user = userOf(call);
    if (user.isEmpty())
        return refused(QStringLiteral("not signed in"));
    if (listMode == Mode::Fail)
        return HttpReply::json(ordered_json{{"status", 500}, {"message", "config list failed"}}, 500);
    if (listMode == Mode::Malformed)
        return HttpReply::json(ordered_json{{"data", "not a list"}});
    // Starts as an array so that a user with no configs gets [] and not null.
    ordered_json data = ordered_json::array();
    // The addresses are built on the Host the client called, so they lead back to the same host
    // and port.
    const QString host = QString::fromUtf8(call.header("Host"));
    const auto configs = m_stored.value(user);
    for (auto it = configs.cbegin(); it != configs.cend(); ++it) {
        const QString url = QStringLiteral("http://%1/config/file/%2").arg(host, addressKey(user, it.key()));
        data.push_back({{"name", corekit::toStd(it.key())}, {"url", corekit::toStd(url)}});
    }
    HttpReply r = HttpReply::json(ordered_json{{"status", 200}, {"message", "success"}, {"data", std::move(data)}});
    // The reply is complete at this point; Hold only postpones its sending by holdMs.
    if (listMode == Mode::Hold)
        r.delayMs = holdMs;
    return r;
}

// Checks neither headers nor token: the key alone picks user and config. The text is read at fetch
// time, so an address listed before a save returns the newly saved text. A key that list() never
// gave out is not found.
HttpReply UserConfigService::file(const HttpCall& call) const
{
    const auto it = m_address.constFind(call.rest);
    if (it == m_address.cend())
        return HttpReply::notFound();
    return HttpReply::text(stored(it->first, it->second).toUtf8(), 200, "application/json");
}

HttpReply UserConfigService::save(const HttpCall& call)
{
    if (!headersOk(call))
        return refused(QStringLiteral("bad headers"));
    const QString user = userOf(call);
    if (user.isEmpty())
        return refused(QStringLiteral("not signed in"));
    if (saveMode == Mode::Fail)
        return HttpReply::json(ordered_json{{"status", 500}, {"message", "save failed"}}, 500);
    const ordered_json body = call.json();
    const QString name = corekit::jsonfield::stringOf(body, "name").value_or(QString());
    // The contains() test has to come before body["config"], because operator[] on a const json
    // needs the key to exist. An empty config string is accepted; an empty name is not.
    if (name.isEmpty() || !body.contains("config") || !body["config"].is_string())
        return HttpReply::json(ordered_json{{"status", 400}, {"message", "name and config required"}}, 400);
    // Stored and counted before Hold sets its delay, so the new text can already be read back
    // while the client waits. Refused, failed and incomplete saves reach neither step.
    setStored(user, name, corekit::fromStd(body["config"].get<std::string>()));
    ++m_saves[user];
    HttpReply r = HttpReply::envelope(ordered_json::object());
    if (saveMode == Mode::Hold)
        r.delayMs = holdMs;
    return r;
}

// The controls.

// "?list=ok|fail|hold|malformed", "&save=...", "&holdMs=".
HttpReply UserConfigService::setModes(const HttpCall& call)
{
    // Each setting changes on its own: "?list=hold&holdMs=250" sets the list mode and the delay
    // and leaves the save mode alone. A missing, non-numeric or negative holdMs keeps the old
    // delay.
    if (auto m = modeOf(call.query.queryItemValue(QStringLiteral("list"))))
        listMode = *m;
    if (auto m = modeOf(call.query.queryItemValue(QStringLiteral("save"))))
        saveMode = *m;
    bool ok = false;
    const int ms = call.query.queryItemValue(QStringLiteral("holdMs")).toInt(&ok);
    if (ok && ms >= 0)
        holdMs = ms;
    return HttpReply::json(ordered_json{{"list", corekit::toStd(modeText(listMode))},
                                        {"save", corekit::toStd(modeText(saveMode))},
                                        {"holdMs", holdMs}});
}

// What a user has stored: "?user=" -> {"configs": {name: text}, "saves": n}.
HttpReply UserConfigService::savedReply(const HttpCall& call) const
{
    const QString user = call.query.queryItemValue(QStringLiteral("user"));
    ordered_json configs = ordered_json::object();
    const auto all = m_stored.value(user);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        configs[corekit::toStd(it.key())] = corekit::toStd(it.value());
    return HttpReply::json(ordered_json{{"configs", std::move(configs)}, {"saves", saveCount(user)}});
}

// The handlers capture this, so the service must outlive the routes' use of them. The file route
// is a prefix because the key follows it in the path.
void UserConfigService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/config/list"), [this](const HttpCall& c) { return list(c); });
    routes.addPrefix("GET", QStringLiteral("/config/file/"), [this](const HttpCall& c) { return file(c); });
    routes.add("POST", QStringLiteral("/config/save"), [this](const HttpCall& c) { return save(c); });
    routes.add("POST", QStringLiteral("/__sim/userconfig/mode"), [this](const HttpCall& c) { return setModes(c); });
    routes.add("GET", QStringLiteral("/__sim/userconfig/saved"), [this](const HttpCall& c) { return savedReply(c); });
}

// Served only to the market client's own header set; the first header that differs is the refusal.
QString HotStocksService::refusalOf(const HttpCall& call) const
{
    auto is = [&](const char* name, const char* value) { return call.header(name) == QByteArray(value); };
    const QByteArray id = call.header("x-app-id");
    const QByteArray host = call.header("Host");
    if (!is("User-Agent", "Quvio Android Client(v 6.34.3)"))
        return QStringLiteral("User-Agent");
    if (!is("x-version", "1.0"))
        return QStringLiteral("x-version");
    if (id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()))
        return QStringLiteral("x-app-id");
    if (call.header("x-udid").isEmpty())
        return QStringLiteral("x-udid");
    if (!call.header("x-app-ver").contains("_base_"))
        return QStringLiteral("x-app-ver");
    if (host.isEmpty() || host.contains(':'))
        return QStringLiteral("Host");
    if (call.header("Connection").compare("Keep-Alive", Qt::CaseInsensitive) != 0)
        return QStringLiteral("Connection");
    return {};
}

HttpReply HotStocksService::hots(const HttpCall& call)
{
    // Count and headers are recorded before the check, so refused calls show up too. lastRefusal
    // becomes empty again on the next accepted call.
    ++requests;
    lastHeaders = call.headers;
    lastRefusal = refusalOf(call);
    if (!lastRefusal.isEmpty())
        return HttpReply::json(ordered_json{{"status", 403}, {"message", corekit::toStd(lastRefusal)}}, 403);
    ordered_json body = ordered_json::object();
    body["status"] = 200;
    // "datalist" gives {"data":{"list":[...]}}, "list" puts the array at the top level, and "text"
    // sends a string where a list is expected. Any other shape puts the array straight into
    // "data".
    if (shape == QLatin1String("datalist"))
        body["data"] = {{"list", items}};
    else if (shape == QLatin1String("list"))
        body["list"] = items;
    else if (shape == QLatin1String("text"))
        body["data"] = "hot stocks";
    else
        body["data"] = items;
    return HttpReply::json(body);
}

// Without a shape the call changes nothing and just reports the current shape and request count.
HttpReply HotStocksService::setShape(const HttpCall& call)
{
    const QString s = call.query.queryItemValue(QStringLiteral("shape"));
    if (!s.isEmpty())
        shape = s;
    return HttpReply::json(ordered_json{{"shape", corekit::toStd(shape)}, {"requests", requests}});
}

void HotStocksService::install(RouteTable& routes)
{
    // Items set before install are kept. An empty array counts as unset here, so an empty list can
    // only be served by clearing items after install.
    if (items.empty())
        items = ordered_json::parse(R"([{"code":"XAUUSD","exchange":"GOODS","name":"现货黄金","d":2},
            {"code":"XAGUSD","exchange":"GOODS","name":"现货白银","d":3},
            {"code":"USOIL","exchange":"GOODS","name":"美原油","d":2},
            {"code":"EURUSD","exchange":"FXCM","name":"欧元美元","d":5}])");
    routes.add("GET", QStringLiteral("/market/gethots"), [this](const HttpCall& c) { return hots(c); });
    routes.add("POST", QStringLiteral("/__sim/hots"), [this](const HttpCall& c) { return setShape(c); });
}

} // namespace sim
