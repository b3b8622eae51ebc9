/*
 * Renders whole wallpapers and checks them in two ways, by a record of what was drawn and by the
 * pixels. A test installs a fixture week, has compose fill a Composition and a PaperDrawRecord,
 * then takes the image from finish; the recorded positions tell which areas of the image to read.
 * Options and week are shared state outside compose's arguments, so they are set before it runs.
 * One suite varies size, panel, motto, background and week, the other walks over the simulator's
 * style pictures. The images are also saved as snapshots.
 */
#include "wallpapertestkit.h"

#include "app/wallpaper/columnmeasurer.h"
#include "sim/wallpaperstyleservice.h"
#include "snapshotcheck.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace {

using app::PaperDrawRecord;

// A landscape with sky, sun, hills and water, grainy like a photo, so the frost shows.
QImage photoLikeBackground()
{
    QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 560);
    sky.setColorAt(0, QColor(22, 38, 92));
    sky.setColorAt(0.6, QColor(196, 104, 92));
    sky.setColorAt(1, QColor(250, 178, 96));
    p.fillRect(img.rect(), sky);
    // The last stop has alpha 0 and the gradient pads outward, so filling the whole picture leaves
    // the sky unchanged beyond the radius of 120.
    QRadialGradient sun(1180, 470, 120);
    sun.setColorAt(0, QColor(255, 240, 200));
    sun.setColorAt(0.4, QColor(255, 210, 130, 200));
    sun.setColorAt(1, QColor(255, 190, 110, 0));
    p.fillRect(img.rect(), sun);
    // The outline runs from the lower left corner over 81 ridge points to the lower right, and
    // filling closes it. The weights 0.6 and 0.4 add up to 1, so a ridge stays within its
    // amplitude: the first call lies between 450 and 590.
    auto hills = [&](int base, int amplitude, double phase, const QColor& colour) {
        QPainterPath path(QPointF(0, 900));
        for (int x = 0; x <= 1600; x += 20)
            path.lineTo(x, base - amplitude * (0.6 * std::sin(x / 170.0 + phase) + 0.4 * std::sin(x / 61.0 + 2 * phase)));
        path.lineTo(1600, 900);
        p.fillPath(path, colour);
    };
    hills(520, 70, 0.3, QColor(88, 62, 92));
    hills(580, 50, 1.9, QColor(46, 40, 70));
    QLinearGradient water(0, 600, 0, 900);
    water.setColorAt(0, QColor(60, 70, 120));
    water.setColorAt(1, QColor(16, 22, 48));
    p.fillRect(QRect(0, 620, 1600, 280), water);
    // Painting has to be over before the loop below changes the pixels through scanLine.
    p.end();
    // The fixed seed gives the same grain on each run, so snapshots stay comparable.
    QRandomGenerator grain(7);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // bounded(25) gives 0 to 24, so n runs from -12 to 12. One n shifts all three
            // channels, which changes brightness more than hue. The clamp matters because qRgb
            // keeps only the low eight bits: 250 + 12 would come out as 6.
            const int n = static_cast<int>(grain.bounded(25)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

// Smaller than the canvas of each row that uses it, so those rows also cover a background that
// does not match the screen's size.
QImage blackBackground()
{
    QImage img(320, 180, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

// The name becomes both the test's name and part of the snapshot's, so it has to be unique and
// hold only letters, digits and underscores.
struct SnapshotRow {
    const char* name;
    int width;
    int height;
    bool highDpi;
    bool glass;
    bool motto;
    bool photo;
    const char* week;
};

void PrintTo(const SnapshotRow& r, std::ostream* os) { *os << r.name; }

class WallpaperSnapshot : public wallpapertest::WallpaperTest, public ::testing::WithParamInterface<SnapshotRow> {};

TEST_P(WallpaperSnapshot, ComposesAReadableCalendar)
{
    const SnapshotRow& r = GetParam();
    // Written in each row, also when false, so that no row takes over the look of the one before.
    app::ScreenInfo::isHighDpi = r.highDpi;
    corekit::LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), r.glass);
    corekit::LocalStorageUtil::setData(QStringLiteral("enableMotto"), r.motto);
    app::HeaderPainter::setMottoPick([](int) { return 21; }); // a longer one
    installFixtureWeek(QString::fromLatin1(r.week));

    app::WallPaperSettingMag settings(r.width, r.height);
    app::WallpaperLayoutMag mag(settings);
    PaperDrawRecord record;
    wallpapertest::Composition c;
    const QList<QDateTime> week = wallpapertest::fixtureWeek();
    wallpapertest::compose(c, mag, r.photo ? photoLikeBackground() : blackBackground(), r.width, r.height, week, &record);
    const QImage image = c.canvas->finish();
    testkit::saveSnapshot(image, QStringLiteral("wallpaper_") + QString::fromLatin1(r.name));

    ASSERT_EQ(image.size(), QSize(r.width, r.height));
    const QRectF content = c.layout.contentRect;
    const PaperDrawRecord::Text* title = record.findText(c.fonts.titleText);
    ASSERT_TRUE(title);
    // All five headings are expected in each row, also for the empty week.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(record.findText(app::ColumnMeasurer::weekdayHeading(i, week))) << i;
    EXPECT_TRUE(record.findText(QStringLiteral("www.quvio.com")));
    EXPECT_EQ(record.shapesOf(QStringLiteral("logo")).size(), 1u);
    // Motto and blur are checked both ways, present when switched on and absent when off, so an
    // ignored option fails.
    EXPECT_EQ(record.textsStartingWith(QStringLiteral("每日格言: ")).size(), r.motto ? 1u : 0u);
    EXPECT_EQ(!record.shapesOf(QStringLiteral("blur")).empty(), r.glass);
    // Today is the fixtures' Wednesday.
    const auto cards = record.shapesOf(QStringLiteral("card"));
    ASSERT_EQ(cards.size(), 1u);
    // Wednesday has index 2, so its card starts two columns and two spacings from the content's
    // left edge.
    EXPECT_NEAR(cards[0]->rect.left(), content.left() + 2 * (c.layout.columnWidth + mag.layoutParams.columnSpacing), 0.01);

    // Nothing leaves the content or lies over another text.
    const auto boxes = record.shapesOf(QStringLiteral("box"));
    for (size_t i = 0; i < record.texts.size(); ++i) {
        const PaperDrawRecord::Text& t = record.texts[i];
        const QRectF rect(t.pos, t.size);
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_GE(rect.left(), content.left() - 0.5);
        EXPECT_LE(rect.right(), content.right() + 0.5);
        EXPECT_GE(rect.top(), content.top() - 0.5);
        EXPECT_LE(rect.bottom(), content.bottom() + 0.5);
        for (size_t j = i + 1; j < record.texts.size(); ++j) {
            // Starting j at i + 1 compares each pair once. Both rectangles shrink by half a pixel
            // on each side, so neighbours that touch, or overlap by less than a pixel through
            // rounding, still pass.
            const QRectF other(record.texts[j].pos, record.texts[j].size);
            EXPECT_FALSE(rect.adjusted(0.5, 0.5, -0.5, -0.5).intersects(other.adjusted(0.5, 0.5, -0.5, -0.5)))
                << "over " << record.texts[j].text.toStdString();
        }
    }
    // The loop above sees only texts. A box could run out below the content while its text still
    // fits.
    for (const auto* box : boxes)
        EXPECT_LE(box->rect.bottom(), content.bottom() + 0.5);
    // Tuesday of the crowded week does not fit its column, so its rest has to go on under one
    // continued heading.
    if (QByteArray(r.week) == "week_crowded.json") {
        EXPECT_EQ(record.textsStartingWith(QStringLiteral("星期二（续）")).size(), 1u);
    }

    // The title and the headings read on the panel.
    EXPECT_TRUE(testkit::readsOn(image, QRectF(title->pos, title->size).toAlignedRect()));
    const PaperDrawRecord::Text* monday = record.findText(app::ColumnMeasurer::weekdayHeading(0, week));
    ASSERT_TRUE(monday);
    EXPECT_TRUE(testkit::readsOn(image, QRectF(monday->pos, monday->size).toAlignedRect()));
    // The panel darkens or frosts what lies under it; the strip left of it shows the picture.
    if (r.photo) {
        // Both areas cover the same rows, from 40 to 11 pixels above the content's bottom. The
        // picture changes mostly from top to bottom, so what sets the two apart is the panel.
        const QRect under(static_cast<int>(content.left()) + 4, static_cast<int>(content.bottom()) - 40, 40, 30);
        const QRect beside(8, under.top(), 40, 30);
        auto luminance = [&](const QRect& area) {
            double sum = 0;
            // QRect's bottom and right are the last pixels inside, hence <=. The sum covers 40 *
            // 30 = 1200 pixels, the number it is divided by.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    sum += qGray(image.pixel(x, y));
            return sum / (area.width() * area.height());
        };
        // Frosting can leave the average brightness as it was, so the extra 1 lets equal areas
        // pass while a panel that clearly brightens its ground fails.
        EXPECT_LT(luminance(under), luminance(beside) + 1);
    }
}

// The simulator's style pictures stand in for the service's: on each, the calendar in its
// default colours (white texts on the 0.2 veil) must read, or a walk over them shows nothing.
class SimulatedStyles : public wallpapertest::WallpaperTest {};

TEST_F(SimulatedStyles, EveryStylePictureKeepsTheCalendarReadable)
{
    sim::WallpaperStyleService styles;
    installFixtureWeek(QStringLiteral("week_normal.json"));
    for (const QString& id : sim::WallpaperStyleService::seededIds()) {
        SCOPED_TRACE(id.toStdString());
        const QImage picture = QImage::fromData(styles.pictureBytes(id + QStringLiteral(".jpg")));
        ASSERT_FALSE(picture.isNull());
        app::WallPaperSettingMag settings(1280, 800);
        app::WallpaperLayoutMag mag(settings);
        PaperDrawRecord record;
        wallpapertest::Composition c;
        wallpapertest::compose(c, mag, picture, 1280, 800, wallpapertest::fixtureWeek(), &record);
        const QImage image = c.canvas->finish();
        testkit::saveSnapshot(image, QStringLiteral("wallpaper_style_") + id);
        // The picture's stripe (a third of the way down, a tenth of its height) under the texts.
        const double top = 800.0 * (picture.height() / 3) / picture.height();
        // The inner divisions are whole numbers in the picture's own rows, then scaled to the
        // canvas. A picture 900 high has its stripe from row 300 to 390, which is about 266.7 to
        // 346.7 here.
        const double bottom = 800.0 * (picture.height() / 3 + picture.height() / 10) / picture.height();
        int over = 0;
        for (const PaperDrawRecord::Text& t : record.texts) {
            const QRectF rect(t.pos, t.size);
            // A text that lies only partly on the stripe would mix two grounds in one reading, so
            // it is left out.
            if (rect.top() < top || rect.bottom() > bottom)
                continue;
            ++over;
            EXPECT_TRUE(testkit::readsOn(image, rect.toAlignedRect(), 1.6)) << t.text.toStdString();
        }
        // If a layout change moved the texts off the stripe, the loop would otherwise pass without
        // checking anything.
        EXPECT_GT(over, 0) << "no text over the stripe";
    }
}

// The rows are chosen combinations, not a full cross of the options. High DPI goes with the 3840
// wide rows only, and each of the four fixture weeks appears at least once.
INSTANTIATE_TEST_SUITE_P(
    Looks, WallpaperSnapshot,
    ::testing::Values(
        SnapshotRow{"fullhd_veil_normal_photo", 1920, 1080, false, false, false, true, "week_normal.json"},
        SnapshotRow{"fullhd_veil_normal_photo_motto", 1920, 1080, false, false, true, true, "week_normal.json"},
        SnapshotRow{"fullhd_glass_normal_photo", 1920, 1080, false, true, false, true, "week_normal.json"},
        SnapshotRow{"fullhd_glass_crowded_photo_motto", 1920, 1080, false, true, true, true, "week_crowded.json"},
        SnapshotRow{"fullhd_veil_crowded_black", 1920, 1080, false, false, false, false, "week_crowded.json"},
        SnapshotRow{"fullhd_glass_weekend_black_motto", 1920, 1080, false, true, true, false, "week_weekend.json"},
        SnapshotRow{"fullhd_veil_empty_photo", 1920, 1080, false, false, false, true, "week_empty.json"},
        SnapshotRow{"laptop_glass_normal_photo_motto", 1366, 768, false, true, true, true, "week_normal.json"},
        SnapshotRow{"qhd_veil_crowded_photo_motto", 2560, 1440, false, false, true, true, "week_crowded.json"},
        SnapshotRow{"uhd_glass_crowded_photo_motto", 3840, 2160, true, true, true, true, "week_crowded.json"},
        SnapshotRow{"uhd_veil_normal_black", 3840, 2160, true, false, false, false, "week_normal.json"},
        SnapshotRow{"uhd_glass_weekend_photo", 3840, 2160, true, true, false, true, "week_weekend.json"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
