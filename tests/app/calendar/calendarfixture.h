/*
 * Gives the calendar tests a known starting point around managers that are process-wide
 * singletons. CalendarTest points storage to a private directory, fixes the clock, empties the
 * managers and then replaces the socket sender with one that records into `sent`; teardown undoes
 * this. PostCounter observes the notifications during its own lifetime, so where a test creates it
 * decides what is counted. macroItem and payload build the input that tests hand to the managers.
 */
#pragma once

#include "support/recordingwallpaperhandoff.h"
#include "app/calendar/calendarclockmanager.h"
#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/calendar/calendarprotocol.h"
#include "app/calendar/calendarstockmags.h"
#include "app/calendar/calendarwallpaperhandoff.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "sim/calendarfeed.h"
#include "testenv.h"

#include <QHash>
#include <gtest/gtest.h>

namespace caltest {

// Counts the posts of the calendar's notifications while it lives.
class PostCounter {
public:
    PostCounter()
    {
        using corekit::NotifyKey;
        // Each observer keeps its own key by value, since one counter map serves all four
        // notifications.
        for (NotifyKey k : {NotifyKey::strUpadeCalendarDate, NotifyKey::strUpadeCalendarEvent, NotifyKey::strUpadeCalendarHoliday,
                            NotifyKey::strCalendarFilter})
            m_ids << corekit::NotifyCenter::instance().addObserver(k, [this, k](const QVariant&) { ++m_counts[int(k)]; });
    }
    // The callbacks hold a pointer to this object, so a post after its end would write into freed
    // memory if they stayed registered.
    ~PostCounter()
    {
        for (int id : m_ids)
            corekit::NotifyCenter::instance().removeCallback(id);
    }
    [[nodiscard]] int of(corekit::NotifyKey k) const { return m_counts.value(int(k)); }
    void clear() { m_counts.clear(); }

private:
    QList<int> m_ids;
    QHash<int, int> m_counts;
};

// Counts matches in the whole pending log, including any from before the current step. To prove a
// new line, take the count before and after.
inline int occurrences(const QString& line) { return int(corekit::LogUtils::pendingText().count(line)); }

// Every manager empty, a private settings store, Beijing time, the clock on a Monday, and the
// socket sends recorded (and otherwise dropped, as a silent socket).
class CalendarTest : public ::testing::Test {
protected:
    struct Sent {
        QString date;
        qint64 id;
        app::CalendarSocketDataRequestType kind;
        bool week;
    };
    // The sender goes in after the reset, so `sent` holds only what the test itself causes.
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // Has no explicit zone and therefore means local time, which m_tz has already set to
        // Shanghai. The week around this Monday runs from 2025-01-06 to 2025-01-12.
        corekit::Clock::setFixed(QDateTime(QDate(2025, 1, 6), QTime(10, 0)));
        resetAll();
        app::CalendarSocketSender::install([this](const QString& d, qint64 id, app::CalendarSocketDataRequestType k, bool w) {
            sent.append({d, id, k, w});
        });
    }
    void TearDown() override
    {
        // The installed sender captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        app::CalendarSocketSender::install({});
        resetAll();
        corekit::Clock::setSource({});
    }
    // Tests may also call this midway to start afresh. It puts the time-outs back to their
    // defaults, so shortened ones must be set again afterwards. It leaves `sent` and the fixed
    // clock alone.
    static void resetAll()
    {
        app::CalendarDaMag::instance().clearForTests();
        app::CalendarEvMag::instance().clearForTests();
        app::CalendarHoMag::instance().resetForTests();
        app::CalendarFuMag::instance().clearForTests();
        app::CalendarHKStockMag::instance().clearForTests();
        app::CalendarUSStockMag::instance().clearForTests();
        app::CalendarAStockMag::instance()._aStockList.clear();
        app::CalendarClockManager::_getInstance().clearForTests();
        app::CalendarFilterManager::instance().reload();
        app::CalendarTiming::current() = app::CalendarTiming{};
        testsupport::RecordingWallpaperHandoff::installFresh();
    }
    static QString payload(const ordered_json& items) { return sim::CalendarFeed::payloadFor(items); }

    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    QList<Sent> sent;
};

// A macro item of the service's form.
inline ordered_json macroItem(qint64 id, const char* country, int star, const char* time, const char* actual = nullptr)
{
    ordered_json j{{"data_id", id}, {"pub_time", time}, {"country", country}, {"time_period", "12月"},
                   {"indicator_name", "CPI"}, {"star", star}, {"previous", "3.0"}, {"consensus", "3.1"}};
    if (actual)
        j["actual"] = actual;
    return j;
}

} // namespace caltest
