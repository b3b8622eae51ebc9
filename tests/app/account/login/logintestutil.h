#pragma once

#include "../accounttestutil.h"

#include "app/account/login/loginscreens.h"
#include "app/account/loginrequestmag.h"
#include "app/account/loginverifyhandler.h"
#include "app/account/countrycodeservice.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "app/core/windowutil.h"
#include "corekit/toastsink.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/modaloverlay.h"

#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace logintest {

// The captcha page as the tests see it: the address it would load and the callback its
// "VerifyCallback" channel would call.
struct VerifyPages {
    int made = 0;
    QString url;
    app::LoginVerifyWebViewPage::VerifyCallback post;
};

// A shown window, fresh user and request managers installed for the sign-in screens, the
// privacy gate open (no policy), toasts and usage events recorded.
class LoginFixture : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    app::UserInfoMag users;
    app::LoginRequestMag requests{&users};
    app::UpdateChecker checker;
    QWidget window;
    QStringList toasts;
    VerifyPages pages;

    void SetUp() override
    {
        corekit::CollectStorageUtil::init(store.dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        checker.setCachedForTests(app::AppVersionModel{});
        app::PrivacyConsentMag::setSources(&checker, &users);
        app::LoginScreens::install(&requests, &users);
        app::LoginVerifyWebViewPage::setPanelFactory([this](const QString& url, app::LoginVerifyWebViewPage::VerifyCallback cb) {
            ++pages.made;
            pages.url = url;
            pages.post = std::move(cb);
            auto* w = new QLabel(url);
            w->setObjectName(QStringLiteral("verifyStandIn"));
            w->setAlignment(Qt::AlignCenter);
            w->setWordWrap(true);
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, app::SkinMgr::onSurface());
            w->setPalette(pal);
            return static_cast<QWidget*>(w);
        });
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        app::ModalOverlay::hideAll();
        app::WindowUtil::instance().setMiniWindows(false);
        app::LoginScreens::uninstall();
        app::LoginVerifyWebViewPage::setPanelFactory({});
        app::PrivacyConsentMag::setSources(nullptr, nullptr);
        app::CountryCodeService::instance().clearCacheForTests();
        corekit::ToastSink::install({});
        corekit::CollectStorageUtil::init(store.dirs.supportDir() + QStringLiteral("/gone"));
        app::SkinMgr::setSkinIndex(0);
        QTest::qWait(1); // deferred deletes of the overlays
    }

    // The usage records of the login page, in order.
    static QList<ordered_json> loginEvents()
    {
        QList<ordered_json> out;
        const auto queue = corekit::CollectStorageUtil::getData();
        if (!queue)
            return out;
        for (const auto& r : *queue)
            if (r.is_object() && r.value("pn", "") == "登录页")
                out << r;
        return out;
    }
};

} // namespace logintest
