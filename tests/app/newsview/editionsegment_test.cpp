/*
 * Clicks the two chips of the edition switch and checks when it changes at once, when it asks
 * first and when it offers the membership instead. The edition is read through the static
 * _isEnhanced(), whose answer follows the membership code held by the fake session and the choice
 * kept by a shared edition object. The fixture resets that object on both sides of a test, so no
 * choice carries over. Dialogs are found as children of the window, so a test deletes one it has
 * finished with before looking for the next.
 */
#include "support/fakesession.h"
#include "app/account/userinfomag.h"
#include "app/news/plusedition.h"
#include "app/newsservices/plusmemberdialog.h"
#include "app/newsview/newseditionsegment.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The window owns the segment, and it is declared after the session, so the widgets are destroyed
// while the session still exists.
class EditionSegmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        PlusEditionMag::instance().resetForTests();
        window.resize(600, 400);
        segment = new NewsEditionSegment(&window);
        segment->move(20, 20);
        window.show();
    }
    void TearDown() override
    {
        PlusEditionMag::instance().resetForTests();
        // findChildren returns a list of its own, so deleting dialogs inside the loop does not
        // disturb the iteration.
        for (OverlayDialog* d : window.findChildren<OverlayDialog*>())
            delete d;
    }
    // The membership dialogs shown over the window.
    [[nodiscard]] qsizetype plusDialogs() const { return window.findChildren<PlusMemberCard*>().size(); }
    // The chip rectangles are in the segment's own coordinates, as the mouse click expects.
    void tap(const QRect& chip) { QTest::mouseClick(segment, Qt::LeftButton, {}, chip.center()); }
    // Gives the first dialog found, or null when there is none; a leftover dialog would therefore
    // hide a missing new one.
    [[nodiscard]] OverlayDialog* dialog() const { return window.findChild<OverlayDialog*>(); }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    QWidget window;
    NewsEditionSegment* segment = nullptr;
};

} // namespace

TEST_F(EditionSegmentTest, ANonMemberIsOfferedThePlusMembershipAndKeepsTheNormalEdition)
{
    EXPECT_FALSE(NewsEditionSegment::_isEnhanced());
    tap(segment->enhancedChip());
    EXPECT_EQ(plusDialogs(), 1);
    EXPECT_FALSE(NewsEditionSegment::_isEnhanced());
    // Clears the offer away, so that the null check after the next tap speaks for that tap alone.
    delete dialog();
    tap(segment->normalChip());
    EXPECT_EQ(dialog(), nullptr) << "the chip already selected does nothing";
    testkit::saveSnapshot(&window, QStringLiteral("edition_normal_") + (SkinMgr::isDark() ? "dark" : "light"));
}

TEST_F(EditionSegmentTest, OnlyTheLeftButtonLeavesTheEnhancedEdition)
{
    session.setMembershipCode(4);
    ASSERT_TRUE(NewsEditionSegment::_isEnhanced());
    // The enhanced chip is already selected, so neither a question nor an offer may appear.
    tap(segment->enhancedChip());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(plusDialogs(), 0);

    // "暂不切换" and a tap outside keep the enhanced edition.
    for (int way = 0; way < 2; ++way) {
        tap(segment->normalChip());
        // A guarded pointer, since the dialog may delete itself on closing; it then turns null and
        // the delete at the end of the loop does nothing.
        QPointer<OverlayDialog> d = dialog();
        ASSERT_NE(d, nullptr);
        if (way == 0)
            d->button(QStringLiteral("暂不切换"))->click();
        else
            d->tapOutside();
        // Either outcome counts as closed: the dialog is destroyed, or it still exists but is no
        // longer inserted.
        QTRY_VERIFY(d.isNull() || !d->isInserted());
        EXPECT_TRUE(NewsEditionSegment::_isEnhanced()) << way;
        delete d.data();
    }

    tap(segment->normalChip());
    QPointer<OverlayDialog> d = dialog();
    ASSERT_NE(d, nullptr);
    testkit::saveSnapshot(&window, QStringLiteral("edition_confirm_light"));
    d->button(QStringLiteral("仍要切换"))->click();
    // Checked without waiting: the edition has to change within the click itself.
    EXPECT_FALSE(NewsEditionSegment::_isEnhanced());
    delete d.data();

    // Back to the enhanced edition at once, without asking.
    tap(segment->enhancedChip());
    EXPECT_TRUE(NewsEditionSegment::_isEnhanced());
    EXPECT_EQ(dialog(), nullptr);
    testkit::saveSnapshot(&window, QStringLiteral("edition_enhanced_light"));
}

TEST_F(EditionSegmentTest, BecomingAMemberTurnsTheSwitch)
{
    EXPECT_FALSE(NewsEditionSegment::_isEnhanced());
    session.setMembershipCode(4);
    // Sent by hand with the code the session now holds; the switch must turn without a tap.
    emit UserInfoMag::instance().membershipChanged(4);
    EXPECT_TRUE(NewsEditionSegment::_isEnhanced());
    SkinMgr::setSkinIndex(1);
    segment->update();
    testkit::saveSnapshot(&window, QStringLiteral("edition_enhanced_dark"));
    // The skin is shared by the whole process and TearDown does not restore it, so the test does.
    SkinMgr::setSkinIndex(0);
}
