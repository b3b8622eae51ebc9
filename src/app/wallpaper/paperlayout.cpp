/*
 * Works out what the calendar panel needs before it is painted: spacings, rectangles, text styles
 * and the week's entries sorted into lists. The spacings feed calculateLayout, and the resulting
 * content width is then needed by calculateFontSize to measure the brand text. Entry data takes
 * its own path, from seven dates through PaperWeekSource into lists of pointers that all aim into
 * one shared week.
 */
#include "app/wallpaper/paperlayout.h"

#include "app/wallpaper/paperweeksource.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QImageReader>

namespace app {

void LayoutParams::initialize(ScreenResolutionClass cls, bool highDpi)
{
    itemSpacingRatio = 0.2;
    groupSpacingRatio = highDpi ? 0.6 : 0.4;
    // The two widest classes keep a column gap of 24 beside 26 for the rest; the other classes use
    // one value for all four spacings.
    switch (cls) {
    case ScreenResolutionClass::ultra4k:
    case ScreenResolutionClass::ultraWide3200:
        titleSpacing = headerTop = panelInset = 26;
        columnSpacing = 24;
        break;
    case ScreenResolutionClass::high2560:
        titleSpacing = headerTop = panelInset = columnSpacing = 16;
        break;
    case ScreenResolutionClass::small1920:
    case ScreenResolutionClass::standard:
        titleSpacing = headerTop = panelInset = columnSpacing = 10;
        break;
    }
}

PaperCalendarData PaperCalendarData::fromDays(std::vector<std::vector<PaperCalendarModel>> days)
{
    // Pads or cuts the outer list to seven days, so the fixed indexes below stay in bounds.
    days.resize(7);
    PaperCalendarData data;
    // The week is moved to shared, const storage before any address is taken. Copies of the result
    // share it, so their raw pointers stay valid as long as one holder of days remains.
    auto held = std::make_shared<const std::vector<std::vector<PaperCalendarModel>>>(std::move(days));
    data.days = held;
    for (int i = 0; i < 5; ++i)
        for (const PaperCalendarModel& m : (*held)[i])
            data.weekdayEntries[i].append(&m);
    // Each weekend entry goes into its containers under one address, so an item from weekendList
    // can be tested against saturdayEntries or sundayEntries.
    for (const PaperCalendarModel& m : (*held)[5]) {
        data.saturdayEntries.insert(&m);
        data.weekendEntries.insert(&m);
        data.weekendList.append(&m);
    }
    for (const PaperCalendarModel& m : (*held)[6]) {
        data.sundayEntries.insert(&m);
        data.weekendEntries.insert(&m);
        data.weekendList.append(&m);
    }
    return data;
}

PaperCalendarData PaperCalendarData::fromWeek(const QList<QDateTime>& week)
{
    std::vector<std::vector<PaperCalendarModel>> days(7);
    // A week shorter than seven dates leaves the remaining days empty.
    for (int i = 0; i < 7 && i < week.size(); ++i) {
        const QList<PaperCalendarModel> list = PaperWeekSource::entriesOn(week[i].date().toString(QStringLiteral("yyyy-MM-dd")));
        days[i].assign(list.begin(), list.end());
    }
    return fromDays(std::move(days));
}

QList<QDateTime> paperWeekOf(const QDateTime& day)
{
    // Calendar days, not 24-hour steps: a week with a clock change keeps its dates.
    const QDate monday = day.date().addDays(1 - day.date().dayOfWeek());
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday steps back two days and a
    // Sunday six.
    QList<QDateTime> week;
    for (int i = 0; i < 7; ++i)
        week.append(QDateTime(monday.addDays(i), day.time()));
    return week;
}

PaperLayoutData LayoutCalculator::calculateLayout(double width, double height, const LayoutParams& params)
{
    PaperLayoutData d;
    // The panel hangs from the top right, 20 in from both edges. On a 1920 × 1080 screen it spans
    // x from 364 to 1900 and y from 20 to 992.
    d.panelRect = QRectF(QPointF(width - 20 - 0.8 * width, 20), QPointF(width - 20, 20 + 0.9 * height));
    const double inset = params.panelInset;
    d.contentRect = d.panelRect.adjusted(inset, inset, -inset, -inset);
    // Five columns have four gaps between them: a content width of 1516 with gaps of 10 gives
    // (1516 - 40) / 5 = 295.2.
    d.columnWidth = (d.contentRect.width() - 4 * params.columnSpacing) / 5;
    d.groupBoxWidth = d.columnWidth;
    d.columnCount = 5;
    return d;
}

PaperFontData LayoutCalculator::calculateFontSize(const QList<QDateTime>& week, const PaperLayoutData& layout,
                                                  WallPaperSettingMag& settings, const QString& logoPath)
{
    PaperFontData f;
    const QString dayFormat = QStringLiteral("yyyy年MM月dd日");
    // first() and last() need a non-empty list; an empty week leaves the title empty.
    if (!week.isEmpty())
        f.titleText = week.first().toString(dayFormat) + QStringLiteral(" - ") + week.last().toString(dayFormat)
                      + QStringLiteral("当周重要财经数据与事件");

    const WallpaperSetModel look = settings.loadSavedSettings();
    const double s = look.fontSize;
    corekit::LogUtils::i(QStringLiteral("实际使用字体大小:") + QString::number(s, 'f', 1));

    const double opacity = look.fontTransparency;
    auto style = [&](const QColor& colour, double alpha, double size, int weight) {
        PaperTextStyle st;
        st.color = paperColourAt(colour, alpha);
        st.fontSize = size;
        st.fontWeight = weight;
        st.height = 1.2;
        return st;
    };
    f.timeStyle = style(look.timeColor, opacity, s, 600);
    f.bodyStyle = style(look.bodyColor, opacity, s, 400);
    f.dateStyle = style(look.dateColor, opacity, s, 700);
    f.titleStyle = style(look.titleColor, opacity, s + 4, 700);
    // Sizes and opacities derive from the saved look: at size 14 the title is 18 and the brand 9,
    // the brand at 0.7 of the saved opacity.
    f.brandStyle = style(look.bodyColor, 0.7 * opacity, s - 5, 500);

    f.brandTextHeight = TextRenderer::getTextHeight(wallpaperBrandText(), f.brandStyle, layout.contentRect.width());

    QImageReader reader(logoPath);
    const QImage logo = reader.read();
    // A failed read is not fatal: logo stays null, which tells the drawing code to fall back to
    // text.
    if (logo.isNull())
        corekit::LogUtils::i(QStringLiteral("品牌图标加载失败，使用文字: ") + reader.errorString());
    else
        f.logo = logo;
    return f;
}

QString wallpaperBrandText()
{
    const QString env = qEnvironmentVariable("ORVANTA_WALLPAPER_BRAND");
    if (!env.isEmpty())
        return env;
    // A stored empty string counts the same as a missing one, so both reach the default.
    const QString stored = corekit::LocalStorageUtil::getString(QStringLiteral("wallpaper_brand_text")).value_or(QString());
    return stored.isEmpty() ? QStringLiteral("www.quvio.com") : stored;
}

} // namespace app
