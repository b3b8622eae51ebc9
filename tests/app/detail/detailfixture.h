/*
 * Makes symbols and market-detail configuration for tests. A ScopedDetailConfig copies the whole
 * process configuration, saves a variant with the detail section replaced or absent, and saves the
 * copy back when it is destroyed. The configuration is shared by the process, so guards that
 * overlap have to be nested, the later one ending first, or the wrong copy is restored last.
 */
#pragma once

#include "app/market/appconfigmo.h"
#include "app/market/configutil.h"
#include "app/market/marketdatamo.h"
#include "app/market/marketdetailconfigmo.h"

#include <gtest/gtest.h>

namespace detailtest {

inline app::MarketCategoryMo symbolOf(const char* code, const char* exchange, const QString& cn = {})
{
    // The code and exchange are read as Latin-1; a Chinese name goes in cn, which is already a
    // QString.
    app::MarketCategoryMo m;
    m.code = QString::fromLatin1(code);
    m.exchange = QString::fromLatin1(exchange);
    m.cn = cn;
    return m;
}

// Holds a market-detail section in the process configuration for the test's life.
class ScopedDetailConfig {
public:
    explicit ScopedDetailConfig(const ordered_json& section) : m_saved(app::ConfigUtil::configUtil().appConfig())
    {
        app::AppConfigMo c = m_saved;
        c.marketDetailConfig = app::MarketDetailConfigMo::fromJson(section);
        app::ConfigUtil::configUtil().saveAppConfig(c);
    }
    ScopedDetailConfig() : m_saved(app::ConfigUtil::configUtil().appConfig())
    {
        // Changes go into a second copy, so m_saved stays as it was for the destructor.
        app::AppConfigMo c = m_saved;
        c.marketDetailConfig.reset();
        app::ConfigUtil::configUtil().saveAppConfig(c);
    }
    ~ScopedDetailConfig() { app::ConfigUtil::configUtil().saveAppConfig(m_saved); }
    ScopedDetailConfig(const ScopedDetailConfig&) = delete;
    ScopedDetailConfig& operator=(const ScopedDetailConfig&) = delete;

private:
    app::AppConfigMo m_saved;
};

// Gold has every configured tab, silver pivot points only.
inline ordered_json everyTabSection()
{
    return ordered_json::parse(R"({
      "pivoting_point": ["XAU", "XAG"],
      "capital_flow_direction": {"corner": null, "enable_varieties": [
        {"orign": "XAUUSD.GOODS", "target": "XAUUSD", "target_code": "XAUUSD"}]},
      "dingpan_minipm": [{"code": "XAUUSD.GOODS", "name": "盯盘", "url": "http://127.0.0.1:1/dingpan"}],
      "qihuo": [{"name": "黄金", "config": {"tab": {"name": "黄金期货", "url": "http://127.0.0.1:1/qihuo"}}}]
    })");
}

} // namespace detailtest
