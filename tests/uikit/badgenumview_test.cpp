/*
 * Checks that blank texts report themselves blank and take no room, while counts of one to three
 * characters share one fixed box, then saves the badges side by side as a picture.
 */
#include "testenv.h"
#include "uikit/controls/mybadgenumview.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "uikit/fonttable.h"

using namespace app;

TEST(MyBadgeNumView, BlanksShowNothingAndEveryCountFitsTheSameBox)
{
    for (const char* blank : {"", " ", "\t  "}) {
        MyBadgeNumView v(QString::fromLatin1(blank));
        EXPECT_TRUE(v.isBlank()) << blank;
        EXPECT_TRUE(v.boxRect().isEmpty()) << blank;
    }
    QWidget host;
    host.resize(120, 30);
    int x = 4;
    for (const char* text : {"1", "99", "99+"}) {
        auto* v = new MyBadgeNumView(QString::fromLatin1(text), &host);
        v->move(x, 6);
        // Badges start at 4, 34 and 64, leaving 9.5 px between boxes 20.5 px wide.
        x += 30;
        EXPECT_EQ(v->boxRect(), QRectF(0, 0, 20.5, 15.5)) << text;
        // "99+" at 10 px fits inside the box.
        EXPECT_LE(QFontMetricsF(FontTable::uiFont(10, 400)).horizontalAdvance(v->text()), 20.5) << text;
    }
    testkit::saveSnapshot(&host, QStringLiteral("badge_num_view"));
}
