/*
 * Checks how a calendar entry is turned into JSON and read back. One test fills an entry, compares
 * its exact text and reads it again; the other feeds in incomplete or mistyped JSON. The time is
 * decisive when reading: only once it is valid are the other fields looked at, and only then can a
 * wrong type throw.
 */
#include "app/calendar/calendardatemodel.h"
#include "corekit/jsonfields.h"

#include <gtest/gtest.h>

using namespace app;

TEST(CalendarDateModel, RoundTripKeepsEveryField)
{
    CalendarDateModel c;
    c.iDataId = 9001;
    c.iStarNum = 3;
    c.iPubState = CalendarPublicState::Public;
    c.fActual = 2.5;
    c.strConsensus = QStringLiteral("2.4");
    c.strPrevious = QStringLiteral("2.3");
    c.iAffect = 1;
    c.tdTime = QDateTime(QDate(2024, 3, 5), QTime(20, 30), Qt::UTC); // as a flash item's source time
    c.strPer = QStringLiteral("2.3%");
    c.strExpected = QStringLiteral("2.4%");
    c.strPub = QStringLiteral("2.5%");
    c.strFlagUrl = QStringLiteral("https://s/flag/美国.png");

    const ordered_json j = c.toJson();
    // Comparing text rather than objects also fixes the order of the keys, which differs from the
    // order of the assignments above. The UTC time is written with milliseconds and a Z.
    EXPECT_EQ(corekit::dumpJson(j).toStdString(),
              R"({"iDataId":9001,"iStarNum":3,"iPubState":"CalendarPublicState.Public","strPer":"2.3%",)"
              R"("strExpected":"2.4%","strPub":"2.5%","strFlagUrl":"https://s/flag/美国.png","fActual":2.5,)"
              R"("strConsensus":"2.4","strPrevious":"2.3","iAffect":1,"tdTime":"2024-03-05T20:30:00.000Z"})");
    const CalendarDateModel back = CalendarDateModel::fromJsonForBroadcast(j);
    // The model is compared through its JSON, so a field lost in reading shows up as a difference
    // here.
    EXPECT_EQ(back.toJson(), j);
}

TEST(CalendarDateModel, ReadsDefaultsAndRefusesAMistypedNumber)
{
    // Absent texts stay none, absent numbers keep their defaults, a real id is cut.
    const CalendarDateModel c = CalendarDateModel::fromJsonForBroadcast(ordered_json::parse(
        R"({"tdTime":"2024-03-05T20:30:00.000Z","iDataId":12.9,"iPubState":"Unpublic","strPub":null})"));
    EXPECT_TRUE(c.tdTime.isValid());
    EXPECT_EQ(c.iDataId.value_or(0), 12);
    EXPECT_EQ(c.iAffect, -1);
    EXPECT_EQ(c.fActual, -10000);
    // The bare name is accepted here, although toJson() writes the longer "CalendarPublicState."
    // form.
    EXPECT_EQ(c.iPubState, CalendarPublicState::Unpublic);
    EXPECT_FALSE(c.strPub.has_value());

    // A number given as text is refused, not converted. The time is valid in this input, so
    // reading gets as far as fActual.
    EXPECT_THROW((void)CalendarDateModel::fromJsonForBroadcast(ordered_json::parse(
                     R"({"tdTime":"2024-03-05T20:30:00.000Z","fActual":"2.5"})")),
                 corekit::jsonfield::FieldError);
    // Without a readable time nothing else is read, so nothing else can fail.
    const CalendarDateModel untimed = CalendarDateModel::fromJsonForBroadcast(ordered_json::parse(R"({"tdTime":"soon","fActual":"2.5"})"));
    EXPECT_FALSE(untimed.tdTime.isValid());
    // The same "2.5" text as above causes no error here, and the field stays at its default of
    // -10000.
    EXPECT_EQ(untimed.fActual, -10000);
}
