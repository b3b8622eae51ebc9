// The app mode read from wine's registry through the API.
#include "platform/native/themerule.h"
#include "platform/win32/registry.h"
#include "win32/support/win32testkit.h"

namespace {

// Takes the light-theme value through absent, 0 and 1, and expects dark mode for 0 alone, so a
// profile without the value counts as light. The value is the user's real setting, so it is read
// first and put back last.
TEST(ThemeRule, FollowsTheRegistryValue)
{
    win32::HkcuRegistry reg;
    // Empty when the value was absent, in which case the end of the test removes the value instead
    // of writing one.
    const auto saved = reg.value(native::kPersonalizeKey, native::kAppsUseLightThemeValue);
    reg.removeValue(native::kPersonalizeKey, native::kAppsUseLightThemeValue);
    EXPECT_FALSE(native::appsUseDarkTheme(reg));
    ASSERT_TRUE(reg.setValue(native::kPersonalizeKey, native::kAppsUseLightThemeValue, native::RegValue::dword(0)));
    EXPECT_TRUE(native::appsUseDarkTheme(reg));
    ASSERT_TRUE(reg.setValue(native::kPersonalizeKey, native::kAppsUseLightThemeValue, native::RegValue::dword(1)));
    EXPECT_FALSE(native::appsUseDarkTheme(reg));
    if (saved)
        reg.setValue(native::kPersonalizeKey, native::kAppsUseLightThemeValue, *saved);
    else
        reg.removeValue(native::kPersonalizeKey, native::kAppsUseLightThemeValue);
}

} // namespace
