#pragma once

#include "app/chart/orderdistribution/orderdistributioncontainer.h"
#include "app/chart/view/klineview.h"

#include <QObject>
#include <functional>
#include <map>

namespace app::chart {

// The chart view as the order panel beside it sees it. The view behind it is looked up on
// every call (it may be rebuilt); each panel's body-data listener is held under a token the
// link owns, so removing it, or the link going, leaves nothing registered on the view.
class KLineViewOrderLink : public OrderChartLink {
public:
    explicit KLineViewOrderLink(std::function<KLineView*()> view) : m_view(std::move(view)) {}
    ~KLineViewOrderLink() override;
    KLineViewOrderLink(const KLineViewOrderLink&) = delete;
    KLineViewOrderLink& operator=(const KLineViewOrderLink&) = delete;

    void addOnKLineMainBodyDataChangedImmediately(const void* owner, BodyListener listener) override;
    void removeOnKLineMainBodyDataChanged(const void* owner) override;
    void setResistanceSupportLevels(const std::vector<double>& resistance, const std::vector<double>& support) override;
    void setShowResistanceSupport(bool show) override;
    void rebuildKline() override;
    void longPressByOrder(std::optional<QPointF> local) override;

    [[nodiscard]] KLineView* view() const { return m_view ? m_view() : nullptr; }
    [[nodiscard]] int listenerCount() const { return int(m_tokens.size()); }

private:
    std::function<KLineView*()> m_view;
    std::map<const void*, QObject*> m_tokens;
};

} // namespace app::chart
