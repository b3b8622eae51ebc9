/*
 * Checks how the stored language setting becomes a locale and how the texts follow it.
 * AppLanguageCubit reads the setting when it is constructed and loads the matching messages into
 * S, whose static state the tests then read through S::of(). Because that state is shared, storage
 * has to be ready before the cubit is built, and S is reset around the tests.
 */
#include "corekit/applanguagecubit.h"
#include "corekit/localization.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace corekit;

namespace {

struct LanguageCase {
    const char* name;
    const char* stored; // "strLangKey", nullptr: absent
    const char* country;
    const char* setting;
    const char* news;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class AppLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    testkit::ScopedTestDirs dirs;
    void SetUp() override
    {
        // The loaded locale would otherwise carry over from one case to the next, since S is not
        // owned by the fixture.
        S::resetForTests();
        LocalStorageUtil::init(dirs.supportDir());
    }
    void TearDown() override { S::resetForTests(); }
};

TEST_P(AppLanguageTest, ChoosesTheLocaleFromTheSettings)
{
    const LanguageCase& c = GetParam();
    // The Absent row leaves the key unwritten, which is a different input from an empty text.
    if (c.stored)
        LocalStorageUtil::setData(QStringLiteral("strLangKey"), c.stored);
    AppLanguageCubit cubit;
    EXPECT_EQ(cubit.state().kind, AppLanguageState::Kind::Update);
    // The language part is zh in all three rows; only the script part varies. "zh_Hant" gives
    // Hant, while "en" falls back to Hans.
    EXPECT_EQ(cubit.state().locale, (AppLocale{QStringLiteral("zh"), QString::fromLatin1(c.country)}));
    EXPECT_EQ(S::of().setting(), QString::fromUtf8(c.setting));
    EXPECT_EQ(S::of().news(), QString::fromUtf8(c.news));
    EXPECT_EQ(S::of().calendar(), QStringLiteral("日历"));
}

INSTANTIATE_TEST_SUITE_P(
    Localisation, AppLanguageTest,
    ::testing::Values(LanguageCase{"Absent", nullptr, "Hans", "设置", "Quvio快讯"},
                      LanguageCase{"Traditional", "zh_Hant", "Hant", "設定", "Quvio快訊"},
                      LanguageCase{"EnglishIsNotSelectable", "en", "Hans", "设置", "Quvio快讯"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Localisation, UnsupportedLocaleRegistersNothingAndUsesDefaults)
{
    S::resetForTests();
    EXPECT_FALSE(S::initializeMessages(QStringLiteral("fr")));
    S::load({QStringLiteral("fr"), {}});
    // The requested name becomes current even though no messages were registered for it, so the
    // name alone does not show that texts were found.
    EXPECT_EQ(S::currentLocaleName(), QStringLiteral("fr"));
    // The built-in defaults are not all in one language: news falls back to a Chinese text,
    // setting to an English word.
    EXPECT_EQ(S::of().news(), QStringLiteral("快讯"));
    EXPECT_EQ(S::of().setting(), QStringLiteral("setting"));

    S::load({QStringLiteral("en"), {}});
    EXPECT_EQ(S::of().text(QStringLiteral("traditional")), QStringLiteral("繁体"));
    EXPECT_EQ(S::of().news(), QStringLiteral("快讯"));
    S::resetForTests();
}

TEST(Localisation, DelegateSupportsEnglishAndChineseOnly)
{
    // TW appears nowhere among the selectable settings, yet zh with TW is accepted.
    EXPECT_TRUE(AppLocalizationDelegate::isSupported({QStringLiteral("zh"), QStringLiteral("TW")}));
    EXPECT_TRUE(AppLocalizationDelegate::isSupported({QStringLiteral("en"), QStringLiteral("US")}));
    EXPECT_FALSE(AppLocalizationDelegate::isSupported({QStringLiteral("ja"), {}}));
    EXPECT_FALSE(AppLocalizationDelegate::shouldReload());
    EXPECT_EQ(S::localeName({QStringLiteral("zh"), QStringLiteral("Hans")}), QStringLiteral("zh_Hans"));
    EXPECT_EQ(S::canonicalizedLocale(QStringLiteral("en-us")), QStringLiteral("en_US"));
}

} // namespace
