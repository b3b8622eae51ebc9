/*
 * Checks how a Platform picks its backends and how the fake ones stand in for them. A Platform
 * hands out file-backed desktop backends until a FakePlatform is built on it, and goes back to
 * desktop ones when that object is destroyed. The scheme test uses the shared Platform instance
 * instead, which a FakePlatform takes over when it is given no other.
 */
#include "platform/desktop/jsonfileregistry.h"
#include "platform/fake/fakeplatform.h"
#include "platform/platform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using platform::Platform;

TEST(Platform, CreatesDesktopBackendsUntilFakesAreInstalled)
{
    testkit::ScopedTestDirs dirs;
    Platform p;
    auto* reg = dynamic_cast<platform::desktop::JsonFileRegistry*>(&p.registry());
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->filePath(), dirs.root() + QStringLiteral("/config/orvanta/registry.json"));
    EXPECT_EQ(p.shellFolders().roamingAppData(), dirs.supportDir());
    EXPECT_TRUE(p.shellFolders().cache().startsWith(dirs.cacheDir()));
    EXPECT_EQ(&p.registry(), reg) << "one backend per platform";

    {
        // Lives only to the end of this block. Afterwards the registry is asked for anew, as reg
        // points to the backend that was replaced.
        platform::fake::FakePlatform fakes(dirs.root(), p);
        EXPECT_EQ(&p.registry(), fakes.registry);
        // Backends reach each other through the platform, so a fake registry serves the wallpaper.
        p.wallpaper().setWallpaper(QStringLiteral("/w.png"), nullptr, {});
        EXPECT_EQ(fakes.registry->stringValue(QStringLiteral("Control Panel\\Desktop"), QStringLiteral("Wallpaper")),
                  QStringLiteral("/w.png"));
    }
    EXPECT_NE(dynamic_cast<platform::desktop::JsonFileRegistry*>(&p.registry()), nullptr) << "reset after the fakes";
}

TEST(FakePlatform, ColorSchemeReportsOnlyChangesAfterStart)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes(dirs.root());
    auto& scheme = Platform::instance().colorScheme();
    QSignalSpy spy(&scheme, &platform::ColorSchemeSource::changed);
    // A change before start() is kept but not announced, so start() then moves from light to dark
    // and sends exactly one signal.
    fakes.colorScheme->setSystemScheme(platform::ColorScheme::Dark);
    EXPECT_EQ(spy.size(), 0);
    EXPECT_EQ(scheme.current(), platform::ColorScheme::Light) << "light until started";
    scheme.start();
    EXPECT_EQ(spy.size(), 1);
    fakes.colorScheme->setSystemScheme(platform::ColorScheme::Dark);
    EXPECT_EQ(spy.size(), 1) << "no change, nothing sent";
    fakes.colorScheme->setSystemScheme(platform::ColorScheme::Light);
    EXPECT_EQ(spy.size(), 2);
}
