// The usage reports' version as the composition root wires it: the version record's
// "version_ex" once the version file is read, the fixed text before.
#include "app/account/updatechecker.h"
#include "app/core/collectdatamag.h"
#include "app/root/startup.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace app;

TEST(UsageWiring, TheReportedVersionIsTheVersionRecordsText)
{
    struct Row {
        const char* name;
        std::optional<QString> versionEx; // none: no record read yet
        const char* reported;
    };
    const Row rows[] = {
        {"record read", QStringLiteral("2.4.0"), "2.4.0"},
        {"no record yet", std::nullopt, "1.3.17"},
    };
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    corekit::CollectStorageUtil::init(dirs.supportDir());
    Startup::wireUsageVersion();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::optional<AppVersionModel> record;
        if (r.versionEx) {
            record = AppVersionModel{};
            record->version_ex = *r.versionEx;
        }
        UpdateChecker::instance().setCachedForTests(record);
        corekit::LocalStorageUtil::remove(QStringLiteral("strOppKey")); // the next event describes the device
        CollectDataMag::instance().addEvent(ordered_json{{"opn", "1"}});
        const ordered_json q = CollectDataMag::instance().queue();
        ASSERT_TRUE(q.is_array() && !q.empty());
        const ordered_json& opp = q.back()["opp"];
        ASSERT_TRUE(opp.is_object()) << opp.dump();
        EXPECT_EQ(opp.value("upgradeVersionTo", std::string()), r.reported);
    }
    UpdateChecker::instance().setCachedForTests(std::nullopt);
    CollectDataMag::instance().setVersionTextProvider({});
    corekit::CollectStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
    corekit::LocalStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
}
