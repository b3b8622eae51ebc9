#pragma once

#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QString>
#include <functional>

class QVBoxLayout;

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
    QHash<QString, qsizetype> at;
    int skip = 0;
    for (const T& item : items) {
        const QString key = keyOf(item);
        if (key.isEmpty()) {
            ++skip;
            continue;
        }
        const auto it = at.constFind(key);
        if (it == at.cend()) {
            at.insert(key, out.size());
            out.append({key, {item}});
        } else {
            out[*it].second.append(item);
        }
    }
    if (skipped)
        *skipped = skip;
    return out;
}

// The centred "您尚未设置预警哦".
QWidget* emptyText(QWidget* parent);
// The pencil with the tooltip "修改"; a tap runs onTap.
QWidget* editIcon(std::function<void()> onTap, QWidget* parent);
// The edit icon's box in a row: 16 px and 4 px around it.
inline constexpr int kEditIconBox = 24;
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
// One alert row, painted by itself: its text, the "已提醒" tag of a fired alert and the edit
// icon. The icon's hover box and its tooltip are built when the pointer first comes over the
// row, so a long list costs one widget per row.
class WarnRow : public QWidget {
    Q_OBJECT
public:
    explicit WarnRow(QWidget* parent = nullptr);
    void setRow(const ListRow& row);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool fired() const { return m_fired; }
    // The edit icon's hover box, built now if it is not yet.
    QWidget* editIcon();
    [[nodiscard]] bool hasEditIcon() const { return m_icon != nullptr; }
    [[nodiscard]] QRect iconRect() const;
    [[nodiscard]] QRect tagRect() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    bool m_fired = false;
    std::function<void()> m_onEdit;
    QWidget* m_icon = nullptr;
};

// The scrolling list both alert kinds show: per symbol a header, a line, then its rows (a
// fired one with its "已提醒" tag on the skin's primary colour). A new
// set of groups changes the shown ones in place: groups and rows that stay are kept and only
// their content is set again.
class GroupedList : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedList(QWidget* parent = nullptr);
    void setGroups(const QList<ListGroup>& groups);

private:
    struct Shown {
        QWidget* box = nullptr;
        QVBoxLayout* col = nullptr;
        QWidget* header = nullptr;
        MarketCategoryMo symbol;
        QList<WarnRow*> rows;
    };
    Shown makeGroup(const ListGroup& g);
    void setHeader(Shown& shown, const MarketCategoryMo& symbol, const QString& code);

    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyCol = nullptr;
    QHash<QString, Shown> m_groups;
    QStringList m_order;
};
QWidget* groupedList(const QList<ListGroup>& groups, QWidget* parent);
// Shows the groups in content: in place when it is a grouped list already, else in a new one
// that takes content's place in col.
void showGroups(QWidget*& content, const QList<ListGroup>& groups, QVBoxLayout* col, QWidget* parent);

} // namespace warnlist
} // namespace app
