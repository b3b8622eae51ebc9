/*
 * Passes the order panel's calls on to the chart view that the getter returns at that moment; with
 * no view a call has no effect on a chart. Adding and removing listeners also keeps m_tokens in
 * step, while the other calls go straight to the view or its chart controller.
 */
#include "app/chart/view/klineorderlink.h"

namespace app::chart {

KLineViewOrderLink::~KLineViewOrderLink()
{
    // Tokens are deleted even when no view is left to unregister them from.
    for (auto& [owner, token] : m_tokens) {
        if (KLineView* v = view())
            v->removeOnKLineMainBodyDataChanged(token);
        delete token;
    }
}

void KLineViewOrderLink::addOnKLineMainBodyDataChangedImmediately(const void* owner, BodyListener listener)
{
    KLineView* v = view();
    if (!v)
        return;
    // A second add by the same owner drops the old token first; otherwise the map entry would be
    // overwritten and the token leaked.
    removeOnKLineMainBodyDataChanged(owner);
    auto* token = new QObject;
    m_tokens[owner] = token;
    v->addOnKLineMainBodyDataChangedImmediately(token, std::move(listener));
}

void KLineViewOrderLink::removeOnKLineMainBodyDataChanged(const void* owner)
{
    const auto it = m_tokens.find(owner);
    if (it == m_tokens.end())
        return;
    QObject* token = it->second;
    m_tokens.erase(it);
    if (KLineView* v = view())
        v->removeOnKLineMainBodyDataChanged(token);
    // A view rebuilt since drops the gone token by itself.
    delete token;
}

void KLineViewOrderLink::setResistanceSupportLevels(const std::vector<double>& resistance,
                                                    const std::vector<double>& support)
{
    if (KLineView* v = view()) {
        // Only stores the levels; drawing them is left to a later rebuild.
        auto& holder = v->chartController().dataHolder();
        holder.resistanceLevels = resistance;
        holder.supportLevels = support;
    }
}

void KLineViewOrderLink::setShowResistanceSupport(bool show)
{
    KLineView* v = view();
    if (!v)
        return;
    bool& flag = v->chartController().dataHolder().isShowResistanceSupport;
    if (flag == show)
        return;
    flag = show;
    v->chartController().rebuildKline();
}

void KLineViewOrderLink::rebuildKline()
{
    if (KLineView* v = view())
        v->chartController().rebuildKline();
}

void KLineViewOrderLink::longPressByOrder(std::optional<QPointF> local)
{
    if (KLineView* v = view())
        v->longPressByOrder(local);
}

} // namespace app::chart
