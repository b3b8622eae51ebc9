// The wallpaper settings view and the two tip panels against quvio-sim: what they show,
// what they store and when they compose, on the fake platform in test folders.
#include "waituntil.h"
#include "app/wallpaper/papertipsview.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/wallsettingview.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/fake/fakeplatform.h"
#include "platform/wallpaper.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/popuppanel.h"
#include "wallpapertestkit.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <optional>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

// A file that can't be opened gives an empty array, the same as an empty file. A comparison with
// known picture bytes therefore fails when the file is missing, with no separate existence check.
QByteArray wallFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, because opening a file for writing doesn't create missing
// folders. The ASSERT needs a void function and ends only this helper; the calling test goes on.
void wallWriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One flat colour in a lossless format, so a test can recognise the picture later by reading a
// single pixel.
QByteArray wallPicture(QColor colour)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the widget's box in root's coordinates, the ones a grab of root is read in. root has to be
// an ancestor of w, as mapTo requires.
QRect boxIn(const QWidget* root, const QWidget* w) { return QRect(w->mapTo(root, QPoint()), w->size()); }

// Runs the views against a local simulated server and a fake platform. SetUp points the
// environment at the server before it builds the generator and the style store, and wraps the
// thumbnail loader so tests can count requests. Tests open one panel at a time through openView or
// openTips, act by tapping named boxes, then read the widgets, the settings store, the toasts and
// the fake wallpaper history. TearDown takes things down in the opposite order of their
// dependence.
class WallViewSim : public wallpapertest::WallpaperTest {
protected:
    void SetUp() override
    {
        // The base comes first: it points the settings store at the test folder and fixes the
        // clock, and the objects built below work on both.
        WallpaperTest::SetUp();
        ASSERT_TRUE(server.start());
        // Each line has the form NAME=VALUE. Only the first equals sign splits it, so "A=b=c"
        // gives the name A and the value "b=c". The old value is saved before it is overwritten,
        // so that TearDown can put it back.
        for (const QString& line : server.portsFileText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QByteArray name = line.section(QLatin1Char('='), 0, 0).toUtf8();
            savedEnv.emplace_back(name, qgetenv(name.constData()));
            qputenv(name.constData(), line.section(QLatin1Char('='), 1).toUtf8());
        }
        fake.emplace(m_dirs.root());
        fake->wallpaper->useFolders(m_dirs.root() + QStringLiteral("/themes"), m_dirs.root() + QStringLiteral("/web"));
        m_w = ScreenInfo::screenPhysicalWidth;
        m_h = ScreenInfo::screenPhysicalHeight;
        // Changes only the screen facts. The settings member was already built with its own 1920
        // by 1080, so its resolution class doesn't follow these numbers.
        ScreenInfo::screenPhysicalWidth = 320;
        ScreenInfo::screenPhysicalHeight = 180;
        // Built here and not as plain members, so that the server's environment and the fake
        // platform are in place first. The style store is given the generator by reference and has
        // to go before it.
        generator.emplace(manager, layout);
        generator->showInfo = [this](const QString& t) { toasts << t; };
        styles.emplace(*generator);
        // The seeded styles and one that has a picture but no thumbnail.
        ordered_json list = server.wallpaperStyles().seededStyles();
        // The picture address is borrowed from the second seeded style, so the entry can be
        // downloaded, while the absent thumbUrl leaves its tile with nothing to ask for.
        ordered_json plain = ordered_json::object();
        plain["id"] = "ws_plain";
        plain["title"] = "无缩略图";
        plain["imageUrl"] = list[1]["imageUrl"];
        list.push_back(plain);
        server.wallpaperStyles().mode = sim::WallpaperStyleService::Mode::Custom;
        server.wallpaperStyles().customStyles = list;

        m_loader = MyCachedNetworkImage::loader();
        // Still loads through the previous loader, but notes each address when it is asked for and
        // counts the answer only after done has run. Equal counts therefore mean that every
        // requested thumbnail has been handed over.
        MyCachedNetworkImage::setLoader([this](const QUrl& url, QObject* context, std::function<void(bool, QByteArray)> done) {
            thumbsAsked << url.toString();
            m_loader(url, context, [this, done = std::move(done)](bool ok, QByteArray bytes) {
                done(ok, std::move(bytes));
                ++thumbsAnswered;
            });
        });
        // Holds plain pointers into this fixture, so a view made from deps must be gone before
        // styles and generator are reset.
        deps = WallpaperViewDeps{&settings, &*styles, &*generator, [this](const QString& t) { toasts << t; }};
        window.resize(414, 720);
    }
    void TearDown() override
    {
        // The view goes first, while the objects it points to still exist. The QPointer is null if
        // the test already closed the panel, and deleting null does nothing.
        delete popup.data();
        window.hide();
        // Turns the event loop briefly, so that events still queued are delivered while the
        // fixture's objects are alive.
        QTest::qWait(20);
        // The installed loader captures this fixture, so it must not stay behind after the test.
        MyCachedNetworkImage::setLoader({});
        SkinMgr::setSkinIndex(0);
        // Users before what they use: styles refers to the generator, and the generator was built
        // on top of the fake platform.
        styles.reset();
        generator.reset();
        fake.reset();
        ScreenInfo::screenPhysicalWidth = m_w;
        ScreenInfo::screenPhysicalHeight = m_h;
        for (const auto& [name, value] : savedEnv) {
            // qgetenv gives an empty array for an unset variable as well as for an empty one, so
            // both are put back as unset.
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        WallpaperTest::TearDown();
    }

    // The view in its "颜色设置" panel, with the list and the folder in.
    WallSettingView* openView()
    {
        // The window has to be on show, because isVisible is true for a child only when its
        // ancestors are visible too.
        window.show();
        auto* v = new WallSettingView(deps);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("颜色设置");
        o.fWidth = 414;
        o.isDimissible = false;
        popup = CommonPopupPanel::push(&window, v, o);
        EXPECT_TRUE(popup);
        // The folder text is the sign that the opening work is done. EXPECT is used because a
        // function that returns a value can't use ASSERT; after a timeout the view is still
        // returned.
        EXPECT_TRUE(QTest::qWaitFor([v] { return v->folderText().has_value(); }, 10000));
        return v;
    }
    // Serves both tip panels, which are built from the same deps. They have no folder text to wait
    // for, so a short turn of the event loop takes its place.
    template <typename View>
    View* openTips(const QString& title)
    {
        window.show();
        auto* v = new View(deps);
        CommonPopupPanel::Options o;
        o.title = title;
        o.fWidth = 414;
        o.draggable = false;
        o.isDimissible = false;
        popup = CommonPopupPanel::push(&window, v, o);
        EXPECT_TRUE(popup);
        QTest::qWait(20);
        return v;
    }
    // Finds the box by object name, which is a button's label or a style's id, at any depth under
    // root. A missing box fails the test but returns only from this helper, so the caller's next
    // checks still run.
    static void tap(QWidget* root, const QString& name)
    {
        auto* box = root->findChild<HoverLightContainer*>(name);
        ASSERT_TRUE(box) << name.toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    }
    // Reads the colour from the "code" property of the first widget found under the row's menu, so
    // that widget has to stay the first one. A missing row gives an empty string, which matches no
    // expected code.
    static QString codeOf(WallSettingView* v, const char* row)
    {
        auto* menu = v->findChild<ExpandableMenu*>(QString::fromUtf8(row));
        return menu ? menu->findChild<QWidget*>()->property("code").toString() : QString();
    }
    // The value label carries the row's name plus "值": the row "背景透明度" has its percentage in
    // "背景透明度值".
    static QString percentOf(WallSettingView* v, const char* row)
    {
        auto* l = v->findChild<QLabel*>(QString::fromUtf8(row) + QStringLiteral("值"));
        return l ? l->text() : QString();
    }
    // Reports tiles in child order, so comparing the result checks the sequence as well as the
    // contents. Only direct children count, which leaves out hover boxes inside a tile, and
    // unnamed ones are skipped.
    static QStringList tileIds(WallSettingView* v)
    {
        QStringList ids;
        auto* holder = v->findChild<QScrollArea*>(QStringLiteral("styleTiles"))->widget();
        for (auto* t : holder->findChildren<HoverLightContainer*>(QString(), Qt::FindDirectChildrenOnly))
            if (!t->objectName().isEmpty())
                ids << t->objectName();
        return ids;
    }
    // Null when there is no such tile. The search stays at direct children, as in tileIds.
    static HoverLightContainer* tile(WallSettingView* v, const char* id)
    {
        auto* holder = v->findChild<QScrollArea*>(QStringLiteral("styleTiles"))->widget();
        return holder->findChild<HoverLightContainer*>(QString::fromLatin1(id), Qt::FindDirectChildrenOnly);
    }
    static bool isSelectedTile(WallSettingView* v, const char* id)
    {
        HoverLightContainer* t = tile(v, id);
        return t && t->property("selected").toBool();
    }
    QString saved() const { return WinWallpaperMag::originalDirectory() + QStringLiteral("/TranscodedWallpaper.png"); }
    // Take historyBefore before the action that starts the composition. Both conditions are
    // needed: the busy flag alone is also down before the work begins, and a new history entry
    // alone can appear while the generator is still busy. A timeout is only recorded, so callers
    // check the history again before they read its last entry.
    void waitForComposition(int historyBefore)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake->wallpaper->history.size() > historyBefore && !generator->isSettingWallpaper; }, 20000));
    }

    sim::SimServer server;
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv;
    std::optional<platform::fake::FakePlatform> fake;
    WinWallpaperMag manager;
    // Must stay above layout, which is constructed from it; members are built in the order they
    // are declared.
    WallPaperSettingMag settings{1920, 1080};
    WallpaperLayoutMag layout{settings};
    std::optional<WallpaperGenerator> generator;
    std::optional<WallpaperStyleDownloadMag> styles;
    WallpaperViewDeps deps;
    MyCachedNetworkImage::Loader m_loader;
    QStringList toasts, thumbsAsked;
    qsizetype thumbsAnswered = 0; // the tile has taken the picture by then
    QWidget window;
    // Turns null by itself when the panel is destroyed, which is how tests see that a button
    // closed it.
    QPointer<CommonPopupPanel> popup;
    double m_w = 0, m_h = 0;
};

} // namespace

// ---- opening ----

TEST_F(WallViewSim, OpensOnTheStoredLookOrTheDefaults)
{
    // Pins the resolution class the table below is read under. A different class stops the test
    // here instead of showing up as wrong numbers in each row.
    ASSERT_EQ(settings.resolutionClass, ScreenResolutionClass::small1920);
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, ordered_json>> stored;
        QStringList codes;
        QString fontPercent, backgroundPercent;
    };
    // In the second row 0.555 is 55.5 percent and shows as 56%, and the stored 0.0 must show as
    // 0%, not fall back to the default 20%. The last row stores one colour and expects the other
    // three to keep their defaults.
    const Row rows[] = {
        {"nothing stored", {}, {"FFFFFF", "F58018", "FFFFFF", "FFFFFF"}, "80%", "20%"},
        {"halves away from zero, and zero", {{"fontTransparency", 0.555}, {"backgroundTransparency", 0.0}},
         {"FFFFFF", "F58018", "FFFFFF", "FFFFFF"}, "56%", "0%"},
        {"a stored colour", {{"titleColor", "00FF00"}}, {"00FF00", "F58018", "FFFFFF", "FFFFFF"}, "80%", "20%"},
    };
    for (const Row& r : rows) {
        // The rows share one store, so what the previous row wrote has to go first. The new values
        // are then written before the view opens, since the test looks at what it shows on
        // opening.
        settings.clearSavedSettings();
        for (const auto& [key, value] : r.stored)
            LocalStorageUtil::setData(QString::fromLatin1(key), value);
        WallSettingView* v = openView();
        // Title, time, date, body: the order of the codes column in the table.
        const QStringList codes{codeOf(v, "标题颜色"), codeOf(v, "时间颜色"), codeOf(v, "日期颜色"), codeOf(v, "正文颜色")};
        EXPECT_EQ(codes, r.codes) << r.name;
        EXPECT_EQ(percentOf(v, "字体不透明"), r.fontPercent) << r.name;
        EXPECT_EQ(percentOf(v, "背景透明度"), r.backgroundPercent) << r.name;
        auto* font = v->findChild<CustomSlider2*>(QStringLiteral("fontSlider"));
        // No row stores a font size, so the slider stands at its default in each of them.
        EXPECT_EQ(font->value(), 15) << r.name;
        delete popup.data();
    }
    // This case tells the rounding rules apart: 0.5 percent goes to 1 away from zero but to 0 with
    // halves to even, while 55.5 gives 56 under both.
    EXPECT_EQ(WallSettingView::percentText(0.005), QStringLiteral("1%"));
    EXPECT_EQ(WallSettingView::percentText(1.0), QStringLiteral("100%"));
}

// ---- the picker ----

TEST_F(WallViewSim, PickerFramesTheRowColourAndAClickMovesIt)
{
    WallSettingView* v = openView();
    auto* menu = v->findChild<ExpandableMenu*>(QStringLiteral("时间颜色"));
    menu->tapTitle();
    // The picker is looked up again after the wait, since the panel can be missing or empty right
    // after the tap.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->panel() && menu->panel()->findChild<ColorPicker*>(); }, 2000));
    auto* picker = menu->panel()->findChild<ColorPicker*>();
    EXPECT_EQ(picker->swatchCount(), 80);
    EXPECT_EQ(picker->size(), QSize(289, 232));
    // With ten columns, swatch 10 starts the second row right under swatch 0. Eighty swatches then
    // make eight rows, and index 72 is the third swatch of the last one.
    EXPECT_EQ(picker->swatchRect(10).top(), picker->swatchRect(0).bottom() + ColorPicker::kGap) << "10 columns";
    EXPECT_LE(picker->swatchRect(79).bottom(), 232.0);
    EXPECT_EQ(picker->framedIndex(), 72) << "F58018, row 8";

    // Index 13 is the fourth swatch of the second row. The click has to move the frame, the row's
    // code and the view's settings together, yet leave the store alone.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->swatchRect(13).center().toPoint());
    EXPECT_EQ(picker->framedIndex(), 13);
    EXPECT_EQ(codeOf(v, "时间颜色"), QStringLiteral("4CAC51"));
    EXPECT_EQ(v->_toSettings().timeColor, QColor::fromRgb(0x4CAC51));
    EXPECT_FALSE(LocalStorageUtil::getString(QStringLiteral("timeColor"))) << "nothing stored before 应用";
    EXPECT_TRUE(menu->isOpen()) << "the panel stays open";
}

// ---- styles ----

TEST_F(WallViewSim, TilesFollowTheListAndTheSystemDefaultIsLast)
{
    WallSettingView* v = openView();
    // The server lists four styles; the view adds the system default itself, after them. With
    // nothing stored, that added tile is the selected one.
    EXPECT_EQ(tileIds(v), (QStringList{"ws_aurora", "ws_harbor", "ws_dunes", "ws_plain", "ws_systemDefault"}));
    EXPECT_TRUE(isSelectedTile(v, "ws_systemDefault"));
    EXPECT_EQ(tile(v, "ws_aurora")->size(), QSize(72, 88));
    EXPECT_TRUE(v->folderText()->endsWith(QDir::toNativeSeparators(QStringLiteral("/style_backgrounds"))));
    EXPECT_EQ(v->findChild<SmartSelectableText*>(QStringLiteral("styleFolder"))->text(), *v->folderText());
    // Five tiles but three requests: neither ws_plain nor the system default asks for a thumbnail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbsAsked.size() == 3; }, 5000));
    EXPECT_TRUE(thumbsAsked.filter(QStringLiteral("ws_plain")).isEmpty()) << "no thumbnail, nothing asked";

    // The default has no picture to fetch, so it is chosen at once, with a single toast and no
    // download row.
    tap(v, QStringLiteral("ws_systemDefault"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已选择系统默认背景")});
    EXPECT_FALSE(v->isDownloading());
}

TEST_F(WallViewSim, ADownloadSelectsOrFallsBack)
{
    WallSettingView* v = openView();
    // The path is known before the picture has been fetched, so it can be compared with the file
    // that arrives later.
    const QString picture = *styles->cachedFileForStyle(QStringLiteral("ws_aurora"));

    // Held: a second tile meanwhile changes nothing.
    server.wallpaperStyles().heldPicture = QStringLiteral("ws_aurora.jpg");
    // The hold keeps the first download open long enough for the second tap to fall inside it.
    server.wallpaperStyles().holdMs = 600;
    tap(v, QStringLiteral("ws_aurora"));
    EXPECT_TRUE(v->isDownloading());
    EXPECT_TRUE(v->findChild<QWidget*>(QStringLiteral("downloadRow"))->isVisible());
    tap(v, QStringLiteral("ws_harbor"));
    // The tapped style counts as selected while its picture is still on the way, and the ignored
    // tap on ws_harbor doesn't replace it.
    EXPECT_EQ(v->selectedStyleId(), QStringLiteral("ws_aurora"));
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->isDownloading(); }, 10000));
    // The exact list also shows that the second tap raised no toast of its own.
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("正在下载样式背景..."), QStringLiteral("样式背景已保存，可点击应用生效")}));
    EXPECT_TRUE(isSelectedTile(v, "ws_aurora"));
    EXPECT_TRUE(picture.endsWith(QStringLiteral("style_backgrounds/ws_aurora.jpg")));
    EXPECT_EQ(wallFileBytes(picture), server.wallpaperStyles().pictureBytes(QStringLiteral("ws_aurora.jpg")));
    EXPECT_FALSE(v->findChild<QWidget*>(QStringLiteral("downloadRow"))->isVisible());

    // A 404: the previous tile again.
    toasts.clear();
    server.wallpaperStyles().missingPicture = QStringLiteral("ws_dunes.jpg");
    tap(v, QStringLiteral("ws_dunes"));
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->isDownloading(); }, 10000));
    // The fallback is the tile selected just before the failed tap. That one was never applied, so
    // it exists only in the view.
    EXPECT_EQ(v->selectedStyleId(), QStringLiteral("ws_aurora"));
    EXPECT_TRUE(isSelectedTile(v, "ws_aurora"));
    EXPECT_EQ(toasts.last(), QStringLiteral("样式背景下载失败，请检查网络"));

    // Closing without 应用 stores no selection.
    delete popup.data();
    EXPECT_FALSE(LocalStorageUtil::getString(QStringLiteral("wallpaperSelectedStyleId")));
    EXPECT_TRUE(QFileInfo::exists(picture));
}

// The view starts the download, but the style store outlives it. The picture must still reach the
// folder after the panel is deleted, without a toast or a stored selection.
TEST_F(WallViewSim, ClosingDuringADownloadKeepsItsFile)
{
    WallSettingView* v = openView();
    server.wallpaperStyles().heldPicture = QStringLiteral("ws_harbor.jpg");
    server.wallpaperStyles().holdMs = 400;
    tap(v, QStringLiteral("ws_harbor"));
    ASSERT_TRUE(v->isDownloading());
    // Read after the tap, so toasts raised at the start of the download are already counted and
    // only later ones would make a difference.
    const int before = int(toasts.size());
    delete popup.data();
    const QString picture = *styles->cachedFileForStyle(QStringLiteral("ws_harbor"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(picture); }, 10000));
    // Leaves time for a completion callback that runs just after the file appears.
    QTest::qWait(50);
    EXPECT_EQ(toasts.size(), before) << "a closed view says nothing";
    EXPECT_FALSE(LocalStorageUtil::getString(QStringLiteral("wallpaperSelectedStyleId")));
}

// Thumbnail addresses with a file scheme, a qrc scheme or no scheme at all must not reach the
// loader. The loader wrapper in SetUp notes an address before it loads anything, so an empty list
// means that none was even attempted.
TEST_F(WallViewSim, OnlyHttpThumbnailsAreFetched)
{
    const QString secret = m_dirs.root() + QStringLiteral("/secret.jpg");
    // A real, readable picture, so the result can't be explained by a missing file.
    wallWriteBytes(secret, wallPicture(Qt::red));
    ordered_json list = ordered_json::array();
    for (const QString& thumb : {QUrl::fromLocalFile(secret).toString(), QStringLiteral("qrc:/assets/image/paperTips.png"),
                                 QStringLiteral("/relative/thumb.jpg")}) {
        ordered_json s = ordered_json::object();
        // The size is read before the entry is added, so the ids run ws_0, ws_1, ws_2.
        s["id"] = corekit::toStd(QStringLiteral("ws_%1").arg(list.size()));
        s["title"] = "t";
        s["imageUrl"] = server.wallpaperStyles().seededStyles()[0]["imageUrl"];
        s["thumbUrl"] = corekit::toStd(thumb);
        list.push_back(s);
    }
    server.wallpaperStyles().customStyles = list;
    WallSettingView* v = openView();
    // Three listed styles and the system default: the entries keep their tiles even though their
    // thumbnails are not fetched.
    EXPECT_EQ(tileIds(v).size(), 4);
    // Something that must not happen gives no signal to wait for, so the test allows a fixed time
    // for a request to show up.
    QTest::qWait(100);
    EXPECT_TRUE(thumbsAsked.isEmpty()) << thumbsAsked.join(QLatin1Char(' ')).toStdString();
}

// ---- font size and switches ----

TEST_F(WallViewSim, FontSliderAndSwitchesStoreAtOnce)
{
    WallSettingView* v = openView();
    auto* font = v->findChild<CustomSlider2*>(QStringLiteral("fontSlider"));
    const QString logBefore = corekit::LogUtils::pendingText();
    // One pixel inside the right edge, which selects the top of the range, 28.
    font->press(font->width() - 1.0);
    EXPECT_EQ(v->_toSettings().fontSize, 28);
    // Only the text logged after logBefore is searched, so an earlier line with the same value
    // can't satisfy the check.
    EXPECT_TRUE(corekit::LogUtils::pendingText().mid(logBefore.size()).contains(QStringLiteral("滑块当前字体值:28")));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("wallpaperFontSizeUserSet")), true);
    EXPECT_FALSE(LocalStorageUtil::getDouble(QStringLiteral("wallpaperUserFontSize"))) << "the size waits for 应用";

    auto* reset = v->findChild<HoverText*>(QStringLiteral("fontReset"));
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    // The getters return optionals, so this needs a stored false; a removed key would fail.
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("wallpaperFontSizeUserSet")), false);
    EXPECT_EQ(font->value(), 15);

    struct Row { const char* label; const char* key; };
    for (const Row& r : {Row{"毛玻璃背景", "enableGlassBackground"}, Row{"每日格言", "enableMotto"}}) {
        auto* sw = v->findChild<CustomSwitchAdvanced*>(QString::fromUtf8(r.label));
        ASSERT_TRUE(sw) << r.label;
        // Two taps check both directions. Both switches start off here, because nothing is stored
        // for them.
        sw->tap();
        EXPECT_EQ(LocalStorageUtil::getBool(QString::fromLatin1(r.key)), true) << r.label;
        sw->tap();
        EXPECT_EQ(LocalStorageUtil::getBool(QString::fromLatin1(r.key)), false) << r.label;
    }
}

// ---- the footer ----

TEST_F(WallViewSim, ApplyStoresTheLookAndComposesOverTheStyle)
{
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    WallSettingView* v = openView();
    v->setColour(0, QColor::fromRgb(0x00D2DA));
    // false picks the background slider and true would mean the other one; 35 percent is stored as
    // the fraction 0.35.
    v->setOpacity(false, 35);
    tap(v, QStringLiteral("ws_aurora"));
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->isDownloading(); }, 10000));
    toasts.clear();
    // Taken after the download, so that only a composition started by the button can satisfy the
    // wait.
    const int before = int(fake->wallpaper->history.size());
    tap(v, QStringLiteral("应用"));
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("titleColor")), QStringLiteral("00D2DA"));
    // Never changed in this test, and still written: the button stores the whole look, defaults
    // included. The same goes for the font size of 15.
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("timeColor")), QStringLiteral("F58018"));
    EXPECT_DOUBLE_EQ(LocalStorageUtil::getDouble(QStringLiteral("backgroundTransparency")).value_or(-1), 0.35);
    EXPECT_DOUBLE_EQ(LocalStorageUtil::getDouble(QStringLiteral("wallpaperUserFontSize")).value_or(-1), 15);
    EXPECT_EQ(styles->selectedStyleId(), QStringLiteral("ws_aurora"));
    EXPECT_EQ(styles->backgroundFileForComposition(), styles->cachedFileForStyle(QStringLiteral("ws_aurora")));
    waitForComposition(before);
    ASSERT_GT(fake->wallpaper->history.size(), before);
    EXPECT_TRUE(fake->wallpaper->history.last().endsWith(QStringLiteral("/quvio_wallpaper.png")));
    EXPECT_TRUE(toasts.contains(QStringLiteral("正在更新壁纸...")));
    EXPECT_TRUE(popup) << "the view stays open";

    // Busy: stored, not composed.
    generator->isSettingWallpaper = true;
    toasts.clear();
    v->setColour(3, QColor::fromRgb(0x000000));
    const int busyBefore = int(fake->wallpaper->history.size());
    tap(v, QStringLiteral("应用"));
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("bodyColor")), QStringLiteral("000000"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在更新壁纸...")});
    QTest::qWait(100);
    EXPECT_EQ(fake->wallpaper->history.size(), busyBefore);
    generator->isSettingWallpaper = false;
}

// Restore treats its parts differently. Colours, opacities and the glass switch return to their
// defaults and are stored at once, the motto switch keeps its state, and the style changes only in
// the view until 应用 is tapped.
TEST_F(WallViewSim, RestoreGoesBackToTheDefaultsWithoutComposing)
{
    LocalStorageUtil::setData(QStringLiteral("titleColor"), "00FF00");
    LocalStorageUtil::setData(QStringLiteral("fontTransparency"), 0.4);
    LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), true);
    LocalStorageUtil::setData(QStringLiteral("enableMotto"), true);
    LocalStorageUtil::setData(QStringLiteral("wallpaperSelectedStyleId"), "ws_harbor");
    WallSettingView* v = openView();
    EXPECT_EQ(codeOf(v, "标题颜色"), QStringLiteral("00FF00"));
    const int before = int(fake->wallpaper->history.size());
    tap(v, QStringLiteral("恢复默认"));
    EXPECT_EQ(codeOf(v, "标题颜色"), QStringLiteral("FFFFFF"));
    EXPECT_EQ(percentOf(v, "字体不透明"), QStringLiteral("80%"));
    EXPECT_FALSE(v->glassOn());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("enableGlassBackground")), false);
    EXPECT_TRUE(v->mottoOn());
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("enableMotto")), true);
    EXPECT_EQ(v->selectedStyleId(), QStringLiteral("ws_systemDefault"));
    EXPECT_EQ(styles->selectedStyleId(), QStringLiteral("ws_harbor")) << "stored only by 应用";
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("titleColor")), QStringLiteral("FFFFFF"));
    EXPECT_DOUBLE_EQ(LocalStorageUtil::getDouble(QStringLiteral("fontTransparency")).value_or(-1), 0.8);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已恢复默认设置")});
    QTest::qWait(100);
    EXPECT_EQ(fake->wallpaper->history.size(), before);
}

// ---- the tips ----

TEST_F(WallViewSim, KnowItClosesAndStoresNothing)
{
    // Stored as false rather than left out, so the later check can tell an untouched value from a
    // missing one.
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
    auto* v = openTips<OpenTipsView>(QStringLiteral("桌面壁纸设置"));
    EXPECT_EQ(v->size(), QSize(414, 548));
    tap(v, QStringLiteral("我知道了"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup; }, 2000));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")), false);
    QTest::qWait(50);
    EXPECT_TRUE(fake->wallpaper->history.isEmpty());
}

TEST_F(WallViewSim, OpenNowSwitchesOnAndComposesAgainKeepingTheSavedPicture)
{
    LocalStorageUtil::store().remove(QStringLiteral("enableDesktopWallpaper"));
    const QByteArray mine = wallPicture(Qt::magenta);
    wallWriteBytes(m_dirs.root() + QStringLiteral("/mine.png"), mine);
    // Makes the magenta picture the desktop's current wallpaper in the fake registry, which is the
    // picture that must survive the switch-on.
    fake->registry->setValue(QString::fromLatin1(platform::kDesktopKey), QString::fromLatin1(platform::kWallpaperValue),
                             platform::RegValue::string(m_dirs.root() + QStringLiteral("/mine.png")));
    int posted = 0;
    const int id = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strAutoStartWallpaper,
                                                                 [&](const QVariant&) { ++posted; });
    struct Row { const char* name; bool paper; };
    // The order matters: the first row starts with the switch not stored, and the second relies on
    // the first having turned it on and put a composed wallpaper up.
    for (const Row& r : {Row{"first, from the start-up tips", true}, Row{"already on, from the settings tips", false}}) {
        QWidget* v = r.paper ? static_cast<QWidget*>(openTips<PaperTipsView>(QString()))
                             : static_cast<QWidget*>(openTips<OpenTipsView>(QStringLiteral("桌面壁纸设置")));
        const int before = int(fake->wallpaper->history.size());
        toasts.clear();
        // Counted afresh for each row: one tap has to post exactly one notification, also when the
        // wallpaper is already on.
        posted = 0;
        tap(v, QStringLiteral("立即开启"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup; }, 2000)) << r.name;
        EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")), true) << r.name;
        EXPECT_EQ(posted, 1) << r.name;
        waitForComposition(before);
        ASSERT_GT(fake->wallpaper->history.size(), before) << r.name;
        EXPECT_TRUE(fake->wallpaper->history.last().endsWith(QStringLiteral("/quvio_wallpaper.png"))) << r.name;
        EXPECT_TRUE(toasts.contains(QStringLiteral("正在更新壁纸..."))) << r.name;
        // The calendar is on the desktop now: the own picture saved first stays as it was.
        EXPECT_EQ(QImage(saved()).pixelColor(1, 1), QColor(Qt::magenta)) << r.name;
        EXPECT_EQ(wallFileBytes(saved()).isEmpty(), false) << r.name;
    }
    // The observer refers to a local counter, so it has to be removed before the test returns.
    corekit::NotifyCenter::instance().removeCallback(id);
}

// ---- pictures ----

class WallViewSnapshots : public WallViewSim, public ::testing::WithParamInterface<int> {
protected:
    // The skin is chosen before a view exists, so the views are built in it. The window is painted
    // in the skin's surface colour, so that the area around the panel belongs to the same skin.
    // The parent's TearDown returns to skin 0.
    void SetUp() override
    {
        WallViewSim::SetUp();
        SkinMgr::setSkinIndex(GetParam());
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    // The base "settings" at width 414 in skin 1 gives "wallpaper_settings_414_dark", so each skin
    // and width has a picture of its own.
    [[nodiscard]] QString name(const QString& base, int width) const
    {
        return QStringLiteral("wallpaper_%1_%2_%3").arg(base).arg(width).arg(GetParam() ? "dark" : "light");
    }
    // panelRect is relative to the popup; the shift turns it into window coordinates, as boxIn
    // does for widgets.
    [[nodiscard]] QRect panelBox() const { return popup->panelRect().translated(popup->mapTo(&window, QPoint())); }
    void checkPanel(const QImage& shot)
    {
        const QRect panel = panelBox();
        EXPECT_LE(panel.width(), 414 + 2);
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(panel)) << "nothing cut";
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), panel));
    }
};

TEST_P(WallViewSnapshots, SettingsViewAtTheWidthsPeopleUse)
{
    for (const QSize size : {QSize(414, 720), QSize(1280, 720), QSize(1920, 1080)}) {
        window.resize(size);
        WallSettingView* v = openView();
        // The list of requests isn't cleared between sizes, so it can already hold more than three
        // here. The next wait, for as many answers as requests, is the one that covers the current
        // view.
        EXPECT_TRUE(QTest::qWaitFor([&] { return thumbsAsked.size() >= 3; }, 5000));
        WAIT_UNTIL(thumbsAnswered == thumbsAsked.size() && testkit::animationsSettled(&window));
        QImage shot = testkit::grabSnapshot(&window, name(QStringLiteral("settings"), size.width()));
        checkPanel(shot);
        EXPECT_LE(v->height(), WallSettingView::kMaxHeight);
        const QRect sel = boxIn(&window, tile(v, "ws_systemDefault"));
        EXPECT_GT(testkit::pixelsNear(shot, SkinMgr::primary(), 40, sel), 40) << "the accent frame and title";
        // The tile has 72 by 88, or 6336, pixels, so more than 300 near this colour takes a drawn
        // picture and not just an edge.
        EXPECT_GT(testkit::pixelsNear(shot, QColor(0x2B, 0x6C, 0x8F), 24, boxIn(&window, tile(v, "ws_aurora"))), 300)
            << "the aurora thumbnail";
        EXPECT_TRUE(testkit::readsOn(shot, boxIn(&window, v->findChild<SmartSelectableText*>(QStringLiteral("styleFolder")))));
        const QRect apply = boxIn(&window, v->findChild<HoverLightContainer*>(QStringLiteral("应用")));
        EXPECT_TRUE(panelBox().contains(apply));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), apply));
        EXPECT_EQ(apply.height(), 45);
        delete popup.data();
    }
}

TEST_P(WallViewSnapshots, SettingsViewStates)
{
    window.resize(414, 720);
    WallSettingView* v = openView();

    // A picture style selected, with its frame.
    tap(v, QStringLiteral("ws_harbor"));
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->isDownloading(); }, 10000));
    QTRY_VERIFY(isSelectedTile(v, "ws_harbor") && testkit::animationsSettled(&window));
    QImage shot = testkit::grabSnapshot(&window, name(QStringLiteral("settings_style"), 414));
    EXPECT_TRUE(isSelectedTile(v, "ws_harbor"));
    EXPECT_GT(testkit::pixelsNear(shot, SkinMgr::primary(), 40, boxIn(&window, tile(v, "ws_harbor"))), 40);

    // Downloading.
    server.wallpaperStyles().heldPicture = QStringLiteral("ws_dunes.jpg");
    server.wallpaperStyles().holdMs = 3000; // answered late: the row shows for as long as the test looks
    tap(v, QStringLiteral("ws_dunes"));
    auto* row = v->findChild<QWidget*>(QStringLiteral("downloadRow"));
    QTRY_VERIFY(row->isVisible() && v->isDownloading());
    shot = testkit::grabSnapshot(&window, name(QStringLiteral("settings_downloading"), 414));
    EXPECT_TRUE(testkit::readsOn(shot, boxIn(&window, row)));
    // The held answer has to arrive before the next state is set up, or the download row would
    // still be changing under the picker.
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->isDownloading(); }, 10000));

    // A colour dropdown open on the picker.
    auto* menu = v->findChild<ExpandableMenu*>(QStringLiteral("时间颜色"));
    menu->tapTitle();
    QTRY_VERIFY(menu->panel() != nullptr && testkit::animationsSettled(&window));
    shot = testkit::grabSnapshot(&window, name(QStringLiteral("settings_picker"), 414));
    auto* picker = menu->panel()->findChild<ColorPicker*>();
    ASSERT_TRUE(picker);
    const QRect pick = boxIn(&window, picker);
    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(pick)) << "the picker is not cut";
    EXPECT_GT(testkit::pixelsNear(shot, QColor::fromRgb(0xF58018), 6, pick), 200);
    // The clock is fixed and doesn't advance by waiting, so the five seconds have to be set by
    // hand before the outside press can close the menu.
    corekit::Clock::setFixed(wallpapertest::fixtureWednesday().addSecs(5)); // past the guard after opening
    menu->pressOutside();
    QTRY_VERIFY(!menu->isOpen());

    // Scrolled to the switches and the footer.
    v->scrollArea()->verticalScrollBar()->setValue(v->scrollArea()->verticalScrollBar()->maximum());
    QTest::qWait(50);
    shot = testkit::grabSnapshot(&window, name(QStringLiteral("settings_bottom"), 414));
    auto* motto = v->findChild<CustomSwitchAdvanced*>(QStringLiteral("每日格言"));
    EXPECT_TRUE(panelBox().contains(boxIn(&window, motto)));
    // The switch's parent is measured, because the switch itself holds no text to read.
    EXPECT_TRUE(testkit::readsOn(shot, boxIn(&window, motto->parentWidget())));
}

TEST_P(WallViewSnapshots, TipPanels)
{
    for (const QSize size : {QSize(414, 720), QSize(1280, 720), QSize(1920, 1080)}) {
        window.resize(size);
        struct Row { const char* base; bool paper; QSize content, picture; };
        // The expected sizes are the same at all three window sizes: the panels keep their
        // dimensions and don't stretch with the window.
        for (const Row& r : {Row{"papertips", true, {414, 354}, {360, 225}}, Row{"opentips", false, {414, 548}, {382, 470}}}) {
            QWidget* v = r.paper ? static_cast<QWidget*>(openTips<PaperTipsView>(QString()))
                                 : static_cast<QWidget*>(openTips<OpenTipsView>(QStringLiteral("桌面壁纸设置")));
            const QImage shot = testkit::grabSnapshot(&window, name(QString::fromLatin1(r.base), size.width()));
            const QRect panel = panelBox();
            EXPECT_TRUE(QRect(QPoint(), window.size()).contains(panel)) << "nothing cut";
            // The picture covers most of the panel: the ground is read on the title bar.
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), panel.adjusted(0, 0, 0, -(panel.height() - 40))));
            EXPECT_EQ(v->size(), r.content);
            auto* picture = v->findChild<QWidget*>(QStringLiteral("tipsPicture"));
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), r.picture);
            // The picture has to follow the skin: the name holds "dark_" in skin 1 and must not in
            // skin 0.
            EXPECT_EQ(picture->property("asset").toString().contains(QStringLiteral("dark_")), GetParam() != 0);
            EXPECT_FALSE(testkit::hasGround(shot, SkinMgr::popUpColor(), boxIn(&window, picture))) << "the picture is drawn";
            if (r.paper) {
                auto* text = v->findChild<QLabel*>(QStringLiteral("tipsText"));
                EXPECT_EQ(text->text(), QString::fromUtf8(PaperTipsView::kText));
                EXPECT_TRUE(testkit::readsOn(shot, boxIn(&window, text)));
            }
            const QRect know = boxIn(&window, v->findChild<HoverLightContainer*>(QStringLiteral("我知道了")));
            const QRect now = boxIn(&window, v->findChild<HoverLightContainer*>(QStringLiteral("立即开启")));
            EXPECT_EQ(know.size(), now.size());
            EXPECT_EQ(now.height(), 45);
            EXPECT_TRUE(panelBox().contains(now));
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), now));
            EXPECT_GT(testkit::pixelsNear(shot, QColor::fromRgba(0xFF5073CC), 30, know), 10);
            delete popup.data();
        }
    }
}

// Runs each picture test once per skin. The name generator makes the tests end in "light" or
// "dark" instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Skins, WallViewSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });
