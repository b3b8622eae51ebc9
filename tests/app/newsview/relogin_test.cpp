// The token banner's "重新登录" opens the login card once the sign-in screens are installed.
#include "app/account/accounttestutil.h"

#include "app/account/login/loginpage.h"
#include "app/account/login/loginscreens.h"
#include "app/account/loginrequestmag.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "app/core/stateproviders.h"
#include "app/newsview/newsview.h"
#include "uikit/widgets/modaloverlay.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

TEST(ReloginBanner, TheTapOpensTheLoginCard)
{
    // The consent sources and the login screens take pointers to these locals, so the objects are
    // made first and must outlive both registrations.
    accounttest::StoreFixture store;
    UserInfoMag users;
    LoginRequestMag requests(&users);
    UpdateChecker checker;
    checker.setCachedForTests(AppVersionModel{});
    PrivacyConsentMag::setSources(&checker, &users);
    LoginScreens::install(&requests, &users);
    QWidget window;
    window.resize(1280, 800);
    auto* banner = new TokenExpiredBanner(&window);
    banner->setGeometry(0, 0, 1280, 36);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The flag goes up after the banner is on screen, so the banner has to react to the change;
    // the short wait gives it time before its button is looked up.
    TokenStateProvider::instance().setTokenExpired(true);
    QTest::qWait(20);
    auto* btn = banner->findChild<QPushButton*>(QStringLiteral("reloginButton"));
    ASSERT_NE(btn, nullptr);
    btn->click();
    // The card may come after click() returns, so it is polled for up to two seconds, with
    // general() tested before it is used.
    EXPECT_TRUE(QTest::qWaitFor([] { return ModalOverlay::general() && ModalOverlay::general()->findChild<LoginPage*>(); }, 2000));
    ModalOverlay::hideAll();
    // The registrations are cleared while the locals they point to still exist.
    LoginScreens::uninstall();
    PrivacyConsentMag::setSources(nullptr, nullptr);
    TokenStateProvider::instance().setTokenExpired(false);
    QTest::qWait(1);
}
