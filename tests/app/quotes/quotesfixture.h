#pragma once

#include "app/market/quotecachemanager.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/symbolutil.h"
#include "app/quotes/favoritemag.h"
#include "app/quotes/quotationdao.h"
#include "app/quotes/quotationpage.h"
#include "app/quotes/recentmag.h"
#include "app/quotes/quoterows.h"
#include "corekit/localstorageutil.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <vector>


namespace quotestest {

inline app::MarketCategoryMo symbol(const QString& cn, const QString& code, const QString& exchange, const QString& ntype,
                                    const QString& currency = QStringLiteral("USD"), const QString& dn = {})
{
    app::MarketCategoryMo s({cn, code, exchange});
    s.ntype = ntype;
    s.currency = currency;
    s.DN = dn;
    return s;
}

// Market types T0..T(n-1), each with one section of four symbols on its own exchange:
// the tabs [自选, 类型0, 类型1, ...], tab t + 1 showing C<t>0.E<t> .. C<t>3.E<t>.
inline app::MarketDataMo categoryData(int types)
{
    app::MarketDataMo d;
    d.allStock = QList<app::MarketCategoryMo>{};
    d.allType = QList<app::MarketTypeMo>{};
    for (int t = 0; t < types; ++t) {
        const QString ex = QStringLiteral("E%1").arg(t);
        for (int i = 0; i < 4; ++i)
            d.allStock->push_back(symbol(QStringLiteral("品种%1-%2").arg(t).arg(i), QStringLiteral("C%1%2").arg(t).arg(i), ex,
                                         QStringLiteral("FX")));
        app::MarketTypeChildMo section;
        section.showname = QStringLiteral("分区%1").arg(t);
        section.exchange = QStringList{ex + QStringLiteral("-FX")};
        app::MarketTypeMo type;
        type.name = QStringLiteral("类型%1").arg(t);
        type.list = QList<app::MarketTypeChildMo>{section};
        d.allType->push_back(type);
    }
    return d;
}

// The process-wide store holds these symbols (added once; the store keeps its first keys).
inline void installSharedSymbols()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    app::MarketDataMo data;
    data.allStock = QList<app::MarketCategoryMo>{
        symbol(QStringLiteral("浦发银行"), QStringLiteral("600000"), QStringLiteral("SH"), QStringLiteral("STOCK"), QStringLiteral("CNY")),
        symbol(QStringLiteral("平安银行"), QStringLiteral("000001"), QStringLiteral("SZ"), QStringLiteral("STOCK"), QStringLiteral("CNY")),
        symbol(QStringLiteral("沪深300"), QStringLiteral("IF"), QStringLiteral("CFFEX"), QStringLiteral("FUTURES"), QStringLiteral("CNY")),
        symbol(QStringLiteral("场外"), QStringLiteral("OTC1"), QStringLiteral("OTC"), QStringLiteral("ST_OTHER"), QStringLiteral("CNY")),
        symbol(QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS"), QStringLiteral("GOODS"), QStringLiteral("USD"),
               QStringLiteral("XAUUSD.GOODS")),
        symbol(QStringLiteral("黄金"), QStringLiteral("AU"), QStringLiteral("SHFE"), QStringLiteral("FUTURES"), QStringLiteral("CNY"),
               QStringLiteral("AU.沪金")),
    };
    data.allType = QList<app::MarketTypeMo>{};
    app::SymbolUtil::symbolUtil().saveMarketData(data);
}

// The app's quote singletons as a new process has them: the favourites and recent lists
// empty and unloaded, no quote registration of the page or the board, nothing sent. The real
// panels and the market socket read these; a test that uses them resets on entry and exit.
inline void resetAppQuotes()
{
    app::FavoriteMag::resetForTests();
    app::RecentMag::instance() = app::RecentMag();
    // Quotes a socket fed in would paint over the next test's own rows.
    app::QuoteCacheManager::instance().clear();
    app::QuoteSubscriptionManager& subs = app::QuoteSubscriptionManager::instance();
    subs.removeHolder(QString::fromLatin1(app::QuotationPage::kHolderKey));
    subs.removeHolder(QStringLiteral("board_other"));
    subs.setQuotationTabActive(true);
    subs.setQuotationTabActive(false); // sends the empty set now, so no old one is replayed
}

inline app::MineChooseRef row(const QString& name, const QString& full, int d = 2)
{
    return app::makeRow({name, app::codeOf(full), full, {}, d});
}

inline QStringList codes(const app::MineChooseList& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r->codeWithEx();
    return out;
}

inline void pump() { QTest::qWait(5); }

// The host window in the skin's page colour, as the app's pages paint it.
inline void groundInSkin(QWidget& w)
{
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, app::SkinMgr::background());
    w.setPalette(pal);
    w.setAutoFillBackground(true);
}

// Deferred steps under a clock the test moves.
struct FakeTimers {
    qint64 now = 0;
    std::vector<std::pair<qint64, std::function<void()>>> due;
    std::function<void(int, std::function<void()>)> schedule()
    {
        return [this](int ms, std::function<void()> fn) { due.push_back({now + ms, std::move(fn)}); };
    }
    void advance(qint64 ms)
    {
        const qint64 end = now + ms;
        while (true) {
            auto it = std::min_element(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            if (it == due.end() || it->first > end)
                break;
            now = it->first;
            auto fn = std::move(it->second);
            due.erase(it);
            fn();
        }
        now = end;
    }
};

// The DAO with canned replies; saves can be held and answered later.
class FakeDao : public app::QuotationDao {
public:
    std::optional<ordered_json> listReply;
    std::optional<ordered_json> configReply;
    std::optional<ordered_json> hotReply;
    bool holdSaves = false;
    std::deque<Reply> heldSaves;
    QStringList saved;
    QStringList urls;
    int listCalls = 0;
    int hotCalls = 0;

    void getUserConfigList(QObject*, Reply done) override
    {
        ++listCalls;
        done(listReply);
    }
    void saveUserConfig(const QString& config, QObject*, Reply done) override
    {
        saved << config;
        if (holdSaves)
            heldSaves.push_back(std::move(done));
        else
            done(ordered_json::object());
    }
    void requestConfigUrl(const QString& url, QObject*, Reply done) override
    {
        urls << url;
        done(configReply);
    }
    void getHotStocks(QObject*, Reply done) override
    {
        ++hotCalls;
        done(hotReply);
    }
    void releaseSave()
    {
        Reply r = std::move(heldSaves.front());
        heldSaves.pop_front();
        r(ordered_json::object());
    }
    // A config list naming marketChoose at a fixed address.
    void serveConfig(const ordered_json& list)
    {
        listReply = ordered_json::parse(R"({"data":[{"name":"other","url":"x"},{"name":"marketChoose","url":"http://cfg.test/ a"}]})");
        configReply = ordered_json(list.dump());
    }
};

inline ordered_json hotItems(int n)
{
    ordered_json items = ordered_json::array();
    for (int i = 0; i < n; ++i)
        items.push_back({{"code", "H" + std::to_string(i)}, {"exchange", "HOT"}, {"name", "热" + std::to_string(i)}, {"d", 2}});
    return items;
}

} // namespace quotestest
