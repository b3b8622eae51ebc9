/*
 * Counts the calendar redraw notices that a sign-in and a clean-up of the user cause once Startup
 * has wired the calendar, and expects one for each.
 */
#include "app/account/userinfomag.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarprotocol.h"
#include "app/root/startup.h"
#include "app/wallpaper/paperweeksource.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace app;

TEST(CalendarWiring, SignInAndCleanUpEachRedrawTheCalendarOnce)
{
    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    Startup::wireCalendar();
    int posts = 0;
    const int id = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strUpadeCalendarDate,
                                                                [&](const QVariant&) { ++posts; });
    ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":7,"token":"tok-7"})"), {}, false));
    EXPECT_EQ(posts, 1);
    UserInfoMag::instance().clearnUserInfo();
    EXPECT_EQ(posts, 2);
    // The observer refers to the local counter, so it must be gone before the test returns.
    corekit::NotifyCenter::instance().removeCallback(id);
    // With no receiver given, this cuts every connection of the signal, so a later wiring does not
    // post twice.
    QObject::disconnect(&UserInfoMag::instance(), &UserInfoMag::calendarRefreshRequested, nullptr, nullptr);
    CalendarSocketSender::install({});
    PaperWeekSource::install({});
}
