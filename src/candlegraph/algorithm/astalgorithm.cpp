/*
 * Runs a computation over the chart's bars and a second bar list as a background job and puts the
 * results back on the bars. handle prepares the input, the job returns an Outcome, and the finish
 * step writes it through apply. m_seq ties these together: handle and reset both raise it, and a
 * result that carries another number is dropped.
 */
#include "candlegraph/algorithm/astalgorithm.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/util/errorutil.h"

#include "corekit/backgroundguard.h"

#include <stdexcept>

namespace candlegraph {
namespace {

// One hook shared by all instances; handle copies it before the job starts, so a later
// setWorkerHook affects only later runs.
AstAlgorithm::WorkerHook& workerHook()
{
    static AstAlgorithm::WorkerHook hook;
    return hook;
}

// A copy of the LP bar's prices and times with fresh records: the worker writes into it.
CandlePtr workerCopy(const CandleMo& c)
{
    auto out = std::make_shared<CandleMo>();
    out->time = c.time;
    out->updateTime = c.updateTime;
    out->high = c.high;
    out->open = c.open;
    out->low = c.low;
    out->close = c.close;
    out->volume = c.volume;
    out->precision = c.precision;
    return out;
}

// Carries a failure back as text, so that it can be thrown again inside guarded and recorded
// there.
struct Outcome {
    std::optional<AstLogic::Result> result;
    std::string error;
};

} // namespace

void AstAlgorithm::setWorkerHook(WorkerHook hook) { workerHook() = std::move(hook); }

AstAlgorithm::AstAlgorithm(KLineChartController* c, DataHolder* holder)
    : AbsAlgorithm(c, holder), astConfig(configHolder->astConfig), m_guard(std::make_unique<corekit::BackgroundGuard>())
{
}

AstAlgorithm::~AstAlgorithm() = default;

void AstAlgorithm::handle(Done done)
{
    // If run 4 is still working when run 5 starts, m_seq is 5 by the time 4 returns, and its
    // result is dropped. The early return below has raised the number too.
    const qint64 seq = ++m_seq;
    // The object serves many runs, so the config is read again in case the holder has swapped it.
    astConfig = configHolder->astConfig;
    dataLp.assign(dataHolder->lpCandles.rbegin(), dataHolder->lpCandles.rend());
    if (data.empty() || dataLp.empty()) {
        done();
        return;
    }
    // Built before the job starts, so the job reads its own values and not the chart's bars.
    std::vector<ordered_json> mainJson;
    mainJson.reserve(data.size());
    for (const CandlePtr& c : data)
        mainJson.push_back(c->toJson());
    AstLogic::Message message;
    message.seq = seq;
    message.period = dataHolder->period;
    message.dataLp.reserve(dataLp.size());
    for (const CandlePtr& c : dataLp)
        message.dataLp.push_back(workerCopy(*c));
    auto logic = std::make_shared<AstLogic>(*astConfig, std::move(mainJson));
    const WorkerHook hook = workerHook();

    m_guard->run(
        [logic, message = std::move(message), hook]() mutable {
            Outcome out;
            try {
                out.result = logic->handleIsolate(std::move(message));
            } catch (const std::exception& e) {
                out.error = e.what();
            }
            // The hook also runs after a failed run and then gets 0.
            if (hook)
                hook(out.result ? out.result->seq : 0);
            return out;
        },
        [this, done](Outcome out) {
            guarded([&] {
                if (!out.result)
                    throw std::runtime_error("supertrend run failed: " + out.error);
                // A newer run, or a reset, came after this one started.
                if (out.result->seq != m_seq)
                    return;
                apply(*out.result);
            });
            // Outside guarded, so the caller hears of a failed or dropped run as well.
            done();
        },
        [done] { done(); });
}

void AstAlgorithm::apply(AstLogic::Result& r)
{
    for (const CandlePtr& c : data) {
        // Bars are matched by time; one without a result gets null, which clears what an earlier
        // run left.
        const auto it = r.candles.find(c->time);
        const bool found = it != r.candles.end();
        c->setRecord(&CandleRecords::ast, found ? it->second->sharedRecord(&CandleRecords::ast) : nullptr);
        c->setRecord(&CandleRecords::astLp, found ? it->second->sharedRecord(&CandleRecords::astLp) : nullptr);
    }
    dataHolder->astObData = std::move(r.astObData);
    dataHolder->newestBullet = r.newestBullet;
    // Comes last, so the rebuild meets the new records and holder values.
    if (controller)
        controller->rebuildKline();
}

void AstAlgorithm::reset()
{
    // A run still in flight belongs to what was cleared.
    ++m_seq;
    dataHolder->newestBullet.reset();
    // Both lists date from the last run and are empty before the first, when only the holder's
    // values are cleared.
    for (const CandlePtr& c : data) {
        c->setRecord<AstMo>(&CandleRecords::ast, nullptr);
        c->setRecord<AstMo>(&CandleRecords::astLp, nullptr);
    }
    for (const CandlePtr& c : dataLp)
        c->setRecord<AstMo>(&CandleRecords::astLp, nullptr);
    dataHolder->astObData.clear();
}

} // namespace candlegraph
