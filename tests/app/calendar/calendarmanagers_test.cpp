/*
 * Drives the calendar managers with day answers, stored filter choices and socket requests, then
 * checks what they hold, filter, announce and send. A test feeds JSON to a processing method and
 * reads the day back through a getter that gives nullopt for a day not held. Filters are applied
 * when a day is read, from CalendarFilterManager and from LocalStorageUtil, so a changed choice
 * shows on the next read without new data. That state carries over between table rows, so the rows
 * set or remove the keys they depend on. PostCounter and the sent list record notifications and
 * requests.
 */
#include "corekit/console.h"
#include "calendarfixture.h"

using namespace app;
using namespace caltest;
using corekit::NotifyKey;

namespace {
// An absent list and an empty one both come out empty, so tests that care about the difference
// check has_value() themselves. An item without an id shows as -1 instead of vanishing from the
// comparison.
QList<qint64> ids(const std::optional<QList<CalendarDateModel>>& list)
{
    QList<qint64> out;
    if (list)
        for (const CalendarDateModel& c : *list)
            out << c.iDataId.value_or(-1);
    return out;
}
} // namespace

class CalendarManagers : public CalendarTest {};

TEST_F(CalendarManagers, TheMacroDayFilterTable)
{
    // The arguments are id, country, star level, time and an optional published value. Items 1 and
    // 3 carry a value and so count as published; 2 and 4 do not.
    const ordered_json day = ordered_json::array({
        macroItem(1, "美国", 1, "2025-01-06 08:00:00", "3.2"),
        macroItem(2, "美国", 3, "2025-01-06 09:00:00"),
        macroItem(2, "美国", 4, "2025-01-06 09:30:00"), // a repeated id: the first one counts
        macroItem(3, "中国香港", 5, "2025-01-06 11:00:00", "1.0"),
        macroItem(4, "", 2, "2025-01-06 12:00:00"),
    });
    CalendarDaMag& da = CalendarDaMag::instance();
    da.processCalendarData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"), payload(day));
    ASSERT_TRUE(da.isDateHasData(QStringLiteral("2025-01-06")));

    // One combination of filter settings with the ids that must survive it, in day order.
    struct Row {
        const char* name;
        const char* state;
        QStringList countries;
        const char* levels; // stored JSON, or null
        bool major;
        QList<qint64> expected;
    };
    // With the major switch on, levels 3 and up pass, so items 2 (level 3) and 3 (level 5) remain
    // although the stored levels ask for 1 and 2. Containment means the item's country contains
    // the chosen title: 中国 is found in 中国香港. Item 4 has an empty country and drops out as soon as
    // a country is chosen.
    const Row rows[] = {
        {"no filter, each id once", "全部", {}, nullptr, false, {1, 2, 3, 4}},
        {"major ignores the levels", "全部", {}, "[1,2]", true, {2, 3}},
        {"levels alone", "全部", {}, "[1,2]", false, {1, 4}},
        {"country by containment", "全部", {QStringLiteral("美国")}, nullptr, false, {1, 2}},
        {"中国 admits 中国香港", "全部", {QStringLiteral("中国")}, nullptr, false, {3}},
        {"unpublished only", "未公布", {}, nullptr, false, {2, 4}},
        {"published only", "已公布", {}, nullptr, false, {1, 3}},
        {"an unknown state passes all", "xyz", {}, nullptr, false, {1, 2, 3, 4}},
    };
    CalendarFilterManager& f = CalendarFilterManager::instance();
    for (const Row& r : rows) {
        // The manager keeps its selection from the previous row, so it is reset before this row's
        // countries are marked.
        f.clearLtSelectState();
        for (Country& c : f.ltState)
            c.select = r.countries.contains(c.title);
        f.filterState = QString::fromUtf8(r.state);
        // A null must remove the key, not skip it: the "[1,2]" left by the levels row would cut
        // the next row's {1, 2} down to {1}.
        if (r.levels)
            corekit::LocalStorageUtil::setData(QStringLiteral("calendarSelectedStarLevels"), ordered_json::parse(r.levels));
        else
            corekit::LocalStorageUtil::remove(QStringLiteral("calendarSelectedStarLevels"));
        corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), r.major);
        // The day was processed once, before the loop; this read is what applies the row's
        // filters.
        EXPECT_EQ(ids(da.getCalenDateModel(QStringLiteral("2025-01-06"))), r.expected) << r.name;
    }
    // A day that was not received gives nullopt, which is different from a held day whose items
    // are all filtered out.
    EXPECT_FALSE(da.getCalenDateModel(QStringLiteral("2025-01-07")).has_value());
}

TEST_F(CalendarManagers, StoredFilterChoicesLoadByTheirRules)
{
    // The stored texts for one reload and the state expected after it. The state field comes last
    // with a default, so rows that store none can leave it out.
    struct Row {
        const char* name;
        const char* countries; // the stored text, or null
        const char* variety;
        QStringList selected;
        qint64 code;
        bool isA;
        QStringList console; // the beginnings of the lines written, in order
        const char* state = nullptr; // the stored state as JSON, or null
    };
    const QString countriesLine = QStringLiteral("Error loading saved countries: ");
    const QString varietyLine = QStringLiteral("Error loading saved variety data: ");
    // Bad content falls back to the defaults: no country, code 1 and the A type. Entries that are
    // unknown inside a valid array are skipped silently, as 火星 and 3 are, and so is code 7. Text
    // that is not JSON, or JSON that is not an array, writes one line per key. An empty text
    // counts as nothing stored. From "[102,1]" the single code 102 is kept, and it is not of the A
    // type.
    const Row rows[] = {
        {"nothing stored", nullptr, nullptr, {}, 1, true, {}},
        {"unknown titles and numbers skipped", R"(["美国","火星",3])", "[102,1]", {QStringLiteral("美国")}, 102, false, {}},
        {"an empty text", "", "", {}, 1, true, {}},
        {"not JSON", "x", "x", {}, 1, true, {countriesLine, varietyLine}},
        {"an empty array", "[]", "[]", {}, 1, true, {}},
        {"an unknown code", R"("美国")", "[7]", {}, 1, true, {countriesLine + QStringLiteral("not a JSON array")}},
        {"a variety that is no array", nullptr, "{}", {}, 1, true, {varietyLine + QStringLiteral("not a JSON array")}},
        {"a state that is no text", nullptr, nullptr, {}, 1, true, {QStringLiteral("Error loading saved state: ")}, "5"},
    };
    CalendarFilterManager& f = CalendarFilterManager::instance();
    for (const Row& r : rows) {
        // Both keys follow the same rule, so one loop stores the raw text or removes the key left
        // by the row before.
        for (auto [key, value] : {std::pair{"calenderFilterCountry", r.countries}, std::pair{"calenderTypeABList", r.variety}}) {
            if (value)
                corekit::LocalStorageUtil::setData(QString::fromLatin1(key), std::string(value));
            else
                corekit::LocalStorageUtil::remove(QString::fromLatin1(key));
        }
        // Parsed before storing, so "5" goes in as the number 5; passing a std::string would store
        // a text, and the wrong-type case would not be reached.
        if (r.state)
            corekit::LocalStorageUtil::setData(QStringLiteral("calenderFilterState"), ordered_json::parse(r.state));
        else
            corekit::LocalStorageUtil::remove(QStringLiteral("calenderFilterState"));
        QStringList lines;
        {
            // The recorder lives just for the reload, while the lines it caught are copied to a
            // list that outlasts it.
            corekit::ConsoleRecorder console;
            f.reload();
            for (const QString& line : console.lines())
                if (line.startsWith(QLatin1String("Error ")))
                    lines << line;
        }
        // The sizes must agree before the loop below indexes r.console by the position in lines.
        ASSERT_EQ(lines.size(), r.console.size()) << r.name << ": " << lines.join(u'|').toStdString();
        // Compared by beginning because the text after the prefix can come from the JSON parser.
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(r.console[i])) << r.name << ": " << lines[i].toStdString();
        EXPECT_EQ(f.getSelectedCountries(), r.selected) << r.name;
        EXPECT_EQ(f.typeABList, QList<qint64>{r.code}) << r.name;
        EXPECT_EQ(f.isAType, r.isA) << r.name;
        // The fallback holds in the last row too, where the stored state is a number.
        EXPECT_EQ(f.filterState, QStringLiteral("全部")) << r.name;
        EXPECT_EQ(f.ltState.size(), 18) << r.name;
    }
    // The last row left a number under this key; it goes before the saving checks start.
    corekit::LocalStorageUtil::remove(QStringLiteral("calenderFilterState"));

    // The code is built from the kind and an index: index 0 of the second kind gives 101, and
    // index 5 of the A type gives 6.
    f.changeType(false, 0);
    EXPECT_EQ(f.typeABList, QList<qint64>{101});
    EXPECT_FALSE(f.isAType);
    // Choosing the same entry twice neither toggles it off nor adds a second code.
    for (int i = 0; i < 2; ++i) {
        f.changeType(true, 5);
        EXPECT_EQ(f.typeABList, QList<qint64>{6});
        EXPECT_TRUE(f.isAType);
    }
    // The change is also written to storage, as a JSON array in text form.
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("calenderTypeABList")), QStringLiteral("[6]"));

    // Counting starts here, so the type changes above do not enter the count.
    PostCounter posts;
    f.clearLtSelectState();
    f.filterState = QStringLiteral("未公布");
    f.saveFilterCountry();
    // With no country chosen an empty array is written and the key stays. The state is written as
    // plain text, without JSON quotes.
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("calenderFilterCountry")), QStringLiteral("[]"));
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("calenderFilterState")), QStringLiteral("未公布"));
    EXPECT_EQ(posts.of(NotifyKey::strCalendarFilter), 1);
}

// The kinds differ in how they treat an empty answer, an object and a repeated date, so a rule
// proved for one manager must not be assumed for another.
TEST_F(CalendarManagers, StockAndFuturesDaysAreStoredByTheirKindsRules)
{
    PostCounter posts;
    const QString d = QStringLiteral("2025-01-06");
    CalendarFuMag& fu = CalendarFuMag::instance();
    fu.processFuturesData(d, QStringLiteral("20250106"), payload(ordered_json::array()));
    EXPECT_TRUE(fu.isDateHasData(d));
    EXPECT_EQ(fu.getFilteredFutures(d)->size(), 0);
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1) << "an empty futures day is held and announced";

    // Drops the futures announcement, so the later counts belong to the A-share manager.
    posts.clear();
    CalendarAStockMag& a = CalendarAStockMag::instance();
    a.processAStockData(d, {}, payload(ordered_json::array()));
    // Asked without a date: A-share items are kept in one list across days.
    EXPECT_FALSE(a.isDateHasData());
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 0) << "an empty A-share answer changes nothing";
    // The items may come inside a "data" object or, as below, as a bare array. The first date
    // lacks the space before its time and must still be recognised as 2025-01-06.
    a.processAStockData(d, {}, payload(ordered_json{{"data", ordered_json::array({{{"date", "2025-01-0609:30:00"}, {"event", "a"}},
                                                                                   {{"date", "2025-01-06 10:00:00"}, {"event", "b"}}})}}));
    a.processAStockData(QStringLiteral("2025-01-07"), {}, payload(ordered_json::array({{{"date", "2025-01-07 09:00:00"}, {"event", "c"}}})));
    // Traced: a and b are held, c joins them for the next day, then d replaces a and b for the 6th
    // and goes to the end, leaving c, d.
    a.processAStockData(d, {}, payload(ordered_json::array({{{"date", "2025-01-06 11:00:00"}, {"event", "d"}}})));
    QStringList events;
    const std::optional<QList<CalendarAStockModel>> held = a.getCalenAStockModel();
    ASSERT_TRUE(held.has_value());
    for (const CalendarAStockModel& m : *held)
        events << m.event.value_or(QString());
    EXPECT_EQ(events, (QStringList{"c", "d"})) << "a second answer for a date replaces that date only";
    // Three answers with items make three announcements; the empty one made none.
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 3);

    CalendarHKStockMag& hk = CalendarHKStockMag::instance();
    // An object without the expected form is not held, and its keys are logged in the order they
    // arrived, b before a.
    hk.processHKStockData(d, {}, payload(ordered_json{{"b", 1}, {"a", 2}}));
    EXPECT_FALSE(hk.isDateHasData(d));
    EXPECT_GE(occurrences(QStringLiteral("港股数据为 JSON 对象，键: [b, a]")), 1);

    CalendarUSStockMag& us = CalendarUSStockMag::instance();
    EXPECT_FALSE(us.getFilteredUSStocks(d).has_value());
    // Levels 2 and 4, so that the major filter splits them and leaves id 2.
    us.processUSStockData(d, {}, payload(ordered_json::array({macroItem(1, "美国", 2, "2025-01-06 21:30:00"),
                                                              macroItem(2, "美国", 4, "2025-01-06 22:30:00")})));
    corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), true);
    EXPECT_EQ(ids(us.getFilteredUSStocks(d)), QList<qint64>{2});
    corekit::LocalStorageUtil::remove(QStringLiteral("bCalendarMajor"));

    // Each sends its own kind, a single day.
    fu.reqFuturesByDateBySocket(d);
    a.reqAStockByDateBySocket(d);
    hk.reqHKStockByDateBySocket(d);
    us.reqUSStockByDateBySocket(d);
    // Comparing the whole list also proves that a request sends a single message and that the
    // processing calls above sent none. The order is futures, A-share, Hong Kong, US.
    QList<int> codes;
    for (const Sent& s : sent)
        codes << calendarRequestCode(s.kind);
    EXPECT_EQ(codes, (QList<int>{6, 4, 12, 9}));
}

TEST_F(CalendarManagers, ARequestIdThatIsNotADateDropsTheReply)
{
    // The date argument is valid, but the request id has seven digits instead of eight, and that
    // alone discards the answer.
    CalendarDaMag::instance().processCalendarData(QStringLiteral("2025-01-06"), QStringLiteral("2025016"),
                                                  payload(ordered_json::array({macroItem(1, "美国", 3, "2025-01-06 09:00:00")})));
    EXPECT_FALSE(CalendarDaMag::instance().isDateHasData(QStringLiteral("2025-01-06")));
    EXPECT_GE(occurrences(QStringLiteral("无法解析 requestId 为日期: requestid=2025016, error=无效的日期整数: 2025016，应为8位数字")), 1);
}

TEST_F(CalendarManagers, AReleaseUpdatesTheHeldItemOnce)
{
    CalendarDaMag& da = CalendarDaMag::instance();
    da.reqRiliByDateBySocket(QStringLiteral("2025-01-06"));
    da.processCalendarData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"),
                           payload(ordered_json::array({macroItem(7, "美国", 3, "2025-01-06 10:30:00")})));
    PostCounter posts;
    // Builds a release message: the day is found from the time and the item from iDataId. The
    // publication state travels as text and has to be turned into the enum.
    auto news = [](const char* time, qint64 id) {
        return ordered_json{{"time", time},
                            {"calendarMol", {{"iDataId", id}, {"iStarNum", 4}, {"iPubState", "CalendarPublicState.Public"},
                                             {"strPub", "3.3%"}, {"fActual", 3.3}, {"strConsensus", "3.1"},
                                             {"strPrevious", "3.0"}, {"iAffect", 1}, {"tdTime", "2025-01-06T10:30:00.000"}}}};
    };
    da.updateRiliDate(news("2025-01-07 10:30:00", 7)); // a day not held
    da.updateRiliDate(news("2025-01-06 10:30:00", 8)); // no such item
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 0);
    da.updateRiliDate(news("2025-01-06 10:30:00", 7));
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1);
    // Read from the map after the update, so this checks the held item itself. Its level went from
    // 3 to 4 and its state to published.
    const CalendarDateModel c = da.dateMap().value(QStringLiteral("2025-01-06")).first();
    EXPECT_EQ(c.iPubState, CalendarPublicState::Public);
    EXPECT_EQ(c.fActual, 3.3);
    EXPECT_EQ(c.strPub.value_or(QString()), QStringLiteral("3.3%"));
    EXPECT_EQ(c.iStarNum, 4);
    EXPECT_EQ(c.iAffect, 1);
}

// Two gates hold a request back: an answer still pending, and less than two seconds since the last
// one.
TEST_F(CalendarManagers, HolidayRequestsWaitForTheAnswerAndTwoSeconds)
{
    CalendarHoMag& ho = CalendarHoMag::instance();
    const QString d = QStringLiteral("2025-01-06");
    ho.sendReqRiliHolidayBySocket(d);
    ASSERT_EQ(sent.size(), 1);
    // The day passed in is not what goes out: holidays are asked for by page, under the fixed id
    // 666.
    EXPECT_EQ(sent[0].date, QStringLiteral("page=1"));
    EXPECT_EQ(sent[0].id, 666);
    ho.sendReqRiliHolidayBySocket(d); // still waiting for the answer
    EXPECT_GE(occurrences(QStringLiteral("假期请求正在进行中，忽略本次请求: 2025-01-06")), 1);

    PostCounter posts;
    ordered_json list = ordered_json::array(
        {{{"exchange_name", "e"}, {"rest_note", "n"}, {"country", "美国"}, {"name", "h"}, {"date", "2025-01-20 00:00:00"}}});
    // The reply carries the same page text and id as the request, and its arrival lifts the
    // pending gate.
    ho.processHolidayData(QStringLiteral("page=1"), QStringLiteral("666"), payload(ordered_json{{"data", list}}));
    EXPECT_EQ(ho._holidayList.size(), 1);
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarHoliday), 1);
    EXPECT_FALSE(ho.holidayRequesting());
    // A bare array is not the holiday form: nothing changes.
    ho.processHolidayData(QStringLiteral("page=1"), QStringLiteral("666"), payload(ordered_json::array()));
    // A refused reply leaves the earlier list in place instead of clearing it.
    EXPECT_EQ(ho._holidayList.size(), 1);
    EXPECT_GE(occurrences(QStringLiteral("未知的假期JSON数据类型: array")), 1);

    // The pending gate is already open, so from here the time alone decides.
    corekit::Clock::advanceMs(1000);
    ho.sendReqRiliHolidayBySocket(d);
    EXPECT_EQ(sent.size(), 1) << "one second after the last";
    // Two steps of 1000 ms make 2000, which is enough for the second request.
    corekit::Clock::advanceMs(1000);
    ho.sendReqRiliHolidayBySocket(d);
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(CalendarManagers, TheEventFilterHasNoStateAndNoDeduplication)
{
    CalendarEvMag& ev = CalendarEvMag::instance();
    // Two events share id 1 and the second has no star, for the duplicate and missing-level cases.
    const ordered_json day = ordered_json::array({{{"id", 1}, {"event_time", "2025-01-06 09:00:00"}, {"country", "美国"}, {"star", 3}},
                                                  {{"id", 1}, {"event_time", "2025-01-06 10:00:00"}, {"country", "日本"}},
                                                  {{"id", 2}, {"event_time", "2025-01-06 11:00:00"}, {"country", "美国"}, {"star", 1}}});
    ev.processEventData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"), payload(day));
    // Runs the filter again at each call, so a setting changed between calls takes effect. It
    // needs the day to be held, since the optional is dereferenced unchecked.
    auto count = [&] { return ev.getFilteredEvents(QStringLiteral("2025-01-06"))->size(); };
    EXPECT_EQ(count(), 3);
    corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), true);
    EXPECT_EQ(count(), 1) << "an event without a star counts as none";
    corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), false);
    // The major switch is off again, so the country decides alone: both American events pass,
    // whatever their stars, and the Japanese one drops out.
    CalendarFilterManager::instance().ltState[0].select = true; // 美国
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(ev.getFilteredEvents(QStringLiteral("2025-01-07")).has_value());
}
