// Background styles against quvio-sim: the list, the selection, the downloads and the weekly
// refresh.
#include "app/core/net/serviceconfig.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/winwallpapermag.h"
#include "platform/fake/fakeplatform.h"
#include "sim/simserver.h"
#include "wallpapertestkit.h"

#include <QFileInfo>
#include <optional>

using namespace app;

namespace {

// Keeps the order of the list, so comparing ids also checks the order in which styles are offered.
QStringList idsOf(const QList<WallpaperStyleItem>& styles)
{
    QStringList ids;
    for (const WallpaperStyleItem& s : styles)
        ids << s.id;
    return ids;
}

// A path that can't be opened gives an empty array, just like an empty file, so a caller that must
// tell them apart has to check first.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the generator and the style downloader against a simulated server, with a fake platform in
// place of the desktop. Answers come in through the Qt event loop, so load, download and refresh
// each start a call and spin in qWaitFor until its callback has run or the time is up. SetUp
// replaces process-wide state, the environment and the screen size, and TearDown puts it back for
// later tests.
class StylesSim : public wallpapertest::WallpaperTest {
protected:
    void SetUp() override
    {
        WallpaperTest::SetUp();
        ASSERT_TRUE(server.start());
        // Each line has the form NAME=value. The value is everything from the first = on, so a
        // further = inside it survives. The old value is read first because qputenv overwrites it.
        for (const QString& line : server.portsFileText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QByteArray name = line.section(QLatin1Char('='), 0, 0).toUtf8();
            savedEnv.emplace_back(name, qgetenv(name.constData()));
            qputenv(name.constData(), line.section(QLatin1Char('='), 1).toUtf8());
        }
        fake.emplace(m_dirs.root());
        m_w = ScreenInfo::screenPhysicalWidth;
        m_h = ScreenInfo::screenPhysicalHeight;
        ScreenInfo::screenPhysicalWidth = 320;
        ScreenInfo::screenPhysicalHeight = 180;
        // The downloader is built from the generator, so it comes second here and is reset first
        // in TearDown.
        generator.emplace(manager, layout);
        generator->showInfo = [this](const QString& t) { toasts << t; };
        styles.emplace(*generator);
    }
    void TearDown() override
    {
        styles.reset();
        generator.reset();
        fake.reset();
        ScreenInfo::screenPhysicalWidth = m_w;
        ScreenInfo::screenPhysicalHeight = m_h;
        for (const auto& [name, value] : savedEnv) {
            // qgetenv gives an empty array for a variable that was not set, so empty means remove.
            // Writing an empty text back could leave the variable defined.
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        WallpaperTest::TearDown();
    }

    QList<WallpaperStyleItem> load()
    {
        bool done = false;
        styles->ensureStylesLoaded(nullptr, [&] { done = true; });
        // ASSERT macros return without a value and won't compile in a function that has a result,
        // so the helpers use EXPECT and go on. After a timeout this returns whatever list is held
        // by then.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return styles->styles();
    }
    std::optional<QString> download(const WallpaperStyleItem& s)
    {
        bool done = false;
        std::optional<QString> file;
        // A failed download also calls back, with nullopt. That is why done is kept apart from
        // file: waiting for a file would turn each expected failure into a ten second timeout.
        styles->downloadStyle(s, nullptr, [&](std::optional<QString> f) {
            done = true;
            file = f;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return file;
    }
    std::optional<bool> refresh(const QDateTime& now)
    {
        // Stays empty until the callback runs, so an answer of false can be told from no answer.
        // The wait is longer than in the other helpers because one refresh can download a picture
        // and also compose the wallpaper.
        std::optional<bool> result;
        styles->refreshCurrentStyleForWeekIfNeeded(now, nullptr, [&](bool r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result;
    }
    static QString storedTag()
    {
        return corekit::LocalStorageUtil::getString(QStringLiteral("wallpaperStyleLastRefreshWeek")).value_or(QString());
    }

    sim::SimServer server;
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv;
    std::optional<platform::fake::FakePlatform> fake;
    WinWallpaperMag manager;
    WallPaperSettingMag settings;
    // Built from settings, so it has to be declared after it: members are initialised in the order
    // of declaration. The optionals are left empty until SetUp has prepared the environment.
    WallpaperLayoutMag layout{settings};
    std::optional<WallpaperGenerator> generator;
    std::optional<WallpaperStyleDownloadMag> styles;
    QStringList toasts;
    double m_w = 0, m_h = 0;
};

TEST_F(StylesSim, RemoteListIsMergedInFrontOfTheDefault)
{
    // One request for any number of callers, also while it runs.
    bool early = false;
    // The callback can't have run when this returns, as the answer needs the event loop. load()
    // then joins the running request, and its one answer completes both callers.
    styles->ensureStylesLoaded(nullptr, [&] { early = true; });
    EXPECT_FALSE(early);
    EXPECT_EQ(idsOf(load()), (QStringList{QStringLiteral("ws_aurora"), QStringLiteral("ws_harbor"),
                                          QStringLiteral("ws_dunes"), QStringLiteral("ws_systemDefault")}));
    EXPECT_TRUE(early);
    // ["", url] takes the address.
    EXPECT_TRUE(styles->findById(QStringLiteral("ws_dunes"))->imageUrl->endsWith(QStringLiteral("/ws_dunes.jpg")));
    bool later = false;
    // With the list already held, the callback runs before the call returns, so no wait is needed.
    styles->ensureStylesLoaded(nullptr, [&] { later = true; });
    EXPECT_TRUE(later);
    const QList<sim::HttpCall> calls = server.routes().calls(QString::fromLatin1(sim::WallpaperStyleService::kListRoute));
    ASSERT_EQ(calls.size(), 1);
    const sim::HttpCall& call = calls.first();
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("id")), QStringLiteral("1612"));
    EXPECT_EQ(call.header("x-version"), QByteArray("1.0.0"));
    EXPECT_EQ(QString::fromUtf8(call.header("x-app-id")), ServiceConfig::appId(HeaderFamily::UserServices));
}

TEST_F(StylesSim, ListShapes)
{
    using M = sim::WallpaperStyleService::Mode;
    struct Row { const char* name; M mode; QStringList ids; };
    // The expected ids come from the bundled asset through the same parser, so editing the asset
    // does not break the rows. The assert below keeps them from comparing one empty list with
    // another.
    const QStringList builtIn = idsOf(WallpaperStyleDownloadMag::parseStylesFromJsonString(
        QString::fromUtf8(fileBytes(QStringLiteral(":/assets/json/wallpaper_styles.json")))));
    ASSERT_FALSE(builtIn.isEmpty());
    const Row rows[] = {
        {"duplicates", M::Duplicates, {QStringLiteral("ws_aurora"), QStringLiteral("ws_systemDefault")}},
        {"no formData", M::NoFormData, builtIn},
        {"not an object", M::NonObject, builtIn},
        {"empty", M::Empty, builtIn},
    };
    for (const Row& r : rows) {
        server.wallpaperStyles().mode = r.mode;
        // A loaded list is kept and not requested again, so each mode needs a new object, or later
        // rows would see the first row's list.
        styles.emplace(*generator);
        EXPECT_EQ(idsOf(load()), r.ids) << r.name;
    }
    // styles still holds the built-in list from the last row, so this title comes from the asset.
    // value_or turns a missing style into a failed comparison instead of a bad access.
    EXPECT_EQ(styles->findById(QStringLiteral("ws_aurora")).value_or(WallpaperStyleItem{}).title,
              QStringLiteral("极光"));
}

TEST_F(StylesSim, ItemsAreReadByTheirForm)
{
    const QList<WallpaperStyleItem> parsed = WallpaperStyleDownloadMag::parseStylesFromJsonString(QStringLiteral(R"([
        {"id": 7, "title": "numeric"},
        {"id": "a", "title": "A", "imageUrl": ["", "http://h/a.jpg"], "thumbUrl": [1, 2]},
        "not an object",
        {"id": "b", "title": "B", "imageUrl": "http://h/b.jpg"}
    ])"));
    // Four elements give two items: the numeric id and the bare string are dropped without harming
    // their neighbours. For "a", the empty first address is passed over for the second, while an
    // array of numbers leaves thumbUrl unset.
    ASSERT_EQ(idsOf(parsed), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(parsed[0].imageUrl, QStringLiteral("http://h/a.jpg"));
    EXPECT_FALSE(parsed[0].thumbUrl);
    // This item has no thumbUrl, so the round trip also covers a field that is absent.
    EXPECT_EQ(WallpaperStyleItem::fromJson(parsed[1].toJson()), parsed[1]);
}

TEST_F(StylesSim, BackgroundIsTheSelectedStylesFile)
{
    EXPECT_FALSE(styles->backgroundFileForComposition());
    styles->setSelectedStyleId(QStringLiteral("x"));
    EXPECT_FALSE(styles->backgroundFileForComposition());
    // Gives the path where the picture would lie, whether or not it exists. The check just above
    // shows that a selected style without a file yields no background.
    const QString file = *styles->cachedFileForStyle(QStringLiteral("x"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_EQ(styles->backgroundFileForComposition(), file);
    // The id becomes part of a file name, so separators and dot names get no path. With "../x" the
    // file would land outside the folder for style pictures.
    for (const char* bad : {"../x", "a/b", "..", "."})
        EXPECT_FALSE(styles->cachedFileForStyle(QString::fromLatin1(bad))) << bad;
}

TEST_F(StylesSim, WeekTags)
{
    // The tag is the date of the week's Monday. Wednesday the 16th and Monday the 14th at 00:00
    // both give the 14th, so midnight already belongs to the new week.
    EXPECT_EQ(WallpaperStyleDownloadMag::weekTag(QDateTime(QDate(2026, 12, 16), QTime(10, 0))), QStringLiteral("2026-12-14"));
    EXPECT_EQ(WallpaperStyleDownloadMag::weekTag(QDateTime(QDate(2026, 12, 14), QTime(0, 0))), QStringLiteral("2026-12-14"));
}

TEST_F(StylesSim, DownloadsGoWithoutTokenAndOnlyOverHttp)
{
    load();
    const auto file = download(*styles->findById(QStringLiteral("ws_aurora")));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->endsWith(QStringLiteral("/style_backgrounds/ws_aurora.jpg")));
    EXPECT_EQ(fileBytes(*file), server.wallpaperStyles().pictureBytes(QStringLiteral("ws_aurora.jpg")));
    const QList<sim::HttpCall> pictures = server.routes().calls(QString::fromLatin1(sim::WallpaperStyleService::kPictureRoute));
    ASSERT_EQ(pictures.size(), 1);
    // The list request carries the app id header, but picture requests must go out without it and
    // without the user's token.
    EXPECT_TRUE(pictures.first().header("x-token").isEmpty());
    EXPECT_TRUE(pictures.first().header("x-app-id").isEmpty());

    const QString secret = m_dirs.root() + QStringLiteral("/secret.txt");
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret");
    f.close();
    // None of these is an http address: a local file, a bundled resource and a path without a
    // host. The file really exists, so its refusal can't be put down to a missing source.
    for (const QString& address : {QUrl::fromLocalFile(secret).toString(), QStringLiteral("qrc:/assets/json/wallpaper_styles.json"),
                                   QStringLiteral("/files/wallpaper/styles/ws_aurora.jpg")}) {
        WallpaperStyleItem s{QStringLiteral("evil"), QStringLiteral("t"), address, std::nullopt};
        EXPECT_FALSE(download(s)) << address.toStdString();
    }
    // Nothing may be left in the cache either, because a file at this path would be taken as the
    // style's background.
    EXPECT_FALSE(QFileInfo::exists(*styles->cachedFileForStyle(QStringLiteral("evil"))));
}

TEST_F(StylesSim, CutDownloadLeavesTheOldFileWhole)
{
    load();
    const WallpaperStyleItem aurora = *styles->findById(QStringLiteral("ws_aurora"));
    const auto file = download(aurora);
    ASSERT_TRUE(file);
    const QByteArray before = fileBytes(*file);
    // The hold of 3000 ms is longer than each of the three limits set below, so this second
    // download fails on time while the first one's file is in place.
    server.wallpaperStyles().heldPicture = QStringLiteral("ws_aurora.jpg");
    server.wallpaperStyles().holdMs = 3000;
    styles->downloadTimeouts = {2000, 300, 500};
    EXPECT_FALSE(download(aurora));
    EXPECT_EQ(fileBytes(*file), before);
}

TEST_F(StylesSim, TheWeekTurnsAtBeijingsMondayMidnightInAnyZone)
{
    // Beijing's Monday 00:30 is still Sunday morning in New York.
    testkit::ScopedTimeZone ny("America/New_York");
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    // On the machine's clock, as the app's clock gives it.
    const QDateTime sundayLate = QDateTime(QDate(2026, 12, 20), QTime(23, 30), Qt::OffsetFromUTC, 8 * 3600).toLocalTime();
    // The fixed clock and the argument move together, so code that reads either one sees the same
    // moment.
    corekit::Clock::setFixed(sundayLate);
    EXPECT_EQ(refresh(sundayLate), false);
    EXPECT_EQ(storedTag(), QStringLiteral("2026-12-14"));
    // One hour takes Beijing from Sunday 23:30 to Monday 00:30, while New York goes from 10:30 to
    // 11:30 on the same Sunday. The tag has to move from the 14th to the 21st although the local
    // date stays the same.
    const QDateTime mondayEarly = sundayLate.addSecs(3600);
    corekit::Clock::setFixed(mondayEarly);
    EXPECT_EQ(refresh(mondayEarly), false);
    EXPECT_EQ(storedTag(), QStringLiteral("2026-12-21"));
}

TEST_F(StylesSim, WeeklyRefresh)
{
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(10, 0));
    corekit::Clock::setFixed(wednesday);
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);

    // The system default style has no picture: the tag is stored, nothing downloads.
    EXPECT_EQ(refresh(wednesday), false);
    EXPECT_EQ(storedTag(), QStringLiteral("2026-12-14"));
    // Takes the count so far as the base, so the next refresh is judged only by whether it adds a
    // request.
    const int listCalls = int(server.routes().calls(QString::fromLatin1(sim::WallpaperStyleService::kListRoute)).size());
    EXPECT_EQ(refresh(wednesday), false);
    EXPECT_EQ(server.routes().calls(QString::fromLatin1(sim::WallpaperStyleService::kListRoute)).size(), listCalls) << "an equal tag asks nothing";

    // Next week, a style whose picture answers 404: the tag stays.
    const QDateTime next = wednesday.addDays(7);
    styles->setSelectedStyleId(QStringLiteral("ws_harbor"));
    server.wallpaperStyles().missingPicture = QStringLiteral("ws_harbor.jpg");
    EXPECT_EQ(refresh(next), false);
    EXPECT_EQ(storedTag(), QStringLiteral("2026-12-14"));

    // Then it answers: stored, and composed without a toast.
    server.wallpaperStyles().missingPicture.clear();
    // The same moment as in the failed call. It gets through only because the failure left the old
    // tag in place; storing the tag too early would skip this style's picture for the rest of the
    // week.
    EXPECT_EQ(refresh(next), true);
    EXPECT_EQ(storedTag(), QStringLiteral("2026-12-21"));
    EXPECT_TRUE(toasts.isEmpty());
    // A single entry also shows that the earlier calls, which answered false, set no wallpaper.
    ASSERT_EQ(fake->wallpaper->history.size(), 1);
    EXPECT_TRUE(fake->wallpaper->history.first().endsWith(QStringLiteral("/quvio_wallpaper.png")));
}

} // namespace
