/*
 * Checks the JSON form of a calendar entry in both directions and the shared lookup of entries by
 * day. The first test writes a filled model, compares the exact text and reads it back; the next
 * two feed hand-written JSON to the reader, split into values it tolerates and values it refuses.
 * The last installs a lookup function, queries it through the static source and removes it again.
 */
#include "app/wallpaper/papercalendarmodel.h"
#include "app/wallpaper/paperweeksource.h"
#include "corekit/jsonfields.h"

#include <gtest/gtest.h>

namespace {

using app::PaperCalendarModel;

TEST(PaperCalendarModel, WritesKeysInOrderAndReadsThemBack)
{
    PaperCalendarModel m;
    m.id = 42;
    m.timeText = QStringLiteral("20:30");
    m.text = QStringLiteral("美国11月非农就业人口");
    m.previousText = QStringLiteral("前值: 12.1");
    m.publishedText = QStringLiteral("公布值: 22.7");
    m.dateTime = QDateTime(QDate(2026, 12, 4), QTime(20, 30));
    m.isData = true;

    // ordered_json keeps insertion order, so comparing the dumped text also fixes the key order
    // and the three-digit milliseconds.
    const ordered_json j = m.toJson();
    EXPECT_EQ(corekit::dumpJson(j).toStdString(),
              R"({"i":42,"t":"20:30","x":"美国11月非农就业人口","p":"前值: 12.1","u":"公布值: 22.7",)"
              R"("e":"2026-12-04T20:30:00.000","d":true})");
    EXPECT_EQ(PaperCalendarModel::fromJson(j), m);
}

TEST(PaperCalendarModel, ReadsDefaultsAndLenientValues)
{
    struct Case {
        const char* json;
        std::optional<qint64> id;
        const char* previous;
        bool hasTime;
        bool isData;
    };
    // A null acts like a missing key, 7.9 loses its fraction and gives 7, and an unreadable time
    // leaves dateTime empty instead of throwing. For "d", neither the number 1 nor the string
    // "true" counts as true.
    const Case cases[] = {
        {R"({})", std::nullopt, "前值: ---", false, false},
        {R"({"i":null,"p":null,"e":null,"d":null})", std::nullopt, "前值: ---", false, false},
        {R"({"i":7.9,"e":"not a time","d":1})", 7, "前值: ---", false, false},
        {R"({"i":3,"p":"前值: 1","e":"2026-12-04T20:30:00.000123","d":true})", 3, "前值: 1", true, true},
        {R"({"e":"2026-12-04T12:30:00.000Z","d":"true"})", std::nullopt, "前值: ---", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const PaperCalendarModel m = PaperCalendarModel::fromJson(ordered_json::parse(c.json));
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.timeText, QString());
        EXPECT_EQ(m.previousText, QString::fromUtf8(c.previous));
        EXPECT_EQ(m.publishedText, QStringLiteral("公布值: ---"));
        EXPECT_EQ(m.dateTime.has_value(), c.hasTime);
        EXPECT_EQ(m.isData, c.isData);
    }
}

TEST(PaperCalendarModel, RefusesMistypedFields)
{
    for (const char* json : {R"({"t":5})", R"({"x":[]})", R"({"i":"7"})", R"({"u":false})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)PaperCalendarModel::fromJson(ordered_json::parse(json)),
                     corekit::jsonfield::FieldError);
    }
}

TEST(PaperWeekSource, AnUnknownDayIsEmpty)
{
    app::PaperWeekSource::install(nullptr);
    EXPECT_TRUE(app::PaperWeekSource::entriesOn(QStringLiteral("2026-12-14")).isEmpty());
    PaperCalendarModel one;
    one.text = QStringLiteral("x");
    // The entry is captured by value, so the installed function does not depend on a local of this
    // test.
    app::PaperWeekSource::install([one](const QString& key) {
        return key == QLatin1String("2026-12-14") ? QList<PaperCalendarModel>{one} : QList<PaperCalendarModel>{};
    });
    EXPECT_EQ(app::PaperWeekSource::entriesOn(QStringLiteral("2026-12-14")).size(), 1);
    EXPECT_TRUE(app::PaperWeekSource::entriesOn(QStringLiteral("2026-12-15")).isEmpty());
    app::PaperWeekSource::install(nullptr);
}

} // namespace
