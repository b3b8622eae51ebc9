#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/orderdistribution/orderdistributionchart.h"
#include "app/chart/orderdistribution/orderdistributiontimers.h"
#include "app/chart/pagestate.h"
#include "app/market/marketordermo.h"
#include "app/market/period.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app::chart {

// What the order panel needs of the chart view beside it. The chart view implements it;
// the panel registers for the main pane's reports and removes itself when it goes.
class OrderChartLink {
public:
    using BodyListener = std::function<void(const KLineMainBodyData&)>;
    virtual ~OrderChartLink() = default;
    // Called at once when the view already has body data and bars, then on every change.
    virtual void addOnKLineMainBodyDataChangedImmediately(const void* owner, BodyListener listener) = 0;
    virtual void removeOnKLineMainBodyDataChanged(const void* owner) = 0;
    // The chart controller's data holder: the line lists and the order-panel flag.
    virtual void setResistanceSupportLevels(const std::vector<double>& resistance, const std::vector<double>& support) = 0;
    virtual void setShowResistanceSupport(bool show) = 0;
    virtual void rebuildKline() = 0;
    // A cross-hair at that height at the chart's right end; none removes it.
    virtual void longPressByOrder(std::optional<QPointF> local) = 0;
};
// Looks the chart view up when needed: none once it is gone.
using OrderChartLinkLookup = std::function<OrderChartLink*()>;

// The pending-order panel beside the single chart: the update time, the distribution chart
// on the main pane's price scale, the long/short box of the pressed price and three
// resistance and support prices worked out from the order book. Non-members see an offer of
// the membership page instead.
class OrderDistributionContainer : public QWidget, public BaseState, public ChartParamsMixin {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kSmallFormHeight = 36;
    static constexpr int kLargeFormHeight = 129;

    struct TextMo {
        QString value;
        QString label;
    };
    struct LSPanelMo {
        double price = 0;
        double longVolume = 0;
        double shortVolume = 0;
    };
    enum class AnalysisForm { none, small, large };

    explicit OrderDistributionContainer(OrderChartLinkLookup chartLink, QWidget* parent = nullptr);
    ~OrderDistributionContainer() override;

    // Members only: asks for the order book of the current pair.
    void getMarketOrder();
    // Forgets the previous symbol's data and asks again.
    void refreshSymbol();
    // The secondary panes of the chart beside it; the analysis area follows them.
    void setSecondaryIndicator(const QStringList& secondary);
    void setupRS();
    void computeRS();
    void computeLSPanel();
    void dispose() override;

    // An order-book reply; one for another pair than the current one is dropped.
    void onMarketOrder(MarketOrderMo order);
    // A report of the chart's main pane; applied after the next frame when it differs.
    void onBodyData(const KLineMainBodyData& data);

    [[nodiscard]] const std::optional<KLineMainBodyData>& bodyData() const { return m_bodyData; }
    [[nodiscard]] const std::optional<MarketOrderMo>& marketOrder() const { return m_marketOrder; }
    [[nodiscard]] const QList<LevelMo>& levels() const { return m_levels; }
    [[nodiscard]] const std::array<std::array<TextMo, 2>, 3>& analyseRows() const { return m_analyseRows; }
    [[nodiscard]] const LSPanelMo& lsPanel() const { return m_lsPanel; }
    [[nodiscard]] AnalysisForm analysisForm() const;
    [[nodiscard]] bool showsPlaceholder() const;
    [[nodiscard]] bool isRegisteredWithChart() const { return m_registered; }
    // "更新于 HH:mm" while data are shown, else empty.
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] OrderDistributionChartWidget* chart() const { return m_chart; }
    [[nodiscard]] int smallFormPage() const { return m_page; }
    [[nodiscard]] QString currentPair() const;
    // Geometry of the parts, in panel coordinates (empty when hidden).
    [[nodiscard]] QRectF helpIconRect() const;
    [[nodiscard]] QRectF lsBoxRect() const;
    [[nodiscard]] QRectF analysisRect() const;
    [[nodiscard]] QRectF smallPrevRect() const;
    [[nodiscard]] QRectF smallNextRect() const;

    void turnSmallPage(int delta);

    // The shortest decimal text of a number, with ".0" for a whole one (2350 -> "2350.0").
    [[nodiscard]] static QString shortestDecimal(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutParts();
    void rebuild();
    void registerWithChart();
    void paintHeader(QPainter& p);
    void paintLsBox(QPainter& p);
    void paintAnalysis(QPainter& p);
    void paintRow(QPainter& p, const QRectF& r, int row, double inset);
    void paintPlaceholder(QPainter& p);
    [[nodiscard]] QRectF placeholderRect() const;
    [[nodiscard]] bool isVip() const;

    OrderChartLinkLookup m_chartLink;
    std::optional<KLineMainBodyData> m_bodyData;
    std::optional<KLineMainBodyData> m_pendingBody;
    std::optional<MarketOrderMo> m_marketOrder;
    QList<LevelMo> m_levels;
    std::array<std::array<TextMo, 2>, 3> m_analyseRows;
    LSPanelMo m_lsPanel;
    QStringList m_secondary;
    int m_page = 0;
    double m_pageOffset = 0; // animated page position
    bool m_registered = false;
    OrderDistributionChartWidget* m_chart = nullptr;
    QWidget* m_lsBox = nullptr;
    std::unique_ptr<OrderTimer> m_registerTimer;
    std::unique_ptr<OrderTimer> m_bodyTimer;
    std::unique_ptr<OrderTimer> m_rebuildKlineTimer;
    QVariantAnimation* m_pageAnimation = nullptr;
    QMetaObject::Connection m_skin;
};

} // namespace app::chart
