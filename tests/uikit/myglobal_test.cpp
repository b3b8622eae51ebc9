/*
 * Checks the small shared helpers of the kit: week date keys, copying text with a toast, size
 * helpers and the font table. The tests work on state the whole process shares, such as the clock,
 * the time zone, the root window and the clipboard. A test that fixes the clock or sets the root
 * window therefore undoes it at its end. The emoji test draws real widgets into an image and
 * counts coloured pixels, so it depends on the fonts of the machine.
 */
#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/sizehelper.h"
#include "uikit/toast.h"
#include "corekit/clock.h"
#include "testenv.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace app;

namespace {

// today is a date in Beijing; monday and sunday are the first and last keys expected for its week.
struct WeekRow {
    const char* name;
    QDate today;
    const char* monday;
    const char* sunday;
};
void PrintTo(const WeekRow& c, std::ostream* os) { *os << c.name; }

// 2 January 2027 is a Saturday, so its week starts on 28 December of the year before. On 29 March
// 2026 Berlin's clocks go forward and the day has 23 hours, which would upset code that steps
// through a week in local 24-hour spans.
const WeekRow kWeekRows[] = {
    {"monday", {2026, 12, 14}, "2026-12-14", "2026-12-20"},
    {"wednesday", {2026, 12, 16}, "2026-12-14", "2026-12-20"},
    {"sunday", {2026, 12, 20}, "2026-12-14", "2026-12-20"},
    {"acrossTheYear", {2027, 1, 2}, "2026-12-28", "2027-01-03"},
    {"acrossSpringDst", {2026, 3, 29}, "2026-03-23", "2026-03-29"},
};

class WeekKeys : public ::testing::TestWithParam<WeekRow> {};

TEST_P(WeekKeys, MondayFirstSevenDaysOfTheBeijingWeekInEveryZone)
{
    // The week of the calendar's Beijing dates: early Monday in Beijing is still Sunday in
    // Berlin and New York, late Sunday is Monday in Sydney.
    const WeekRow& r = GetParam();
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
        SCOPED_TRACE(zone);
        // Lives for one turn of the loop, so each zone is undone before the next is set.
        testkit::ScopedTimeZone tz(zone);
        // The two ends of the Beijing day. 00:30 on Monday 14 December is 17:30 on Sunday in
        // Berlin; 23:30 on Sunday 20 December is 02:30 on Monday in Sydney. The keys must be the
        // same in each case.
        for (const QTime at : {QTime(0, 30), QTime(23, 30)}) {
            // The app's clock reads the machine's zone.
            corekit::Clock::setFixed(QDateTime(r.today, at, Qt::OffsetFromUTC, 8 * 3600).toLocalTime());
            const QStringList keys = MyGlobal::buildWeekDateKeys();
            // Stops the test on a wrong size, because first() and last() must not be called on an
            // empty list.
            ASSERT_EQ(keys.size(), 7);
            EXPECT_EQ(keys.first(), QString::fromLatin1(r.monday));
            EXPECT_EQ(keys.last(), QString::fromLatin1(r.sunday));
            EXPECT_TRUE(keys.contains(r.today.toString(QStringLiteral("yyyy-MM-dd"))));
        }
    }
    corekit::Clock::setSource({});
}

INSTANTIATE_TEST_SUITE_P(Rows, WeekKeys, ::testing::ValuesIn(kWeekRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MyGlobal, CheckNullOrZero)
{
    // An empty optional becomes the zero of its own type; a value that is present comes back
    // unchanged.
    EXPECT_EQ(MyGlobal::checkNullOrZero<double>(std::nullopt), 0.0);
    EXPECT_EQ(MyGlobal::checkNullOrZero<int>(std::nullopt), 0);
    EXPECT_EQ(MyGlobal::checkNullOrZero<int>(5), 5);
    EXPECT_EQ(MyGlobal::checkNullOrZero<double>(2.5), 2.5);
}

TEST(MyGlobal, CopyTextRefusesEmptyText)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    // Toasts appear in this window. It lives on the stack, so the pointer is cleared at the end,
    // before the window is destroyed.
    MyGlobal::setRootWindow(&window);
    // A known text, so that a refused copy can be seen to leave the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // The toast is asked for here too, yet a refused copy shows none.
    EXPECT_FALSE(MyGlobal::copyText(QString(), true));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(Toast::toastsIn(&window).isEmpty());

    EXPECT_TRUE(MyGlobal::copyText(QStringLiteral("快讯正文"), true));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("快讯正文"));
    const auto shown = Toast::toastsIn(&window);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->text(), QStringLiteral("已成功复制快讯"));

    EXPECT_TRUE(MyGlobal::copyText(QStringLiteral("quiet")));
    // Without the second argument the text is copied silently, so the one toast counted is still
    // the earlier one.
    EXPECT_EQ(Toast::toastsIn(&window).size(), 1);
    MyGlobal::removeAllToasts();
    MyGlobal::setRootWindow(nullptr);
}

TEST(SizeHelper, SizesAreTheIdentity)
{
    EXPECT_EQ(SizeHelper::w(12.5), 12.5);
    EXPECT_EQ(SizeHelper::h(7), 7);
    EXPECT_EQ(SizeHelper::r(3), 3);
    // The horizontal value comes first: left and right are 4, top and bottom 2.
    EXPECT_EQ(SizeHelper::symmetric(4, 2), QMarginsF(4, 2, 4, 2));
    EXPECT_EQ(SizeHelper::only(0, 3), QMarginsF(0, 3, 0, 0));
    EXPECT_EQ(SizeHelper::fromLTRB(1, 2, 3, 4), QMarginsF(1, 2, 3, 4));
    EXPECT_EQ(SizeHelper::all(8), QMarginsF(8, 8, 8, 8));
    EXPECT_EQ(SizeHelper::borderRadius(), 2.0);
    // The spacer is never put in a layout that would own it, so the test has to delete it.
    std::unique_ptr<QSpacerItem> gap(SizeHelper::gapW(12));
    EXPECT_EQ(gap->sizeHint(), QSize(12, 0));
}

TEST(FontTable, TextFamiliesResolveToInstalledFreeFonts)
{
    // Registers the substitutes that the lines below read. They are compared in lower case, so the
    // spelling of the names does not matter.
    FontTable::install();
    EXPECT_EQ(FontTable::substitutesOf(QStringLiteral("HarmonyOS Sans SC")).value(0).toLower(), QStringLiteral("wenquanyi micro hei"));
    EXPECT_EQ(FontTable::substitutesOf(QStringLiteral("DDINPro")).value(0).toLower(), QStringLiteral("dejavu sans condensed"));
    EXPECT_EQ(FontTable::substitutesOf(QStringLiteral("DDINPro")).value(1).toLower(), QStringLiteral("dejavu sans"));
    // QFontInfo tells which font was really matched, not which was asked for, so this fails on a
    // machine without it.
    EXPECT_EQ(QFontInfo(FontTable::uiFont(15)).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QFontInfo(FontTable::digitFont(15)).family(), QStringLiteral("DejaVu Sans Condensed"));
    const QFont f = FontTable::uiFont(15, 600);
    EXPECT_EQ(f.pixelSize(), 15);
    EXPECT_EQ(f.weight(), QFont::DemiBold);
}

// Pixels of a rendering that are clearly coloured: a monochrome glyph is grey on white.
int colouredPixels(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is painted white first; white has no saturation
    // and is not counted.
    img.fill(Qt::white);
    w.render(&img);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)).hsvSaturation() > 80)
                ++n;
    return n;
}

TEST(FontTable, EmojiInTheUiFontAreInColour)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9F\x98\x82");
    // Each field builds its widget through a function, so one loop can test different widget
    // classes.
    struct Field {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Field fields[] = {
        {"label", [&] {
             auto l = std::make_unique<QLabel>(smile);
             l->setFont(FontTable::uiFont(20));
             return std::unique_ptr<QWidget>(std::move(l));
         }},
        {"text input", [&] {
             auto e = std::make_unique<QPlainTextEdit>(smile);
             e->setFont(FontTable::uiFont(20));
             // A frame could add coloured pixels of its own, and the count is meant for the text.
             e->setFrameShape(QFrame::NoFrame);
             return std::unique_ptr<QWidget>(std::move(e));
         }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.make();
        w->resize(120, 40);
        EXPECT_GT(colouredPixels(*w), 20);
    }
    // The CJK face still sets the text around them.
    EXPECT_EQ(QFontInfo(FontTable::uiFont(15)).family(), QStringLiteral("WenQuanYi Micro Hei"));
}

} // namespace
