#include "app/news/newrechandle.h"

#include "app/core/neighbours.h"
#include "app/calendar/calendarmoreless.h"
#include "app/news/flashvisibility.h"
#include "app/news/newscaches.h"
#include "app/news/newsmag.h"
#include "corekit/coreassert.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/textscan.h"
#include "platform/platform.h"

namespace app {

NewsSideEffects& NewsSideEffects::current()
{
    static NewsSideEffects s;
    return s;
}

bool NewRecHandle::hasMarkup(const QString& content)
{
    // A "<", at least one character that is not ">", then ">".
    if (!corekit::textscan::holds(content, u'<'))
        return false;
    for (qsizetype open = content.indexOf(u'<'); open >= 0; open = content.indexOf(u'<', open + 1)) {
        const qsizetype close = content.indexOf(u'>', open + 1);
        if (close < 0)
            return false;
        if (close > open + 1)
            return true;
    }
    return false;
}

bool NewRecHandle::insertFlashNews(const NewsModelPtr& item, NewsCategoryModel& category)
{
    CORE_ASSERT(item, return false);
    // A picture item keeps its markup on purpose (its row reads the picture from the record);
    // markup in any other content is refused.
    if (item->newsType != NewsType::eImageType && hasMarkup(item->content))
        return false;
    if (!category.addNews(item, true))
        return false;
    NewsModelCache::instance().add(item);
    return true;
}

NewsModelPtr NewRecHandle::handleUpdateNews(const NewsModelPtr& item, NewsCategoryModel& category)
{
    CORE_ASSERT(item, return nullptr);
    if (!category.updateNews(item))
        return nullptr;
    // Formed in one go: the list hears of every update twice while its category is on screen.
    corekit::LogUtils::i({u"数据list中修改某条快讯id:", item->id, u"：", item->content, u" : ",
                          item->time ? QStringView(*item->time) : QStringView()});
    return item; // what the list holds now in the updated place
}

void NewRecHandle::handleDeleteNews(const NewsModelPtr& item, NewsCategoryModel& category)
{
    CORE_ASSERT(item, return);
    category.removeNewsById(item->id);
}

QString NewRecHandle::notificationText(const NewsModel& item)
{
    QString text = item.content;
    if (item.newsType == NewsType::eDataContenType && item.calendarMol) {
        const CalendarDateModel& c = *item.calendarMol;
        auto v = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("--"); };
        const auto& seam = NewsSideEffects::current().calendarDisplayText;
        auto label = [&seam](const NewsModel& n) {
            return seam ? seam(n) : CalendarMoreLess::getDisplayText(n.calendarMol ? &*n.calendarMol : nullptr);
        };
        text += QStringLiteral("\n前值") + v(c.strPer) + QStringLiteral("  预期") + v(c.strExpected)
            + QStringLiteral("  公布") + v(c.strPub) + QStringLiteral("\n(") + label(item)
            + QStringLiteral(")");
    }
    return text;
}

void NewRecHandle::runAddNewsSideEffects(const NewsModel& item)
{
    const NewsSideEffects& fx = NewsSideEffects::current();
    if (fx.shouldRunUserSideEffects ? !fx.shouldRunUserSideEffects(item)
                                    : !FlashVisibilityPolicy::shouldRunUserSideEffects(item))
        return;
    if (item.newsType == NewsType::eDataContenType)
        Neighbours::calendar().updateRiliDate(item.toJson());
    const bool important = (item.calendarMol && item.calendarMol->iStarNum >= 3) || item.important > 0;
    // Read for every item added: kept until the settings change.
    thread_local corekit::JsonFileStore::KeptBool sound(QStringLiteral("bNewsSound"));
    if (sound.get(corekit::LocalStorageUtil::store()).value_or(false) && fx.playChime)
        fx.playChime();
    // Only an important item can notify: the setting is read for those alone.
    if (!important || !corekit::LocalStorageUtil::getBool(QStringLiteral("bNewsNotify")).value_or(false))
        return;
    const QString text = notificationText(item);
    if (fx.showNotification)
        fx.showNotification(item.title, text);
    else
        platform::Platform::instance().notifier().showToast(item.title, text);
}

void NewRecHandle::broadcastNewsModelToSubWindow(const NewsModel& item)
{
    SubWindowService& bridge = Neighbours::subWindows();
    static const QString kind = QString::fromLatin1(SubWindowService::kNewsKind);
    if (!bridge.reachesWindowsOfKind(kind))
        return; // the record's message is made only for a window it reaches
    try {
        bridge.broadcastMessageToKind(kind, QString::fromLatin1(kSubWindowMethod), item.toJson());
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("广播 newsModel 到子窗口失败: ") + QString::fromUtf8(e.what()));
    }
}

QList<NewsModelPtr> NewRecHandle::getQuvioNewsModelsForHandoff()
{
    NewsCategoryPtr main = NewsMag::instance().getCategoryModelById(NewsMag::instance().mainId());
    if (!main || main->newsList.isEmpty())
        return {};
    return main->newsList.mid(0, kHandoffLimit);
}

NewsModelPtr NewRecHandle::getQuvioLatestNewsModel()
{
    NewsCategoryPtr main = NewsMag::instance().getCategoryModelById(NewsMag::instance().mainId());
    if (!main || main->newsList.isEmpty())
        return nullptr;
    return main->newsList.first();
}

} // namespace app
