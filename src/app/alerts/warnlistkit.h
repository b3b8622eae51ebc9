#pragma once

#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace app {

// What the alert lists share: row texts, the grouping by symbol code, the symbol made from a
// code the symbol store does not know, and the small widgets of a row.
namespace warnlist {

// "价格大于 X", "价格小于 Y" or "价格上限达到 X，或下限达到 Y", with the symbol's decimals.
[[nodiscard]] QString priceRowText(const STWarn& warn, int decimals);
// Name and code before the first ".", exchange after the last "." (none without a dot).
[[nodiscard]] MarketCategoryMo symbolFromCode(const QString& fullCode);
// "KDJ指标(9,3,3)", "KDJ指标", or "未知指标(7)".
[[nodiscard]] QString indicatorName(const STIndexWarn& warn);

template <class T>
using Groups = QList<QPair<QString, QList<T>>>;

// Groups in the order their code is first met, items in list order; empty codes are left
// out and counted in skipped.
template <class T, class KeyOf>
[[nodiscard]] Groups<T> groupByCode(const QList<T>& items, KeyOf keyOf, int* skipped = nullptr)
{
    Groups<T> out;
    int skip = 0;
    for (const T& item : items) {
        const QString key = keyOf(item);
        if (key.isEmpty()) {
            ++skip;
            continue;
        }
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == key; });
        if (it == out.end())
            out.append({key, {item}});
        else
            it->second.append(item);
    }
    if (skipped)
        *skipped = skip;
    return out;
}

// The centred "您尚未设置预警哦".
QWidget* emptyText(QWidget* parent);
// The "已提醒" tag on the skin's primary colour.
QWidget* firedTag(QWidget* parent);
// The pencil with the tooltip "修改"; a tap runs onTap.
QWidget* editIcon(std::function<void()> onTap, QWidget* parent);
// The edit icon of the skin in use.
[[nodiscard]] QString editIconPath();
// A thin line between a group's header and its rows.
QWidget* divider(QWidget* parent);

// The symbol the store knows for a code, else one made from the code.
[[nodiscard]] MarketCategoryMo symbolFor(const QHash<QString, MarketCategoryMo>& known, const QString& code);

struct ListRow {
    QString text;
    bool fired = false;
    std::function<void()> onEdit;
};
struct ListGroup {
    QString code;
    MarketCategoryMo symbol;
    QList<ListRow> rows;
};
// The scrolling list both alert kinds show: per symbol a header, a line, then its rows.
QWidget* groupedList(const QList<ListGroup>& groups, QWidget* parent);

} // namespace warnlist
} // namespace app
