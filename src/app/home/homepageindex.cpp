/*
 * Maps the home tabs to the integers and labels used outside the enum, and back again. The way
 * from number to tab scans values() through value(), so a new tab has to be added to both before
 * it can be found. HomeMag keeps the current tab as such a bare number, in one shared instance
 * created on first use.
 */
#include "app/home/homepageindex.h"

namespace app {

const std::array<HomeTab, 7>& HomePageIndex::values()
{
    static const std::array<HomeTab, 7> all{HomeTab::news,     HomeTab::vip,      HomeTab::quotation,
                                            HomeTab::database, HomeTab::calendar, HomeTab::settings,
                                            HomeTab::login};
    return all;
}

int HomePageIndex::value(HomeTab tab)
{
    switch (tab) {
    case HomeTab::news: return 0;
    case HomeTab::vip: return 1;
    case HomeTab::quotation: return 2;
    case HomeTab::database: return 3;
    case HomeTab::calendar: return 4;
    case HomeTab::settings: return 5;
    case HomeTab::login: return 6;
    }
    return 0;
}

QString HomePageIndex::label(HomeTab tab)
{
    switch (tab) {
    case HomeTab::news: return QStringLiteral("快讯");
    case HomeTab::vip: return QStringLiteral("VIP专区");
    case HomeTab::quotation: return QStringLiteral("行情");
    case HomeTab::database: return QStringLiteral("数据库");
    case HomeTab::calendar: return QStringLiteral("日历");
    case HomeTab::settings: return QStringLiteral("设置");
    case HomeTab::login: return QStringLiteral("登录");
    }
    return {};
}

// A number outside 0 to 6, such as 7 or -1, matches no tab and gives nullopt, which
// fromValueOrDefault() turns into news.
std::optional<HomeTab> HomePageIndex::fromValue(int v)
{
    for (HomeTab t : values())
        if (value(t) == v)
            return t;
    return std::nullopt;
}

HomeTab HomePageIndex::fromValueOrDefault(int v) { return fromValue(v).value_or(HomeTab::news); }

HomeMag& HomeMag::instance()
{
    static HomeMag mag;
    return mag;
}

} // namespace app
