/*
 * Checks the values StyleHolder derives from its own fields and DataHolder's, how setupConfig
 * carries a configuration into both holders, and the text sizes ViewUtil keeps. The StyleHolder
 * tests change fields of a bare DataHolder and read the result at once. The SetupConfig tests go
 * through KLineChartController and also touch process-wide state, the dark flag and the text
 * layout. Tests that replace the layout or the application font put it back at their end.
 */
#include "chartfixture.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/util/viewutil.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>

using namespace candlegraph;

TEST(StyleHolder, HeaderHeightCountsLegendEntries)
{
    DataHolder h;
    StyleHolder& s = *h.styleHolder;
    struct Case { const char* name; MainIndicatorList list; bool header; double height; };
    // With the header on, the height is 28 once an entry has a legend and 0 otherwise; gd and
    // nineTurns have none, so a list with entries can still give 0. With the header off, both
    // lists without a legend give 28.
    const Case cases[] = {
        {"nothing selected, header on", {}, true, 0},
        {"nothing selected, header off", {}, false, 28},
        {"only entries without a legend, header on", {&MainIndicatorEnum::gd, &MainIndicatorEnum::nineTurns}, true, 0},
        {"only entries without a legend, header off", {&MainIndicatorEnum::gd, &MainIndicatorEnum::nineTurns}, false, 28},
        {"one legend entry", {&MainIndicatorEnum::nineTurns, &MainIndicatorEnum::ma}, true, 28},
    };
    for (const Case& c : cases) {
        *h.mainIndicators = c.list;
        s.showMainIndicatorHeader = c.header;
        EXPECT_EQ(s.indicatorMainHeaderHeight(), c.height) << c.name;
    }
}

TEST(StyleHolder, CountdownFormatAndRestOffset)
{
    DataHolder h;
    StyleHolder& s = *h.styleHolder;
    struct Format { int period; const char* format; };
    for (const Format& f : {Format{5, ""}, Format{22, "mm:ss"}, Format{220, "mm:ss"}, Format{14, "mm:ss"},
                            Format{16, "HH:mm:ss"}, Format{4, "HH:mm:ss"}, Format{0, ""}}) {
        h.period = f.period;
        EXPECT_EQ(s.getCountdownFormat(), QString::fromLatin1(f.format)) << f.period;
    }

    // With the axis beside the bars the offset is -18.5, and -24.5 only when the countdown is on
    // and the period prints hours: 18 with a countdown gives -24.5, while 2 with one stays at
    // -18.5. The cases share one holder, so each has to set all three fields.
    struct Offset { const char* name; bool inside; bool countdown; int period; double offset; };
    for (const Offset& o : {Offset{"axis over the bars", true, true, 18, 0},
                            Offset{"axis beside, minutes", false, false, 2, -18.5},
                            Offset{"axis beside, hours countdown", false, true, 18, -24.5},
                            Offset{"axis beside, hours without countdown", false, false, 18, -18.5},
                            Offset{"axis beside, minutes countdown", false, true, 2, -18.5}}) {
        s.priceAxisInside = o.inside;
        s.showCountdown = o.countdown;
        h.period = o.period;
        EXPECT_EQ(s.defaultOffsetNoTodayTimeLine(), o.offset) << o.name;
    }

    // 22 has a countdown format, so the chart type alone decides here: today's time line switches
    // the countdown off even with showCountdown true.
    h.period = 22;
    s.showCountdown = true;
    s.mainChartType = MainChartTypeEnum::candle;
    EXPECT_TRUE(s.enableCountdown());
    s.mainChartType = MainChartTypeEnum::todayTimeLine;
    EXPECT_FALSE(s.enableCountdown());
}

TEST(StyleHolder, InitialLookAndPaints)
{
    DataHolder h;
    const StyleHolder& s = *h.styleHolder;
    EXPECT_EQ(s.mainChartType, MainChartTypeEnum::candle);
    EXPECT_TRUE(s.autoChartHeight);
    EXPECT_EQ(s.riseColor.rgba(), 0xFFEB4539u);
    EXPECT_EQ(s.fallColor.rgba(), 0xFF24901Fu);
    EXPECT_EQ(s.extremeHeight, 11);
    EXPECT_EQ(s.mainChartHeaderHeight, 16);
    EXPECT_EQ(s.klineChartDefaultOffset, 0);
    EXPECT_EQ(s.drawPointStrokeDiameter, 30);
    EXPECT_EQ(s.textStyle().fontFamily, QStringLiteral("RerudirOdov"));
    EXPECT_EQ(s.countdownTextStyle().fontSize, 10);
    EXPECT_EQ(s.textIndicatorStyle().fontFamily, QStringLiteral("RobotoFont"));
    EXPECT_EQ(s.linePaint().strokeWidth, 0.3);
    EXPECT_TRUE(s.curveLinePaint().antiAlias);
    EXPECT_EQ(s.curveLinePaint().cap, Qt::RoundCap);
    EXPECT_EQ(s.extremeLinePaint.color.rgba(), 0xFF888888u);
}

TEST(StyleHolder, LockedPanesKeepTheirPictureRatio)
{
    DataHolder h;
    const StyleHolder& s = *h.styleHolder;
    // Unlocked, the heights are 36 and 70. Locked, they are the width divided by a picture's
    // ratio: 690 / 6.9 = 100 for the bomb pane, about 116.7 for the fss pane and, in landscape,
    // about 54.4 for the bomb pane.
    h.totalWidth = 690;
    EXPECT_EQ(s.bombChartHeight(), 36);
    EXPECT_EQ(s.fssChartHeight(), 70);
    h.specialChartLocked = true;
    EXPECT_DOUBLE_EQ(s.bombChartHeight(), 100);
    EXPECT_DOUBLE_EQ(s.fssChartHeight(), 690 / 5.914285714285715);
    h.orientation = Orientation::landscape;
    EXPECT_DOUBLE_EQ(s.bombChartHeight(), 690 / 12.683333333333334);
}

TEST(SetupConfig, HoldersTakeTheConfiguration)
{
    // Texts 7 px a character: "00:00:00" is 56 wide, "1.50" 28.
    ViewUtil::setLayout([](const QString& t, const TextStyle& st) { return QSizeF(7.0 * t.size(), st.fontSize); });
    KLineChartController controller;
    // The bars go in before the configuration, because the padding checked below is worked out
    // from the width of their price text.
    controller.setData(charttest::series(3, 1'700'000'000, 1.5));

    auto config = std::make_shared<KLineConfigMo>();
    config->fullCode = QStringLiteral("XAUUSD.GOODS");
    config->period = 4;
    config->mainChartType = MainChartTypeEnum::todayTimeLine;
    config->priceAxisInside = false;
    config->lineColor = QColor::fromRgba(0xFF123456u);
    config->subTextColor = QColor::fromRgba(0xFF654321u);
    config->extremeColor = QColor::fromRgba(0xFF00FF00u);
    config->isRedRise = false;
    *config->mainIndicators = {&MainIndicatorEnum::fbr, &MainIndicatorEnum::ma, &MainIndicatorEnum::ast};
    *config->secondaryIndicators = {&SecondaryIndicatorEnum::macd, &SecondaryIndicatorEnum::bomb};
    controller.setupConfig(config);

    // These references are read again after the later setupConfig calls, so the controller has to
    // update its holders in place and not replace them.
    const DataHolder& h = controller.dataHolder();
    const StyleHolder& s = *h.styleHolder;
    EXPECT_EQ(h.fullCode, QStringLiteral("XAUUSD.GOODS"));
    EXPECT_EQ(h.period, 4);
    EXPECT_FALSE(h.isRedRise);
    // Compares the two pointers, not the contents: holder and configuration share one list.
    // setupConfig has also sorted it in place, from fbr, ma, ast to ma, ast, fbr, and has moved
    // bomb to the front of the secondary list.
    EXPECT_EQ(h.mainIndicators, config->mainIndicators) << "the configuration's own list";
    EXPECT_EQ(*config->mainIndicators,
              (MainIndicatorList{&MainIndicatorEnum::ma, &MainIndicatorEnum::ast, &MainIndicatorEnum::fbr}));
    EXPECT_EQ(config->secondaryIndicators->front(), &SecondaryIndicatorEnum::bomb);
    EXPECT_EQ(controller.kLineConfig(), config);

    EXPECT_EQ(s.mainChartType, MainChartTypeEnum::todayTimeLine);
    EXPECT_TRUE(s.priceAxisInside) << "today's time line keeps the axis over the bars";
    // StyleHolder starts with this true; the test leaves the configuration's field unset, and the
    // default of false there wins.
    EXPECT_FALSE(s.autoChartHeight);
    EXPECT_FALSE(s.showFrame);
    EXPECT_FALSE(s.showFullScreenButton);
    EXPECT_EQ(s.accentColor.rgba(), 0xFF123456u);
    EXPECT_EQ(s.textColor.rgba(), 0xFF654321u);
    EXPECT_EQ(s.riseColor.rgba(), 0xFFE14454u);
    EXPECT_EQ(s.verticalScaleTextStyle.color.rgba(), 0xFF654321u);
    EXPECT_EQ(s.verticalScaleTextStyle.fontFamily, QStringLiteral("RerudirOdov"));
    EXPECT_EQ(s.horizontalScaleTextStyle, s.verticalScaleTextStyle);
    EXPECT_EQ(s.extremeLinePaint.color.rgba(), 0xFF00FF00u);
    EXPECT_EQ(s.extremeLinePaint.strokeWidth, 1.0);
    EXPECT_EQ(s.scaleTextPadding, 14) << "(56 - 28) / 2 for the hours countdown";

    config->period = 1; // "00:00" is 35 wide: not wider than 28 + 2 x 5
    controller.setupConfig(config);
    EXPECT_EQ(s.scaleTextPadding, 5);
    controller.setData({});
    config->period = 4;
    controller.setupConfig(config);
    EXPECT_EQ(s.scaleTextPadding, 5) << "no bars: the configured padding";
    // The layout is shared by the process; left in place, its 7 px per character would reach later
    // tests that measure real fonts.
    ViewUtil::setLayout({});
}

TEST(SetupConfig, TheDarkLookIsOneForThePackage)
{
    // Two controllers show that the flag belongs to neither: the dark configuration goes to
    // second, and a default one applied to first switches it off again.
    KLineChartController first;
    KLineChartController second;
    auto dark = std::make_shared<KLineConfigMo>();
    dark->isDarkMode = true;
    second.setupConfig(dark);
    EXPECT_TRUE(KLineGlobal::isDarkMode());
    EXPECT_TRUE(PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_logo.png")).contains(QLatin1String("images-night")));
    first.setupConfig(std::make_shared<KLineConfigMo>());
    EXPECT_FALSE(KLineGlobal::isDarkMode()) << "the last applied configuration wins";
}

// Line sizes are kept per text and style: each part of the style that changes the font, and
// the application's font under a style without a family, gives the size that font measures.
TEST(ViewUtil, AKeptLineSizeIsTheOneItsFontMeasures)
{
    // Measures directly with Qt, past the kept sizes. A positive height is a multiple of the font
    // size, 11 * 1.6 = 17.6 for the taller style; 0 leaves the line height to the font.
    auto measured = [](const QString& text, const TextStyle& st) {
        const QFontMetricsF fm(st.font());
        return QSizeF(fm.horizontalAdvance(text), st.height > 0 ? st.fontSize * st.height : fm.height());
    };
    TextStyle base;
    base.fontSize = 11;
    base.fontFamily = QString::fromLatin1(ChartFonts::kNumberFamily);
    struct Case { const char* name; QString text; TextStyle style; };
    // The changed styles differ from base in one field each. A kept size looked up without that
    // field would return base's size, so 22 px text would get the width of 11 px text.
    TextStyle bigger = base, bold = base, ownHeight = base, scale = base, plain = base, taller = base;
    bigger.fontSize = 22;
    bold.bold = true;
    ownHeight.height = 0;
    taller.height = 1.6;
    scale.fontFamily = QString::fromLatin1(ChartFonts::kScaleFamily);
    plain.fontFamily = QStringLiteral("DejaVu Serif");
    const Case cases[] = {
        {"the same text and style", QStringLiteral("12:30"), base},
        {"another text", QStringLiteral("12:300"), base},
        {"a larger size", QStringLiteral("12:30"), bigger},
        {"bold", QStringLiteral("12:30"), bold},
        {"the font's own line height", QStringLiteral("12:30"), ownHeight},
        {"a taller line", QStringLiteral("12:30"), taller},
        {"the scale's family", QStringLiteral("12:30"), scale},
        {"a named family", QStringLiteral("12:30"), plain},
    };
    for (const Case& c : cases) {
        (void)ViewUtil::measureTextWidth(QStringLiteral("12:30"), base); // kept first
        EXPECT_DOUBLE_EQ(ViewUtil::measureTextWidth(c.text, c.style), measured(c.text, c.style).width()) << c.name;
        EXPECT_DOUBLE_EQ(ViewUtil::measureTextHeight(c.text, c.style), measured(c.text, c.style).height()) << c.name;
    }

    TextStyle unnamed = base;
    // With no family the font comes from the application, so the same text and style has to be
    // measured anew after setFont. The second pass would get the first font's width if the lookup
    // ignored the application font. Narrow and wide letters together tell a fixed-width family
    // from a proportional one.
    unnamed.fontFamily.clear();
    const QFont appFont = QGuiApplication::font();
    const QString wide = QStringLiteral("iiiiWWWW");
    for (const char* family : {"DejaVu Sans Mono", "DejaVu Serif"}) {
        QFont f = appFont;
        f.setFamilies({QString::fromLatin1(family)});
        QGuiApplication::setFont(f);
        EXPECT_DOUBLE_EQ(ViewUtil::measureTextWidth(wide, unnamed), measured(wide, unnamed).width())
            << "the application's font " << family;
    }
    // Reached even when a check fails, since EXPECT does not leave the test; otherwise later tests
    // would run with the last family.
    QGuiApplication::setFont(appFont);
}
