/*
 * Decides which category takes an item, and builds the texts, colours and day headers that the
 * feed shows. Most methods work from their arguments, the item cache or local storage; the one
 * state kept here is the set of stack ids behind the three stack methods. The day headers take
 * both their id and their text from formatDateWithWeekday, so a change to that format also changes
 * the ids that categories use to tell headers apart.
 */
#include "app/news/newsettingmag.h"

#include "app/news/newscaches.h"
#include "corekit/jsonfields.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/jsonflat.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>
#include <QTimeZone>

#include <cmath>

namespace app {

using namespace corekit::jsonfield;

namespace {
QSet<QString>& stack()
{
    // Built on first use and kept until the process ends; ids leave it only through removeStackID.
    static QSet<QString> s;
    return s;
}

} // namespace

bool NewSettingMag::mbIsAdd(const NewsModel& item, const NewsCategoryModel& category)
{
    // These refusals come before the plus-exclusive rule, so even a plus-exclusive item is refused
    // while the category has no ids or the item is a live stream.
    if (!category.acceptIds || category.acceptIds->empty() || item.liveStream)
        return false;
    const QList<qint64>* ids = &item.classifyIds;
    if (category.id == NewsMag::instance().mainId()) {
        if (item.isPlusExclusive())
            return true;
        ids = &item.channelIds;
    }
    const std::vector<qint64>& accept = *category.acceptIds;
    // One shared id is enough: an item with ids 3 and 8 fits a category that accepts 8 and 9.
    return std::any_of(ids->begin(), ids->end(),
                       [&accept](qint64 v) { return std::find(accept.begin(), accept.end(), v) != accept.end(); });
}

NewSettingMag::Existence NewSettingMag::checkIsExist(const QString& id)
{
    NewsModelPtr m = NewsModelCache::instance().lookup(id);
    return {m != nullptr, m};
}

double NewSettingMag::getFontSize()
{
    return corekit::LocalStorageUtil::getDouble(QStringLiteral("strFontSize")).value_or(15.0);
}

bool NewSettingMag::getStackIDFlag(const QString& id) { return stack().contains(id); }
void NewSettingMag::addStackID(const QString& id) { stack().insert(id); }
void NewSettingMag::removeStackID(const QString& id) { stack().remove(id); }

QString NewSettingMag::copyText(const NewsModel& item)
{
    const QString title = item.title.isEmpty() ? item.time.value_or(QString()) : item.title;
    QString body = item.content;
    if (item.newsType == NewsType::eDataContenType && item.calendarMol) {
        const CalendarDateModel& c = *item.calendarMol;
        // A value that is not set shows as dashes, one set to empty text shows as nothing. With
        // 2.1 before, no forecast and 2.3 published, the body ends in ": 前值2.1  预期--  公布2.3".
        auto v = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("--"); };
        body += QStringLiteral(": 前值") + v(c.strPer) + QStringLiteral("  预期") + v(c.strExpected)
            + QStringLiteral("  公布") + v(c.strPub);
    }
    return QStringLiteral("【") + title + QStringLiteral("】\n") + body + QStringLiteral("  (QuvioAPP)");
}

void NewSettingMag::copyNews(const NewsModel& item, const std::function<void()>& callback)
{
    // A process without a GUI application has no clipboard; the toast and the callback still run
    // there.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(copyText(item));
    corekit::ToastSink::show(corekit::ToastKind::Info, QStringLiteral("已成功复制快讯"));
    if (callback)
        callback();
}

QColor NewSettingMag::getHotColor(const QString& level, bool dark)
{
    QColor accent(dark ? 0xFF4267C2 : 0xFF5A82E6);
    accent.setAlphaF(0.2f);
    // The position in kHotLevels picks the colour: "沸" is at 2, and an unknown or empty level
    // gives -1 and so the pale accent. Reordering that list changes the colours here and in
    // getHotBgColor.
    switch (kHotLevels.indexOf(level)) {
    case 0: return QColor::fromRgba(dark ? 0xFFD49828 : 0xFFEDAA2D);
    case 1: return QColor::fromRgba(dark ? 0xFFE57234 : 0xFFFF7F3A);
    case 2: return QColor::fromRgba(dark ? 0xFFE55045 : 0xFFFF594D);
    case 3: return QColor::fromRgba(0xFFE24034);
    default: return accent;
    }
}

QColor NewSettingMag::getHotBgColor(const QString& level, bool dark)
{
    const int pos = kHotLevels.indexOf(level);
    if (pos < 0) {
        QColor accent(dark ? 0xFF4267C2 : 0xFF5A82E6);
        accent.setAlphaF(0.2f);
        return accent;
    }
    if (dark)
        return QColor::fromRgba(0xFF403E3D);
    // One entry for each level of kHotLevels, in the same order; a level added there needs one
    // here, or the index runs past the end.
    static const QRgb light[] = {0xFFFFFAE2, 0xFFFDF4E9, 0xFFFFF7F4, 0xFFFFF4F4};
    return QColor::fromRgba(light[pos]);
}

QString NewSettingMag::formatDateWithWeekday(const QDate& date)
{
    static const char* const days[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    auto pad = [](int n) { return n > 9 ? QString::number(n) : QStringLiteral("0") + QString::number(n); };
    // Qt counts Monday as 1 and Sunday as 7, so the remainder puts Sunday at 0, the first name of
    // the table.
    return pad(date.month()) + QStringLiteral("月") + pad(date.day()) + QStringLiteral("日 ")
        + QString::fromUtf8(days[date.dayOfWeek() % 7]);
}

QList<NewsModelPtr> NewSettingMag::insertDateHeadersExceptToday(const QList<NewsModelPtr>& items)
{
    static const QTimeZone beijing = QTimeZone(8 * 3600);
    // The items' days are Beijing days, so today is Beijing's too (the machine's own date
    // differs for hours of every day when its zone is another).
    const QDate today = corekit::Clock::now().toTimeZone(beijing).date();
    QList<NewsModelPtr> out;
    std::optional<QDate> lastHeader;
    for (const NewsModelPtr& item : items) {
        // Old headers are dropped and made anew, so a list that already went through here can be
        // passed again without doubling them. Null items go too, which lets callers read the
        // result unchecked.
        if (!item || item->newsType == NewsType::eVDateHeader)
            continue;
        const QDate day = item->sourceTime.toTimeZone(beijing).date();
        // Only the last header is compared, so the items must come grouped by day: today, A, A, B
        // gives today, header A, A, A, header B, B. Mixed days would repeat a header with the same
        // id.
        if (day != today && (!lastHeader || *lastHeader != day)) {
            auto header = std::make_shared<NewsModel>();
            header->newsType = NewsType::eVDateHeader;
            header->id = formatDateWithWeekday(day);
            header->time = header->id;
            header->sourceTime = item->sourceTime;
            out.append(header);
            lastHeader = day;
        }
        out.append(item);
    }
    return out;
}

} // namespace app
