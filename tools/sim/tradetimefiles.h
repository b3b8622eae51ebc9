#pragma once

namespace sim {

class SimServer;

// The service's trading-time tables on the files host, as the chart refreshes them:
// "/files/dealhawk/config/tradeTimeConf/dst_rule.csv" and ".../tradetime.csv".
void addTradeTimeFiles(SimServer& server);

// The served texts, for tests that compare what was stored.
[[nodiscard]] const char* simDstRuleCsv();
[[nodiscard]] const char* simTradeTimeCsv();

} // namespace sim
