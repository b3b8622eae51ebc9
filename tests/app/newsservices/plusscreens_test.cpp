/*
 * Drives the Plus filter panel, its button, the membership dialog and the top flash segment, and
 * checks what they store, announce, count and draw. Apart from one test of pure list helpers, the
 * tests share a fixture that owns a window, a fake session and a simulated server. Widgets are
 * worked by simulated clicks and keys, and the outcome is read back from process-wide managers,
 * local storage or the widget tree. A filter passes from draft to saved, and opening a panel
 * starts the draft from the saved one, so tests that need a filter in the panel save it before
 * opening.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "app/newsservices/plusfilterinputs.h"
#include "app/newsservices/plusfilterpanel.h"
#include "app/newsservices/plusfiltersection.h"
#include "app/newsservices/plusmemberdialog.h"
#include "app/newsservices/pluswidgets.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/marqueetext.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/sidepanels.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The skin index is global, so the destructor puts it back even when a failed ASSERT leaves the
// test early. It returns to index 0, not to the index found on entry, so an inner scope would not
// bring back an outer scope's skin.
struct PlusScopedSkin {
    explicit PlusScopedSkin(int index) { SkinMgr::setSkinIndex(index); }
    ~PlusScopedSkin() { SkinMgr::setSkinIndex(0); }
};

// gtest builds a new fixture object for each test, but the managers it touches outlive it. SetUp
// and TearDown therefore both reset them, so a test neither inherits a filter from an earlier one
// nor leaves its own behind.
class PlusScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage is pointed at this fixture's own directory before a filter can be saved, so what
        // one test stores is not read by the next.
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // The server has to run before its base address is read for the files host. A fatal
        // failure here skips the test body, though gtest still runs TearDown.
        ASSERT_TRUE(sim.start());
        // The kinds file comes from the simulator's files host.
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        qputenv("QUVIO_WEB_URL", "http://127.0.0.1:9/web");
        PlusFilterMag::instance().resetForTests();
        PlusFilterKinds::instance().resetForTests();
        // Page openings are recorded as "title|url" instead of being carried out, so tests compare
        // plain strings and no page has to answer. Both this callback and the usage recorder
        // capture the fixture, which is why TearDown replaces them with empty ones before the
        // fixture dies.
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString& title, const QString& url) { opened << title + QLatin1Char('|') + url; });
        OpenWebViewMag::instance().setUsageRecorder(
            [this](const QString&, const QString&, const QString&, const QString& opp) { usage << opp; });
        window.resize(1280, 800);
        window.show();
    }
    void TearDown() override
    {
        // findChildren hands back a finished list, so deleting entries does not disturb the loop.
        // Overlays are deleted rather than closed, which leaves no closing animation running into
        // the resets below.
        for (OverlayEntry* e : window.findChildren<OverlayEntry*>())
            delete e;
        PlusTopFlashMag::instance().update({});
        PlusFilterMag::instance().resetForTests();
        PlusFilterKinds::instance().resetForTests();
        OpenWebViewMag::instance().setMiniWindowOpener({});
        OpenWebViewMag::instance().setUsageRecorder({});
        qunsetenv("QUVIO_WEB_URL");
        qunsetenv("QUVIO_FILES_URL");
    }
    // Code 4 stands for a member in these tests and 0 for a non-member. The session is changed in
    // place, so widgets that already exist are expected to follow.
    void becomePlus(bool plus = true) { session.setMembershipCode(plus ? 4 : 0); }
    [[nodiscard]] QList<PlusMemberCard*> dialogs() const { return window.findChildren<PlusMemberCard*>(); }
    // Returns the first panel found in the window's tree, or null. An old panel that still exists
    // could be found in place of a new one, so tests call closePanels() before opening a second.
    [[nodiscard]] PlusFilterPopupPanel* panel() const { return window.findChild<PlusFilterPopupPanel*>(); }
    // Skips panels that are already closing, so null means no panel is open even while one is
    // still sliding out. The save test relies on this to check right after the click, without
    // waiting for the animation.
    [[nodiscard]] RightSlidePopupPanel* slide() const
    {
        for (auto* p : window.findChildren<RightSlidePopupPanel*>())
            if (!p->isClosing())
                return p;
        return nullptr;
    }
    // Deletes at once, with no save and no closing animation, which is how the tests abandon
    // unsaved edits.
    void closePanels()
    {
        for (auto* p : window.findChildren<RightSlidePopupPanel*>())
            delete p;
    }
    static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Members are destroyed in reverse order, so the window and its remaining child widgets go
    // first, while the server, the session and the directories still exist.
    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedOfflineServices offline;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QWidget window;
    QStringList opened, usage;
};

} // namespace

TEST(PlusFilterEdits, KindsSortAndKeywordsTrimAndStayUnique)
{
    QSet<qint64> kinds;
    // A QSet has no defined order, so toggling 12, 3 and 7 in makes the expected list 3, 7, 12
    // proof that withKinds sorts.
    for (qint64 id : {12, 3, 7})
        kinds = PlusFilterEdits::toggledKind(kinds, id);
    EXPECT_EQ(PlusFilterEdits::withKinds({}, PlusFilterSectionType::includeKinds, kinds).includeKinds, (QList<qint64>{3, 7, 12}));
    EXPECT_TRUE(PlusFilterEdits::withKinds({}, PlusFilterSectionType::includeKinds, kinds).excludeKinds.isEmpty());
    // Toggling an id that is already present takes it out: {3, 7, 12} with 7 toggled gives {3,
    // 12}.
    EXPECT_EQ(PlusFilterEdits::toggledKind(kinds, 7), (QSet<qint64>{3, 12}));

    struct Row {
        const char* name;
        QStringList words;
        QString input;
        // nullopt means there was nothing to add, while a refused duplicate returns the unchanged
        // list. The keyword editor shows the same split: a duplicate clears the input, a blank
        // leaves it as typed.
        std::optional<QStringList> result;
    };
    const Row rows[] = {
        {"trimmed", {}, QStringLiteral(" 利率 "), QStringList{QStringLiteral("利率")}},
        {"a duplicate is refused", {QStringLiteral("利率")}, QStringLiteral(" 利率 "), QStringList{QStringLiteral("利率")}},
        {"spaces add nothing", {}, QStringLiteral("   "), std::nullopt},
        {"appended", {QStringLiteral("a")}, QStringLiteral("b"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PlusFilterEdits::addedKeyword(r.words, r.input), r.result) << r.name;
    // Every occurrence goes, not just the first: a, b, a without a leaves b.
    EXPECT_EQ(PlusFilterEdits::removedKeyword({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}, QStringLiteral("a")),
              QStringList{QStringLiteral("b")});
}

TEST_F(PlusScreensTest, ANonMembersTapShowsTheDialogNeverThePanel)
{
    // The button lives on the stack with the window as parent. It is destroyed when the test body
    // ends, before the window, and so takes itself off the window's child list.
    PlusFilterButton button(&window);
    button.show();
    tap(&button);
    EXPECT_EQ(dialogs().size(), 1);
    EXPECT_EQ(panel(), nullptr);

    // Removes the first dialog so that the empty list after the second tap shows that a member's
    // tap opened none.
    for (OverlayEntry* e : window.findChildren<OverlayDialog*>())
        delete e;
    becomePlus();
    tap(&button);
    EXPECT_TRUE(dialogs().isEmpty());
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(slide()->panelWidth(), PlusFilterActions::kPanelWidth);
    EXPECT_FALSE(slide()->showLine());
}

TEST_F(PlusScreensTest, EditsWithoutSaveAreGoneAtTheNextOpening)
{
    becomePlus();
    PlusFilterActions::openPlusFilterPanel(&window);
    PlusFilterTab* quick = panel()->currentTab();
    ASSERT_FALSE(quick->isAdvanced());
    PlusFilterKeywordEditor* editor = quick->section(PlusFilterSectionType::excludeKeywords)->keywordEditor();
    // The padded word is entered with Return and the same word again with the add button, so both
    // ways in are covered. Trimming makes them equal, and the draft ends with one entry.
    editor->input()->setText(QStringLiteral(" 利率 "));
    QTest::keyClick(editor->input(), Qt::Key_Return);
    editor->input()->setText(QStringLiteral("利率"));
    tap(editor->addButton());
    EXPECT_TRUE(editor->input()->text().isEmpty()) << "a duplicate is refused and the input cleared";
    editor->input()->setText(QStringLiteral("   "));
    tap(editor->addButton());
    EXPECT_EQ(editor->input()->text(), QStringLiteral("   ")) << "a blank stays in the input";
    EXPECT_EQ(PlusFilterMag::instance().draft().excludeKeywords, QStringList{QStringLiteral("利率")});

    // Switching tabs keeps the quick tab's edits.
    panel()->tabBar()->tapTab(PlusFilterPanelTab::advanced);
    // The tab is fetched again through the panel because currentTab() now gives another object.
    // Its chip comes from the shared draft, although the word was typed on the quick tab.
    ASSERT_TRUE(panel()->currentTab()->isAdvanced());
    const auto chips = panel()->currentTab()->section(PlusFilterSectionType::excludeKeywords)->summaryChips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->text(), QStringLiteral("利率"));

    closePanels();
    // Nothing was saved, so the new draft starts from an empty saved filter. The chosen tab is
    // remembered apart from the draft and survives.
    PlusFilterActions::openPlusFilterPanel(&window);
    EXPECT_TRUE(PlusFilterMag::instance().draft().excludeKeywords.isEmpty());
    EXPECT_TRUE(panel()->currentTab()->isAdvanced()) << "the tab chosen last is remembered";
    EXPECT_EQ(panel()->currentTab()->section(PlusFilterSectionType::excludeKeywords)->summaryPlaceholder(),
              QStringLiteral("未添加关键词"));
}

TEST_F(PlusScreensTest, SaveStoresAnnouncesAndCloses)
{
    becomePlus();
    int announced = 0;
    const int id = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strPlusFilterChanged,
                                                                 [&](const QVariant&) { ++announced; });
    PlusFilterActions::openPlusFilterPanel(&window);
    PlusFilterSectionCard* kinds = panel()->currentTab()->section(PlusFilterSectionType::excludeKinds);
    // Tapped out of order on purpose: 12, 3, 7 must come back as 3, 7, 12 from both the manager
    // and the stored JSON.
    for (qint64 k : {12, 3, 7})
        kinds->kindGrid()->tapKind(k);
    auto* header = window.findChild<PlusFilterHeaderActions*>();
    ASSERT_NE(header, nullptr);
    tap(header->saveButton());
    corekit::NotifyCenter::instance().removeCallback(id);
    // The observer was already listening during the three kind taps, so a count of one shows that
    // edits stay silent and only the save announces.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(PlusFilterMag::instance().saved().excludeKinds, (QList<qint64>{3, 7, 12}));
    const ordered_json stored = corekit::LocalStorageUtil::getData(PlusFilterMag::kStoreKey);
    EXPECT_EQ(stored["exclude_kinds"], ordered_json::parse("[3,7,12]")) << stored.dump();
    EXPECT_EQ(slide(), nullptr) << "the panel closes after saving";
}

TEST_F(PlusScreensTest, UnknownKindsShowByIdAndClearWorksOnlyOnAFilledSection)
{
    becomePlus();
    PlusFlashFilterConfig c;
    c.excludeKinds = {99};
    PlusFilterMag::instance().updateDraft(c);
    // Opening the panel replaces the draft with the saved filter, so a config left only in the
    // draft would be gone before the cards are built.
    PlusFilterMag::instance().saveDraft();
    PlusFilterMag::instance().lastTab = PlusFilterPanelTab::advanced;
    PlusFilterActions::openPlusFilterPanel(&window);
    PlusFilterTab* tab = panel()->currentTab();
    PlusFilterSectionCard* ex = tab->section(PlusFilterSectionType::excludeKinds);
    PlusFilterSectionCard* in = tab->section(PlusFilterSectionType::includeKinds);
    EXPECT_TRUE(ex->isExpanded()) << "a section with a selection starts open";
    EXPECT_FALSE(in->isExpanded());
    ASSERT_EQ(ex->summaryChips().size(), 1);
    EXPECT_EQ(ex->summaryChips()[0]->text(), QStringLiteral("分类99"));

    // Section 99 is filled and this one is empty, so an unchanged draft also shows that clear does
    // not reach into the neighbouring section.
    tap(in->clearButton());
    EXPECT_EQ(PlusFilterMag::instance().draft(), c) << "an empty section's clear does nothing";
    tap(ex->summaryChips()[0]->removeButton());
    EXPECT_TRUE(PlusFilterMag::instance().draft().excludeKinds.isEmpty());

    // The draft is refilled behind the open panel, and the same card must show its chip again
    // without being reopened.
    PlusFilterMag::instance().updateDraft(c);
    ASSERT_EQ(ex->summaryChips().size(), 1);
    tap(ex->clearButton());
    EXPECT_TRUE(PlusFilterMag::instance().draft().excludeKinds.isEmpty());
    EXPECT_FALSE(ex->isExpanded()) << "clearing collapses the card";
    EXPECT_EQ(ex->toggle()->text(), QStringLiteral("添加"));
}

TEST_F(PlusScreensTest, TheButtonShowsTheCountsWhileFilteringAndTheCompactLookAfterReset)
{
    becomePlus();
    // Built before a filter exists, so the later checks show the button following the manager by
    // itself.
    PlusFilterButton button(&window);
    EXPECT_FALSE(button.isFilteringLook());
    PlusFlashFilterConfig c;
    c.excludeKeywords = {QStringLiteral("利率")};
    PlusFilterMag::instance().updateDraft(c);
    PlusFilterMag::instance().saveDraft();
    PlusFilterMag::instance().updateCounts(20, 5);
    EXPECT_TRUE(button.isFilteringLook());
    EXPECT_EQ(button.countLine(), QStringLiteral("显示20条 / 过滤5条"));

    int relogins = 0;
    // The hook is set after the save, so only the reset is counted. It holds a reference to a
    // local variable and is therefore cleared again before the test ends.
    PlusFilterMag::instance().resendFlashLogin = [&] { ++relogins; };
    PlusFilterActions::openPlusFilterPanel(&window);
    tap(window.findChild<PlusFilterHeaderActions*>()->resetButton());
    PlusFilterMag::instance().resendFlashLogin = {};
    EXPECT_FALSE(button.isFilteringLook());
    EXPECT_TRUE(button.countLine().isEmpty());
    EXPECT_EQ(relogins, 1);
    EXPECT_NE(slide(), nullptr) << "reset keeps the panel open";
}

TEST_F(PlusScreensTest, TheDialogOpensThePaymentPageAndStays)
{
    // Has the same "title|url" form that the fixture's opener records. Both the open button and
    // the more link must lead to this one page.
    const QString expected = QStringLiteral("开通快讯Plus|") + AccountHosts::url(AccountHost::Web, QStringLiteral("/plus/payment/index.html"));
    PlusMemberDialog::show(&window);
    ASSERT_EQ(dialogs().size(), 1);
    PlusMemberCard* card = dialogs().first();
    EXPECT_EQ(card->boxRect().width(), 414);
    tap(card->openButton());
    tap(card->moreLink());
    EXPECT_EQ(opened, (QStringList{expected, expected}));
    ASSERT_EQ(usage.size(), 2);
    EXPECT_TRUE(usage[0].contains(QStringLiteral("\"plus_payment\""))) << usage[0].toStdString();
    EXPECT_EQ(dialogs().size(), 1) << "the dialog stays";

    // Close, cancel and a tap outside open nothing.
    opened.clear();
    int closed = 0;
    tap(card->closeButton());
    // Lets the closing dialog finish first, so that last() below picks the newly shown one.
    QTRY_VERIFY(testkit::animationsSettled(&window));
    PlusMemberDialog::show(&window, {}, [&] { ++closed; });
    tap(dialogs().last()->cancelButton());
    QTRY_COMPARE(closed, 1);
    PlusMemberDialog::show(&window, {}, [&] { ++closed; });
    auto* d = window.findChildren<OverlayDialog*>().last();
    // The click goes to the overlay itself, near its top left corner and outside the card's box,
    // so it counts as a tap outside.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(closed, 2);
    QTRY_VERIFY(testkit::animationsSettled(&window));
    EXPECT_TRUE(opened.isEmpty());
    // Checked again once the animations have settled: two dialogs were shown with a callback, and
    // neither may report its closing twice.
    EXPECT_EQ(closed, 2);
}

TEST_F(PlusScreensTest, TheSegmentTeasesOnlyNonMembersAndScrollsOnlyALongText)
{
    PlusTopFlashMag::instance().update(QStringLiteral("   "));
    EXPECT_FALSE(PlusTopFlashSegment::isVisibleForUser()) << "a text of spaces";
    PlusTopFlashMag::instance().update(QStringLiteral("短讯"));
    ASSERT_TRUE(PlusTopFlashSegment::isVisibleForUser());
    PlusTopFlashSegment segment(&window);
    segment.show();
    // Gives the event loop time to lay out the text before width and scrolling are read.
    QTest::qWait(30);
    EXPECT_TRUE(segment.isVisible());
    EXPECT_LE(segment.width(), PlusTopFlashSegment::kMaxWidth);
    EXPECT_FALSE(segment.marquee()->isScrolling());

    PlusTopFlashMag::instance().update(QStringLiteral("美联储主席讲话：通胀仍然过高，年内可能继续加息，市场风险偏好明显回落"));
    QTest::qWait(60);
    EXPECT_LE(segment.marquee()->width(), PlusTopFlashSegment::kMarqueeMaxWidth);
    EXPECT_TRUE(segment.marquee()->isScrolling());

    becomePlus();
    EXPECT_FALSE(PlusTopFlashSegment::isVisibleForUser());
    EXPECT_FALSE(segment.isVisible()) << "a new member loses the segment without a restart";

    becomePlus(false);
    tap(&segment);
    EXPECT_EQ(dialogs().size(), 1);
}

TEST_F(PlusScreensTest, SnapshotsOfThePlusScreensInBothSkins)
{
    // A load of an earlier test may still be on its way; ask until the list is in.
    ASSERT_TRUE(QTest::qWaitFor([] {
        if (!PlusFilterKinds::instance().isLoaded())
            PlusFilterKinds::ensureLoaded();
        return PlusFilterKinds::instance().isLoaded();
    }, 5000));
    // Taken once the list is loaded. The loop then opens four panels, two tabs in each of two
    // skins, and the count must not have moved at the end.
    const int kindGets = sim.flashFeed().fileGets.value(QStringLiteral("json/flash_subscription_categories.json"));
    for (int skin : {0, 1}) {
        PlusScopedSkin scoped(skin);
        const QString tag = skin ? QStringLiteral("dark") : QStringLiteral("light");
        // Read after the skin is set, so the colours expected below belong to the skin being
        // drawn.
        const SkinPalette& pal = SkinMgr::palette();

        // The dialog.
        becomePlus(false);
        PlusMemberDialog::show(&window);
        QTRY_VERIFY(!dialogs().isEmpty() && testkit::animationsSettled(&window));
        PlusMemberCard* card = dialogs().last();
        QImage shot = testkit::grabSnapshot(card, QStringLiteral("plus_dialog_") + tag);
        const QRect box = card->boxRect();
        if (skin) {
            EXPECT_TRUE(testkit::hasGround(shot, pal.popUpColor, box.adjusted(20, 200, -20, -120)));
        } else {
            // The light skin's gradient: its top colour at the top of the box.
            EXPECT_GT(testkit::pixelsNear(shot, pal.plusMemberGradStart, 8, QRect(box.left() + 4, box.top() + 2, 60, 6)), 0);
        }
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(card, card->findChild<QWidget*>(QStringLiteral("plusMemberAsk")))));
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(card, card->openButton())));
        EXPECT_EQ(card->findChildren<QWidget*>(QStringLiteral("plusBenefit")).size(), 4);
        // The dialog would otherwise still cover the window when the panel shots are taken.
        for (OverlayEntry* e : window.findChildren<OverlayDialog*>())
            delete e;

        // The compact button beside the segment, then the filtering look.
        auto makeStrip = [&](QWidget& strip) {
            strip.setAutoFillBackground(true);
            QPalette sp = strip.palette();
            sp.setColor(QPalette::Window, pal.popUpColor);
            strip.setPalette(sp);
            strip.resize(414, 48);
        };
        QWidget strip;
        makeStrip(strip);
        auto* compact = new PlusFilterButton(&strip);
        compact->move(12, 10);
        PlusTopFlashMag::instance().update(QStringLiteral("PLUS专享：欧佩克+同意延长减产协议至明年底"));
        auto* segment = new PlusTopFlashSegment(&strip);
        segment->move(60, 10);
        // Follows the text's natural width up to the cap, as there is no layout in the strip to
        // size it.
        segment->resize(std::min(PlusTopFlashSegment::kMaxWidth, segment->sizeHint().width()), 28);
        strip.show();
        QTest::qWait(50);
        EXPECT_FALSE(compact->isFilteringLook());
        shot = testkit::grabSnapshot(&strip, QStringLiteral("plus_button_segment_") + tag);
        EXPECT_TRUE(testkit::hasGround(shot, pal.popUpColor, QRect(0, 40, 414, 8)));
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&strip, compact)));
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&strip, segment), 1.8));
        // The button starts at x 12 and the segment at x 60 on the same row, so this fails as soon
        // as the compact button is wider than 48.
        EXPECT_FALSE(compact->geometry().intersects(segment->geometry()));

        becomePlus();
        PlusFlashFilterConfig c;
        c.excludeKinds = {3};
        PlusFilterMag::instance().updateDraft(c);
        PlusFilterMag::instance().saveDraft();
        PlusFilterMag::instance().updateCounts(20, 5);
        QWidget strip2;
        makeStrip(strip2);
        auto* filtering = new PlusFilterButton(&strip2);
        filtering->move(strip2.width() - filtering->width() - 12, 6);
        strip2.show();
        QTest::qWait(50);
        ASSERT_TRUE(filtering->isFilteringLook());
        shot = testkit::grabSnapshot(&strip2, QStringLiteral("plus_button_filtering_") + tag);
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&strip2, filtering), 1.8));
        EXPECT_GT(testkit::pixelsNear(shot, pal.onpluslight, 30, testkit::areaOf(&strip2, filtering)), 0);
        becomePlus(false);

        // The panel on both tabs.
        becomePlus();
        PlusFlashFilterConfig full;
        full.excludeKinds = {3, 99};
        full.excludeKeywords = {QStringLiteral("利率"), QStringLiteral("加息")};
        full.includeKeywords = {QStringLiteral("黄金")};
        PlusFilterMag::instance().updateDraft(full);
        PlusFilterMag::instance().saveDraft();
        // The remembered tab decides which one the panel opens on, so setting it first saves a tab
        // click. The saved filter above fills the draft again at each opening.
        for (PlusFilterPanelTab t : {PlusFilterPanelTab::quick, PlusFilterPanelTab::advanced}) {
            PlusFilterMag::instance().lastTab = t;
            PlusFilterActions::openPlusFilterPanel(&window);
            // The panel slides in, so its rectangle and the shot are taken only after the
            // animation has come to rest.
            QTRY_VERIFY(slide() != nullptr && testkit::animationsSettled(&window));
            RightSlidePopupPanel* s = slide();
            ASSERT_NE(s, nullptr);
            shot = testkit::grabSnapshot(&window, QStringLiteral("plus_filter_") +
                                                      (t == PlusFilterPanelTab::quick ? QStringLiteral("quick_") : QStringLiteral("advanced_")) + tag);
            const QRect area = s->panelRect();
            EXPECT_EQ(area.width(), PlusFilterActions::kPanelWidth);
            // The top 60 pixels hold the header, which is checked for legibility on the next line;
            // the plain ground is looked for below it.
            EXPECT_TRUE(testkit::hasGround(shot, pal.popUpColor, area.adjusted(0, 60, 0, 0)));
            EXPECT_TRUE(testkit::readsOn(shot, QRect(area.left(), area.top(), area.width(), 60)));
            const int sections = int(panel()->currentTab()->findChildren<PlusFilterSectionCard*>().size());
            // The quick tab carries only the two exclude sections, the advanced tab the include
            // sections as well.
            EXPECT_EQ(sections, t == PlusFilterPanelTab::quick ? 2 : 4);
            closePanels();
        }
        // The next skin's pass begins by expecting the compact button, and a filter left saved
        // here would give it the filtering look.
        PlusFilterMag::instance().resetForTests();
        PlusTopFlashMag::instance().update({});
        becomePlus(false);
    }
    EXPECT_EQ(sim.flashFeed().fileGets.value(QStringLiteral("json/flash_subscription_categories.json")), kindGets)
        << "a loaded list is not asked for again";
}
