/*
 * Builds the process-wide news hub afresh for each test, with canned server replies and with
 * recorders in place of sound, notifications and other windows. SetUp replaces every outside
 * service first and only then asks for the navigation bar, whose reply creates the categories.
 * Tests then push items and read the recorders. TearDown takes the recorders out again, because
 * the hub and the notification centre outlive the fixture they would point to.
 */
#pragma once

#include "app/core/neighbours.h"
#include "app/news/newrechandle.h"
#include "app/news/newsmag.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"

#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>

// Test failures print through these overloads. They stand in the global namespace because that is
// where the Qt types live and where argument-dependent lookup finds them.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

// A built hub (main category -8200 over channels [1, 5], classify child 12) with recorded
// side effects and sub-window broadcasts.
class NewsHubFixture : public ::testing::Test {
protected:
    struct RecordingSubWindows : app::SubWindowService {
        // Answers both window questions, so a test can close all windows by setting one flag.
        bool open = true;
        QStringList sent; // "<action>:<id>"
        bool hasWindowOfKind(const QString&) const override { return open; }
        bool reachesWindowsOfKind(const QString&) const override { return open; }
        void broadcastMessageToKind(const QString&, const QString&, const ordered_json& args) override
        {
            sent << QString::number(args.value("action", 0)) + QLatin1Char(':') + QString::fromStdString(args.value("id", ""));
        }
    };
    // Both requests call their reply before returning, so the hub is fully built when the request
    // for the navigation bar comes back.
    struct CannedRest : app::NewsRestSource {
        ordered_json channels = ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})");
        ordered_json classify = ordered_json::parse(
            R"({"status":200,"data":[{"name":"外汇","id":3,"isNew":false,"child":[{"id":12,"name":"欧元"}]}]})");
        // Lets a test show that a second build doesn't ask for the classify list again.
        int classifyCalls = 0;
        void requestNewsChannelList(QObject*, Reply reply) override
        {
            reply(app::FlashReply::of(app::ServiceFamily::FlashData, channels));
        }
        void requestNewsClassify(QObject*, Reply reply) override
        {
            ++classifyCalls;
            reply(app::FlashReply::of(app::ServiceFamily::FlashClassify, classify));
        }
    };

    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsSound"), true);
        corekit::LocalStorageUtil::setData(QStringLiteral("bNewsNotify"), true);
        // The hub is a singleton and may still hold what an earlier test left.
        mag().resetForTests();
        app::Neighbours::setSubWindows(m_subWindows);
        auto& fx = app::NewsSideEffects::current();
        fx = {};
        fx.playChime = [this] { ++chimes; };
        fx.showNotification = [this](const QString& title, const QString&) { notifications << title; };
        // The one announcement of a change, the one the list hears.
        m_changes = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strAddNewsKey, [this](const QVariant& v) {
            if (const auto c = v.value<app::NewsCategoryPtr>())
                posted << c->id;
        });
        mag().connectFlashSocket = [this] { ++socketConnects; };
        mag().setRestSource(&rest);
        bool ok = false;
        // Succeeds only if the callback ran with the JSON value true; a callback that isn't called
        // leaves ok false and stops the test here.
        mag().requestNewsNavBar([&](const ordered_json& r) { ok = r == ordered_json(true); });
        ASSERT_TRUE(ok);
        // Building may announce changes of its own, and tests count from zero.
        posted.clear();
    }
    // The callbacks hold this fixture's address, so they have to go before it does.
    void TearDown() override
    {
        corekit::NotifyCenter::instance().removeCallback(m_changes);
        app::Neighbours::setSubWindows(nullptr);
        app::NewsSideEffects::current() = {};
        mag().resetForTests();
    }

    static app::NewsMag& mag() { return app::NewsMag::instance(); }
    app::NewsCategoryPtr main() { return mag().getCategoryModelById(mag().mainId()); }
    app::NewsCategoryPtr child() { return mag().getCategoryModelById(12); }
    // Both texts are pasted into the JSON unescaped: extra must be a complete "key":value piece,
    // and content can't hold bare quotes. item("a", 1) has the title "Ta".
    static ordered_json item(const char* id, int action, const char* extra = R"("channel":[1])",
                             const char* content = "正文")
    {
        // The last two texts are filled in by one call, so a "%4" inside extra is not replaced.
        return ordered_json::parse(QStringLiteral(R"({"id":"%1","action":%2,"time":"2024-01-02 08:00:00","important":1,%3,
            "data":{"title":"T%1","content":"%4"}})")
                                       .arg(QLatin1String(id)).arg(action).arg(QLatin1String(extra), QString::fromUtf8(content))
                                       .toStdString());
    }
    QStringList ids(const app::NewsCategoryPtr& c)
    {
        QStringList out;
        for (const auto& n : c->newsList)
            out << n->id;
        return out;
    }

    testkit::ScopedTestDirs m_dirs;
    QObject m_ctx;
    std::shared_ptr<RecordingSubWindows> m_subWindows = std::make_shared<RecordingSubWindows>();
    // Refers into the object above, so it must be declared after it.
    RecordingSubWindows& subWindows = *m_subWindows;
    CannedRest rest;
    int chimes = 0;
    int socketConnects = 0;
    int m_changes = 0;
    QStringList notifications;
    QList<qint64> posted;
};
