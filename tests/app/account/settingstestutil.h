#pragma once

#include "accounttestutil.h"

#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "corekit/toastsink.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace settingstest {

// An auto-start backend in memory; it notes what the settings store held when it was asked.
struct MemoryAutoStart : platform::AutoStart {
    bool enabled = false;
    // When not empty, setEnabled() returns this text as its error and leaves enabled unchanged.
    QString failWith;
    QStringList* log = nullptr;
    // An empty return value means success. The call is logged before the outcome is decided, so a
    // failing attempt leaves an entry too, for example "setEnabled(1) strWinAutoStart=absent".
    QString setEnabled(bool on) override
    {
        if (log)
            *log << QStringLiteral("setEnabled(%1) strWinAutoStart=%2")
                        .arg(on)
                        .arg(corekit::LocalStorageUtil::getBool(QStringLiteral("strWinAutoStart")).has_value() ? QStringLiteral("set")
                                                                                                               : QStringLiteral("absent"));
        if (!failWith.isEmpty())
            return failWith;
        enabled = on;
        return {};
    }
    bool isEnabled() override { return enabled; }
};

// The week map's date count, and the week requests.
struct RecordingCalendar : app::CalendarService {
    // Tests leave 0 for a week that has not been loaded, or set 7 to get past the request for it.
    int days = 0;
    QStringList* log = nullptr;
    int paperDayCount() const override { return days; }
    void reqRiliByWeekBySocket() override { *log << QStringLiteral("reqRiliByWeekBySocket"); }
};

// Every call of the section, in order; answers at once.
struct RecordingWallpaper : app::WallpaperService {
    // Must be set before the first recorded call, since the methods write through it without a
    // null check.
    QStringList* log = nullptr;
    bool busy = false;
    // Left empty, it stands for a user without a saved picture of their own.
    QString original;
    std::optional<QString> background = QStringLiteral("/styles/bg.png");
    bool isBusy() const override { return busy; }
    void setBusy(bool b) override
    {
        busy = b;
        *log << QStringLiteral("setBusy(%1)").arg(b);
    }
    // A missing enableDesktopWallpaper key is logged as 0 here, so "enable=1" proves that true was
    // stored before this call.
    void setWallpaper(const std::optional<QString>& bg, QObject*, std::function<void(std::optional<QString>)> done) override
    {
        *log << QStringLiteral("setWallpaper(%1) enable=%2")
                    .arg(bg.value_or(QStringLiteral("none")))
                    .arg(corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")).value_or(false));
        done(bg);
    }
    void ensureNonQuvioWallpaper(QObject*, std::function<void(bool)> done) override
    {
        *log << QStringLiteral("ensureNonQuvioWallpaper");
        done(true);
    }
    QString getOriginalWallpaperPath() override { return original; }
    // Callers may pass no callback here, so it is tested before use; the other methods call theirs
    // unconditionally.
    void setAsDesktopWallpaper(const QString& p, QObject*, std::function<void(bool)> done) override
    {
        *log << QStringLiteral("setAsDesktopWallpaper(%1)").arg(p);
        if (done)
            done(true);
    }
    // A missing key counts as enabled here, the opposite of setWallpaper(). Only a stored false
    // gives "enable=0".
    void restoreSystemDefaultWallpaper(QObject*, std::function<void()> done) override
    {
        *log << QStringLiteral("restoreSystemDefaultWallpaper enable=%1")
                    .arg(corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")).value_or(true));
        done();
    }
    std::optional<QString> backgroundFileForComposition() override { return background; }
    // The widget is returned without a parent, so the caller must take ownership of it. The same
    // holds for createWallSettingView().
    QWidget* createOpenTipsView() override
    {
        *log << QStringLiteral("createOpenTipsView");
        auto* w = new QLabel(QStringLiteral("tips"));
        w->setFixedSize(414, 548);
        return w;
    }
    QWidget* createWallSettingView() override
    {
        *log << QStringLiteral("createWallSettingView");
        auto* w = new QLabel(QStringLiteral("colours"));
        w->setFixedSize(414, 300);
        return w;
    }
};

// A shown window with a fresh store, usage queue and toasts recorded, and the neighbours
// and auto-start backend replaced by recorders.
class Fixture : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, so the store is still there while the window
    // and the recorders go away.
    accounttest::StoreFixture store;
    testkit::ScopedOfflineServices offline; // the emblem and the version file fail at once, locally
    QWidget window;
    QStringList toasts;
    QStringList log;
    std::shared_ptr<RecordingCalendar> calendar = std::make_shared<RecordingCalendar>();
    std::shared_ptr<RecordingWallpaper> wallpaper = std::make_shared<RecordingWallpaper>();
    // Not owned: the platform object holds the backend, and this pointer is valid only until
    // TearDown replaces it with null.
    MemoryAutoStart* autoStart = nullptr;

    void SetUp() override
    {
        corekit::CollectStorageUtil::init(store.dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        calendar->log = &log;
        wallpaper->log = &log;
        app::Neighbours::setCalendar(calendar);
        app::Neighbours::setWallpaper(wallpaper);
        auto a = std::make_unique<MemoryAutoStart>();
        a->log = &log;
        // The raw pointer has to be taken before the unique_ptr is moved away in the next step.
        autoStart = a.get();
        platform::Platform::instance().setAutoStart(std::move(a));
        // The sink captures this fixture, so TearDown must remove it before the object dies.
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        window.hide();
        qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        QTest::qWait(1);
        corekit::ToastSink::install({});
        platform::Platform::instance().setAutoStart(nullptr);
        app::Neighbours::setCalendar(nullptr);
        app::Neighbours::setWallpaper(nullptr);
        corekit::CollectStorageUtil::init(store.dirs.supportDir() + QStringLiteral("/gone"));
        // The skin index is shared by the whole process, so a test that changed it must not pass
        // it on to the next one.
        app::SkinMgr::setSkinIndex(0);
    }
    // The usage events of a page, in order.
    static QList<ordered_json> events(const char* page)
    {
        QList<ordered_json> out;
        // An event without "pn" reads as an empty string and is skipped instead of raising an
        // error.
        for (const auto& e : app::CollectDataMag::instance().queue())
            if (e.value("pn", "") == page)
                out << e;
        return out;
    }
};

} // namespace settingstest
