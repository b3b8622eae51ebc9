#pragma once

#include "app/core/collectdatamag.h"
#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/model/drawlinemo.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace app::chart {

class ChartTextButton;

// The manual tools' shown names; the chart view maps a tapped name back by the same table.
[[nodiscard]] QString drawLineDisplayName(candlegraph::DrawLineEnum e);
[[nodiscard]] std::optional<candlegraph::DrawLineEnum> drawLineFromDisplayName(const QString& name);

// One tool card of the drawing panel.
struct LineItemMo {
    QString icon; // asset path; empty: none
    QString name;
    bool isAi = false;
    bool isSelected = false;
};

// The "画线" popup's content: the AI drawings (switched on and off, configured by members)
// and the four manual tools, then "清空" (after a confirmation) and "隐藏"/"显示". Every action
// goes to a callback; the panel changes no chart state itself.
class DrawLinePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 600;
    struct Inputs {
        QString codeWithEx;
        candlegraph::AiVpcConfigMo vpcConfig;
        candlegraph::AiTrendConfigMo trendConfig;
        candlegraph::AiFibonacciConfigMo fibonacciConfig;
        QStringList aiDraws;
        bool isShowDrawLine = true;
        bool showAi = true;
        std::function<void(const QStringList& names)> aiDrawSelectedCall;
        std::function<void(const QString& name)> addDrawLineCall;
        std::function<void()> clearDrawCall;
        std::function<void(bool show)> showDrawLineCall;
        std::function<void(const candlegraph::AiVpcConfigMo&)> onVpcConfigConfirmCall;
        std::function<void(const candlegraph::AiTrendConfigMo&)> onTrendConfigConfirmCall;
        std::function<void(const candlegraph::AiFibonacciConfigMo&)> onFibonacciConfigConfirmCall;
    };
    // What the panel reaches outside itself; the app's services unless a test gives its own.
    struct Deps {
        std::function<bool()> isVip;
        std::function<void(const QString& id, const QString& url, const QString& title)> openWebView;
        using Usage = std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)>;
        Usage usage;
        // Opens an AI drawing's settings dialog (by its shown name) next to the panel.
        std::function<void(QWidget* context, const QString& name, DrawLinePanel* panel)> openAiSettings;
        // Closes the popup that holds the panel (after a confirmed clear).
        std::function<void()> closePopup;
    };

    DrawLinePanel(Inputs inputs, Deps deps = {}, QWidget* parent = nullptr);

    [[nodiscard]] const QList<LineItemMo>& aiItems() const { return m_aiItems; }
    [[nodiscard]] const QList<LineItemMo>& manualItems() const { return m_manualItems; }
    [[nodiscard]] bool isShow() const { return m_isShow; }
    [[nodiscard]] const Inputs& inputs() const { return m_in; }
    // The selected AI names in table order.
    [[nodiscard]] QStringList aiArrToSelectedArr() const;
    [[nodiscard]] QWidget* clearButton() const;
    [[nodiscard]] QWidget* showButton() const;
    [[nodiscard]] QList<QWidget*> cards() const;

    void tapAiItem(int index);
    void tapManualItem(int index);
    void tapAiSettings(int index);
    void tapClear();
    void tapShowHide();

    // The confirm callbacks of the three AI settings dialogs.
    void confirmVpc(const candlegraph::AiVpcConfigMo& c);
    void confirmTrend(const candlegraph::AiTrendConfigMo& c);
    void confirmFibonacci(const candlegraph::AiFibonacciConfigMo& c);

private:
    void recordEventData(const QString& name, bool enabled);
    void rebuild();

    Inputs m_in;
    Deps m_d;
    QList<LineItemMo> m_aiItems;
    QList<LineItemMo> m_manualItems;
    bool m_isShow;
    QList<QWidget*> m_cards;
    ChartTextButton* m_clear = nullptr;
    ChartTextButton* m_show = nullptr;
};

// The drawing usage event: code and exchange from "code.exchange", module "画线启用"/"画线停用".
void recordDrawEvent(const DrawLinePanel::Deps::Usage& usage, const QString& codeWithEx, const QString& name, bool enabled);

} // namespace app::chart
