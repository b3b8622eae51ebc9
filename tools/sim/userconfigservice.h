#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QString>
#include <functional>

namespace sim {

// The user-configuration store: "/config/list" names each configuration of the signed-in
// user with an address of its own, a GET of that address serves the stored text, and
// "/config/save" stores one. Every call but the address itself checks "x-token",
// "x-version" "1.0.0" and "x-app-id"; the address is unguessable instead.
// "/__sim/userconfig/..." fails or holds the list or a save and shows what was saved.
class UserConfigService {
public:
    void install(RouteTable& routes);
    // Who holds a token (the server's); none: nobody.
    const Identity* identity = nullptr;
    // A token of one user, accepted besides the identity's (tests).
    void addToken(const QString& token, const QString& user) { m_tokens.insert(token, user); }
    // Seeds a stored configuration text.
    void setStored(const QString& user, const QString& name, const QString& text);
    [[nodiscard]] QString stored(const QString& user, const QString& name) const;
    [[nodiscard]] int saveCount(const QString& user) const { return m_saves.value(user); }

    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;

    enum class Mode { Ok, Fail, Hold, Malformed };
    Mode listMode = Mode::Ok;
    Mode saveMode = Mode::Ok;
    int holdMs = 3000;

private:
    // The store, and the controls.
    HttpReply list(const HttpCall& call);
    [[nodiscard]] HttpReply file(const HttpCall& call) const;
    HttpReply save(const HttpCall& call);
    HttpReply setModes(const HttpCall& call);
    [[nodiscard]] HttpReply savedReply(const HttpCall& call) const;

    [[nodiscard]] QString userOf(const HttpCall& call) const;
    [[nodiscard]] bool headersOk(const HttpCall& call) const;
    QString addressKey(const QString& user, const QString& name);

    QHash<QString, QString> m_tokens;                  // token -> user
    QHash<QString, QHash<QString, QString>> m_stored;  // user -> name -> text
    QHash<QString, QPair<QString, QString>> m_address; // key -> (user, name)
    QHash<QString, int> m_saves;
};

// "/market/gethots": the hot stocks, only with the market client's header set.
// "/__sim/hots?shape=" picks the reply shape: "data" (a list), "datalist" ("data"."list"),
// "list" (top-level), "text" ("data" a text).
class HotStocksService {
public:
    void install(RouteTable& routes);

    QString appId; // empty accepts any present
    QString shape = QStringLiteral("data");
    ordered_json items = ordered_json::array();
    int requests = 0;
    QList<QPair<QByteArray, QByteArray>> lastHeaders;
    QString lastRefusal; // why the last request was refused, empty when it was served

private:
    HttpReply hots(const HttpCall& call);
    HttpReply setShape(const HttpCall& call);
    [[nodiscard]] QString refusalOf(const HttpCall& call) const;
};

} // namespace sim
