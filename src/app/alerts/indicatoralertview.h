#pragma once

#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"
#include "uikit/widgets/basestate.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace app {

// The indicator tab of the alert panel: the five alertable indicators, each opening its
// editor for a VIP member and the VIP payment page for everyone else.
class IndicatorAlertView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kVipPaymentPath = "/vip_payment/index.html#/pc?p=desktop";

    explicit IndicatorAlertView(const MarketCategoryMo& symbol, QWidget* parent = nullptr);

    [[nodiscard]] static QStringList indicatorNames();
    // What a tap on a row does.
    void tapIndicator(const QString& name);

private:
    MarketCategoryMo m_symbol;
};

// The indicator tab of the alert list: every indicator alert the manager holds, grouped by
// symbol, each with its edit icon. It follows the manager's list notification and, before
// each paint, the manager's count.
class IndicatorWarnListWidget : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit IndicatorWarnListWidget(QWidget* parent = nullptr);

    [[nodiscard]] const QList<STIndexWarn>& shownCopy() const { return m_copy; }
    [[nodiscard]] const QHash<QString, MarketCategoryMo>& symbols() const { return m_symbols; }
    // What an edit icon does.
    void editWarn(const STIndexWarn& warn);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadWarnList();
    void rebuild();

    QList<STIndexWarn> m_copy;
    QHash<QString, MarketCategoryMo> m_symbols;
    QVBoxLayout* m_col = nullptr;
    QWidget* m_content = nullptr;
    bool m_reloadPosted = false;
};

} // namespace app
