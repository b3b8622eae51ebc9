/*
 * Checks how news rows and their parts fold, colour, lock, copy, open links and lay out calendar
 * figures and remark chips. Tests build a model, make a NewsItem or one of its widgets for a width
 * and place, then inspect child widgets, painted pixels or the text's line breaks. The fixture
 * collects browser launches, web views and toasts in lists instead of opening anything. Font size,
 * folding, membership, skin and mini-window mode are global settings, so a test sets them before
 * building the widget that reads them and puts the skin back to 0 afterwards.
 */
#include "support/fakesession.h"
#include "app/account/openwebviewmag.h"
#include "app/core/windowutil.h"
#include "app/news/newsettingmag.h"
#include "app/newsview/newsfold.h"
#include "app/newsview/newsitem.h"
#include "app/newsservices/plusmemberdialog.h"
#include "app/newsservices/pluswidgets.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/overlayentry.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "sim/simserver.h"
#include "sim/flashfeed.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeZone>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace app;

namespace {
// The content width in pixels that the fold tests share; lineOf() measures its fractions against
// it.
constexpr int kWidth = 300;

NewsModelPtr record(NewsType type = NewsType::eNomalContenType, const QString& content = QStringLiteral("正文"))
{
    auto m = std::make_shared<NewsModel>();
    // Every record has the same id, so state stored by id, such as the expanded flag, is shared by
    // all rows built in one test.
    m->id = QStringLiteral("9001");
    m->newsType = type;
    m->content = content;
    m->title = QStringLiteral("标题");
    m->time = QStringLiteral("2026-12-15 08:00:00");
    // Midnight UTC is the same instant as 08:00 in Beijing, so the two time fields agree and the
    // clock test can expect 08:00:00.
    m->sourceTime = QDateTime(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
    return m;
}

RemarkModel remark(QuvioZhuType kind, const QString& title, const QString& content = {}, const QString& link = {})
{
    RemarkModel r;
    r.eQuviozhuType = kind;
    r.strTitle = title;
    r.strContent = content;
    // Without a link, strLink keeps its default instead of being set to an empty string.
    if (!link.isEmpty())
        r.strLink = link;
    r.id = 7;
    return r;
}

class ItemViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // A known font size makes the measured line widths repeatable; tests that need another
        // size store it before building widgets.
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), 15.0);
        // Code 0 is a non-member, for whom plus rows are locked. Tests switch to 4 to see them
        // open.
        session.setMembershipCode(0);
        // Returning true reports the launch as done, while the address is only recorded.
        UrlLauncher::install([this](const QString& url) {
            launched << url;
            return true;
        });
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString& title, const QString& url) {
            // Title and address are joined with a bar, so one string comparison checks both.
            webViews << title + QLatin1Char('|') + url;
        });
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
    }
    void TearDown() override
    {
        // The installed callbacks capture this fixture, so they must be removed before it is
        // destroyed.
        UrlLauncher::install({});
        OpenWebViewMag::instance().setMiniWindowOpener({});
        corekit::ToastSink::install({});
    }
    // Characters of `c` that fill about `fraction` of a line of content at kWidth.
    static QString lineOf(double fraction)
    {
        const QFont f = newsContentFont(NewsModel{});
        const QString ch = QStringLiteral("中");
        // The cast rounds down, so the text never exceeds the asked fraction. With a character 15
        // wide, half a line of 300 gives 10 characters.
        return ch.repeated(int(fraction * kWidth / QFontMetricsF(f).horizontalAdvance(ch)));
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    QStringList launched, webViews, toasts;
};

// A feed row of the given width on a ground of the given colour, shown.
struct RowOnGround {
    RowOnGround(const NewsModelPtr& m, int width, const QColor& ground, int marginY = 0)
    {
        // A plain QWidget does not paint its palette's window colour unless this is on, and the
        // snapshot tests look for that ground.
        frame.setAutoFillBackground(true);
        QPalette fp = frame.palette();
        fp.setColor(QPalette::Window, ground);
        frame.setPalette(fp);
        auto* lay = new QVBoxLayout(&frame);
        lay->setContentsMargins(0, marginY, 0, marginY);
        // The same options go to the row and to measureHeight(), so the fixed height belongs to
        // the row as it is built. Different options would clip it or leave a gap.
        NewsItem::Options o;
        o.width = width;
        // The frame owns the row, so the pointer is valid only as long as this struct lives.
        row = new NewsItem(m, o, &frame);
        row->setFixedSize(width, NewsItem::measureHeight(m, o));
        lay->addWidget(row);
        frame.setFixedWidth(width);
        frame.show();
    }
    QWidget frame;
    NewsItem* row = nullptr;
};

} // namespace

TEST_F(ItemViews, FoldRuleAtAFixedFontAndWidth)
{
    struct Case {
        const char* name;
        QString content;
        bool plus;
        NewsContentTextWidget::Mode mode;
    };
    const QString shortLine = lineOf(0.3), fullLine = lineOf(0.95);
    // Five hard-broken lines, each half full, so none of them wraps and the cases below control
    // the line count by what they append.
    const QString five = QStringList(5, lineOf(0.5)).join(QLatin1Char('\n'));
    // One paragraph of 6 lines with a short 6th at the full width that takes 7 once 44 are
    // kept for the badge.
    QString paragraph;
    const QFont f = newsContentFont(NewsModel{});
    // Tries growing runs until one gives 6 lines with the last below 270 pixels (0.9 of 300) and
    // at least 7 lines at the width less the badge reserve. The assertion after the loop catches a
    // font for which no run up to 399 characters does so.
    for (int n = 1; n < 400 && paragraph.isEmpty(); ++n) {
        const QString t = QStringLiteral("中").repeated(n);
        const newsfold::LineStats full = newsfold::measure(t, f, kWidth);
        if (full.lines == 6 && full.lastLineWidth < 0.9 * kWidth
            && newsfold::measure(t, f, kWidth - newsfold::kBadgeReserve).lines >= 7)
            paragraph = t;
    }
    ASSERT_FALSE(paragraph.isEmpty());
    // Six lines are kept whole when the sixth is short, because folding would save next to
    // nothing; a full sixth line or a seventh line folds. The paragraph is the same text twice and
    // folds only when the badge takes its share of the width.
    const std::vector<Case> cases = {
        {"6 lines, short 6th", five + QLatin1Char('\n') + shortLine, false, NewsContentTextWidget::Mode::Whole},
        {"6 lines, full 6th", five + QLatin1Char('\n') + fullLine, false, NewsContentTextWidget::Mode::Folded},
        {"7 lines", five + QLatin1Char('\n') + shortLine + QLatin1Char('\n') + shortLine, false,
         NewsContentTextWidget::Mode::Folded},
        {"paragraph, plain row", paragraph, false, NewsContentTextWidget::Mode::Whole},
        {"paragraph, plus badge", paragraph, true, NewsContentTextWidget::Mode::Folded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = record(NewsType::eNomalContenType, c.content);
        if (c.plus) {
            m->title.clear(); // the badge leads the content
            m->exclusiveEditions = {QStringLiteral("plus")};
            // As a member the row shows its content with the badge; for a non-member it would be
            // locked.
            session.setMembershipCode(4);
        }
        NewsContentTextWidget w(m, Qt::black, NewsItemType::eNomalNews, kWidth, {});
        EXPECT_EQ(w.mode(), c.mode);
        if (c.mode == NewsContentTextWidget::Mode::Folded) {
            auto* hide = qobject_cast<HideText*>(w.textLabel());
            ASSERT_NE(hide, nullptr);
            EXPECT_TRUE(hide->text().contains(QStringLiteral("...</span>")));
            // U+2060 is a word joiner: it keeps the two characters of the label from being split
            // over two lines.
            EXPECT_TRUE(hide->text().contains(QStringLiteral(" 展\u2060开")));
            // The longest prefix that still fits 5 lines with the tail.
            const QFont f = newsContentFont(*m), link = FontTable::uiFont(15);
            // The badge takes its reserve out of the width, so the bounds below must be measured
            // at the narrower width too.
            const qreal width = kWidth - (c.plus ? newsfold::kBadgeReserve : 0);
            const QString text = m->content.trimmed();
            const int n = hide->shownChars();
            // Together the two checks pin the exact cut: n characters with the tail fit, n + 1 do
            // not. Either one alone would accept a prefix that is too short or too long.
            EXPECT_FALSE(newsfold::overflows(text.left(n) + "...", f, width, 5, newsfold::kExpandLabel, link));
            EXPECT_TRUE(newsfold::overflows(text.left(n + 1) + "...", f, width, 5, newsfold::kExpandLabel, link));
        }
        session.setMembershipCode(0);
    }
}

TEST_F(ItemViews, ExpandAndFoldAgainAndTheStackSettingOff)
{
    const QString seven = QStringList(7, lineOf(0.5)).join(QLatin1Char('\n'));
    auto m = record(NewsType::eNomalContenType, seven);
    int changes = 0;
    {
        NewsContentTextWidget w(m, Qt::black, NewsItemType::eNomalNews, kWidth, [&] { ++changes; });
        ASSERT_EQ(w.mode(), NewsContentTextWidget::Mode::Folded);
        // Stands in for a click on the label's link; the link's text selects the action.
        emit w.textLabel()->linkActivated(QStringLiteral("expand"));
    }
    // The widget reports the change once. The new state is kept under the item's id, so the next
    // widget built from the same model comes up unfolded.
    EXPECT_EQ(changes, 1);
    {
        NewsContentTextWidget w(m, Qt::black, NewsItemType::eNomalNews, kWidth, [&] { ++changes; });
        EXPECT_EQ(w.mode(), NewsContentTextWidget::Mode::Unfolded);
        EXPECT_TRUE(w.textLabel()->text().contains(QStringLiteral(" 收\u2060起")));
        emit w.textLabel()->linkActivated(QStringLiteral("fold"));
    }
    EXPECT_FALSE(NewSettingMag::getStackIDFlag(m->id));
    // With the setting off, even seven lines are shown whole and without an expand label.
    corekit::LocalStorageUtil::setData(QStringLiteral("bNewsStack"), false);
    NewsContentTextWidget w(m, Qt::black, NewsItemType::eNomalNews, kWidth, {});
    EXPECT_EQ(w.mode(), NewsContentTextWidget::Mode::Whole);
    EXPECT_FALSE(w.textLabel()->text().contains(QStringLiteral("展")));
}

TEST_F(ItemViews, PrefixSearchNeverSplitsASurrogatePairAndStaysLogarithmic)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString text = emoji.repeated(400);
    const QFont f = FontTable::uiFont(15);
    // The layout counter is global, so it has to be zeroed right before the call being measured.
    newsfold::resetLayoutCount();
    const int n = newsfold::fontNum(text, f, newsfold::kExpandLabel, f, 5, 200);
    EXPECT_GT(n, 0);
    // Each emoji takes two units, so an even length means the cut falls between emoji and not
    // inside one.
    EXPECT_EQ(n % 2, 0);
    EXPECT_LT(newsfold::layoutCount(), 40); // about 2 log2(800), not one per character
}

// The prefix search the fold must agree with: doubling and halving over the length, each
// step a layout of the prefix with its tail.
static int searchedFold(const QString& text, const QFont& font, const QFont& link, int maxLines, qreal width)
{
    // If 5 characters fit, the tries are 1, 3, 7 (too long), 5, 9, 7 and 6. The last fails at step
    // 1, which ends the search with 5.
    int fit = 0, step = 1;
    for (;;) {
        const int c = fit + step;
        // A try beyond the end counts as too long without a layout, so the result never exceeds
        // the text.
        const bool over = c > text.size()
            || newsfold::overflows(text.left(c) + "...", font, width, maxLines, newsfold::kExpandLabel, link);
        if (!over) {
            fit = c;
            // The step doubles again after every success, even late in the search, and halves
            // after every failure.
            step *= 2;
        } else if (step == 1) {
            // A failure at step 1 means that one more character does not fit, so the current
            // prefix is the answer.
            break;
        } else {
            step /= 2;
        }
    }
    // A prefix ending on a high surrogate would hold half a character, so it gives up one unit.
    // The whole text needs no such check.
    if (fit > 0 && fit < text.size() && text.at(fit - 1).isHighSurrogate())
        --fit;
    return fit;
}

TEST_F(ItemViews, FoldFromOneLayoutIsTheSearchedFold)
{
    const QFont body = FontTable::uiFont(15), bold = FontTable::uiFont(16, 700);
    // The link keeps the body's size at normal weight, and it stays the same when the body font
    // below is bold.
    QFont link = body;
    link.setWeight(QFont::Normal);
    const QString cjk = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    const QString latin = QStringLiteral("The central bank kept rates on hold and said inflation is still too high, ");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x88\xE5\x8E\x9F\xE6\xB2\xB9\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB ");
    // The longest run of 中 whose fold is the whole text: it just fits, one more does not.
    const qreal w5 = 300;
    QString fits;
    // Goes through every length and keeps the last one that needs no cut. One more character then
    // gives the nearest text that must fold.
    for (int n = 1; n < 200; ++n)
        if (searchedFold(QStringLiteral("中").repeated(n), body, link, 5, w5) == n)
            fits = QStringLiteral("中").repeated(n);
    ASSERT_FALSE(fits.isEmpty());
    struct Text {
        const char* name;
        QString text;
    };
    // The texts cover breaking between any characters, breaking at spaces, surrogate pairs, hard
    // breaks and a run of 300 letters wider than every tested width. The two edge texts sit on the
    // limit only for 5 lines at 300 in the body font; in the other combinations they are ordinary
    // samples.
    const std::vector<Text> texts = {
        {"CJK", cjk.repeated(6)},
        {"Latin", latin.repeated(5)},
        {"mixed", (cjk + QStringLiteral("CPI 3.2% YoY, core PCE 2.8% ") + latin).repeated(3)},
        {"emoji", (emoji + cjk).repeated(4)},
        {"hard breaks", QStringLiteral("解读\n• 就业强于预期\n• 美元短线走强\n") + cjk.repeated(3)},
        {"long word", QStringLiteral("见 ") + cjk + QStringLiteral(" https://example.com/") + QStringLiteral("a").repeated(300)},
        {"just fits", fits},
        {"one over", fits + QStringLiteral("中")},
        {"short", cjk},
    };
    for (const Text& t : texts) {
        // Nine texts, five widths, three line limits and two fonts give 270 comparisons. The
        // fractional width catches rounding to whole pixels.
        for (const qreal width : {120.0, 200.0, 287.5, 300.0, 374.0}) {
            for (const int lines : {4, 5, 6}) {
                for (const QFont& font : {body, bold}) {
                    SCOPED_TRACE(testing::Message() << t.name << " at " << width << " px, " << lines << " lines, "
                                                    << font.pixelSize() << " px");
                    // The reference search lays out a prefix at each step, so an equal result
                    // shows that the quicker method loses no accuracy.
                    EXPECT_EQ(newsfold::fontNum(t.text, font, newsfold::kExpandLabel, link, lines, width),
                              searchedFold(t.text, font, link, lines, width));
                }
            }
        }
    }
}

TEST_F(ItemViews, FoldTakesAFewLayoutsOnceAndIsKeptByTextWidthAndFont)
{
    const QString text = QStringLiteral("原油库存意外下降，油价或继续走高。").repeated(40);
    const QFont f = FontTable::uiFont(15);
    newsfold::resetLayoutCount();
    const int n = newsfold::fontNum(text, f, newsfold::kExpandLabel, f, 5, 311);
    // The limit stands far below the number of steps a search by halving would need for this text.
    EXPECT_LE(newsfold::layoutCount(), 4);
    newsfold::resetLayoutCount();
    EXPECT_EQ(newsfold::fontNum(text, f, newsfold::kExpandLabel, f, 5, 311), n);
    // The same text, fonts, line limit and width are answered without any layout, so the earlier
    // result was kept.
    EXPECT_EQ(newsfold::layoutCount(), 0);
    // Another width or font is folded on its own.
    EXPECT_LT(newsfold::fontNum(text, f, newsfold::kExpandLabel, f, 5, 211), n);
    EXPECT_LT(newsfold::fontNum(text, FontTable::uiFont(18), newsfold::kExpandLabel, f, 5, 311), n);
    // The counter was last zeroed before the repeated call, which added nothing, so these layouts
    // belong to the new width and font.
    EXPECT_GT(newsfold::layoutCount(), 0);
}

TEST_F(ItemViews, FontSizesAndTheBeijingClock)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), 18.0);
    const NewsModel m = *record();
    // With 18 stored, the title is one larger and the time three smaller in a normal row. A
    // floating row takes one off each, giving 18 and 14.
    EXPECT_EQ(newsTitleFont(NewsItemType::eNomalNews).pixelSize(), 19);
    EXPECT_EQ(newsTitleFont(NewsItemType::eFloatNews).pixelSize(), 18);
    EXPECT_EQ(newsContentFont(m).pixelSize(), 18);
    EXPECT_EQ(newsTimeFont(NewsItemType::eNomalNews).pixelSize(), 15);
    EXPECT_EQ(newsTimeFont(NewsItemType::eFloatNews).pixelSize(), 14);
    // In New York the source time falls at 19:00 on the day before, so a clock that used the local
    // zone would fail one of the two passes.
    for (const char* tz : {"UTC", "America/New_York"}) {
        testkit::ScopedTimeZone zone(tz);
        EXPECT_EQ(newsTimeText(m), QStringLiteral("08:00:00")) << tz;
    }
}

TEST_F(ItemViews, RowColoursLocksHoverAndCopy)
{
    const SkinPalette& p = SkinMgr::palette();
    auto m = record();
    m->important = 1;
    m->isBold = true;
    // Written in capitals here and in small letters elsewhere: the text colour below shows that
    // the edition is recognised either way.
    m->exclusiveEditions = {QStringLiteral("PLUS")};
    const NewsRowColors c = newsRowColors(*m);
    // The two marks colour different parts: importance sets the time's colour, the plus edition
    // sets the text's.
    EXPECT_EQ(c.time, p.important);
    EXPECT_EQ(c.text, p.onpluslight);
    // An important row is not bold even with isBold set. Clearing the importance, with nothing
    // else changed, brings the bold weight back.
    EXPECT_EQ(newsContentFont(*m).weight(), QFont::Normal);
    m->important = 0;
    EXPECT_EQ(newsContentFont(*m).weight(), QFont::Bold);

    // A non-member sees the plus lock whatever the kind; a member sees the kind.
    for (NewsType t : {NewsType::eDataContenType, NewsType::eArticlType, NewsType::eNomalContenType}) {
        auto r = record(t);
        r->exclusiveEditions = {QStringLiteral("plus")};
        r->calendarMol = CalendarDateModel{};
        session.setMembershipCode(0);
        // Membership is set before each row is built, as the row decides between lock and content
        // when it is made.
        NewsItem locked(r, {});
        auto* lock = locked.contentView()->findChild<NewsVipWidget*>();
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isPlusLock());
        EXPECT_FALSE(locked.isHoverActive());
        EXPECT_FALSE(locked.copies());
        session.setMembershipCode(4);
        NewsItem open(r, {});
        EXPECT_EQ(open.contentView()->findChild<NewsVipWidget*>(), nullptr);
        EXPECT_TRUE(open.isHoverActive());
    }
    session.setMembershipCode(0);

    struct Place {
        NewsType type;
        NewsItemType place;
        bool hover, copies;
    };
    // Date headers and locks offer neither hover nor copying. A floating row copies but has no
    // hover buttons, and an ordinary row in the main list has both.
    for (const Place& pl : {Place{NewsType::eVDateHeader, NewsItemType::eNomalNews, false, false},
                            Place{NewsType::eVpiLock, NewsItemType::eNomalNews, false, false},
                            Place{NewsType::eNomalContenType, NewsItemType::eFloatNews, false, true},
                            Place{NewsType::eNomalContenType, NewsItemType::eNomalNews, true, true}}) {
        NewsItem::Options o;
        o.itemType = pl.place;
        NewsItem row(record(pl.type), o);
        EXPECT_EQ(row.isHoverActive(), pl.hover);
        EXPECT_EQ(row.copies(), pl.copies);
        // The button bar exists exactly where hovering is active, so callers must expect null in
        // the other places.
        EXPECT_EQ(row.buttons() != nullptr, pl.hover);
    }

    // Right-click copies "【title】\nbody  (QuvioAPP)".
    auto plain = record();
    NewsItem row(plain, {});
    row.show();
    // The click lands inside the row, and the copied text and toast that follow show that the row
    // handled it itself.
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("【标题】\n正文  (QuvioAPP)"));
    EXPECT_TRUE(toasts.contains(QStringLiteral("已成功复制快讯")));
}

TEST_F(ItemViews, UnlockButtonsPaintInTheSkinsMembershipColours)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (bool plus : {true, false}) {
            SCOPED_TRACE(std::to_string(skin) + (plus ? " plus" : " vip"));
            // The two locks differ only in this mark: a plus edition or the vip flag.
            auto r = record();
            if (plus)
                r->exclusiveEditions = {QStringLiteral("plus")};
            else
                r->isVip = true;
            NewsVipWidget lock(r, SkinMgr::onSurfaceLow(), NewsItemType::eNomalNews);
            lock.resize(600, 120);
            lock.show();
            auto* button = lock.findChild<QAbstractButton*>(QStringLiteral("unlockButton"));
            ASSERT_NE(button, nullptr);
            const QImage shot = button->grab().toImage();
            const QColor fill = plus ? SkinMgr::onpluslight() : SkinMgr::zvip();
            // Samples the middle column close to the top edge, where the fill shows above the
            // label's text.
            EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3), fill) << shot.pixelColor(shot.width() / 2, 3).name().toStdString();
            // Also fails if the skin's own fill colour were white, which the comparison above
            // would accept.
            EXPECT_NE(shot.pixelColor(shot.width() / 2, 3), QColor(Qt::white));
        }
    }
    SkinMgr::setSkinIndex(0);
}

TEST_F(ItemViews, ButtonsShowFiftyMsAfterEnteringAndSitHigherWithRemarksOrHot)
{
    NewsItem row(record(), {});
    row.show();
    // Calls the handler directly, so the result does not depend on where the real pointer is.
    row._onContentBgHover(true);
    QTest::qWait(20);
    row._onContentBgHover(false); // left within 50 ms: never shown
    // Waits well past the 50 ms mark, so a timer that leaving had not cancelled would have shown
    // the buttons by now.
    QTest::qWait(120);
    EXPECT_FALSE(row.isHovering());
    EXPECT_EQ(row.buttonsOpacity(), 0.0);
    row._onContentBgHover(true);
    QTest::qWait(30);
    // After 30 ms the buttons must still be hidden; the next line waits for them without fixing
    // the exact moment.
    EXPECT_FALSE(row.isHovering());
    QTRY_VERIFY(row.isHovering());
    // The opacity is awaited separately because it may reach 1 only after hovering has begun.
    QTRY_COMPARE(row.buttonsOpacity(), 1.0);

    auto hot = record();
    hot->hot = QStringLiteral("热");
    NewsItem hotRow(hot, {});
    auto rem = record();
    rem->remarkList = QList<RemarkModel>{remark(QuvioZhuType::eLinkType, QStringLiteral("链接"))};
    NewsItem remRow(rem, {});
    // Remarks or a hot mark need room at the bottom of the row, so both raise the buttons, and by
    // the same amount.
    EXPECT_GT(hotRow.buttonsLift(), row.buttonsLift());
    EXPECT_EQ(remRow.buttonsLift(), hotRow.buttonsLift());
    EXPECT_NE(hotRow.findChild<QLabel*>(QStringLiteral("hotChip")), nullptr);
}

TEST_F(ItemViews, ACalendarRowsButtonsNeverStandOnItsAffectChip)
{
    CalendarDateModel value;
    value.iStarNum = 4;
    value.iPubState = CalendarPublicState::Public;
    value.fActual = 22.7;
    value.strConsensus = QStringLiteral("20.0");
    value.strPer = QStringLiteral("3.6");
    value.strExpected = QStringLiteral("20.0");
    value.strPub = QStringLiteral("22.7");
    struct Case {
        bool remarks;
        const char* hot;
        NewsItemType place;
        int width;
        bool mini;
    } cases[] = {
        {false, "", NewsItemType::eNomalNews, 1000, false},
        {true, "", NewsItemType::eNomalNews, 1000, false},
        {true, "", NewsItemType::eNomalNews, 760, false},
        {false, "沸", NewsItemType::eNomalNews, 1000, false},
        {true, "沸", NewsItemType::eNomalNews, 1000, false},
        {true, "", NewsItemType::eMarketNews, 900, false},
        {true, "", NewsItemType::eNomalNews, 500, true},
        {false, "", NewsItemType::eNomalNews, 500, true},
    };
    for (const Case& c : cases) {
        // Mini-window mode is global, so it is set before the row is built and switched off again
        // after the loop.
        WindowUtil::instance().setMiniWindows(c.mini);
        auto m = record(NewsType::eDataContenType, QStringLiteral("美国11月非农就业人口变动(万)"));
        m->calendarMol = value;
        m->hot = QString::fromUtf8(c.hot);
        if (c.remarks)
            m->remarkList = QList<RemarkModel>{remark(QuvioZhuType::eLinkType, QStringLiteral("原文"), {}, QStringLiteral("https://example.org/a"))};
        NewsItem::Options o;
        o.itemType = c.place;
        o.width = c.width;
        NewsItem row(m, o);
        row.show();
        const std::string what = "remarks " + std::to_string(c.remarks) + " hot '" + c.hot + "' width " + std::to_string(c.width)
            + (c.mini ? " mini" : "");
        auto* chip = row.findChild<QWidget*>(QStringLiteral("affectChip"));
        ASSERT_NE(chip, nullptr) << what;
        // A hidden chip would make the overlap checks below pass without proving anything.
        ASSERT_TRUE(chip->isVisible()) << what;
        ASSERT_NE(row.buttons(), nullptr) << what;
        // Chip and icons have different parents, so both are mapped into the row's coordinates
        // before they are compared.
        const QRect chipRect(chip->mapTo(&row, QPoint()), chip->size());
        for (QWidget* icon : {row.buttons()->copyButton(), row.buttons()->bookmarkButton(), row.buttons()->shareButton()}) {
            ASSERT_NE(icon, nullptr) << what;
            const QRect iconRect(icon->mapTo(&row, QPoint()), icon->size());
            EXPECT_FALSE(iconRect.intersects(chipRect)) << what << " icon " << iconRect.y() << "-" << iconRect.bottom()
                                                        << " chip " << chipRect.y() << "-" << chipRect.bottom();
            // The icons must also stay inside the row: raising or lowering them to miss the chip
            // may not push them past its bottom edge.
            EXPECT_LE(iconRect.bottom(), row.height()) << what;
        }
    }
    WindowUtil::instance().setMiniWindows(false);
}

TEST_F(ItemViews, CalendarStarsChipsAndLayouts)
{
    const SkinPalette& p = SkinMgr::palette();
    // Two stars keep the ordinary colour, three bring in the red at normal weight, and four make
    // it bold.
    EXPECT_EQ(calendarNameLook(2).color, p.onSurfaceHigh);
    EXPECT_EQ(calendarNameLook(2).weight, 400);
    EXPECT_EQ(calendarNameLook(3).color, QColor(0xFFE14454));
    EXPECT_EQ(calendarNameLook(3).weight, 400);
    EXPECT_EQ(calendarNameLook(4).weight, 700);

    auto value = [](qint64 stars, double actual, const char* consensus) {
        CalendarDateModel v;
        v.iStarNum = stars;
        v.iPubState = CalendarPublicState::Public;
        v.fActual = actual;
        v.strConsensus = QString::fromLatin1(consensus);
        v.iAffect = 0;
        return v;
    };
    // An actual 2.0 above a consensus of 1.0 gives a direction, and with four stars the chip is
    // solid red with white text.
    const CalendarDateModel strong = value(4, 2.0, "1.0");
    AffectChipLook look = affectChipLook(&strong);
    EXPECT_EQ(look.text, QStringLiteral("利多 金银"));
    EXPECT_EQ(look.textColor, QColor(Qt::white));
    EXPECT_EQ(look.background, QColor(0xFFE14454));
    // The same figures with two stars keep the red for the text and only a tenth of it behind.
    const CalendarDateModel weak = value(2, 2.0, "1.0");
    look = affectChipLook(&weak);
    EXPECT_EQ(look.textColor, QColor(0xFFE14454));
    EXPECT_NEAR(look.background.alphaF(), 0.1, 0.01);
    // Equal figures mean little effect, and five stars do not change that: the result is compared
    // before the stars matter.
    const CalendarDateModel same = value(5, 1.0, "1.0");
    look = affectChipLook(&same);
    EXPECT_EQ(look.text, QStringLiteral("影响较小"));
    EXPECT_EQ(look.textColor, SkinMgr::isDark() ? QColor(0xFFD49B31) : QColor(0xFFE59900));
    EXPECT_EQ(look.background, SkinMgr::isDark() ? QColor(0xFF403F38) : QColor(0xFFFDF5DD));
    // The flag hides a chip that would otherwise be strong, and a missing calendar model hides it
    // as well.
    CalendarDateModel hidden = strong;
    hidden.iShowAffect = 0;
    EXPECT_FALSE(affectChipLook(&hidden).shown);
    EXPECT_FALSE(affectChipLook(nullptr).shown);

    auto m = record(NewsType::eDataContenType, QStringLiteral("美国非农"));
    m->calendarMol = strong; // no previous/consensus/published texts
    NewsCalendarWidget wide(m, Qt::gray, NewsItemType::eNomalNews);
    EXPECT_FALSE(wide.isNarrow());
    QStringList values;
    for (auto* l : wide.findChildren<QLabel*>(QStringLiteral("calendarValue")))
        values << l->text();
    ASSERT_EQ(values.size(), 3);
    // The three figures are rich text, so the dashes for an empty value are looked for between two
    // tags.
    for (const QString& v : values)
        EXPECT_TRUE(v.contains(QStringLiteral(">--<"))) << v.toStdString();
    // The floating and bookmark places use the narrow layout whatever the model holds.
    for (NewsItemType place : {NewsItemType::eFloatNews, NewsItemType::eBookmarkNews})
        EXPECT_TRUE(NewsCalendarWidget(m, Qt::gray, place).isNarrow());
}

TEST_F(ItemViews, RemarkButtonsDrawTheirKindsIconInTheButtonColour)
{
    const QColor fg = SkinMgr::primary();
    for (const char* icon : {"assets/image/notesContent.png", "assets/image/notesImage.png", "assets/image/notesLink.png",
                             "assets/image/notesMarket.png", "assets/image/notesVideo.png"}) {
        SCOPED_TRACE(icon);
        NewsRemarkBtnWidget b(QString::fromLatin1(icon), QStringLiteral("相关"), true, 3, false, {});
        b.adjustSize();
        // The 18 x 18 icon 6 from the left edge, centred in the 25-high chip.
        const QImage shot = b.grab(QRect(6, 3, 18, 18)).toImage();
        int inColour = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Adds 1 for each pixel whose three channel differences sum to less than 60, which
                // lets in softened edges: 10 off in each channel counts, 20 off in each does not.
                inColour += std::abs(c.red() - fg.red()) + std::abs(c.green() - fg.green()) + std::abs(c.blue() - fg.blue()) < 60;
            }
        EXPECT_GT(inColour, 18) << "no icon drawn in the button colour";
    }
    // A topic remark has no icon.
    NewsRemarkBtnWidget topic(QStringLiteral("assets/image/notesLink.png"), QStringLiteral("专题"), false, 3, false, {});
    EXPECT_EQ(topic.findChild<QWidget*>(QStringLiteral("remarkIcon")), nullptr);
}

TEST_F(ItemViews, RemarkButtonsNotesAndLinks)
{
    auto m = record();
    m->title = QStringLiteral("快讯标题");
    // The list order matters: the buttons appear in reverse, so the link comes first and note A
    // last.
    m->remarkList = QList<RemarkModel>{remark(QuvioZhuType::eContentType, QStringLiteral("A"), QStringLiteral("note A")),
                                       remark(QuvioZhuType::eContentType, QStringLiteral("B"), QStringLiteral("note B")),
                                       remark(QuvioZhuType::eTopicType, QStringLiteral("C"), {}, QStringLiteral("https://t.example/c")),
                                       remark(QuvioZhuType::eLinkType, QStringLiteral("相关链接"), {},
                                              QStringLiteral("https://l.example/d"))};
    int expandReports = 0;
    bool lastOpen = false;
    auto onExpand = [&](bool open) {
        ++expandReports;
        lastOpen = open;
    };
    NewsRemarkWidget w(m, onExpand, {}, NewsItemType::eNomalNews);
    QStringList titles;
    for (auto* b : w.buttons())
        titles << b->title();
    EXPECT_EQ(titles, (QStringList{"相关链接", "C", "B", "A"}));
    EXPECT_FALSE(w.buttons()[1]->showsIcon()); // the topic
    EXPECT_EQ(w.buttons()[2]->arrowQuarterTurns(), 4);

    // Only one note is open at a time. The three clicks open A, swap A for B and close B, and each
    // is reported once, so the last report says closed.
    w.buttons()[3]->click(); // A opens
    w.buttons()[2]->click(); // B opens, A folds
    EXPECT_FALSE((*m->remarkList)[0].expanded);
    EXPECT_TRUE((*m->remarkList)[1].expanded);
    // The expanded flags live in the model's remarks, so a widget built later from the same model
    // shows the same open note.
    EXPECT_EQ(NewsRemarkWidget(m, {}, {}, NewsItemType::eNomalNews).unfoldedNotes(), QStringList{"note B"});
    w.buttons()[2]->click();
    EXPECT_FALSE(lastOpen);
    EXPECT_EQ(expandReports, 3);

    // A link remark opens in the web view under the news title, not under the button's own title.
    w.buttons()[0]->click();
    EXPECT_EQ(webViews, QStringList{"快讯标题|https://l.example/d"});
}

TEST_F(ItemViews, RemarkButtonsKeepTheirWholeTitlesAndScrollSidewaysInANarrowRow)
{
    // Shown after the hot chip as 相关链接, 背景, 专题, 现货黄金: the list reversed.
    auto m = record();
    m->hot = QStringLiteral("火");
    m->remarkList = QList<RemarkModel>{
        remark(QuvioZhuType::eQuotes, QStringLiteral("现货黄金"), {}, QStringLiteral("https://q.example/xau")),
        remark(QuvioZhuType::eTopicType, QStringLiteral("专题"), {}, QStringLiteral("https://t.example/t")),
        remark(QuvioZhuType::eContentType, QStringLiteral("背景"), QStringLiteral("背景说明")),
        remark(QuvioZhuType::eLinkType, QStringLiteral("相关链接"), {}, QStringLiteral("https://l.example/a"))};
    auto wheel = [](QWidget* at, int dy, Qt::KeyboardModifiers mods) {
        // One angle step of 120 is one notch of a usual wheel, and a negative value turns towards
        // the user.
        const QPointF pos(5, 5);
        QWheelEvent e(pos, at->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(at, &e);
        // The accepted flag tells whether the list used the turn itself or left it for the feed
        // around it.
        return e.isAccepted();
    };
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const SkinPalette& p = SkinMgr::palette();
        // 414 and 500: the mini window; 1000: a main window.
        for (int width : {414, 500, 1000}) {
            const std::string what = "width " + std::to_string(width) + (skin ? " dark" : " light");
            SCOPED_TRACE(what);
            RowOnGround on(m, width, p.background);
            QWidget& frame = on.frame;
            NewsItem* row = on.row;
            // Geometry and snapshots are meaningful only once the window is shown and laid out.
            QTRY_VERIFY(frame.isVisible());
            frame.adjustSize();
            auto* remarks = row->findChild<NewsRemarkWidget*>();
            ASSERT_NE(remarks, nullptr);
            const QList<NewsRemarkBtnWidget*> buttons = remarks->buttons();
            ASSERT_EQ(buttons.size(), 4);
            // Each chip as wide as its icon, title and arrow need: squeezed into the row, the
            // titles were cut through a glyph.
            for (NewsRemarkBtnWidget* b : buttons)
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->title().toStdString();
            // QRect::right() is the last pixel inside, hence the extra 1. A chip at 0 with width
            // 50 ends at 49, so the next at 58 leaves a gap of 8.
            for (int i = 1; i < buttons.size(); ++i)
                EXPECT_EQ(buttons[i]->x() - buttons[i - 1]->geometry().right() - 1, 8);
            auto* list = remarks->findChild<QScrollArea*>(QStringLiteral("remarkButtonList"));
            ASSERT_NE(list, nullptr);
            // The 132 at the row's right end stay free for the item's action bar.
            const QRect view = testkit::areaOf(&frame, list->viewport());
            // Takes off the 24 margin, the 132 reserve and 1 because right() is inclusive: at
            // width 414 the list may reach 257.
            EXPECT_LE(view.right(), width - 24 - 132 - 1);
            const QImage shot = testkit::grabSnapshot(&frame, QStringLiteral("news_remark_chips_%1_%2").arg(width).arg(skin ? "dark" : "light"));
            EXPECT_TRUE(testkit::hasGround(shot, p.background));
            for (NewsRemarkBtnWidget* b : buttons) {
                // Only the part of a chip inside the list's visible area can be read, and chips
                // scrolled out of view are skipped.
                const QRect area = testkit::areaOf(&frame, b).intersected(view);
                if (!area.isEmpty()) {
                    EXPECT_TRUE(testkit::readsOn(shot, area, 2.0)) << b->title().toStdString();
                }
            }
            // What does not fit is brought into view with Shift and the wheel; a plain turn
            // is left to the feed.
            QScrollBar* bar = list->horizontalScrollBar();
            // Taken from the chips' positions, so the scroll range is checked against a separate
            // measurement.
            const bool fits = testkit::areaOf(&frame, buttons.last()).right() <= view.right();
            EXPECT_EQ(bar->maximum() > 0, !fits);
            EXPECT_FALSE(wheel(list->viewport(), -120, Qt::NoModifier));
            EXPECT_EQ(bar->value(), 0);
            if (!fits) {
                // The limit of 20 notches ends the loop even if the bar stops moving, and the
                // check after it then fails.
                for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
                    EXPECT_TRUE(wheel(list->viewport(), -120, Qt::ShiftModifier));
                EXPECT_EQ(bar->value(), bar->maximum());
                EXPECT_LE(testkit::areaOf(&frame, buttons.last()).right(), view.right());
                // Twenty notches in one event reach past the start, and the bar must stop at 0.
                wheel(list->viewport(), 120 * 20, Qt::ShiftModifier);
                EXPECT_EQ(bar->value(), 0);
            }
            // Guards the test itself: the two narrow widths must really overflow and the wide one
            // must not.
            EXPECT_EQ(fits, width == 1000);
        }
    }
    SkinMgr::setSkinIndex(0);
}

TEST_F(ItemViews, ArticleLinksReachTheBrowserOnlyAsWebAddresses)
{
    auto m = record(NewsType::eArticlType);
    // The address contains "http" but does not start with it, so the scheme has to be judged and
    // not the mere presence of the word.
    m->advImageUrl = QStringLiteral("file:///etc/passwd?http");
    NewsItem row(m, {});
    row.openArticl();
    // A launch may come after the call returns, so the test waits before stating that none came.
    QTest::qWait(50);
    EXPECT_TRUE(launched.isEmpty());
    m->advImageUrl = QStringLiteral("https://www.example.com/a");
    row.openArticl();
    QTRY_COMPARE(launched, QStringList{"https://www.example.com/a"});

    auto pic = record(NewsType::eImageType);
    pic->advLink = QStringLiteral("javascript:alert(1)");
    NewsItem picRow(pic, {});
    picRow.show();
    QTest::mouseClick(&picRow, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::qWait(50);
    // The one launch is the article opened above; the picture row added none for a link that is
    // not a web address.
    EXPECT_EQ(launched.size(), 1);

    // The id is percent-encoded, so its &, = and # stay part of the id and cannot add a parameter
    // or cut the query short.
    EXPECT_TRUE(NewsItem::referenceUrl(QStringLiteral("12&type=x#y"))
                    .endsWith(QStringLiteral("/reference/getOne?&type=news&id=12%26type%3Dx%23y")));
}

TEST_F(ItemViews, ArticleIdsResolveThroughTheReferenceService)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    // Set before the row asks, since the request has to reach this server.
    qputenv("QUVIO_REFERENCE_URL", server.httpBase().toUtf8());
    session.setToken(QStringLiteral("tok-abcdef"));
    auto m = record(NewsType::eArticlType);
    m->advImageUrl = QStringLiteral("88&type=other");
    NewsItem row(m, {});
    row.openArticl(); // no web address: asked by id
    // The simulator's answer carries the encoded id in its address, so a match shows that the id
    // went out and came back whole.
    QTRY_COMPARE(launched, QStringList{server.httpBase() + QStringLiteral("/article/88%26type%3Dother")});
    // The wait for a size of 2 further down reads this same reference, so it must stay bound to
    // the server's live list and not to a copy.
    const QList<sim::HttpCall>& references = server.routes().calls(QString::fromLatin1(sim::FlashFeed::kReferenceRoute));
    ASSERT_EQ(references.size(), 1);
    const sim::HttpCall& call = references.first();
    EXPECT_EQ(call.header("x-version"), QByteArray("1.0.1"));
    EXPECT_EQ(call.header("x-token"), QByteArray("tok-abcdef"));
    // Decoded, the id is the full original text, while type keeps its own value although the id
    // contains "type=".
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), QStringLiteral("88&type=other"));
    EXPECT_EQ(call.query.queryItemValue(QStringLiteral("type")), QStringLiteral("news"));

    // An empty id gets no detail_url: nothing opens.
    m->advImageUrl.clear();
    row.openArticl();
    // The empty id is still asked for. It is the answer without an address that opens nothing, and
    // the count of launches stays at 1.
    QTRY_COMPARE(references.size(), 2);
    QTest::qWait(50);
    EXPECT_EQ(launched.size(), 1);
    qunsetenv("QUVIO_REFERENCE_URL");
}

namespace {
// The lines a label's rich text breaks into at its own width.
QStringList labelLines(const QLabel* label)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    // A QTextDocument has a margin by default, which would narrow the lines and break them
    // elsewhere than in the label.
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::PlainText)
        doc.setPlainText(label->text());
    else
        doc.setHtml(label->text());
    doc.setTextWidth(label->contentsRect().width());
    (void)doc.size(); // lays the text out
    QStringList out;
    // Each block is a paragraph, and its layout holds the wrapped lines, so hard and soft breaks
    // both end up as entries.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextLayout* l = b.layout();
        for (int i = 0; i < l->lineCount(); ++i)
            out << b.text().mid(l->lineAt(i).textStart(), l->lineAt(i).textLength());
    }
    return out;
}
} // namespace

TEST_F(ItemViews, PictureRowsNeverLeaveAClosingMarkAloneOnALine)
{
    // The text under a picture, and the article's summary in the box beside its picture (cut
    // to two lines there).
    struct Kind {
        NewsType type;
        const char* extra;
        const char* label;
        int maxLines;
    } kinds[] = {{NewsType::eImageAndContenType, "", "", 0},
                 {NewsType::eArticlType, R"(,"link":"https://www.quvio.com/article/7")", "articleSummary", 2}};
    QStringList lone;
    for (const Kind& k : kinds)
        for (const char* subject : {"美联储", "欧洲央行", "现货黄金", "WTI原油"})
            for (int width = 300; width <= 1100; width += 11) {
                // Both %1 marks take the subject. Subjects of different lengths and the small
                // width steps move the full stop across the line's end in many places: 73 widths,
                // four subjects and two kinds.
                QString raw = QStringLiteral("【%1】%1短线拉升，报1023.45。<br/>详情稍后。").arg(QString::fromUtf8(subject));
                if (k.type == NewsType::eArticlType)
                    raw += QStringLiteral("......");
                // The model comes from JSON, so its kind is derived as for a real message; the
                // assertion below confirms that the extra link makes it an article.
                auto m = std::make_shared<NewsModel>(NewsModel::fromJson(ordered_json::parse(
                    QStringLiteral(R"({"id":"p1","type":0,"action":1,"time":"2026-12-15 10:00:00","data":{"content":"%1","title":"","pic":"http://127.0.0.1:9/p.png"%2}})")
                        .arg(raw, QString::fromLatin1(k.extra))
                        .toStdString())));
                ASSERT_EQ(m->newsType, k.type);
                NewsItem::Options o;
                o.width = width;
                o.skipAnimation = true;
                NewsItem row(m, o);
                row.show();
                QCoreApplication::processEvents();
                const QLabel* label = nullptr;
                if (k.type == NewsType::eImageAndContenType) {
                    auto* text = row.findChild<NewsContentTextWidget*>();
                    ASSERT_NE(text, nullptr);
                    label = text->textLabel();
                } else {
                    label = row.findChild<QLabel*>(QString::fromLatin1(k.label));
                    ASSERT_NE(label, nullptr);
                }
                const QStringList lines = labelLines(label);
                const QString where = QStringLiteral("%1@%2: %3").arg(QString::fromUtf8(subject)).arg(width).arg(lines.join(QLatin1Char('|')));
                // Lines are trimmed first, so a full stop with spaces around it still counts as
                // alone.
                for (const QString& line : lines)
                    if (line.trimmed() == QStringLiteral("。"))
                        lone << where;
                // Findings are gathered and reported together at the end, so one run lists every
                // subject and width that breaks badly.
                if (k.maxLines > 0 && lines.size() > k.maxLines)
                    lone << QStringLiteral("too many lines ") + where;
            }
    EXPECT_TRUE(lone.isEmpty()) << lone.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ItemViews, ACalendarRowsFiguresStayWholeAtEveryOfferedFontSize)
{
    auto m = record(NewsType::eDataContenType, QStringLiteral("美国12月失业率"));
    CalendarDateModel v;
    v.iStarNum = 3;
    // Figures with decimals, a percent sign and a minus make unequal widths, the last one being
    // the longest.
    v.strPer = QStringLiteral("4.2%");
    v.strExpected = QStringLiteral("4.25%");
    v.strPub = QStringLiteral("-10.75%");
    m->calendarMol = v;
    for (double size : {13.0, 15.0, 24.0, 43.0}) {
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), size);
        for (NewsItemType place : {NewsItemType::eNomalNews, NewsItemType::eFloatNews}) {
            SCOPED_TRACE(testing::Message() << size << (place == NewsItemType::eNomalNews ? " wide" : " narrow"));
            QWidget host;
            auto* box = new QVBoxLayout(&host);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(new NewsCalendarWidget(m, Qt::gray, place, &host));
            // The floating place gets the narrow window, so the largest font meets the least room.
            host.resize(place == NewsItemType::eNomalNews ? 1000 : 414, 300);
            host.show();
            QCoreApplication::processEvents();
            const auto labels = host.findChildren<QLabel*>(QStringLiteral("calendarValue"));
            ASSERT_EQ(labels.size(), 3);
            QList<QRect> taken;
            for (QLabel* l : labels) {
                // A label narrower than its size hint would cut its figure.
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
                const QRect r(l->mapTo(&host, QPoint(0, 0)), l->size());
                EXPECT_LE(r.right(), host.width()) << l->text().toStdString();
                // Each figure is compared with those placed before it, which covers all three
                // pairs once.
                for (const QRect& t : taken)
                    EXPECT_FALSE(r.intersects(t)) << "the figures do not overlap";
                taken << r;
            }
            QLabel* name = host.findChild<QLabel*>(QStringLiteral("calendarName"));
            ASSERT_TRUE(name);
            // A wrapping name can be cut only in height and a single-line name only in width, so
            // each needs its own measure.
            if (name->wordWrap())
                EXPECT_GE(name->height(), name->heightForWidth(name->width())) << "the name is cut";
            else
                EXPECT_GE(name->width(), QFontMetrics(name->font()).horizontalAdvance(name->text())) << "the name is cut";
        }
    }
}

TEST_F(ItemViews, TheArticleBesideItsPictureKeepsEveryLineAtEveryOfferedFontSize)
{
    auto m = record(NewsType::eArticlType);
    m->title = QStringLiteral("现货黄金短线拉升，美联储官员讲话前市场观望情绪升温");
    m->articl = QStringLiteral("现货黄金日内上涨1.2%，报2350.45美元/盎司，白银同步走高，报29.80美元/盎司。");
    for (double size : {13.0, 15.0, 24.0, 43.0}) {
        SCOPED_TRACE(size);
        corekit::LocalStorageUtil::setData(QStringLiteral("strFontSize"), size);
        QWidget host;
        auto* box = new QVBoxLayout(&host);
        box->setContentsMargins(0, 0, 0, 0);
        auto* article = new NewsArticlWidget(m, QColor(Qt::black), [] {}, 700, &host);
        box->addWidget(article);
        // The stretch takes the spare height of the 800-high host, so the article keeps the height
        // it asks for and a cut would show.
        box->addStretch(1);
        host.resize(700, 800);
        host.show();
        QCoreApplication::processEvents();
        auto* summary = article->findChild<QLabel*>(QStringLiteral("articleSummary"));
        auto* more = article->findChild<QWidget*>(QStringLiteral("articleMore"));
        ASSERT_TRUE(summary && more);
        // Compares the height given with the height the text needs at its actual width.
        EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << "the summary is cut";
        // From size 24 the summary must take at least two lines, so the height check above is also
        // tried on wrapped text.
        EXPECT_GE(labelLines(summary).size(), size >= 24 ? 2 : 1);
        // Maps the lower edge of the "more" part into the article, as it may sit inside a nested
        // layout.
        EXPECT_LE(more->mapTo(article, QPoint(0, more->height())).y(), article->height()) << "查看更多 stays inside";
        EXPECT_GE(article->height(), 117);
    }
}

TEST(ElidedLines, BreaksAtTheTextsOwnBreaksAndCutsTheLastLine)
{
    const QFont f = FontTable::uiFont(15, 400);
    const QString chars = QStringLiteral("中").repeated(8);
    // Room for eight characters and 2 spare pixels, so a ninth cannot fit on the line.
    const int w = QFontMetrics(f).horizontalAdvance(chars) + 2;
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("一二\n三四"), QStringLiteral("一二\n三四")},
        {chars + QStringLiteral("。"), QStringLiteral("中").repeated(7) + QStringLiteral("\n中。")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elidedLines(c.text, f, w, 2), c.expected) << c.text.toStdString();
    // Twenty-four characters need three lines. Only two are allowed, so the first keeps its eight
    // and the second is cut.
    const QString cut = elidedLines(chars.repeated(3), f, w, 2);
    const QStringList parts = cut.split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], chars);
    // Either form of the ellipsis is accepted, and the next check makes sure it is counted in the
    // line's width.
    EXPECT_TRUE(parts[1].endsWith(QStringLiteral("…")) || parts[1].endsWith(QStringLiteral("..."))) << parts[1].toStdString();
    EXPECT_LE(QFontMetrics(f).horizontalAdvance(parts[1]), w);
}

TEST_F(ItemViews, PlusItemsCarryTheMarkAndTheirPlusLinksAndTheLockOffersMembership)
{
    QWidget window;
    window.resize(1280, 720);
    window.show();
    // A non-member: the lock's "解锁 PLUS" opens the membership dialog.
    auto locked = record();
    locked->exclusiveEditions = {QStringLiteral("plus")};
    // The row is placed in a window because the dialog is looked for among that window's children.
    auto* lockedRow = new NewsItem(locked, {}, &window);
    auto* lock = lockedRow->contentView()->findChild<NewsVipWidget*>();
    ASSERT_NE(lock, nullptr);
    lock->unlock();
    EXPECT_EQ(window.findChildren<PlusMemberCard*>().size(), 1);
    // The dialog's overlay is removed before the row whose lock opened it.
    for (OverlayEntry* e : window.findChildren<OverlayEntry*>())
        delete e;
    delete lockedRow;

    session.setMembershipCode(4);
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const SkinPalette& p = SkinMgr::palette();
        for (int width : {414, 1280}) {
            auto m = record(NewsType::eNomalContenType, QStringLiteral("欧佩克+同意将减产协议延长至明年底，油价盘中拉升"));
            m->exclusiveEditions = {QStringLiteral("plus")};
            // This kind of remark gets its own button class, which is looked up below apart from
            // the ordinary remark buttons.
            m->remarkList = QList<RemarkModel>{remark(QuvioZhuType::ePlusLinkType, QStringLiteral("PLUS解读：减产对油价的影响"), {},
                                                      QStringLiteral("https://l.example/plus"))};
            RowOnGround on(m, width, p.popUpColor, 4);
            QWidget& frame = on.frame;
            NewsItem* row = on.row;
            // Waits on both sides of adjustSize() let pending layout and paint events run before
            // positions and pixels are read.
            QTest::qWait(30);
            frame.adjustSize();
            QTest::qWait(30);
            auto* mark = row->findChild<NewsPlusWidget*>();
            ASSERT_NE(mark, nullptr);
            auto* link = row->findChild<NewsPlusLinkRemarkBtnWidget*>();
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->height(), 25);
            const QImage shot = testkit::grabSnapshot(&frame, QStringLiteral("news_plus_row_%1_%2").arg(width).arg(skin ? "dark" : "light"));
            EXPECT_TRUE(testkit::hasGround(shot, p.popUpColor));
            // A tolerance of 30 allows for softened edges; a single matching pixel inside the
            // mark's area is enough.
            EXPECT_GT(testkit::pixelsNear(shot, p.onpluslight, 30, testkit::areaOf(&frame, mark)), 0);
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&frame, link), 2.0));
            EXPECT_LE(testkit::areaOf(&frame, link).right(), width);
            // Clicked in one of the four passes only, so exactly one web view is expected.
            if (skin == 0 && width == 414) {
                link->click();
                EXPECT_EQ(webViews.size(), 1);
                EXPECT_TRUE(webViews.value(0).endsWith(QStringLiteral("|https://l.example/plus"))) << webViews.value(0).toStdString();
            }
        }
    }
    SkinMgr::setSkinIndex(0);
}
