#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// One symbol, the record quotes, charts, alerts and tabs pass around. Reading never fails:
// a key of the wrong kind keeps its default.
struct MarketCategoryMo {
    QString cn;       // display name
    QString code;
    QString currency;
    int decimal = 2;  // price decimals
    QString exchange;
    int isTrade = 0;  // "is_trade"
    QString ntype;    // "FUTURES", "ST_OTHER", ...
    QList<int> subclass;
    int effect = 0;
    bool isA = false;
    QString DN;       // display code, often code and suffix joined by "."

    struct Names {
        QString cn;
        QString code;
        QString exchange;
    };
    MarketCategoryMo() = default;
    explicit MarketCategoryMo(Names n) : cn(std::move(n.cn)), code(std::move(n.code)), exchange(std::move(n.exchange)) {}

    // Any JSON value; a non-object gives the defaults.
    [[nodiscard]] static MarketCategoryMo fromJson(const ordered_json& j);
    // The eleven keys in their stored order.
    [[nodiscard]] ordered_json toJson() const;

    // code "." exchange: a symbol's identity everywhere.
    [[nodiscard]] QString fullCode() const { return code + QLatin1Char('.') + exchange; }
    [[nodiscard]] QString codeWithEX() const { return fullCode(); }
    [[nodiscard]] const QString& dn() const { return DN; }
    // The first part of a two-part "DN", else the code.
    [[nodiscard]] QString _displayCode() const { return displayCodeOf(DN, code); }

    [[nodiscard]] static QString displayCodeOf(const QString& dn, const QString& code);
    bool operator==(const MarketCategoryMo&) const = default;
};

struct MarketExchangeMo {
    std::optional<QString> cn;
    std::optional<QString> name;
    // Throws corekit::jsonfield::FieldError on a key of the wrong kind.
    [[nodiscard]] static MarketExchangeMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A sub-group of a market type. "subclass" is accepted and not kept.
struct MarketTypeChildMo {
    QStringList exchange; // required
    std::optional<QString> icon;
    std::optional<QString> showname;
    [[nodiscard]] static MarketTypeChildMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// A market type: one tab of the quotes board.
struct MarketTypeMo {
    std::optional<QList<MarketTypeChildMo>> list;
    std::optional<QString> name;
    QStringList recommand; // required (spelled so on the wire)
    QList<MarketCategoryMo> recommendStockList;
    [[nodiscard]] static MarketTypeMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The whole symbol list.
struct MarketDataMo {
    std::optional<QList<MarketExchangeMo>> allExchange; // "all_exchange"
    std::optional<QList<MarketCategoryMo>> allStock;    // "all_stock"
    std::optional<QList<MarketTypeMo>> allType;         // "all_type"
    std::optional<QString> version;

    // Throws corekit::jsonfield::FieldError when a list element is not an object, a text key holds
    // another kind, or a type lacks "recommand" or a child "exchange".
    [[nodiscard]] static MarketDataMo fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The symbols that offer the capital-bomb indicator and its data.
struct Constant {
    [[nodiscard]] static const QStringList& bombConfigs();
};

} // namespace app
