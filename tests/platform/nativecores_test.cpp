// The Qt-free case tables over the Linux backends and over the Qt adapters on in-memory
// cores; the cross build runs the same tables over the Win32 cores.
#include "cases/processcases.h"
#include "cases/registrycases.h"
#include "cases/secretcases.h"

#include "platform/autostart.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/jsonfileregistry.h"
#include "platform/desktop/sodiumsecretprotector.h"
#include "platform/fake/fakeplatform.h"
#include "platform/native/autostartrule.h"
#include "platform/native/wallpaperrules.h"
#include "platform/native/schemerows.h"
#include "platform/nativeadapters.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

namespace {

// The key handed to each registry case. Sharing it between rows does no harm, because every row
// builds its own store.
const std::u16string kRoot = u"Software\\OrvantaTest\\Cases";

class JsonFileRegistryCases : public ::testing::TestWithParam<cases::RegistryCase> {};

TEST_P(JsonFileRegistryCases, Row)
{
    testkit::ScopedTestDirs dirs;
    // The file lies in the row's own folder, so dirs is declared first and destroyed last.
    platform::desktop::JsonFileRegistry file(dirs.root() + QStringLiteral("/registry.json"));
    // The cases speak the core's interface, so the Qt registry is wrapped to look like one.
    platform::QtRegistryStore store(file);
    GetParam().run(store, kRoot);
}

INSTANTIATE_TEST_SUITE_P(Registry, JsonFileRegistryCases, ::testing::ValuesIn(cases::registryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The adapter both ways: Qt registry over the in-memory core, seen again as a core.
class AdapterRegistryCases : public ::testing::TestWithParam<cases::RegistryCase> {};

TEST_P(AdapterRegistryCases, Row)
{
    // A call passes from store through qt to memory, turned from core types to Qt types and back
    // again. The objects are declared from the inside out, so that each outlives the one built on
    // it.
    native::MemoryRegistryStore memory;
    platform::NativeRegistry qt(memory);
    platform::QtRegistryStore store(qt);
    GetParam().run(store, kRoot);
}

INSTANTIATE_TEST_SUITE_P(Registry, AdapterRegistryCases, ::testing::ValuesIn(cases::registryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeRegistry, KeepsValuesAsTheCoreHoldsThem)
{
    native::MemoryRegistryStore memory;
    platform::NativeRegistry qt(memory);
    ASSERT_TRUE(qt.setValue(QStringLiteral("Control Panel\\Desktop"), QStringLiteral("Wallpaper"),
                            platform::RegValue::string(QStringLiteral("/pics/墙纸.png"))));
    // Read from the core directly, not through the adapter. A fault made the same way on writing
    // and on reading would cancel out if both went through qt.
    EXPECT_EQ(memory.stringValue(u"Control Panel\\Desktop", u"Wallpaper"), std::u16string(u"/pics/墙纸.png"));
    // The length is given because the data starts with a zero byte: without it the text would end
    // at once and the blob would be empty.
    ASSERT_TRUE(qt.setValue(QStringLiteral("K"), QStringLiteral("Blob"), platform::RegValue::binary(QByteArray("\0\1\2", 3))));
    EXPECT_EQ(memory.value(u"K", u"Blob"), native::RegValue::binary({0, 1, 2}));
    // The Qt document has a normalizeKey of its own, which has to agree with the native rule, or
    // the two sides would file one value under different keys.
    EXPECT_EQ(platform::RegistryDocument::normalizeKey(QStringLiteral("\\Control Panel\\\\Desktop/")),
              QStringLiteral("Control Panel\\Desktop"));
}

// ---- secrets ----

// A Qt sealer seen as a core, so the shared table runs over it.
class QtSecretCore final : public native::SecretCore {
public:
    // Only a reference is kept, so the protector must outlive this object.
    explicit QtSecretCore(platform::SecretProtector& p) : m_p(p) {}
    std::optional<native::Bytes> seal(const native::Bytes& plain) override { return wrap(m_p.seal(qt(plain))); }
    std::optional<native::Bytes> unseal(const native::Bytes& sealed) override { return wrap(m_p.unseal(qt(sealed))); }

private:
    platform::SecretProtector& m_p;
    // Makes a deep copy, so the result does not depend on b staying alive. An empty vector gives
    // an empty array.
    static QByteArray qt(const native::Bytes& b)
    {
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
    // A missing result stays missing and does not turn into empty bytes, so the cases can tell a
    // refused unseal from an empty secret.
    static std::optional<native::Bytes> wrap(const std::optional<QByteArray>& b)
    {
        if (!b)
            return std::nullopt;
        return native::Bytes(b->begin(), b->end());
    }
};

class SodiumSecretCases : public ::testing::TestWithParam<cases::SecretCase> {};

TEST_P(SodiumSecretCases, Row)
{
    testkit::ScopedTestDirs dirs;
    platform::desktop::SodiumSecretProtector sodium;
    QtSecretCore core(sodium);
    GetParam().run(core);
}

INSTANTIATE_TEST_SUITE_P(Secrets, SodiumSecretCases, ::testing::ValuesIn(cases::secretCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class AdapterSecretCases : public ::testing::TestWithParam<cases::SecretCase> {};

// The same sealer with the product's adapter in between. Bytes go from core to adapter to inner to
// sodium, changing type at each step, so a byte lost or a failure swallowed by
// NativeSecretProtector shows up here while SodiumSecretCases still passes.
TEST_P(AdapterSecretCases, Row)
{
    testkit::ScopedTestDirs dirs;
    platform::desktop::SodiumSecretProtector sodium;
    QtSecretCore inner(sodium);
    platform::NativeSecretProtector adapter(inner);
    QtSecretCore core(adapter);
    GetParam().run(core);
}

INSTANTIATE_TEST_SUITE_P(Secrets, AdapterSecretCases, ::testing::ValuesIn(cases::secretCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- folders ----

class MemoryFolders final : public native::FolderCore {
public:
    std::u16string roamingAppData() const override { return u"/r/com.quvio/Quvio"; }
    std::u16string temp() const override { return u"/t"; }
    // The non-ASCII name shows that the adapter converts the text as UTF-16 and not byte by byte.
    std::u16string cache() const override { return u"/c/缓存"; }
};

TEST(NativeShellFolders, HandsTheCoresFoldersOn)
{
    MemoryFolders core;
    platform::NativeShellFolders folders(core);
    EXPECT_EQ(folders.roamingAppData(), QStringLiteral("/r/com.quvio/Quvio"));
    EXPECT_EQ(folders.temp(), QStringLiteral("/t"));
    EXPECT_EQ(folders.cache(), QStringLiteral("/c/缓存"));
}

// ---- wallpaper ----

class MemoryWallpaperCore final : public native::WallpaperCore {
public:
    // When set, setWallpaper fails and leaves current as it was.
    bool refuse = false;
    // Counts the calls, refused ones included, so a test can tell "never asked" from "asked and
    // refused".
    int sets = 0;
    std::u16string current;
    bool setWallpaper(std::u16string_view path) override
    {
        ++sets;
        if (refuse)
            return false;
        current = path;
        return true;
    }
    std::u16string currentWallpaper() const override { return current; }
    void clearWallpaper() override { current.clear(); }
    // Fixed Windows paths, so the expected places are the same on every system.
    native::WallpaperPlaces searchPlaces() const override { return native::wallpaperPlaces(u"C:\\AppData", u""); }
};

TEST(NativeWallpaper, AsksTheCoreOnlyForReadableFilesAndReportsItsAnswer)
{
    testkit::ScopedTestDirs dirs;
    MemoryWallpaperCore core;
    native::MemoryRegistryStore memory;
    platform::NativeRegistry registry(memory);
    platform::NativeWallpaper wallpaper(core, registry);

    // Hands back the callback's answer, or an empty optional if the callback did not run, which
    // equals neither true nor false. This relies on setWallpaper answering before it returns:
    // answer is a local held by reference, and a later call would write to a variable that is
    // gone.
    auto set = [&](const QString& path) {
        std::optional<bool> answer;
        wallpaper.setWallpaper(path, nullptr, [&](bool ok) { answer = ok; });
        return answer;
    };
    EXPECT_EQ(set(dirs.root() + QStringLiteral("/missing.png")), false);
    // The missing file was turned down by the adapter itself, before the core was asked.
    EXPECT_EQ(core.sets, 0);
    const QString picture = dirs.root() + QStringLiteral("/墙纸.png");
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three letters are no real picture, yet the call succeeds: the file has to be readable, and
    // its content is not decoded.
    f.write("png");
    f.close();
    EXPECT_EQ(set(picture), true);
    EXPECT_EQ(wallpaper.currentWallpaper(), picture);
    core.refuse = true;
    EXPECT_EQ(set(picture), false) << "a desktop that refuses is a failure";
    wallpaper.clearWallpaper();
    EXPECT_TRUE(wallpaper.currentWallpaper().isEmpty());

    const auto places = wallpaper.searchPlaces();
    ASSERT_EQ(places.cachedCopies.size(), 75);
    EXPECT_EQ(places.cachedCopies.first(), QStringLiteral("C:\\AppData\\Microsoft\\Windows\\Themes\\TranscodedWallpaper"));
    EXPECT_EQ(places.defaultFolder, QStringLiteral("C:\\Windows\\Web\\Wallpaper\\Windows"));

    // These go into the core's store behind the adapter's back, and monitors() reads them through
    // registry. A wallpaper path is set as well, so the result shows that BackgroundType 1 wins
    // over it and that the colour text is passed on unchanged.
    memory.setValue(u"Control Panel\\Desktop", u"Wallpaper", native::RegValue::string(u"C:\\p.jpg"));
    memory.setValue(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers", u"BackgroundType",
                    native::RegValue::dword(1));
    memory.setValue(u"Control Panel\\Colors", u"Background", native::RegValue::string(u"0 0 0"));
    const auto monitors = wallpaper.monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].type, "solid_color");
    EXPECT_EQ(monitors[0].color, "0 0 0");

    QObject context;
    bool settled = false;
    wallpaper.whenSettled(&context, [&] { settled = true; });
    // Checked without running an event loop, so the callback has to be called inside whenSettled.
    EXPECT_TRUE(settled) << "nothing is ever under way";
}

// ---- the Run value over the platform's registry ----

TEST(RegistryRunAutoStart, WritesThePathInQuotesUnderRun)
{
    testkit::ScopedTestDirs dirs;
    // Must stand while autoStart is used: the object is given no registry and reaches this fake
    // one through the platform.
    platform::fake::FakePlatform fake(dirs.root());
    platform::RegistryRunAutoStart autoStart;
    platform::setExecutablePath(QStringLiteral("C:\\Program Files\\Orvanta\\orvanta.exe"));
    EXPECT_FALSE(autoStart.isEnabled());
    // setEnabled returns an empty string on success and a message on failure.
    EXPECT_EQ(autoStart.setEnabled(false), QStringLiteral("取消自启动失败")) << "disabling an absent value fails";
    EXPECT_TRUE(autoStart.setEnabled(true).isEmpty());
    EXPECT_EQ(fake.registry->stringValue(platform::RegistryRunAutoStart::kRunKey, platform::RegistryRunAutoStart::kValueName),
              QStringLiteral("\"C:\\Program Files\\Orvanta\\orvanta.exe\""));
    platform::setExecutablePath(QStringLiteral("D:\\other\\copy.exe"));
    // The path now differs from the one stored, so isEnabled goes by the value being there and
    // does not compare its data.
    EXPECT_TRUE(autoStart.isEnabled()) << "a value of another copy counts";
    EXPECT_TRUE(autoStart.setEnabled(false).isEmpty());
    EXPECT_FALSE(autoStart.isEnabled());
    // The path is shared by the whole process, so it is cleared for the tests that run later.
    platform::setExecutablePath({});
}

// ---- process start: the shared argument table through the Linux launcher ----

TEST(DesktopProcessLauncher, SharedArgumentTableArrivesVerbatim)
{
    platform::desktop::DesktopProcessLauncher launcher;
    QObject context;
    // printf uses its format again until the arguments run out, so a and b print as [a] and [b] on
    // lines of their own. The brackets make blanks and empty arguments visible. The backslash and
    // n are passed as two characters, which printf itself turns into a line break.
    QStringList args{QStringLiteral("[%s]\\n")};
    QString expected;
    for (const auto& a : cases::verbatimArguments()) {
        args << QString::fromStdU16String(a);
        expected += QLatin1Char('[') + QString::fromStdU16String(a) + QStringLiteral("]\n");
    }
    std::optional<platform::ProcessResult> result;
    launcher.run(QStringLiteral("printf"), args, &context, [&](const platform::ProcessResult& r) { result = r; });
    // The answer comes through the event loop, which this macro keeps running for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    ASSERT_TRUE(result->started);
    EXPECT_EQ(QString::fromUtf8(result->standardOutput), expected);
}

} // namespace
