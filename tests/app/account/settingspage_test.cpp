// The settings tab: its switches and the keys they write, the rows that open something, the
// desktop-calendar section against recording stand-ins, and the footer's two shapes.
#include "settingstestutil.h"
#include "waituntil.h"

#include "app/account/aboutpage.h"
#include "app/account/accountui.h"
#include "app/account/settingspage.h"
#include "uikit/controls/smartselectabletext.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QFile>
#include <QMouseEvent>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

// Rows have no id other than their visible label: the same text finds the switch and taps the row,
// and the usage event repeats it as "opt".
const QString kWallpaper = QStringLiteral("启动桌面壁纸");

// The page is not built in SetUp. Each test first seeds the store and the recorders and then calls
// makePage(), because the page takes its initial state from them.
class Settings : public settingstest::Fixture {
protected:
    SettingsPage* page = nullptr;

    // The page is a child of the window, so the base TearDown deletes it together with any panel
    // or dialog placed directly on the window.
    SettingsPage* makePage()
    {
        page = new SettingsPage(&window);
        window.layout()->addWidget(page);
        QTest::qWait(1); // the platform's auto-start state arrives on the next turn
        return page;
    }
    // Reads what the switch displays, not what is stored. A missing switch is recorded as a
    // failure here and then read as false, so a test expecting "off" cannot pass because a label
    // was misspelt.
    bool shown(const QString& label) const
    {
        CustomSwitchAdvanced* s = page->switchFor(label);
        EXPECT_TRUE(s) << label.toStdString();
        return s && s->shownValue();
    }
    // With no name given, this returns the first T found at any depth below the window, so a name
    // is needed wherever two overlays of the same type could be present.
    template <typename T> T* overlay(const QString& name = {}) const { return window.findChild<T*>(name); }
    // An empty optional means the key was never written, which is different from a stored false.
    // Several tests rely on that difference to show that nothing was saved.
    std::optional<bool> stored(const char* key) const { return LocalStorageUtil::getBool(QString::fromLatin1(key)); }
};

TEST_F(Settings, AFreshStoreShowsTheDefaultsAndThePlatformsAutoStart)
{
    // Only the backend is changed and strWinAutoStart stays unwritten, so the "true" expected
    // below can only come from the platform.
    autoStart->enabled = true;
    makePage();
    const std::pair<const char*, bool> rows[] = {
        {"开启桌面通知", false}, {"声音提醒", false}, {"开机自启动", true},
        {"启动时自动恢复浮窗", true}, {"每次关闭主窗口时询问", true}, {"启动桌面壁纸", false},
    };
    for (const auto& [label, value] : rows)
        EXPECT_EQ(shown(QString::fromUtf8(label)), value) << label;
}

TEST_F(Settings, SwitchesStoreTheirKeysAndRecordOneEventEach)
{
    makePage();
    // "after" is the opposite of the fresh-store default: bNewsNotify starts off and becomes true,
    // enable_auto_restore_sub_window starts on and becomes false. A tap that did nothing would
    // therefore fail in every row.
    struct Row { const char* label; const char* key; bool after; };
    const Row rows[] = {
        {"开启桌面通知", "bNewsNotify", true},
        {"声音提醒", "bNewsSound", true},
        {"启动时自动恢复浮窗", "enable_auto_restore_sub_window", false},
        {"每次关闭主窗口时询问", "exit_ask_each_close_enabled", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        page->tapRow(QString::fromUtf8(r.label));
        EXPECT_EQ(shown(QString::fromUtf8(r.label)), r.after) << "the switch flips at once";
        EXPECT_EQ(stored(r.key), r.after);
    }
    // This row has no switch, but it still records an event, which makes five in all: four
    // switches and this one.
    page->tapRow(QStringLiteral("关于"));
    const auto ev = events("设置页");
    // This has to be an ASSERT, because the checks below index ev[0] to ev[4].
    ASSERT_EQ(ev.size(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ev[i]["opn"], "1");
        EXPECT_EQ(ev[i]["opt"], rows[i].label);
        EXPECT_EQ(ev[i]["opo"], rows[i].after ? "open" : "close");
    }
    EXPECT_EQ(ev[4]["opt"], "关于");
    EXPECT_EQ(ev[4]["opo"], "open") << "a row that opens something";
}

TEST_F(Settings, AutoStartWritesTheEntryBeforeTheKey)
{
    makePage();
    page->tapRow(QStringLiteral("开机自启动"));
    EXPECT_TRUE(autoStart->enabled);
    // The recorder looks up the key while setEnabled runs. "absent" therefore proves the platform
    // was asked first; had the key been written earlier, the entry would read "set".
    EXPECT_EQ(log, QStringList{QStringLiteral("setEnabled(1) strWinAutoStart=absent")});
    EXPECT_EQ(stored("strWinAutoStart"), true);
}

TEST_F(Settings, AFailingAutoStartTurnsTheSwitchBackAndStoresNothing)
{
    // With this text set, the backend returns it as the error and leaves enabled at false, so
    // false is the state the switch must return to.
    autoStart->failWith = QStringLiteral("设置自启动失败");
    makePage();
    page->tapRow(QStringLiteral("开机自启动"));
    EXPECT_FALSE(stored("strWinAutoStart").has_value());
    // A tap can show the switch on before the failure is handled, so the way back is polled for
    // instead of checked at once.
    QTRY_VERIFY(!shown(QStringLiteral("开机自启动")));
    // Timers started by the tap get time to fire, so a late one that turned the switch on again
    // would be caught by the second check.
    PASS_TIMERS_OF(350);
    EXPECT_FALSE(shown(QStringLiteral("开机自启动"))) << "it stays at what the platform holds";
}

TEST_F(Settings, NotificationsAreTheOnlyWayLaterChangesArrive)
{
    makePage();
    // Plain writes to the store do not reach a page that already exists: the switch below still
    // shows true until the matching notification is posted.
    LocalStorageUtil::setData(QStringLiteral("exit_ask_each_close_enabled"), false);
    LocalStorageUtil::setData(QStringLiteral("bNewsSound"), true);
    EXPECT_TRUE(shown(QStringLiteral("每次关闭主窗口时询问")));
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::askEachClose);
    QTRY_VERIFY(!shown(QStringLiteral("每次关闭主窗口时询问")));
    EXPECT_FALSE(shown(QStringLiteral("声音提醒"))) << "read once, when the page was made";

    autoStart->enabled = true;
    // The notification carries no value, so the page has to ask the backend again to learn that
    // auto-start is now on.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStart);
    QTRY_VERIFY(shown(QStringLiteral("开机自启动")));
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStartWallpaper);
    QTRY_VERIFY(shown(kWallpaper));
}

TEST_F(Settings, AboutSlidesInAndTheFeedbackRowGoesThroughItsSeam)
{
    makePage();
    page->tapRow(QStringLiteral("关于"));
    auto* panel = overlay<RightSlidePopupPanel>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->panelWidth(), 414);
    EXPECT_TRUE(panel->findChild<AboutPage*>());

    QWidget* opened = nullptr;
    SettingsPage::setFeedbackOpener([&](QWidget* context) { opened = context; });
    page->tapRow(QStringLiteral("意见反馈"));
    // The opener is static and its lambda refers to the local "opened", so it is removed before
    // that variable goes out of scope.
    SettingsPage::setFeedbackOpener({});
    EXPECT_EQ(opened, page);
}

TEST_F(Settings, TheFooterBreaksIntoThreeLinesBelow800)
{
    makePage();
    // Counts line breaks, not lines: 0 means one paragraph and 2 means three lines.
    auto separators = [&] { return page->footer()->plainText().count(QLatin1Char('\n')); };
    EXPECT_FALSE(page->footer()->narrow());
    EXPECT_EQ(separators(), 0) << "one paragraph";
    // The fixture's window starts 1280 wide. Only the width goes below 800 here; the height stays
    // the same.
    window.resize(700, 800);
    QTRY_VERIFY(page->footer()->narrow());
    EXPECT_EQ(separators(), 2) << "three lines";
    EXPECT_TRUE(page->footer()->plainText().contains(SettingsBottomView::noticeLine()));
}

TEST_F(Settings, TheFooterTextCanBeSelectedAndCopiedByMouse)
{
    makePage();
    window.show();
    SmartSelectableText* text = page->footer()->text();
    ASSERT_TRUE(text);
    // The drag below runs from 60 pixels left of the centre to 60 pixels right of it, so the text
    // must be laid out first. At a width of 400 it goes from x = 140 to x = 260.
    QTRY_VERIFY(text->isVisible() && text->width() > 100);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // A drag across the first line selects part of the notice.
    const QPoint from(text->width() / 2 - 60, 8), to(text->width() / 2 + 60, 8);
    QMouseEvent press(QEvent::MouseButtonPress, from, text->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &press);
    // In a move event the button argument is NoButton, since no button changed state, while the
    // buttons argument still holds the left one. That is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, to, text->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, text->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &release);
    EXPECT_TRUE(text->hasSelectedText());
    // Whitespace is collapsed on both sides, so a line break inside the selection cannot spoil the
    // comparison.
    EXPECT_TRUE(page->footer()->plainText().simplified().contains(text->selectedText().simplified())) << text->selectedText().toStdString();
}

TEST_F(Settings, FooterEntriesOpenTheirPagesWithTheirTextAsId)
{
    makePage();
    QStringList opened;
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString& title, const QString& url) { opened << title << url; });
    // The link target is a zero-based index into entries(), so "2" means the third entry. The
    // signal is emitted directly, which keeps the test independent of where the link is drawn.
    emit page->footer()->text()->linkActivated(QStringLiteral("2"));
    // The opener belongs to a singleton and refers to the local list, so it must be removed before
    // the test returns.
    OpenWebViewMag::instance().setMiniWindowOpener({});
    const auto entry = SettingsBottomView::entries()[2];
    // Each call appends a title and a url, so two strings mean exactly one page was opened.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QString()) << "an empty title";
    EXPECT_EQ(opened[1], entry.url);
}

// ---------------------------------------------------------------- desktop calendar section

TEST_F(Settings, FirstTapsAskForTheWeekThenShowTheTipsThenTurnOn)
{
    makePage();
    // The recording calendar reports 0 days by default, so this tap only requests the week. The
    // switch stays off.
    page->tapRow(kWallpaper);
    EXPECT_EQ(log, QStringList{QStringLiteral("reqRiliByWeekBySocket")});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在加载数据...")});
    EXPECT_FALSE(shown(kWallpaper));

    log.clear();
    // The day count is still 0 here. Having asked once is enough for this tap to move on to the
    // tips.
    page->tapRow(kWallpaper);
    EXPECT_EQ(log, QStringList{QStringLiteral("createOpenTipsView")}) << "the week is asked for once";
    auto* tips = overlay<CommonPopupPanel>(QStringLiteral("wallpaper_tips"));
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->options().fWidth, 414);
    EXPECT_EQ(tips->options().title, QStringLiteral("桌面壁纸设置"));
    EXPECT_FALSE(tips->options().draggable);
    EXPECT_FALSE(tips->options().isDimissible);
    EXPECT_EQ(stored("strOpenTipsDialog"), true);
    // The tips are now marked as shown in the store, so the next tap gets past them and actually
    // turns the wallpaper on.
    tips->hidePanel();

    log.clear();
    page->tapRow(kWallpaper);
    EXPECT_TRUE(shown(kWallpaper)) << "shown on at once";
    EXPECT_FALSE(stored("enableDesktopWallpaper").has_value());
    // Starts as true so that a probe which never ran would fail the check below instead of passing
    // it.
    bool storedEarly = true;
    ASSERT_TRUE(testkit::passTimersOf(400, [&] { storedEarly = stored("enableDesktopWallpaper").has_value(); }));
    EXPECT_FALSE(storedEarly) << "stored 500 ms later";
    QTRY_COMPARE(stored("enableDesktopWallpaper"), std::optional<bool>(true));
    // Waits for all four entries before comparing. Busy is raised and lowered around the check of
    // the current wallpaper, and "enable=1" in the last entry shows that the key was already
    // stored when the picture was set.
    QTRY_COMPARE(log.size(), 4);
    EXPECT_EQ(log, (QStringList{QStringLiteral("setBusy(1)"), QStringLiteral("ensureNonQuvioWallpaper"), QStringLiteral("setBusy(0)"),
                                QStringLiteral("setWallpaper(/styles/bg.png) enable=1")}));
    EXPECT_TRUE(toasts.contains(QStringLiteral("正在更新壁纸...")));
    const auto ev = events("设置页");
    // Three taps were made, so at least three events must be queued before the first is read.
    ASSERT_GE(ev.size(), 3);
    EXPECT_EQ(ev[0]["opt"], "启动桌面壁纸");
}

TEST_F(Settings, WhileBusyATapOnlySaysSo)
{
    // Seven days and the tips key skip the two introductory taps, so the tap reaches the busy
    // check.
    calendar->days = 7;
    LocalStorageUtil::setData(QStringLiteral("strOpenTipsDialog"), true);
    // The field is set directly, because setBusy() would add an entry to the log that must stay
    // empty.
    wallpaper->busy = true;
    makePage();
    page->tapRow(kWallpaper);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在更新壁纸...")});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(shown(kWallpaper));
}

TEST_F(Settings, TurningOffPutsTheOwnPictureBackOnlyWhenThereIsOne)
{
    calendar->days = 7;
    LocalStorageUtil::setData(QStringLiteral("strOpenTipsDialog"), true);
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    makePage();
    page->tapRow(kWallpaper);
    EXPECT_FALSE(shown(kWallpaper));
    QTRY_COMPARE(stored("enableDesktopWallpaper"), std::optional<bool>(false));
    EXPECT_EQ(log, (QStringList{QStringLiteral("setBusy(1)"), QStringLiteral("setBusy(0)")})) << "no saved picture: nothing is set";

    // With a saved picture it goes back on the desktop.
    const QString own = store.dirs.root() + QStringLiteral("/own.png");
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
    f.close();
    wallpaper->original = own;
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    // The earlier tap left the switch off and writing the key does not move it, so the
    // notification is needed to bring the page back to "on" before the next tap.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStartWallpaper);
    QTRY_VERIFY(shown(kWallpaper));
    log.clear();
    page->tapRow(kWallpaper);
    // One entry more than the busy pair seen above. Waiting for all three makes index 1 valid to
    // read.
    QTRY_COMPARE(log.size(), 3);
    EXPECT_EQ(log[1], QStringLiteral("setAsDesktopWallpaper(%1)").arg(own));
}

TEST_F(Settings, WithTheWallpaperOnAndNoTipsYetATapShowsTheTipsAndLeavesItOn)
{
    calendar->days = 7;
    // strOpenTipsDialog is left unset on purpose. The missing tips must win over the usual meaning
    // of a tap on a switch that is on, so nothing is turned off and busy is never raised.
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    makePage();
    page->tapRow(kWallpaper);
    EXPECT_TRUE(overlay<CommonPopupPanel>(QStringLiteral("wallpaper_tips")));
    EXPECT_TRUE(shown(kWallpaper));
    QTRY_COMPARE(stored("enableDesktopWallpaper"), std::optional<bool>(true));
    EXPECT_EQ(log, QStringList{QStringLiteral("createOpenTipsView")});
}

TEST_F(Settings, ColourSettingsNeedTheWallpaperOn)
{
    makePage();
    page->tapRow(QStringLiteral("壁纸设置"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("请先开启桌面壁纸")});
    EXPECT_TRUE(log.isEmpty());

    calendar->days = 7;
    // No notification is posted, yet the next tap opens the panel: the row consults the store when
    // tapped and does not depend on what the switch shows.
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    page->tapRow(QStringLiteral("壁纸设置"));
    auto* panel = overlay<CommonPopupPanel>(QStringLiteral("wallpaper_colours"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->options().title, QStringLiteral("颜色设置"));
    EXPECT_EQ(panel->options().fWidth, 414);
    EXPECT_FALSE(panel->options().isDimissible);
}

TEST_F(Settings, RestoreGoesOnOnlyOnConfirm)
{
    calendar->days = 7;
    LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
    makePage();
    struct Row { const char* name; std::function<void(OverlayDialog*)> answer; bool restores; };
    // The confirming row must stay last. It turns the wallpaper off, while the two rows before it
    // expect the key and the switch still to be on.
    const Row rows[] = {
        {"cancel", [](OverlayDialog* d) { d->button(QStringLiteral("取消"))->click(); }, false},
        {"tap outside", [](OverlayDialog* d) { d->tapOutside(); }, false},
        {"confirm", [](OverlayDialog* d) { d->button(QStringLiteral("确定"))->click(); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        log.clear();
        page->tapRow(QStringLiteral("恢复系统默认壁纸"));
        auto* d = overlay<OverlayDialog>(QStringLiteral("restore_dialog"));
        ASSERT_TRUE(d);
        r.answer(d);
        // Gives work queued by the answer one turn of the event loop before the log and the store
        // are read.
        QTest::qWait(1);
        if (r.restores) {
            // The recorder reports a missing key as enabled, so "enable=0" appears only if false
            // was really stored before the restore call.
            EXPECT_EQ(log, QStringList{QStringLiteral("restoreSystemDefaultWallpaper enable=0")}) << "stored false first";
            EXPECT_FALSE(shown(kWallpaper));
            const QString written = corekit::LogUtils::pendingText();
            for (const char* line : {"SettingsPage: 用户点击 恢复系统默认壁纸，准备弹出确认对话框",
                                     "SettingsPage: 开始执行恢复系统默认壁纸，已关闭 enableDesktopWallpaper",
                                     "SettingsPage: 恢复系统默认壁纸 调用完成"})
                EXPECT_TRUE(written.contains(QString::fromUtf8(line))) << line;
        } else {
            EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("SettingsPage: 用户取消 恢复系统默认壁纸 操作")));
            EXPECT_TRUE(log.isEmpty());
            EXPECT_EQ(stored("enableDesktopWallpaper"), true);
            EXPECT_TRUE(shown(kWallpaper));
        }
    }
}

} // namespace
