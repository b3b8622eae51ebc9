// Pictures of the settings tab, the about panel, the update and privacy dialogs and the two
// confirmations, in both skins, for a person to look at; each asserts its ground and text.
#include "settingstestutil.h"

#include "app/account/aboutpage.h"
#include "app/account/privacypolicyupdatedialog.h"
#include "app/account/settingspage.h"
#include "app/account/updatechecker.h"
#include "app/account/updatepage.h"
#include "app/account/userinfomag.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/sidepanels.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace app;

namespace {

// The home shell's content ground under the page.
class Ground : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::surface());
    }
};

// Runs each test once per skin, 0 light and 1 dark. The window's content is ground, which the
// tests fill with a page or open dialogs and panels over, and shot() adds the skin to the
// picture's name so the two runs do not share a name.
class SettingsSnapshots : public settingstest::Fixture, public ::testing::WithParamInterface<int> {
protected:
    Ground* ground = nullptr;
    void SetUp() override
    {
        settingstest::Fixture::SetUp();
        // Set before any page is made, so that widgets which pick colours while being built get
        // the right skin.
        SkinMgr::setSkinIndex(GetParam());
        ground = new Ground;
        window.layout()->addWidget(ground);
        // A layout given a parent widget installs itself there, so the next line reaches it
        // through ground->layout(). Without margins the page gets the window's full width, which
        // the width checks count on.
        new QVBoxLayout(ground);
        ground->layout()->setContentsMargins(0, 0, 0, 0);
    }
    QString skin() const { return GetParam() == 0 ? QStringLiteral("light") : QStringLiteral("dark"); }
    QImage shot(QWidget* w, const QString& name) { return testkit::grabSnapshot(w, name + QStringLiteral("_") + skin()); }
    // Text is looked for in the upper half only, so buttons at the bottom cannot make up for a
    // missing message. The ground parameter is the expected colour and hides the member of that
    // name.
    void expectCard(const QImage& img, QWidget* root, QWidget* card, const QColor& ground)
    {
        const QRect area = testkit::areaOf(root, card);
        EXPECT_TRUE(testkit::hasGround(img, ground, area));
        EXPECT_TRUE(testkit::readsOn(img, area.adjusted(0, 0, 0, -area.height() / 2)));
    }
};

TEST_P(SettingsSnapshots, SettingsPageWideAndNarrow)
{
    auto* page = new SettingsPage;
    ground->layout()->addWidget(page);
    for (const auto& [name, width] : {std::pair{"settings_page_1280", 1280}, std::pair{"settings_page_1920", 1920}, std::pair{"settings_page_414", 414}}) {
        SCOPED_TRACE(name);
        // Tall enough for the whole page, since the rows are checked to lie inside the window and
        // nothing is scrolled.
        window.resize(width, 1480);
        QTest::qWait(20);
        const QImage img = shot(&window, QString::fromLatin1(name));
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, page->rowFor(QStringLiteral("开启桌面通知")))));
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, page->footer())));
        // The test puts the limit at 800; of the three widths only 414 falls below it.
        EXPECT_EQ(page->footer()->narrow(), width < 800);
        // Every row lies inside the window, none cut.
        for (const char* label : {"关于", "恢复系统默认壁纸", "意见反馈"}) {
            const QRect r = testkit::areaOf(&window, page->rowFor(QString::fromUtf8(label)));
            EXPECT_TRUE(QRect(QPoint(), window.size()).contains(r)) << label;
            EXPECT_GE(r.width(), 300) << label;
        }
    }
}

// A window shorter than the page scrolls it: the QR row keeps each caption under its code.
TEST_P(SettingsSnapshots, QrCaptionsSitUnderTheirCodesWhenThePageScrolls)
{
    auto* page = new SettingsPage;
    ground->layout()->addWidget(page);
    for (const auto& [name, size] : {std::pair{"settings_qr_1000", QSize(1000, 640)}, std::pair{"settings_qr_1280", QSize(1280, 720)}}) {
        SCOPED_TRACE(name);
        window.resize(size);
        QTest::qWait(20);
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        // The range is known only after layout, so this waits for it; a range above zero also
        // proves that the page really scrolls.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(20);
        const QImage img = shot(&window, QString::fromLatin1(name));
        const auto captions = page->findChildren<QLabel*>(QStringLiteral("qrCaption"));
        ASSERT_EQ(captions.size(), 4);
        for (QLabel* caption : captions) {
            SCOPED_TRACE(caption->text().toStdString());
            // The code is the first item in the layout that holds its caption, so each caption is
            // compared with its own code.
            QWidget* code = caption->parentWidget()->layout()->itemAt(0)->widget();
            ASSERT_TRUE(code);
            const QRect codeArea = testkit::areaOf(&window, code);
            const QRect captionArea = testkit::areaOf(&window, caption);
            EXPECT_EQ(codeArea.size(), QSize(72, 72));
            // QRect::bottom() is the last row inside: a code at y 100 with height 72 ends at 171,
            // so its caption may start at 172.
            EXPECT_GE(captionArea.top(), codeArea.bottom() + 1) << "the caption starts under the code";
            EXPECT_GE(captionArea.height(), caption->sizeHint().height()) << "the caption is not squeezed";
            EXPECT_TRUE(testkit::readsOn(img, captionArea));
        }
    }
}

TEST_P(SettingsSnapshots, AboutPanelWithAndWithoutAnUpdate)
{
    // The running version counts as 27 here, so 28 is an update and 27 is the latest.
    for (const auto& [name, version] : {std::pair{"about_panel_update", 28}, std::pair{"about_panel_latest", 27}}) {
        SCOPED_TRACE(name);
        UpdateChecker checker;
        AppVersionModel r;
        r.version = version;
        checker.setCachedForTests(r);
        // Replaces the cache operations with a fixed size and an empty clearing step, so the
        // picture does not depend on the machine's real cache.
        ClearCacheWidget::setCacheOps({[] { return QStringLiteral("12.34 MB"); }, [] {}});
        auto* about = new AboutPage(&checker, nullptr);
        auto* panel = RightSlidePopupPanel::push(ground, about, RightSlidePopupPanel::title(QStringLiteral("关于")), 414);
        ASSERT_TRUE(panel);
        QTRY_COMPARE(about->updateButton()->text(), version > 27 ? QStringLiteral("发现新版本，立即更新") : QStringLiteral("检查更新"));
        QTRY_VERIFY(!about->cacheRow()->busy());
        QTRY_COMPARE(panel->panelRect().x(), panel->width() - 414); // the slide has ended
        const QImage img = shot(&window, QString::fromLatin1(name));
        const QRect box = panel->panelRect();
        EXPECT_EQ(box.width(), 414);
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, about->updateButton())));
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, about->footer())));
        // QPointer turns null once the panel is deleted. The wait matters because the page was
        // given the address of checker, which ends with this round of the loop.
        const QPointer<RightSlidePopupPanel> closing(panel);
        panel->close();
        QTRY_VERIFY(!closing);
        ClearCacheWidget::setCacheOps({});
    }
}

TEST_P(SettingsSnapshots, UpdateDialogNormalForcedAndWithoutRecord)
{
    window.resize(1280, 800);
    // rec is what the checker has cached; nullopt means no version record, and the dialog then
    // takes its short form of 200 instead of 414.
    struct Row { const char* name; std::optional<AppVersionModel> rec; int height; };
    AppVersionModel normal;
    normal.version = 28;
    normal.title = QStringLiteral("Quvio 1.1.0");
    normal.data = QStringLiteral("1. 行情刷新更快\n2. 桌面日历壁纸支持更多样式\n3. 修复若干问题");
    AppVersionModel forced = normal;
    forced.force = true;
    const Row rows[] = {{"update_dialog_normal", normal, 414}, {"update_dialog_forced", forced, 414}, {"update_dialog_norecord", std::nullopt, 200}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UpdateChecker checker;
        checker.setCachedForTests(r.rec);
        OverlayDialog* d = UpdatePage::open(ground, &checker);
        ASSERT_TRUE(d);
        auto* page = d->findChild<UpdatePage*>();
        QTest::qWait(20);
        const QImage img = shot(&window, QString::fromLatin1(r.name));
        EXPECT_EQ(page->height(), r.height);
        const QRect area = testkit::areaOf(&window, page);
        EXPECT_TRUE(testkit::readsOn(img, area.adjusted(0, area.height() - 60, 0, 0))) << "the buttons";
        // pixelColor() counts device pixels while the layout counts logical ones: with a ratio of
        // 2 the point 5,5 is pixel 10,10. The corner lies outside the dialog, so it shows the
        // barrier over the surface.
        const qreal dpr = img.devicePixelRatio();
        EXPECT_LT(img.pixelColor(int(5 * dpr), int(5 * dpr)).lightness(), SkinMgr::surface().lightness())
            << "the barrier darkens the window";
        // Closed before the next round, while the checker it was opened with still exists.
        d->close(DialogResult::cancel);
        QTest::qWait(1);
    }
}

TEST_P(SettingsSnapshots, PrivacyDialogBothViews)
{
    window.resize(1280, 800);
    // With no lines given the dialog shows its built-in ones, and the answer does nothing, since
    // only the look is checked.
    OverlayDialog* d = PrivacyPolicyUpdateDialog::present(ground, {}, PrivacyConsentMag::Answer{[](auto, auto) {}});
    ASSERT_TRUE(d);
    auto* card = d->findChild<PrivacyPolicyUpdateDialog*>();
    QTest::qWait(20);
    QImage img = shot(&window, QStringLiteral("privacy_dialog_notice"));
    expectCard(img, &window, card, SkinMgr::popUpColor());
    // Declining swaps the view inside the same card, so the pointer stays good for the second
    // picture.
    card->onDisagreeTap();
    QTest::qWait(20);
    img = shot(&window, QStringLiteral("privacy_dialog_basic"));
    expectCard(img, &window, card, SkinMgr::popUpColor());
    EXPECT_LE(card->height(), 560);
    d->close(DialogResult::cancel);
}

TEST_P(SettingsSnapshots, WithdrawalAndRestoreConfirmations)
{
    window.resize(1280, 800);
    auto* page = new SettingsPage;
    ground->layout()->addWidget(page);
    page->tapRow(QStringLiteral("恢复系统默认壁纸"));
    auto* restore = window.findChild<OverlayDialog*>(QStringLiteral("restore_dialog"));
    ASSERT_TRUE(restore);
    QTest::qWait(20);
    QImage img = shot(&window, QStringLiteral("restore_confirm"));
    EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, restore->card())));
    EXPECT_TRUE(restore->button(QStringLiteral("确定")) && restore->button(QStringLiteral("取消")));
    restore->close(DialogResult::cancel);

    // The footer offers withdrawal only for an agreed policy, so the id must be stored before it
    // is built.
    corekit::LocalStorageUtil::setData(QStringLiteral("privacy_policy_agreed_id"), std::string("2"));
    UserInfoMag users;
    auto* footer = new AboutLegalFooter(&users);
    ground->layout()->addWidget(footer);
    footer->onWithdrawTap();
    auto* withdraw = window.findChild<OverlayDialog*>(QStringLiteral("withdraw_dialog"));
    ASSERT_TRUE(withdraw);
    QTest::qWait(20);
    img = shot(&window, QStringLiteral("withdraw_confirm"));
    EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&window, withdraw->card())));
    EXPECT_TRUE(withdraw->button(QStringLiteral("确认撤回")));
    withdraw->close(DialogResult::cancel);
}

// These are the same words skin() gives, so a failing test and its picture are easy to match.
INSTANTIATE_TEST_SUITE_P(Skins, SettingsSnapshots, ::testing::Values(0, 1), [](const auto& info) {
    return info.param == 0 ? std::string("light") : std::string("dark");
});

} // namespace
