/*
 * A shared fixture that runs the comment service as a simulator and puts a signed-in or signed-out
 * user in front of it. SetUp() starts the service before the app is pointed at its address and
 * registers two tokens; signIn() and signOut() then switch the fake session.
 */
#pragma once

#include "support/fakesession.h"
#include "app/account/userinfomag.h"
#include "app/newsservices/newscommentmag.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

namespace commenttest {

// The comment service on a free port; the user "u1" ("小明", from "杭州") holds the token
// "tok-1" there once signIn() ran.
class CommentSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_COMMENT_URL", (sim.httpBase() + sim::CommentService::kBase).toUtf8());
        sim.comments().addToken(QStringLiteral("tok-1"), {QStringLiteral("u1"), QStringLiteral("小明")});
        sim.comments().addToken(QStringLiteral("tok-2"), {QStringLiteral("u2"), QStringLiteral("小红")});
        app::NewsCommentMag::instance().resetForTests();
    }
    void TearDown() override
    {
        app::NewsCommentMag::instance().resetForTests();
        // The user record sits in a singleton, so without this the next test would inherit it.
        app::UserInfoMag::instance().cleanAccount();
        qunsetenv("QUVIO_COMMENT_URL");
    }
    void signIn(const QString& uid = QStringLiteral("u1"), const QString& token = QStringLiteral("tok-1"))
    {
        session.setToken(token);
        session.setUserId(uid);
        // A failed ASSERT leaves signIn() only; the calling test goes on.
        ASSERT_TRUE(app::UserInfoMag::instance().fromJson(
            ordered_json{{"id", 1}, {"nick", "小明"}, {"location", " 杭州 "}}, {}, false));
    }
    // Clears the session alone: the user record loaded by signIn() stays until TearDown().
    void signOut()
    {
        session.setToken({});
        session.setUserId({});
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
};

} // namespace commenttest
