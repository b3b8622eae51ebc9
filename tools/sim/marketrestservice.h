#pragma once

#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace sim {

// The market REST services and the client configuration document. The document is a bare
// object on the files host; the market routes answer in the envelope. The route table keeps
// every call with its headers and its stamp; a route can be told to answer another status,
// a body that is not an object, or to wait.
class MarketRestService {
public:
    static constexpr const char* kConfigPath = "/files/app-configs.json";
    static constexpr const char* kTestConfigPath = "/files/app-configs-test.json";
    // The capital-flow series; its calls' stamps order it against the market socket's rooms.
    static constexpr const char* kVpmPath = "/qry_vpm_data";

    // How one route answers until it is cleared.
    struct Behaviour {
        int status = 200;        // the envelope status; for the document, the HTTP status
        QString message;         // the envelope message with a status other than 200
        bool nonObject = false;  // answer a JSON array instead
        bool noStatus = false;   // an envelope without "status"
        int waitMs = 0;          // answer after this long
        std::optional<ordered_json> data; // answer this data instead of the seeded one
    };

    MarketRestService();
    void install(RouteTable& routes);
    // The routes whose calls the table keeps.
    [[nodiscard]] static QStringList servedRoutes();

    // The seeded document: an order-book "exist" list, the VIP-indicator lists and two
    // futures-spot pairs.
    [[nodiscard]] static ordered_json seedConfig();
    // The capital-flow series of a target code: one value every 5 minutes over today and
    // yesterday up to now, newest first ("XAUUSD" only; others have none).
    [[nodiscard]] static ordered_json capitalFlowSeries(const QString& targetCode, qint64 nowSeconds);
    // The value of the series at a time, in US dollars.
    [[nodiscard]] static double capitalFlowAt(qint64 seconds);

    ordered_json config;
    QHash<QString, Behaviour> behaviours; // by path
    // The live walk's price of a pair for the order book (0: none, a fixed one is used).
    std::function<double(const QString& pair)> livePrice;
    // The web host: addresses in the document written "@web/..." are served as this host's.
    QString webBase = QStringLiteral("http://127.0.0.1");
    // Order-book replies held back per pair, in ms.
    QHash<QString, int> orderBookWaitMs;

private:
    [[nodiscard]] HttpReply answer(const HttpCall& call, const ordered_json& data);
    [[nodiscard]] HttpReply orderBookReply(const HttpCall& call);
    HttpReply holdOrderBook(const HttpCall& call);
    [[nodiscard]] HttpReply quoteHeader(const HttpCall& call);
    HttpReply setBehaviour(const HttpCall& call);
    [[nodiscard]] static HttpReply callList(const RouteTable& routes);
    HttpReply reset(RouteTable& routes);
    // Capital bombs and per-minute transactions of XAUUSD, XAGUSD and USOIL.
    [[nodiscard]] static ordered_json latestBombs(const HttpCall& call);
    [[nodiscard]] static ordered_json capitalFlowPage(const HttpCall& call);
    [[nodiscard]] static ordered_json bombHistory(const HttpCall& call);
};

} // namespace sim
