/*
 * Checks the numbers that come before any painting: spacing per screen class, panel and column
 * geometry, text styles, the week's dates and the brand text. A test makes settings for a screen
 * size, initializes the parameters of a layout manager and then asks it for the layout and the
 * font data, in that order. The logo test goes one step further and paints the brand alone, to
 * show that text replaces a picture that cannot be loaded.
 */
#include "wallpapertestkit.h"

#include "corekit/logutils.h"

namespace {

using app::LayoutParams;
using app::ScreenResolutionClass;
using app::WallpaperLayoutMag;
using app::WallPaperSettingMag;

using PaperLayoutTest = wallpapertest::WallpaperTest;

TEST_F(PaperLayoutTest, FullHdStandardDpiGeometry)
{
    WallPaperSettingMag settings(1920, 1080);
    WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams();
    const LayoutParams& p = mag.layoutParams;
    EXPECT_EQ(p.columnSpacing, 10);
    EXPECT_EQ(p.titleSpacing, 10);
    EXPECT_EQ(p.headerTop, 10);
    EXPECT_EQ(p.panelInset, 10);
    EXPECT_DOUBLE_EQ(p.itemSpacingRatio, 0.2);
    EXPECT_DOUBLE_EQ(p.groupSpacingRatio, 0.4);

    // The panel takes 80% of the width and 90% of the height and ends 20 from the right: 1900 −
    // 1536 = 364 on the left, 20 + 972 = 992 at the bottom. The inset of 10 gives the content
    // rectangle. Its width of 1516 less four gaps of 10, divided by five columns, is 295.2.
    const app::PaperLayoutData d = mag.calculateLayout(1920, 1080);
    EXPECT_DOUBLE_EQ(d.panelRect.left(), 364);
    EXPECT_DOUBLE_EQ(d.panelRect.right(), 1900);
    EXPECT_DOUBLE_EQ(d.panelRect.top(), 20);
    EXPECT_DOUBLE_EQ(d.panelRect.bottom(), 992);
    EXPECT_EQ(d.contentRect, QRectF(QPointF(374, 30), QPointF(1890, 982)));
    EXPECT_DOUBLE_EQ(d.columnWidth, 295.2);
    EXPECT_DOUBLE_EQ(d.groupBoxWidth, d.columnWidth);
    EXPECT_EQ(d.columnCount, 5);
}

TEST_F(PaperLayoutTest, Ultra4kHighDpiGeometry)
{
    // The flag is static and is set before the settings and the parameters are made, since the
    // spacing is worked out from them.
    app::ScreenInfo::isHighDpi = true;
    WallPaperSettingMag settings(3840, 2160);
    WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams();
    const LayoutParams& p = mag.layoutParams;
    EXPECT_EQ(p.columnSpacing, 24);
    EXPECT_EQ(p.titleSpacing, 26);
    EXPECT_EQ(p.headerTop, 26);
    EXPECT_EQ(p.panelInset, 26);
    EXPECT_DOUBLE_EQ(p.itemSpacingRatio, 0.2);
    EXPECT_DOUBLE_EQ(p.groupSpacingRatio, 0.6);
    ASSERT_TRUE(mag.weekendGroupPainter);
    // The weekend painter keeps its own copy of the ratio, so initializing the parameters has to
    // hand it over as well.
    EXPECT_DOUBLE_EQ(mag.weekendGroupPainter->groupSpacingRatio, 0.6);

    // The same proportions on the larger screen: 3820 − 3072 = 748 on the left and 20 + 1944 =
    // 1964 at the bottom. Columns are (3072 − 2 × 26 − 4 × 24) / 5 = 584.8 wide.
    const app::PaperLayoutData d = mag.calculateLayout(3840, 2160);
    EXPECT_DOUBLE_EQ(d.panelRect.left(), 748);
    EXPECT_DOUBLE_EQ(d.panelRect.right(), 3820);
    EXPECT_DOUBLE_EQ(d.panelRect.top(), 20);
    EXPECT_DOUBLE_EQ(d.panelRect.bottom(), 1964);
    EXPECT_NEAR(d.columnWidth, 584.8, 1e-9);
}

TEST_F(PaperLayoutTest, OtherClassesSpacing)
{
    struct Row {
        ScreenResolutionClass cls;
        double gap;
        double others;
    };
    for (const Row& r : {Row{ScreenResolutionClass::ultraWide3200, 24, 26}, Row{ScreenResolutionClass::high2560, 16, 16},
                         Row{ScreenResolutionClass::standard, 10, 10}}) {
        LayoutParams p;
        p.initialize(r.cls, false);
        EXPECT_EQ(p.columnSpacing, r.gap);
        EXPECT_EQ(p.panelInset, r.others);
        EXPECT_EQ(p.headerTop, r.others);
        EXPECT_EQ(p.titleSpacing, r.others);
    }
}

TEST_F(PaperLayoutTest, TitleStylesAndBrandHeight)
{
    wallpapertest::ScopedFixedMetrics metrics;
    WallPaperSettingMag settings(1600, 900); // standard: default 14
    WallpaperLayoutMag mag(settings);
    mag.initializeLayoutParams();
    const QList<QDateTime> week = app::paperWeekOf(QDateTime(QDate(2025, 3, 6), QTime(23, 59)));
    const app::PaperFontData f = mag.calculateFontSize(week, mag.calculateLayout(1600, 900));
    EXPECT_EQ(f.titleText, QStringLiteral("2025年03月03日 - 2025年03月09日当周重要财经数据与事件"));

    struct Row {
        const char* name;
        // A reference into the font data, which therefore has to outlive the table.
        const app::PaperTextStyle& style;
        double size;
        int weight;
        QRgb colour;
        int alpha;
    };
    // The title is the base 14 plus 4. Alpha 204 is 255 × 0.8, and the brand's 143 matches 70% of
    // that, 142.8 rounded up.
    const Row rows[] = {
        {"time", f.timeStyle, 14, 600, 0xF58018, 204}, {"body", f.bodyStyle, 14, 400, 0xFFFFFF, 204},
        {"date", f.dateStyle, 14, 700, 0xFFFFFF, 204}, {"title", f.titleStyle, 18, 700, 0xFFFFFF, 204},
        {"brand", f.brandStyle, 9, 500, 0xFFFFFF, 143},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.style.fontSize, r.size);
        EXPECT_EQ(r.style.fontWeight, r.weight);
        // QColor::rgb() fills in an alpha of 255, so the mask leaves just the colour; the real
        // alpha is compared on the next line.
        EXPECT_EQ(r.style.color.rgb() & 0xFFFFFF, r.colour);
        EXPECT_EQ(r.style.color.alpha(), r.alpha);
        EXPECT_EQ(r.style.letterSpacing, 1.0);
        EXPECT_EQ(r.style.wordSpacing, 1.0);
        EXPECT_EQ(r.style.height, 1.2);
    }
    // One 1.2-high line of 9-unit text on the fixed metrics.
    EXPECT_DOUBLE_EQ(f.brandTextHeight, 1.2 * 9);
    EXPECT_FALSE(f.logo.isNull());
}

TEST_F(PaperLayoutTest, MissingLogoLeavesTextAloneWithOneFailureLine)
{
    WallPaperSettingMag settings(1920, 1080);
    WallpaperLayoutMag mag(settings);
    mag.logoPath = QStringLiteral(":/assets/image/no_such_logo.png");
    mag.initializeLayoutParams();
    const QString failure = QStringLiteral("品牌图标加载失败，使用文字: ");
    // The pending log may already hold this line from earlier work, so the test compares counts
    // before and after instead of expecting exactly one.
    const qsizetype before = corekit::LogUtils::pendingText().count(failure);
    const app::PaperLayoutData layout = mag.calculateLayout(1920, 1080);
    const app::PaperFontData f = mag.calculateFontSize(wallpapertest::fixtureWeek(), layout);
    EXPECT_TRUE(f.logo.isNull());
    EXPECT_EQ(corekit::LogUtils::pendingText().count(failure) - before, 1);

    app::PaperDrawRecord record;
    app::PaperCanvasData canvas(1920, 1080);
    canvas.record = &record;
    mag.brandPainter.draw(canvas, f.brandStyle, layout.contentRect, f.logo, f.brandTextHeight);
    EXPECT_TRUE(record.shapesOf(QStringLiteral("logo")).empty());
    const app::PaperDrawRecord::Text* brand = record.findText(QStringLiteral("www.quvio.com"));
    ASSERT_TRUE(brand);
    // Without the logo the brand text itself ends in the bottom right corner of the content.
    EXPECT_NEAR(brand->pos.x() + brand->size.width(), layout.contentRect.right(), 0.5);
    EXPECT_NEAR(brand->pos.y() + brand->size.height(), layout.contentRect.bottom(), 0.5);
}

TEST_F(PaperLayoutTest, WeekDaysAreCalendarDaysAcrossAClockChange)
{
    testkit::ScopedTimeZone zone("Europe/Berlin");
    // The week of the spring change: Sunday 30 March 2025 has 23 hours.
    const QList<QDateTime> week = app::paperWeekOf(QDateTime(QDate(2025, 3, 30), QTime(23, 30)));
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week.first().date(), QDate(2025, 3, 24));
    EXPECT_EQ(week.last().date(), QDate(2025, 3, 30));
}

TEST_F(PaperLayoutTest, BrandTextComesFromEnvironmentThenSettings)
{
    EXPECT_EQ(app::wallpaperBrandText(), QStringLiteral("www.quvio.com"));
    // Each source is added on top of the one before, so every check shows the newer source winning
    // over those already set.
    corekit::LocalStorageUtil::setData(QStringLiteral("wallpaper_brand_text"), "calendar.example");
    EXPECT_EQ(app::wallpaperBrandText(), QStringLiteral("calendar.example"));
    qputenv("ORVANTA_WALLPAPER_BRAND", "env.example");
    EXPECT_EQ(app::wallpaperBrandText(), QStringLiteral("env.example"));
}

} // namespace
