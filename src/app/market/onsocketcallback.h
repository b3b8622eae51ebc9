#pragma once

#include "app/market/klinemo.h"
#include "app/market/marketrecords.h"
#include "app/market/quotemo.h"
#include "app/market/voltickmetainfomo.h"

#include <QList>
#include <QString>
#include <functional>

namespace app {

// The base of the chart K-line listeners; the listener is owned by its chart and removes
// itself from the socket layer before it dies.
class OnKLineCallback {
public:
    virtual ~OnKLineCallback() = default;
    std::function<void(const QString& fullCode, const QuoteMo& quote)> onAdvancedQuoteCallback;

    virtual void onAdvancedQuote(const QString& fullCode, const QuoteMo& quote)
    {
        if (onAdvancedQuoteCallback)
            onAdvancedQuoteCallback(fullCode, quote);
    }
    virtual void onFirstKLine(const QString& fullCode, int timeType, const QList<KLineMo>& bars) = 0;
    virtual void onKLineQuote(const QString& fullCode, int timeType, const KLineMo& bar) = 0;
    virtual void onGetHistoryFile(const QString& fullCode, int timeType, qint64 timestamp,
                                  const QList<KLineUrlMo>& files) = 0;
};

// A capital-bomb panel's two functions: the first snapshot of a code (newest first) and
// each update. Every callback hears every code and keeps its own.
struct OnVolTickCallback {
    std::function<void(const QString& fullCode, const QList<VolTickMetaInfoMo>& newestFirst)> onFirst;
    std::function<void(const QString& fullCode, const VolTickMetaInfoMo& tick)> onUpdate;
};

// Stock-watch events; declared for the protocol, no screen registers one.
struct OnStockWatchCallback {
    std::function<void(int kind, const QString& a, const QString& b)> onEvent;
};

} // namespace app
