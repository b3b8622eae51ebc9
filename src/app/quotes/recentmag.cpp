/*
 * Keeps the recently opened symbols in memory and writes them to local storage after each
 * addition. Both public calls go through fillIfEmpty first, which reads the stored history or,
 * when that yields no rows, copies the hot stocks; once rows exist, storage is not read again.
 */
#include "app/quotes/recentmag.h"

#include "app/quotes/favoritemag.h"
#include "corekit/console.h"
#include "corekit/localstorageutil.h"

namespace app {
namespace {

void recentLine(const QString& text) { corekit::Console::out(QStringLiteral(" [RecentMag] ") + text); }

} // namespace

RecentMag& RecentMag::instance()
{
    static RecentMag mag;
    return mag;
}

FavoriteMag& RecentMag::favorites() const { return m_favorites ? *m_favorites : FavoriteMag::instance(); }

void RecentMag::fillIfEmpty()
{
    if (!m_rows.isEmpty())
        return;
    try {
        const std::optional<ordered_json> list = corekit::LocalStorageUtil::getList(QString::fromLatin1(kStoreKey));
        if (list && list->is_array() && !list->empty()) {
            m_rows = quoterows::readStored(*list, kMax);
            recentLine(QStringLiteral("本地加载最近浏览成功，数量: ") + QString::number(m_rows.size()));
        }
    } catch (const std::exception& e) {
        recentLine(QStringLiteral("本地加载最近浏览失败: ") + QString::fromUtf8(e.what()));
    }
    // Tested again because a stored list can be non-empty and still yield no usable row, or
    // reading may have thrown.
    if (!m_rows.isEmpty())
        return;
    const MineChooseList hot = favorites().hotStocks();
    for (const MineChooseRef& r : hot) {
        if (m_rows.size() >= kMax)
            break;
        m_rows << copyRow(*r);
    }
    recentLine(QStringLiteral("最近浏览数据拷贝完成，数量: ") + QString::number(m_rows.size()));
}

MineChooseList RecentMag::recentBrowse()
{
    fillIfEmpty();
    return m_rows;
}

void RecentMag::addRecentBrowse(const MineChooseRef& row)
{
    if (!row || row->codeWithEx().isEmpty())
        return;
    // Without this, the first addition after a start would overwrite the stored history with a
    // single row. Hot stocks standing in are saved along with the new row.
    fillIfEmpty();
    const QString full = row->codeWithEx();
    // Removing before prepending keeps each symbol once: opening C in A, B, C gives C, A, B.
    m_rows.removeIf([&](const MineChooseRef& r) { return r->codeWithEx() == full; });
    m_rows.prepend(row);
    if (m_rows.size() > kMax)
        m_rows.resize(kMax);
    recentLine(QStringLiteral("添加最近浏览: ") + row->name() + QStringLiteral(" (") + full + QLatin1Char(')'));
    try {
        corekit::LocalStorageUtil::setData(QString::fromLatin1(kStoreKey), quoterows::writeStored(m_rows));
    } catch (const std::exception& e) {
        recentLine(QStringLiteral("本地保存最近浏览失败: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace app
