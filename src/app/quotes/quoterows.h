#pragma once

#include "app/market/minechoosemo.h"
#include "corekit/json.h"

#include <QList>
#include <memory>

namespace app {

// Rows are shared: the managers own their lists, the lists show the same objects, and a
// quote changes a row in place.
using MineChooseRef = std::shared_ptr<MineChooseMo>;
using MineChooseList = QList<MineChooseRef>;

[[nodiscard]] MineChooseRef makeRow(MineChooseFields f);
// A new row with the same names and fresh "--" texts.
[[nodiscard]] MineChooseRef copyRow(const MineChooseMo& row);
[[nodiscard]] MineChooseRef rowOf(const struct MarketCategoryMo& symbol);

// The texts "name", "exchange" of a full code split at its first ".".
[[nodiscard]] QString exchangeOf(const QString& fullCode);
[[nodiscard]] QString codeOf(const QString& fullCode);

namespace quoterows {

// A number cut to its integer part, anything else 2.
[[nodiscard]] int decimalsOf(const ordered_json& v);
// "JSON kind" names of the console lines: Null, bool, int, double, String, List, Map.
[[nodiscard]] QString kindOf(const std::optional<ordered_json>& v);

// The settings-store rows: {"name","code","codeWithEx","d","dn"}; non-objects and rows
// without a full code are skipped; at most `limit` rows are taken when limit >= 0.
[[nodiscard]] MineChooseList readStored(const ordered_json& list, int limit = -1);
[[nodiscard]] ordered_json writeStored(const MineChooseList& rows);

// The server copy: {"name","code","exchangeCode","d","cur","t","codeWithEX"}; reading takes
// "codeWithEX" before "codeWithEx" and the display code from the symbol store.
[[nodiscard]] ordered_json writeServer(const MineChooseList& rows);
[[nodiscard]] MineChooseList readServer(const ordered_json& list);

// One hot-stocks item: {"code","exchange","name","d"}; absent when not an object or without
// code or exchange.
[[nodiscard]] MineChooseRef readHotItem(const ordered_json& item);

} // namespace quoterows
} // namespace app
