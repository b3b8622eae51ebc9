/*
 * Fills a holder's alert list and its by-time index from a reply that comes back later through an
 * installed fetcher. A run finishes at once off a delta chart, re-indexes the held alerts while
 * they are recent enough, or sends a request. Each request remembers the sequence number and fetch
 * time set when it left, and its reply is applied only while the holder still shows both. The
 * callbacks then signal completion.
 */
#include "candlegraph/algorithm/deltaalgorithm.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/candle/deltadatamo.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/logutil.h"

#include "corekit/datetimeutil.h"

#include <QPointer>

#include <stdexcept>

namespace candlegraph {
namespace {

DeltaAlgorithm::Fetcher& fetcher()
{
    // Built on first use, so installing a fetcher does not depend on the order in which static
    // objects are initialised.
    static DeltaAlgorithm::Fetcher f;
    return f;
}

void enterAll(DataHolder& h)
{
    for (const auto& item : h.deltaItems)
        if (item)
            h.deltaItemByTime[item->klineTime.value_or(0)] = item;
}

} // namespace

void DeltaAlgorithm::setFetcher(Fetcher f) { fetcher() = std::move(f); }

bool DeltaAlgorithm::isDeltaChart(const DataHolder& h)
{
    return h.period == kDeltaPeriod && KLineGlobal::deltaConfigs().contains(h.fullCode);
}

void DeltaAlgorithm::reset()
{
    DataHolder& h = *dataHolder;
    if (isDeltaChart(h))
        return;
    // Raising the sequence is what makes a reply still out fail its check. A fetch time of 0 makes
    // the next run on a delta chart due at once.
    h.deltaItems.clear();
    h.deltaItemByTime.clear();
    h.deltaFetchTime = 0;
    ++h.deltaRequestSeq;
}

void DeltaAlgorithm::applyReply(DataHolder& h, const ordered_json& body)
{
    const auto it = body.is_object() ? body.find("data") : body.end();
    if (it == body.end() || !it->is_object())
        throw std::invalid_argument("delta: the reply has no data object");
    // Parsed into a local first, so a throw here leaves the holder's alerts and map as they were.
    DeltaDataMo mo = DeltaDataMo::fromJson(*it);
    h.deltaItems = mo.data ? std::move(*mo.data) : std::vector<std::shared_ptr<DeltaItemMo>>{};
    enterAll(h);
}

void DeltaAlgorithm::handle(Done done)
{
    DataHolder& h = *dataHolder;
    if (!isDeltaChart(h)) {
        done();
        return;
    }
    const qint64 now = corekit::DateTimeUtil::currentTimeMillis();
    // The absolute difference also makes a fetch due when the clock has been set back by the whole
    // interval or more.
    const bool due = h.isDeltaRequested || qAbs(now - h.deltaFetchTime) >= kRefetchMs;
    if (!due) {
        enterAll(h);
        if (controller)
            controller->rebuildKline();
        done();
        return;
    }
    if (!fetcher() || !controller) {
        // Nothing was asked, so the next computation tries again.
        LogUtil::e(QStringLiteral("no address for the delta alerts"), QStringLiteral("DeltaAlgorithm"));
        done();
        return;
    }

    // Set before the reply arrives, so a run in the meantime re-indexes instead of sending a
    // second request, unless the chart asks again.
    h.deltaFetchTime = now;
    h.isDeltaRequested = false;
    const quint64 seq = ++h.deltaRequestSeq;
    DataHolder* holder = dataHolder;
    QPointer<KLineChartController> owner = controller;
    // The controller is the context: a closed chart receives nothing. A reply for a state
    // that has passed (another symbol or period, a newer request) is dropped unseen.
    fetcher()(
        controller, ordered_json{{"limit", "20"}},
        [holder, owner, seq, now, done](const ordered_json& reply) {
            guarded([&] {
                // owner is tested first, so the raw holder pointer is not read once the controller
                // is gone. The return leaves only the inner lambda, so done still runs for a
                // dropped reply.
                if (!owner || holder->deltaRequestSeq != seq || holder->deltaFetchTime != now
                    || !isDeltaChart(*holder))
                    return;
                applyReply(*holder, reply);
                owner->rebuildKline();
            });
            done();
        },
        [done](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                ErrorUtil::instance().record(ErrorUtil::fromException(e));
            } catch (...) {
            }
            done();
        });
}

} // namespace candlegraph
