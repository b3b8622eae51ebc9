/*
 * Runs tests against an in-process server by pointing the service environment variables at it.
 * SetUp starts the server, overrides one variable for each line of its ports text, and then shows
 * the window; TearDown deletes the widgets and puts the old environment back. Code under test must
 * therefore read its hosts after SetUp has run.
 */
#pragma once

#include "accounttestutil.h"

#include "corekit/toastsink.h"
#include "sim/accountservice.h"
#include "sim/simserver.h"
#include "uikit/skinmgr.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace accounttest {

// quvio-sim in process with the account routes, every account host pointed at it, a shown
// window and toasts recorded.
class SimWindowFixture : public ::testing::Test {
protected:
    StoreFixture store;
    sim::SimServer server;
    sim::AccountService& accounts = server.accounts();
    QWidget window;
    QStringList toasts;
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv;

    void SetUp() override
    {
        // The server comes first, because the lines read below contain its base address.
        ASSERT_TRUE(server.start());
        for (const QString& line : (server.portsFileText() + sim::AccountService::portsFileLines(server.httpBase()))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QByteArray name = line.section(QLatin1Char('='), 0, 0).toUtf8();
            // The old value must be saved before the override, as TearDown has no other source for
            // it.
            savedEnv.emplace_back(name, qgetenv(name.constData()));
            // Everything after the first "=" is the value, so "NAME=a=b" gives "a=b".
            qputenv(name.constData(), line.section(QLatin1Char('='), 1).toUtf8());
        }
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
        for (const auto& [name, value] : savedEnv) {
            // qgetenv() returns an empty array for a variable that was not set, so an empty saved
            // value is restored by removing the variable.
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
        app::SkinMgr::setSkinIndex(0);
    }
    [[nodiscard]] QString filesUrl(const QString& path) const { return server.httpBase() + QStringLiteral("/files") + path; }
};

} // namespace accounttest
