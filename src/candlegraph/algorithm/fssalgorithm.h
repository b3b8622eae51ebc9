#pragma once

#include "candlegraph/algorithm/absalgorithm.h"

namespace candlegraph {

// The futures-spot spread "期现价差": per bar, the paired series' close at the bar's time
// minus the bar's close, into fss. Kept for the chart's life and updated bar by bar; a
// written spread is only ever overwritten, never cleared.
class FssAlgorithm final : public AbsAlgorithm {
public:
    using AbsAlgorithm::AbsAlgorithm;

    // The chart's symbol is one of KLineGlobal::fssConfigs, letter case ignored.
    [[nodiscard]] bool qualifies() const;

protected:
    // The spread of every shown bar.
    void handle(Done done) override;
    void handleData(const CandleList& list) override;
    // An older page, newest first: walked from its oldest bar up to the first one that
    // already has a spread.
    void handleMoreData(const CandleList& page) override;
    void handleAddOrUpdate(const CandlePtr& candle) override;

private:
    void spread(CandleMo& candle) const;
};

} // namespace candlegraph
