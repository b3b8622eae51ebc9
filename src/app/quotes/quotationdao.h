#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The board's three REST calls. Each delivers the reply body as the HTTP client decodes it
// (JSON, or a JSON text for a text body), or nothing when the request failed; the client has
// told the user then. Tests replace the calls by deriving.
class QuotationDao {
public:
    using Reply = std::function<void(std::optional<ordered_json> body)>;
    static constexpr const char* kMarketChoose = "marketChoose";

    virtual ~QuotationDao() = default;
    virtual void getUserConfigList(QObject* context, Reply done);
    // POST {"name":"marketChoose","config": text}.
    virtual void saveUserConfig(const QString& config, QObject* context, Reply done);
    // The configuration's own address, spaces removed, without headers.
    virtual void requestConfigUrl(const QString& url, QObject* context, Reply done);
    virtual void getHotStocks(QObject* context, Reply done);

    [[nodiscard]] static ordered_json saveBody(const QString& config);
};

} // namespace app
