/*
 * Drives the bookmark cards, folder strip, folder edit panel, list areas and dialogs as real
 * widgets. The plain tests build cards straight from JSON entries through item and flashEntry,
 * while the BookmarkSimTest ones open whole panels against the simulator and check the requests it
 * recorded. Panels share one cache and one list controller, so a change made through one shows in
 * the others. Replies, layout and animations arrive through the event loop, so a result is waited
 * for before it is read or the next panel is opened.
 */
#include "waituntil.h"
#include "bookmarkfixture.h"

#include "app/account/openwebviewmag.h"
#include "app/newsservices/bookmarkactions.h"
#include "app/newsservices/bookmarkcard.h"
#include "app/newsservices/bookmarkfolderedit.h"
#include "app/newsservices/bookmarkfolderpicker.h"
#include "app/newsservices/bookmarkfolders.h"
#include "app/newsservices/bookmarkfolderstrip.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

using namespace app;
using bookmarktest::BookmarkSimTest;

namespace {

// Entries go through the same decoding as a server reply, so a card under test sees the payload
// kind and defaults that decoding gives.
BookmarkListItemModel item(const ordered_json& j) { return BookmarkListItemModel::fromJson(j); }

// The one id serves as id, item_id and offset, so two calls with the same id make the same entry,
// and another id makes another entry even with equal text. There is no folder_id and no hot.
ordered_json flashEntry(const QString& content, const char* id = "1")
{
    return {{"id", id}, {"item_id", id}, {"item_type", "flash"}, {"active_time", "2025-03-07 09:05:01"}, {"offset", id},
            {"data", {{"type", 0}, {"data", {{"title", ""}, {"content", content.toStdString()}}}}}};
}

// The panel is 414 wide and keeps 16 on each side: 414 - 32 = 382.
constexpr int kCardWidth = 382; // "我的书签" less its side margins

// A line of wide characters about `share` of the card's text width.
QString lineOf(qreal share)
{
    // This must be the body's own font, or the measured share would not match what the card lays
    // out. The 24 below is the card's inner margin of 12 on each side, which leaves 358 for text.
    const QFontMetricsF fm(FontTable::uiFont(15));
    QString t;
    // The next character is measured before it is added, so the line stays just under the target:
    // a share of 0.97 stops short of about 347 of the 358 pixels.
    while (fm.horizontalAdvance(t + QStringLiteral("测")) < share * (kCardWidth - 24))
        t += QStringLiteral("测");
    return t;
}

// Each folder gets sort order 0, so the order of the list given is the order the widgets start
// with.
QList<BookmarkFolderModel> named(std::initializer_list<std::pair<qint64, const char*>> list)
{
    QList<BookmarkFolderModel> out;
    for (const auto& [id, name] : list)
        out << BookmarkFolderModel{id, QString::fromUtf8(name), 0};
    return out;
}

// The skin is global, so it has to be put back even when an ASSERT leaves the test early. It goes
// back to index 0, the light one, not to the skin set before; nesting two of these would leave the
// outer scope light.
struct ScopedSkin {
    explicit ScopedSkin(int index) { SkinMgr::setSkinIndex(index); }
    ~ScopedSkin() { SkinMgr::setSkinIndex(0); }
};

} // namespace

TEST(BookmarkCardText, TimesHtmlAndAnswersBecomePlainText)
{
    // A full date and time loses its year; text that does not look like one is just trimmed and
    // shown as it is.
    EXPECT_EQ(_formatBookmarkActiveTime(QStringLiteral(" 2025-03-07 09:05:01 ")), QStringLiteral("03-07 09:05:01"));
    EXPECT_EQ(_formatBookmarkActiveTime(QStringLiteral(" 昨天 ")), QStringLiteral("昨天"));
    // Entities are decoded twice over: "&amp;lt;" becomes "&lt;" and then "<". The tag <br/>
    // becomes a line break.
    EXPECT_EQ(_bookmarkPlainFromHtml(QStringLiteral("a<br/>b&amp;lt;")), QStringLiteral("a\nb<"));
    // Tags match in either case, and the line break that the last <BR> leaves is trimmed from the
    // end.
    EXPECT_EQ(_bookmarkPlainFromHtml(QStringLiteral(" <p>x&nbsp;y</p><BR> ")), QStringLiteral("x y"));
    // The think block goes with its text, the heading and bold marks are dropped and a leading
    // dash becomes a bullet. The escaped star is kept as a plain star instead of being taken for
    // markup.
    EXPECT_EQ(_bookmarkPlainFromIntp(QStringLiteral("<think>x</think>## Head\n- **a** \\* b")), QStringLiteral("Head\n• a * b"));
    EXPECT_EQ(bookmarkRawText(ordered_json{{"a", 1}, {"b", "x"}}), QStringLiteral("{a: 1, b: x}"));
}

// A body's line count is its text's at that font and width, whichever was asked before
// (the height estimate and the card both ask).
TEST(BookmarkCardText, LineCountsFollowTheTextFontAndWidth)
{
    // The reference the counts are held against: each paragraph is laid out by itself with
    // QTextLayout at the given width. It remembers nothing between calls, so its answer cannot
    // depend on what was asked before.
    auto laidOut = [](const QString& text, const QFont& font, int width) {
        BookmarkTextLines out;
        for (const QString& para : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(para, font);
            layout.beginLayout();
            int lines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // Overwritten on each line, so what remains at the end is the width of the last
                // line of the last paragraph.
                out.lastWidth = line.naturalTextWidth();
                ++lines;
            }
            layout.endLayout();
            if (lines == 0)
                out.lastWidth = 0;
            // An empty paragraph still takes up one line on screen, so it counts as one, with a
            // last width of 0.
            out.count += std::max(1, lines);
        }
        return out;
    };
    const QString text = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    // The third text ends in a line break, so its last paragraph is empty, and the fourth text is
    // empty altogether; both must still count a line.
    const QString texts[] = {text, text.repeated(3), text + QStringLiteral("\n• 美元短线走强\n"), QString()};
    const QFont fonts[] = {FontTable::uiFont(15), FontTable::uiFont(16, 700), FontTable::uiFont(12)};
    // The second pass asks each question again after the other texts, fonts and widths have been
    // asked, which would show an answer kept under too coarse a key.
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& t : texts)
            for (const QFont& f : fonts)
                for (const int width : {358, 200, 120}) {
                    // Text length and width in one number: 34 characters at width 200 read as
                    // 34200.
                    SCOPED_TRACE(t.size() * 1000 + width);
                    const BookmarkTextLines got = bookmarkTextLines(t, f, width);
                    const BookmarkTextLines expected = laidOut(t, f, width);
                    EXPECT_EQ(got.count, expected.count);
                    EXPECT_EQ(got.lastWidth, expected.lastWidth);
                }
}

// The painted time line sizes and paints as the label in a row it stands for (a card with
// no time keeps the row).
TEST(BookmarkCard, TheTimeLineSizesAndPaintsAsALabelInARow)
{
    const QFont font = FontTable::digitFont(13);
    for (const QString& text : {QStringLiteral("03-07 09:05:01"), QStringLiteral("12-31 23:59:59"), QStringLiteral("2025-03-07 9:05"),
                                QStringLiteral("\t11-11 11:11:11"), QStringLiteral("上午 09:05")}) {
        SCOPED_TRACE(text.toStdString());
        QWidget card;
        // The label's row and the painted line stand in one column, so the layout gives both the
        // same width: 390 less 12 on each side is 366.
        auto* col = new QVBoxLayout(&card);
        col->setContentsMargins(12, 12, 12, 10);
        auto* row = new QWidget(&card);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(row);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setFont(font);
        label->setWordWrap(false);
        QPalette pal = label->palette();
        // The label and the painted line get the same colour, one through the palette and the
        // other through the constructor, so the pictures can be compared pixel by pixel.
        pal.setColor(QPalette::WindowText, QColor(0x80, 0x40, 0x20));
        label->setPalette(pal);
        h->addWidget(label);
        // The stretch takes the spare width, which keeps the label at its own size at the left
        // edge, where the painted line has to put its text.
        h->addStretch(1);
        col->addWidget(row);
        auto* painted = new BookmarkCardTimeHeader(text, font, QColor(0x80, 0x40, 0x20), &card);
        col->addWidget(painted);
        card.setFixedWidth(390);
        card.show();
        // Sizes are read right below, so the layout is made to run now instead of at the next turn
        // of the event loop.
        col->activate();
        EXPECT_EQ(painted->sizeHint(), row->sizeHint());
        EXPECT_EQ(painted->minimumSizeHint(), row->minimumSizeHint());
        // The two images are made at the row's size, so with unequal sizes the picture comparison
        // would say nothing; the test stops here instead.
        ASSERT_EQ(painted->size(), row->size());
        QImage a(row->size(), QImage::Format_ARGB32_Premultiplied), b(a.size(), a.format());
        a.fill(Qt::transparent);
        b.fill(Qt::transparent);
        row->render(&a);
        painted->render(&b);
        EXPECT_EQ(a, b);
    }
}

// The card's ground, painted in bands, is the two rounded boxes painted whole, wherever the
// paint starts and ends (band seams, where the corners meet the straight sides, a part exposed).
TEST(BookmarkCard, TheGroundPaintedInBandsIsTheBoxesPaintedWhole)
{
    for (const int skin : {0, 1}) {
        ScopedSkin s(skin);
        for (const char* type : {"flash", "intp"}) {
            // A flash card has a plain ground and an intp card a gradient in the light skin, so
            // the two types and two skins reach both ways of filling the box.
            ordered_json j = flashEntry(QStringLiteral("美元短线走强"));
            if (QLatin1String(type) == QLatin1String("intp"))
                j = {{"id", "2"}, {"item_id", "2"}, {"item_type", "intp"}, {"active_time", "2025-03-07 09:05:01"}, {"offset", "2"},
                     {"data", {{"id", 2}, {"interpretation", "美元短线走强"}, {"item_id", "2"}, {"item_type", "flash"}}}};
            // The low heights leave hardly any straight side between the 8 pixel corners: at 20
            // the upper box is 18 high, which leaves 2. There a band border falls close to a
            // corner.
            for (const int height : {19, 20, 21, 23, 24, 25, 97, 211, 333}) {
                // The null rectangle stands for the whole card. The others are cut to the card
                // below: the last, 300 high from y 4, keeps 15 rows on a card 19 high.
                for (const QRect exposed : {QRect(), QRect(3, 11, 200, 37), QRect(1, 4, 120, 300)}) {
                    SCOPED_TRACE(std::to_string(skin) + type + std::to_string(height) + (exposed.isNull() ? " whole" : " part"));
                    BookmarkListCard card(item(j), QString(), kCardWidth);
                    card.setFixedHeight(height);
                    const QRect area = exposed.isNull() ? card.rect() : exposed & card.rect();
                    QImage banded(card.size(), QImage::Format_ARGB32_Premultiplied), whole(banded.size(), banded.format());
                    banded.fill(Qt::white);
                    whole.fill(Qt::white);
                    // The exposed part is drawn at its own place in the image, so that it lines up
                    // with the clipped reference. With no render flags the children and the window
                    // background stay out, and just the card's own painting is compared.
                    card.render(&banded, area.topLeft(), QRegion(area), QWidget::RenderFlags());
                    {
                        QPainter p(&whole);
                        p.setClipRect(area);
                        p.setRenderHint(QPainter::Antialiasing);
                        // Drawn half a pixel inside the card's edge; an anti-aliased corner
                        // changes with the smallest shift, so the reference has to use the very
                        // same box.
                        const QRectF box = QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                        QColor shade = SkinMgr::onSurfaceLow();
                        shade.setAlphaF(0.06f);
                        p.setPen(Qt::NoPen);
                        p.setBrush(shade);
                        // The shade goes first and one pixel lower. The box painted over it is one
                        // pixel shorter than the card, so the shade shows as a thin line along the
                        // bottom.
                        p.drawRoundedRect(box.translated(0, 1), 8, 8);
                        if (QLatin1String(type) == QLatin1String("intp") && !SkinMgr::isDark()) {
                            QLinearGradient g(box.topLeft(), box.bottomRight());
                            const QRgb stops[] = {0xFFF5FBFF, 0xFFEAF6FF, 0xFFEDFCFF, 0xFFF5F5FF, 0xFFFDFFFE};
                            // Five colours from corner to corner at 0, 0.25, 0.5, 0.75 and 1. The
                            // gradient spans the whole box, so a card painted in bands must not
                            // start it afresh in each band.
                            for (int i = 0; i < 5; ++i)
                                g.setColorAt(i / 4.0, QColor::fromRgba(stops[i]));
                            p.setBrush(g);
                        } else {
                            p.setBrush(SkinMgr::surface());
                        }
                        p.drawRoundedRect(box.adjusted(0, 0, 0, -1), 8, 8);
                    }
                    EXPECT_EQ(banded, whole);
                }
            }
        }
    }
}

TEST(BookmarkCard, TheBodyFoldsAtItsLimitAndTheFlagFollowsTheEntry)
{
    const QString shortLine = QStringLiteral("短");
    const QString full = lineOf(0.97);
    struct Case { const char* name; QString text; QString marker; };
    // Five lines fit, but a fifth that fills 97% of the width gets the marker as well. The marker
    // therefore depends on the width of the last line and not just on the number of lines.
    const Case cases[] = {
        {"five with a short fifth", QStringList{shortLine, shortLine, shortLine, shortLine, shortLine}.join(QLatin1Char('\n')), {}},
        {"five with a full fifth", QStringList{shortLine, shortLine, shortLine, shortLine, full}.join(QLatin1Char('\n')), BookmarkListCard::kExpand},
        {"six", QStringList{shortLine, shortLine, shortLine, shortLine, shortLine, shortLine}.join(QLatin1Char('\n')), BookmarkListCard::kExpand},
    };
    for (const Case& c : cases) {
        BookmarkListCard card(item(flashEntry(c.text)), {}, kCardWidth);
        EXPECT_EQ(card.marker(), c.marker) << c.name;
    }
    const QString six = QStringList{shortLine, shortLine, shortLine, shortLine, shortLine, shortLine}.join(QLatin1Char('\n'));
    BookmarkListCard card(item(flashEntry(six)), {}, kCardWidth);
    card.setExpanded(true);
    EXPECT_EQ(card.marker(), BookmarkListCard::kCollapse);
    // The entry is decoded anew, so it is a different object with the same ids; the flag must go
    // by the ids, or a refreshed list would fold what the user has opened.
    card.setEntry(item(flashEntry(six)), {});
    EXPECT_TRUE(card.isExpanded()) << "the same entry keeps the flag";
    card.setExpanded(false);
    EXPECT_EQ(card.marker(), BookmarkListCard::kExpand);
    card.setExpanded(true);
    // The text is the same and just the id differs, which shows that the flag does not follow the
    // text.
    card.setEntry(item(flashEntry(six, "2")), {});
    EXPECT_FALSE(card.isExpanded()) << "another entry resets it";
}

TEST(BookmarkCard, ATapOnTheCollapseMarkerFoldsTheBodyAgain)
{
    const QString six = QStringList(6, QStringLiteral("短")).join(QLatin1Char('\n'));
    BookmarkListCard card(item(flashEntry(six)), {}, kCardWidth);
    // The card is shown before it unfolds, so the change runs on a live widget; the one it is
    // measured against below is unfolded without ever being shown.
    card.show();
    const int folded = card.measuredHeight();
    card.setExpanded(true);
    // A shown card unfolded measures as one made unfolded.
    BookmarkListCard unfolded(item(flashEntry(six)), {}, kCardWidth);
    unfolded.setExpanded(true);
    EXPECT_GT(card.measuredHeight(), folded);
    EXPECT_EQ(card.measuredHeight(), unfolded.measuredHeight());
    QWidget* marker = card.findChild<QWidget*>(QStringLiteral("collapseMarker"));
    ASSERT_NE(marker, nullptr);
    // The marker gets its size when the layout runs in the event loop; a click sent earlier would
    // aim at the centre of an empty rectangle.
    QTRY_VERIFY(marker->isVisible() && !marker->size().isEmpty());
    QTest::mouseClick(marker, Qt::LeftButton, {}, marker->rect().center());
    // The fold is waited for instead of read straight after the click, so the card is free to fold
    // at a later turn of the loop.
    QTRY_VERIFY(!card.isExpanded());
    EXPECT_EQ(card.marker(), BookmarkListCard::kExpand);
}

TEST(BookmarkCard, EachKindOfEntryHasItsBody)
{
    const ordered_json cal{{"country", "美国"}, {"name", "CPI"}, {"previous", "3.2"}, {"star", 3}};
    const ordered_json otherCal{{"country", "欧元区"}, {"name", "GDP"}, {"previous", "0.1"}, {"actual", "0.3"}, {"star", 2}};
    struct Case { const char* name; ordered_json entry; const char* kind; bool header; };
    // The kind follows the exact item_type: "Flash" with a capital falls to the raw body, as does
    // a calendar whose type is no number. An empty text gives the placeholder. Only the calendar
    // inside a flash goes without the card's header. The check after the loop picks the interp
    // entry by its index 5, so new cases belong after it.
    const Case cases[] = {
        {"flash", flashEntry(QStringLiteral("正文")), "flash", true},
        {"flash calendar", {{"item_type", "flash"}, {"active_time", "2025-03-07 09:05:01"}, {"data", {{"type", 1}, {"data", cal}}}}, "calendar", false},
        {"calendar 1", {{"item_id", "7"}, {"item_type", "calendar"}, {"data", {{"type", 1}, {"data", cal}}}}, "calendar", true},
        {"calendar 2", {{"item_id", "8"}, {"item_type", "calendar"}, {"data", {{"type", 2}, {"name", "议息"}}}}, "calendar", true},
        {"calendar text type", {{"item_id", "8"}, {"item_type", "calendar"}, {"data", {{"type", "x"}}}}, "raw", true},
        {"interp", {{"item_type", "interp"}, {"data", {{"interpretation", " 原油 "}}}}, "interp", true},
        {"interp empty", {{"item_type", "interp"}, {"data", {{"interpretation", ""}}}}, "placeholder", true},
        {"intp", {{"item_type", "intp"}, {"data", {{"interpretation", "## 解读\n- 要点"}}}}, "intp", true},
        {"Flash", {{"item_type", "Flash"}, {"data", {{"a", 1}}}}, "raw", true},
        {"video", {{"item_type", "video"}, {"data", {{"a", 1}}}}, "raw", true},
        {"empty flash", {{"item_type", "flash"}, {"data", {{"type", 0}}}}, "placeholder", true},
    };
    for (const Case& c : cases) {
        BookmarkListCard card(item(c.entry), {}, kCardWidth);
        EXPECT_EQ(card.bodyKind().toStdString(), c.kind) << c.name;
        EXPECT_EQ(card.hasHeader(), c.header) << c.name;
    }
    BookmarkListCard interp(item(cases[5].entry), {}, kCardWidth);
    // The spaces round " 原油 " are trimmed before the text is shown.
    EXPECT_EQ(interp.bodyText(), QStringLiteral("原油"));
}

TEST(BookmarkCard, PicturesPlaceholdersAndFooterParts)
{
    // The VIP level is written into the inner content, next to the text and picture. The entry has
    // folder_id 0, so a folder chip can come just from the label given to the card.
    auto withContent = [](ordered_json content, int vip = 0) {
        content["vip_level"] = vip;
        return item({{"id", "1"}, {"item_id", "33"}, {"item_type", "flash"}, {"hot", "火"}, {"folder_id", 0},
                     {"data", {{"type", 0}, {"data", content}}}});
    };
    BookmarkListCard noHttp(withContent({{"content", "x"}, {"pic", "ftp://a/b.png"}}), {}, kCardWidth);
    EXPECT_FALSE(noHttp.hasPicture());
    // The padded address is accepted once trimmed. No event loop runs before the check, so
    // hasPicture answers for the link and does not wait for a download.
    BookmarkListCard pic(withContent({{"content", "x"}, {"pic", " http://127.0.0.1:9/a.png "}}), QStringLiteral("宏观"), kCardWidth);
    EXPECT_TRUE(pic.hasPicture());
    EXPECT_NE(pic.folderChip(), nullptr);
    EXPECT_NE(pic.hotTag(), nullptr);
    // There is neither content nor title, so the card falls back to the placeholder; the VIP level
    // then decides whether vip_title appears above its button.
    BookmarkListCard vip(withContent({{"vip_title", "内参"}}, 1), {}, kCardWidth);
    ASSERT_NE(vip.placeholder(), nullptr);
    ASSERT_NE(vip.placeholder()->titleLabel(), nullptr) << "the VIP title at level 1";
    BookmarkListCard plain(withContent({{"vip_title", "内参"}}, 0), {}, kCardWidth);
    ASSERT_NE(plain.placeholder(), nullptr);
    EXPECT_EQ(plain.placeholder()->titleLabel(), nullptr) << "only the button below level 1";
    EXPECT_EQ(BookmarkVipUnlockPlaceholder::titleWeight(2.0), 900);
    EXPECT_EQ(BookmarkVipUnlockPlaceholder::titleWeight(1.0), 700);
    // An empty label makes no chip, while the card above with "宏观" has one for the same folder_id.
    EXPECT_EQ(plain.folderChip(), nullptr);
}

TEST(BookmarkCard, RemarkChipsOpenOnlyWebLinksElseTheVipPage)
{
    QStringList opened;
    // Pages that would open in a window are written to a list instead. The receiver is a singleton
    // and the lambda holds a reference to this local list, so it is taken out again before the
    // test ends.
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { opened << url; });
    const BookmarkListItemModel e = item({{"item_id", "33"}, {"item_type", "flash"},
        {"data", {{"type", 0}, {"data", {{"content", "x"}}}, {"remark", {
            {{"id", 1}, {"title", ""}, {"link", "https : / / a.b/ c"}},
            {{"id", 2}, {"title", "锁"}, {"link", "https://a.b/lock"}, {"lock", true}},
            {{"id", 3}, {"title", "脚本"}, {"link", "javascript:alert(1)"}}}}}}});
    BookmarkListCard card(e, {}, kCardWidth);
    EXPECT_EQ(card.remarkChips(), (QStringList{QStringLiteral("链接 >"), QStringLiteral("锁 >"), QStringLiteral("脚本 >")}));
    card.tapRemark(0);
    card.tapRemark(1);
    card.tapRemark(2);
    OpenWebViewMag::instance().setMiniWindowOpener({});
    // Three taps open two pages: the first link with its spaces removed, then the payment page.
    // Neither the locked remark's own link nor the javascript one reaches the opener.
    ASSERT_EQ(opened.size(), 2) << opened.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(opened[0], QStringLiteral("https://a.b/c"));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/vip_payment/index.html#/pc?p=desktop"))) << opened[1].toStdString();
}

TEST(BookmarkFolderEdit, TheAllFolderIsNeverTickedAndBusyLocksEverything)
{
    // Id 0 marks the folder that stands for all bookmarks; the controller tells it by the id, so
    // its name does not matter.
    FlashBookmarkFolderEditController c(named({{0, "所有"}, {1, "甲"}, {2, "乙"}, {3, "丙"}}));
    c.toggleFolder(0);
    EXPECT_TRUE(c.selection().isEmpty());
    c.toggleFolder(3);
    c.toggleFolder(1);
    // The order of ticking is kept, not sorted by id or place. Deletion later sends its requests
    // in this order.
    EXPECT_EQ(c.selectedIdsForDelete(), (QList<qint64>{3, 1})) << "in tick order";
    EXPECT_TRUE(c.canDelete());
    // With some folders ticked, the first call completes the selection and the second clears it.
    // "All" means the real folders: it is reached while folder 0 stays unticked.
    c.toggleAll();
    EXPECT_TRUE(c.isAllSelected());
    EXPECT_FALSE(c.isSelected(0));
    c.toggleAll();
    EXPECT_TRUE(c.selection().isEmpty());
    c.toggleFolder(2);
    // The selection is cut down to the folders that still exist; a leftover id would otherwise be
    // sent for deletion.
    c.setFolders(named({{0, "所有"}, {1, "甲"}}));
    EXPECT_TRUE(c.selection().isEmpty()) << "a vanished folder leaves the selection";
    c.toggleFolder(1);
    // While a request runs, ticks are ignored instead of queued: folder 1 stays ticked after
    // another toggle, and deletion is off although something is selected.
    c.setBusy(true);
    c.toggleFolder(1);
    c.toggleAll();
    EXPECT_EQ(c.selection(), QList<qint64>{1});
    EXPECT_FALSE(c.canDelete());
    EXPECT_FALSE(c.toggleAllEnabled());
    // With no folder besides the all folder there is nothing to tick, so the button is off.
    FlashBookmarkFolderEditController only(named({{0, "所有"}}));
    EXPECT_FALSE(only.toggleAllEnabled());
}

TEST_F(BookmarkSimTest, ReorderingKeepsTheAllFolderOnTopAndStoresTheOrderHere)
{
    const auto folders = named({{0, "所有书签"}, {1, "A"}, {2, "B"}, {3, "C"}});
    FlashBookmarkFolderEditController ctrl(folders);
    // The delete and rename callbacks are left empty; reordering does not go through them.
    FlashBookmarkFolderEditPanel panel(&ctrl, folders, {}, {}, &host);
    panel.show();
    auto order = [&] {
        QList<qint64> out;
        for (const auto& f : panel.rows())
            out << f.id;
        return out;
    };
    const int version = cache().folderListVersion();
    // The arguments are places in the list, not folder ids. Place 3 holds C, and target 0 belongs
    // to the all folder, so C lands right below it at place 1.
    panel._onReorder(3, 0);
    EXPECT_EQ(order(), (QList<qint64>{0, 3, 1, 2}));
    // The stored order leaves folder 0 out, since its place is fixed.
    EXPECT_EQ(corekit::LocalStorageUtil::getData(BookmarkFolderOrderMag::kKey), ordered_json::array({3, 1, 2}));
    // One move raises the version by exactly one.
    EXPECT_EQ(cache().folderListVersion(), version + 1);
    // Place 1 now holds folder 3, so moving it past the end brings back the order 0, 1, 2, 3.
    panel._onReorder(1, 9);
    EXPECT_EQ(order(), (QList<qint64>{0, 1, 2, 3})) << "past the end is last";
    panel._onReorder(0, 3);
    EXPECT_EQ(order(), (QList<qint64>{0, 1, 2, 3})) << "the all folder does not move";
    ctrl.setBusy(true);
    // Place 3 could move to 1 at any other time; here the busy flag alone stops it.
    panel._onReorder(3, 1);
    EXPECT_EQ(order(), (QList<qint64>{0, 1, 2, 3})) << "nothing moves while busy";
    EXPECT_TRUE(sim.routes().callsOf(sim::BookmarkService::servedRoutes()).isEmpty()) << "the order is never sent";
    ctrl.setBusy(false);
    // By hand: press C's handle, let go over the top row.
    panel.resize(414, FlashBookmarkFolderEditPanel::kHeight);
    // The rows need their geometry from the layout before points can be mapped between them.
    QTest::qWait(30);
    QWidget* handle = panel.rowWidget(3)->findChild<QWidget*>(QStringLiteral("dragHandle"));
    ASSERT_NE(handle, nullptr);
    QTest::mousePress(handle, Qt::LeftButton);
    // Mouse positions count from the widget that receives them, so a point in the top row is
    // mapped up to the panel and then down into the handle. It lies above the handle, as in a real
    // drag.
    const QPoint overTop = handle->mapFrom(&panel, panel.rowWidget(0)->mapTo(&panel, QPoint(10, 5)));
    QWidget* lifted = panel.rowWidget(3);
    // Taken after the press and before the move, so the comparison below shows the effect of the
    // move alone.
    const int restY = lifted->y();
    // A move has no button of its own, but the left one must be among those held, as it is in the
    // middle of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(overTop), QPointF(handle->mapToGlobal(overTop)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    EXPECT_LT(lifted->y(), restY) << "the lifted row follows the pointer";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, overTop);
    // Dropping on the top row gives the same result as the direct call with target 0: the folder
    // stops below the all folder.
    EXPECT_EQ(order(), (QList<qint64>{0, 3, 1, 2}));
    auto* dimmed = panel.rowWidget(0);
    ASSERT_NE(dimmed, nullptr);
    EXPECT_FALSE(dimmed->property("selectable").toBool());
}

TEST_F(BookmarkSimTest, RenamingSendsOnlyANewNameAndDeletingGoesOneByOneThenFetchesOnce)
{
    // The folders are put straight into the simulator's store, so no create request shows up among
    // the recorded calls.
    sim.bookmarks().store(QStringLiteral("ua")).folders = {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}};
    // An optional, so that "no reply yet" stays apart from a reply with no folders.
    std::optional<QList<BookmarkFolderModel>> folders;
    cache().getFolderList(&host, [&](auto f, QString) { folders = f; });
    QTRY_VERIFY_WITH_TIMEOUT(folders.has_value(), 5000);
    FlashBookmarkFolderEditController ctrl(*folders);
    int renames = 0;
    // The panel does not send requests itself. It calls these two functions, which pass the ids or
    // the name to the action bar's statics and hand back done, so that the panel learns when to
    // leave its busy state.
    FlashBookmarkFolderEditPanel panel(
        &ctrl, *folders,
        [](QList<qint64> ids, std::function<void(bool)> done) { FlashBookmarkFolderActionBar::deleteFolders(ids, &cache(), done); },
        [&](qint64 id, QString name, std::function<void(bool)> done) {
            // Counted where the panel hands over, so a name that the panel itself discards leaves
            // the count alone.
            ++renames;
            FlashBookmarkFolderActionBar::renameFolder(id, name, &cache(), done);
        },
        &host);
    panel.resize(414, FlashBookmarkFolderEditPanel::kHeight);
    panel.show();
    // Looked up on each use, since a new dialog brings a new input; null means that no name dialog
    // is open.
    auto editDialog = [&] { return host.findChild<QLineEdit*>(QStringLiteral("folderNameInput")); };
    // " A " equals the old name once trimmed, so Save is enabled yet nothing is sent. The blank
    // name disables Save.
    for (const QString& name : {QStringLiteral(" A "), QStringLiteral("   ")}) {
        panel._renameFolder(1);
        QLineEdit* input = editDialog();
        ASSERT_NE(input, nullptr);
        auto* save = host.findChild<BookmarkFillButton*>(QStringLiteral("confirmName"));
        input->setText(name);
        EXPECT_EQ(save->isEnabled(), !name.trimmed().isEmpty());
        QTest::keyClick(input, Qt::Key_Return);
        // If Return left the dialog open, a tap outside closes it, so that the next round does not
        // find the old input.
        if (auto* d = host.findChild<OverlayDialog*>(); d && d->isInserted())
            d->tapOutside();
        QTRY_VERIFY_WITH_TIMEOUT(editDialog() == nullptr, 2000);
    }
    EXPECT_EQ(renames, 0) << "an unchanged or blank name sends nothing";
    panel._renameFolder(1);
    // Setting a longer text cuts it to the limit, so the limit holds for text put in as a whole
    // and not just for typed characters.
    editDialog()->setText(QStringLiteral("研究研究研究研究研究研究研究研究研究研究研究"));
    EXPECT_EQ(editDialog()->text().size(), BookmarkDialogs::kMaxNameLength);
    editDialog()->setText(QStringLiteral(" 研究 "));
    QTest::keyClick(editDialog(), Qt::Key_Return);
    // Both parts are needed: the panel is also idle before the request starts, and the count goes
    // up before the reply is in.
    QTRY_VERIFY_WITH_TIMEOUT(!ctrl.busy() && renames == 1, 5000);
    // The row shows the trimmed name that was sent, not the text as typed. It is at place 1, below
    // the all folder.
    QTRY_VERIFY_WITH_TIMEOUT(panel.rows().value(1).name == QStringLiteral("研究"), 5000);

    // The calls so far are dropped, so the list compared below holds just what the deletion sends.
    sim.routes().clearCalls(sim::BookmarkService::servedRoutes());
    ctrl.toggleFolder(3);
    ctrl.toggleFolder(1);
    ctrl.toggleFolder(2);
    panel._deleteSelected();
    auto* d = host.findChild<QAbstractButton*>(QStringLiteral("confirmButton"));
    ASSERT_NE(d, nullptr);
    d->click();
    // One row is left, the all folder. Waiting for the panel to be idle as well makes sure that
    // the final fetch is over.
    QTRY_VERIFY_WITH_TIMEOUT(panel.rows().size() == 1 && !ctrl.busy(), 5000);
    QStringList bodies;
    for (const sim::HttpCall& c : sim.routes().callsOf(sim::BookmarkService::servedRoutes()))
        bodies << c.path + QLatin1Char(' ') + QString::fromUtf8(c.body);
    // The deletes go in tick order 3, 1, 2, and a single folder request follows the last of them;
    // fetching after each delete would show up here as extra lines.
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("/v1/bookmark-folder/delete {\"id\":3}"),
                                   QStringLiteral("/v1/bookmark-folder/delete {\"id\":1}"),
                                   QStringLiteral("/v1/bookmark-folder/delete {\"id\":2}"), QStringLiteral("/v1/bookmark-folders ")}));
    EXPECT_TRUE(ctrl.selection().isEmpty());
}

TEST(BookmarkFolderStrip, TheAllButtonGridAndIcons)
{
    QWidget host;
    host.resize(414, 400);
    // Folders with ids 0 to n - 1, so place and id agree, and folder 0 is the all folder.
    auto make = [&](int n) {
        QList<BookmarkFolderModel> f;
        for (int i = 0; i < n; ++i)
            f << BookmarkFolderModel{i, QStringLiteral("夹%1").arg(i), 0};
        return f;
    };
    qint64 picked = -1;
    FlashBookmarkFolderRow six(make(6), false, 0, [&](qint64 id) { picked = id; }, &host);
    // Six folders do without the button and seven bring it, so the border lies between these two.
    EXPECT_FALSE(six.hasAllToggle());
    FlashBookmarkFolderRow seven(make(7), false, 0, {}, &host);
    EXPECT_TRUE(seven.hasAllToggle());
    FlashBookmarkFolderRow twelve(make(12), false, 0, [&](qint64 id) { picked = id; }, &host);
    twelve.resize(382, FlashBookmarkFolderRow::kRowHeight);
    EXPECT_TRUE(twelve.hasAllToggle());
    EXPECT_EQ(twelve.tileIcon(11), QStringLiteral("assets/svg/floder_0.svg"));
    EXPECT_TRUE(twelve.isTileSelected(0));
    twelve.setExpanded(true);
    // The height aimed at is known as soon as the strip expands, with no need to wait for the
    // widget to grow.
    EXPECT_GT(twelve.targetHeight(), FlashBookmarkFolderRow::kRowHeight);
    // The callback gets the folder's id, and the grid closes in the same call, since both are
    // checked at once.
    twelve.pick(5);
    EXPECT_EQ(picked, 5);
    EXPECT_FALSE(twelve.isExpanded()) << "a pick in the grid collapses it";
    // While loading with no folders there are no tiles, not even one for the all folder.
    FlashBookmarkFolderRow loading({}, true, 0, {}, &host);
    EXPECT_EQ(loading.tileCount(), 0);
}

TEST_F(BookmarkSimTest, MyBookmarksOverACachedListSendsNoFolderRequestAndAChipTwiceGoesBackToAll)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // The call returns the sliding frame; the bookmark panel itself is found as a child of the
    // host. Closing goes through the frame.
    auto* first = FlashBookmarkPopupPanel::open(&host);
    ASSERT_NE(first, nullptr);
    auto* panel = host.findChild<FlashBookmarkPopupPanel*>();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoadingFolders() && panel->listArea()->mode() == QStringLiteral("list"), 5000);
    EXPECT_EQ(paths().first(), QStringLiteral("/v1/bookmark-folders")) << "with no cache the folders come first";
    first->close();
    // The closed panel stays a child of the host for a while. Opening the next one earlier could
    // make findChild return the old panel.
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<FlashBookmarkPopupPanel*>() == nullptr, 3000);

    sim.routes().clearCalls(sim::BookmarkService::servedRoutes());
    FlashBookmarkPopupPanel::open(&host);
    panel = host.findChild<FlashBookmarkPopupPanel*>();
    QTRY_VERIFY_WITH_TIMEOUT(panel->listArea()->mode() == QStringLiteral("list") && !lists().isLoading(0), 5000);
    // The second opening sends one request: the folders come from the cache, while the list's
    // first page is fetched again.
    EXPECT_EQ(paths(), QStringList{QStringLiteral("/v1/bookmarks")}) << "the cached folders and a fresh first page";
    EXPECT_EQ(panel->folderRow()->tileCount(), 3);
    // Rows start at an estimate; each row in view ends as tall as its card.
    auto rowsFitTheirCards = [&] {
        const QStringList keys = panel->listArea()->keys();
        return std::all_of(keys.begin(), keys.end(), [&](const QString& k) {
            BookmarkListCard* c = panel->listArea()->card(k);
            // A row is 12 pixels taller than its card, which is the gap between cards. A row out
            // of view has no card and is passed over.
            return !c || panel->listArea()->list()->rowRect(k).height() == c->measuredHeight() + 12;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(rowsFitTheirCards(), 3000);
    const QString firstKey = panel->listArea()->keys().first();
    const BookmarkListItemModel e = lists().state().items.first();
    EXPECT_EQ(panel->listArea()->folderLabelFor(e), QStringLiteral("宏观"));
    BookmarkListItemModel lost = e;
    // The folder id is in no folder of the list, so the label is made from the number: 44 gives
    // "书签44".
    lost.folderId = 44;
    EXPECT_EQ(panel->listArea()->folderLabelFor(lost), QStringLiteral("书签44"));
    // A real tap on a tile: the strip is made again under the pointer.
    QTest::mouseClick(panel->folderRow()->tile(1), Qt::LeftButton);
    QTest::qWait(20);
    // The panel takes on the choice first; the controller's current folder is checked after the
    // load has settled.
    EXPECT_EQ(panel->selectedFolderId(), 1);
    settle(1);
    EXPECT_EQ(lists().currentFolderId(), 1);
    EXPECT_TRUE(panel->listArea()->folderLabelFor(e).isEmpty()) << "no folder label inside a folder";
    panel->folderRow()->pick(1);
    EXPECT_EQ(panel->selectedFolderId(), 0) << "the chosen chip again goes back to all bookmarks";
    (void)firstKey;
}

// The lists of two folders key their rows alike (by place): a row that another folder's
// entry takes is as tall as the card made for that entry, not as the one it had before.
TEST_F(BookmarkSimTest, RowsAreAsTallAsTheirCardsAfterAnotherFolderIsChosen)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    // A window larger than the fixture's brings more rows into view, so more cards have to change
    // entries.
    host.resize(1000, 800);
    FlashBookmarkPopupPanel::open(&host);
    auto* panel = host.findChild<FlashBookmarkPopupPanel*>();
    BookmarkListArea* area = panel->listArea();
    QTRY_VERIFY_WITH_TIMEOUT(area->mode() == QStringLiteral("list") && !lists().isLoading(0), 5000);
    // Keys go by place and look alike in both folders, so a matching key proves nothing by itself.
    // The controller must be on the folder, the keys must match its items in number, and each card
    // must hold the entry of its own row.
    auto rowsFitTheirCards = [&](qint64 folder) {
        const QStringList keys = area->keys();
        const QList<BookmarkListItemModel> items = lists().state().items;
        return lists().currentFolderId() == folder && keys.size() == items.size()
            && std::all_of(keys.begin(), keys.end(), [&](const QString& k) {
                   BookmarkListCard* c = area->card(k);
                   return !c || (BookmarkListArea::keyOf(c->entry()) == k && area->list()->rowRect(k).height() == c->measuredHeight() + 12);
               });
    };
    // Just for the failure message: key, item, and the row's and card's heights side by side show
    // which row kept an old height.
    auto rowHeights = [&] {
        QStringList out;
        for (const QString& k : area->keys())
            if (BookmarkListCard* c = area->card(k))
                out << QStringLiteral("%1:%2 row %3 card %4").arg(k, c->entry().itemId).arg(area->list()->rowRect(k).height()).arg(c->measuredHeight() + 12);
        return out.join(QStringLiteral(", "));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsFitTheirCards(0); }, 3000)) << rowHeights().toStdString();
    // "宏观" and back: the rows in view change entries both ways.
    for (qint64 folder : {qint64(1), qint64(0), qint64(2)}) {
        SCOPED_TRACE(folder);
        panel->selectFolder(folder);
        settle(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowsFitTheirCards(folder); }, 3000)) << rowHeights().toStdString();
    }
}

TEST_F(BookmarkSimTest, TheCardsRemoveAfterDeleteLeavesEveryOpenListAndASecondTapWhileBusyDoesNothing)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    FlashBookmarkPopupPanel::open(&host);
    auto* panel = host.findChild<FlashBookmarkPopupPanel*>();
    QTRY_VERIFY_WITH_TIMEOUT(panel->listArea()->mode() == QStringLiteral("list") && !lists().isLoading(0), 5000);
    // A second panel on folder 1, outside the host, is fed by the same list controller. The entry
    // to be removed is in both lists, though its key may differ between them.
    BookmarkFolderPopupPanel folder(1);
    folder.resize(414, BookmarkFolderPopupPanel::kHeight);
    folder.show();
    settle(1);
    const QString key = panel->listArea()->keys().first();
    ASSERT_TRUE(folder.listArea()->keys().contains(QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(panel->listArea()->card(key) != nullptr, 3000);
    BookmarkListCard* card = panel->listArea()->card(key);
    EXPECT_EQ(card->entry().itemId, QStringLiteral("90001"));

    // "取消" changes nothing.
    card->tapRemove();
    auto* dialog = host.findChild<OverlayDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->close(DialogResult::cancel);
    // The short wait gives a request sent by mistake time to reach the simulator before its
    // absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(paths().contains(QStringLiteral("/v1/bookmark/deactivate")));

    // The late reply keeps the request open long enough to see the busy state and to tap a second
    // time within it.
    sim.routes().setDelay(sim::BookmarkService::servedRoutes(), 200);
    card->tapRemove();
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<OverlayDialog*>() != nullptr, 2000);
    host.findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(card->isBusy(), 2000);
    // While the card is busy the tap must not even ask, as a second answer would send the same
    // removal again.
    card->tapRemove();
    QTest::qWait(30);
    EXPECT_EQ(host.findChild<OverlayDialog*>(), nullptr) << "no second question while busy";
    QTRY_VERIFY_WITH_TIMEOUT(!panel->listArea()->keys().contains(key), 5000);
    // One reply clears the entry from both panels; the second one was not touched and did not ask
    // for it.
    EXPECT_FALSE(folder.listArea()->keys().contains(QStringLiteral("1")));
    // The cancelled question and the tap while busy add nothing, so three taps lead to one
    // request.
    EXPECT_EQ(paths().count(QStringLiteral("/v1/bookmark/deactivate")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(toast(QStringLiteral("已取消收藏")) != nullptr, 2000);
}

TEST_F(BookmarkSimTest, SnapshotsOfTheBookmarkScreensInBothSkins)
{
    sim.bookmarks().seed(QStringLiteral("ua"));
    for (int skin : {0, 1}) {
        ScopedSkin scoped(skin);
        const char* tag = skin ? "dark" : "light";
        // The cache outlives the skin change; emptied, it makes each skin start with the same
        // loads.
        cache().clearForTests();
        // At 414 the panel fills the window, at 1280 it takes part of it; its width is 414 in
        // both.
        for (int width : {414, 1280}) {
            host.resize(width, 820);
            auto* slide = FlashBookmarkPopupPanel::open(&host);
            auto* panel = host.findChild<FlashBookmarkPopupPanel*>();
            QTRY_VERIFY_WITH_TIMEOUT(panel->listArea()->mode() == QStringLiteral("list") && !lists().isLoading(0), 5000);
            // The panel slides in, and a picture taken on the way would show it at a chance
            // position.
            QTRY_VERIFY(testkit::animationsSettled(&host));
            const QImage shot = testkit::grabSnapshot(&host, QStringLiteral("bookmarks_panel_%1_%2").arg(width).arg(QLatin1String(tag)));
            const QRect area = testkit::areaOf(&host, panel);
            EXPECT_EQ(slide->panelWidth(), 414);
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), QRect(area.left(), area.top(), area.width(), 80)));
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, panel->folderRow())));
            EXPECT_GE(panel->listArea()->list()->rowWidgetCount(), 3);
            // The first key may have no card at the moment, since cards exist for rows in view;
            // the checks on it are then left out.
            if (auto* card = panel->listArea()->card(panel->listArea()->keys().first())) {
                const QRect c = testkit::areaOf(&host, card);
                EXPECT_LE(c.right(), area.right()) << "the card fits the panel";
                EXPECT_TRUE(testkit::readsOn(shot, c));
            }
            slide->close();
            QTRY_VERIFY_WITH_TIMEOUT(host.findChild<FlashBookmarkPopupPanel*>() == nullptr, 3000);
        }
        host.resize(900, 820);

        // Every card kind, laid one under another on the panel's ground.
        {
            BookmarkListController& c = lists();
            c.refresh();
            settle();
            // The first page is settled before more is asked for. The two pages together hold the
            // 14 entries counted below.
            c.loadMore();
            settle();
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            QPalette pal = sheet.palette();
            pal.setColor(QPalette::Window, SkinMgr::popUpColor());
            sheet.setPalette(pal);
            auto* col = new QVBoxLayout(&sheet);
            col->setSpacing(12);
            col->setContentsMargins(16, 16, 16, 16);
            int n = 0;
            for (const auto& e : c.state().items) {
                auto* card = new BookmarkListCard(e, e.folderId ? QStringLiteral("宏观") : QString(), kCardWidth, &sheet);
                // The sheet has no list to size its rows, so each card is fixed at the height it
                // measures for itself.
                card->setFixedHeight(card->measuredHeight());
                col->addWidget(card);
                ++n;
            }
            sheet.resize(414, sheet.sizeHint().height());
            const QImage shot = testkit::grabSnapshot(&sheet, QStringLiteral("bookmarks_cards_%1").arg(QLatin1String(tag)));
            EXPECT_EQ(n, 14);
            // The image counts device pixels and the area logical ones, so the height is divided
            // by the ratio. At ratio 2 an image 4000 high covers 2000. The strip checked is the 16
            // pixel left margin, which no card covers.
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), QRect(0, 0, 16, shot.height() / int(shot.devicePixelRatio()))));
            for (auto* card : sheet.findChildren<BookmarkListCard*>())
                EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&sheet, card))) << card->entry().itemId.toStdString();
        }

        // The list's other states and the grid.
        {
            QWidget page;
            page.resize(414, 700);
            auto* col = new QVBoxLayout(&page);
            // The three cached folders and six more make nine tiles, enough for the strip to have
            // its grid.
            FlashBookmarkFolderRow grid(cache().cachedFolderList().value_or(QList<BookmarkFolderModel>{}) + named({{3, "美股"}, {4, "原油"}, {5, "黄金"}, {6, "外汇二"}, {7, "数据"}, {8, "央行"}}), false, 4, {}, &page);
            col->addWidget(&grid);
            grid.setExpanded(true);
            QTRY_VERIFY(testkit::animationsSettled(&host));
            auto* error = new BookmarkErrorBox(QStringLiteral("Unsupported response type: null"), {}, &page);
            col->addWidget(error);
            auto* spinner = new BookmarkSpinnerBox(120, &page);
            col->addWidget(spinner);
            page.setAutoFillBackground(true);
            QPalette pal = page.palette();
            pal.setColor(QPalette::Window, SkinMgr::popUpColor());
            page.setPalette(pal);
            const QImage shot = testkit::grabSnapshot(&page, QStringLiteral("bookmarks_grid_error_%1").arg(QLatin1String(tag)));
            EXPECT_EQ(grid.tileCount(), 9);
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&page, error)));
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&page, &grid)));
            // The grid is a local object, while the other two widgets belong to the page, so it
            // leaves the layout and its parent before the block ends.
            col->removeWidget(&grid);
            grid.setParent(nullptr);
        }

        // The empty view, the picker, the edit panel and the single folder, in their popups.
        {
            // Folder 2 is answered with an empty page; nullopt leaves the other folders to the
            // simulator's own data.
            sim.bookmarks().pageOverride = [](qint64 folder, const QString&) -> std::optional<ordered_json> {
                return folder == 2 ? std::optional<ordered_json>(ordered_json::array()) : std::nullopt;
            };
            CommonPopupPanel::Options o;
            o.title = QStringLiteral("外汇");
            o.fWidth = 414;
            auto* popup = CommonPopupPanel::push(&host, new BookmarkFolderPopupPanel(2), o);
            QTRY_VERIFY_WITH_TIMEOUT(host.findChild<BookmarkFolderPopupPanel*>()->listArea()->mode() == QStringLiteral("empty"), 5000);
            QTest::qWait(100);
            const QImage shot = testkit::grabSnapshot(&host, QStringLiteral("bookmarks_folder_empty_%1").arg(QLatin1String(tag)));
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, host.findChild<QLabel*>(QStringLiteral("emptyText")))));
            popup->hidePanel();
            sim.bookmarks().pageOverride = {};
            QTRY_VERIFY(testkit::animationsSettled(&host));

            // The actions object is a temporary that is gone after this statement; the picker
            // stays because it belongs to the host.
            BookmarkActions(&host, QStringLiteral("90002"), QStringLiteral("flash"), {}, {}).showBookmarkFolderPicker();
            // The picker may exist before its folders have come in, so both its presence and the
            // end of loading are waited for.
            QTRY_VERIFY_WITH_TIMEOUT(host.findChild<BookmarkFolderPickerPanel*>() && !host.findChild<BookmarkFolderPickerPanel*>()->isLoading(), 5000);
            QTest::qWait(100);
            auto* picker = host.findChild<BookmarkFolderPickerPanel*>();
            const QImage pick = testkit::grabSnapshot(&host, QStringLiteral("bookmarks_picker_%1").arg(QLatin1String(tag)));
            EXPECT_EQ(picker->height(), BookmarkFolderPickerPanel::kHeight);
            EXPECT_TRUE(testkit::readsOn(pick, testkit::areaOf(&host, picker->rowWidget(0))));
            // Hidden panels can still be children of the host, so all of them are told to hide
            // instead of guessing which one is open.
            for (auto* p : host.findChildren<CommonPopupPanel*>())
                p->hidePanel();
            QTRY_VERIFY(testkit::animationsSettled(&host));

            auto* bar = new FlashBookmarkFolderActionBar(true, &host);
            bar->show();
            bar->_onEditFolder();
            QTRY_VERIFY_WITH_TIMEOUT(host.findChild<FlashBookmarkFolderEditPanel*>() != nullptr, 5000);
            auto* edit = host.findChild<FlashBookmarkFolderEditPanel*>();
            QTest::qWait(100);
            const QImage editShot = testkit::grabSnapshot(&host, QStringLiteral("bookmarks_edit_%1").arg(QLatin1String(tag)));
            EXPECT_EQ(edit->height(), FlashBookmarkFolderEditPanel::kHeight);
            EXPECT_TRUE(testkit::readsOn(editShot, testkit::areaOf(&host, edit->rowWidget(1))));
            // Nothing is ticked in a freshly opened panel, so there is nothing to delete yet.
            EXPECT_FALSE(edit->deleteButton()->isEnabled());
            for (auto* p : host.findChildren<CommonPopupPanel*>())
                p->hidePanel();
            delete bar;
            QTRY_VERIFY(testkit::animationsSettled(&host));
        }

        // The four dialogs.
        const struct { const char* name; std::function<void()> open; } dialogs[] = {
            {"delete_bookmark", [&] { BookmarkActions::showDeactivateConfirmDialog(&host, {}); }},
            {"delete_folder", [&] {
                 BookmarkDialogs::confirm(&host, QStringLiteral("删除文件夹"), QStringLiteral("你的书签仍会保存在“所有书签”文件夹中"),
                                          QStringLiteral("删除"), QColor::fromRgba(0xFFD83A4A), {});
             }},
            {"create_folder", [&] {
                 BookmarkDialogs::nameInput(&host, {QStringLiteral("创建文件夹"), QStringLiteral("请输入文件夹名称"), {}, QStringLiteral("创建"), false}, {});
             }},
            {"edit_folder", [&] {
                 BookmarkDialogs::nameInput(&host, {QStringLiteral("编辑文件夹"), QStringLiteral("请输入新名称"), QStringLiteral("宏观"), QStringLiteral("保存"), true}, {});
             }},
        };
        // The dialogs are opened one at a time and each has to be gone before the next, because
        // findChild would otherwise return the one that is closing.
        for (const auto& d : dialogs) {
            d.open();
            auto* dialog = host.findChild<OverlayDialog*>();
            ASSERT_NE(dialog, nullptr) << d.name;
            QTest::qWait(50);
            const QImage shot = testkit::grabSnapshot(&host, QStringLiteral("bookmarks_dialog_%1_%2").arg(QLatin1String(d.name), QLatin1String(tag)));
            const QRect card = testkit::areaOf(&host, dialog->card());
            // The card may be 360 wide; 2 more pixels are allowed for the mapped area.
            EXPECT_LE(card.width(), 360 + 2) << d.name;
            // The area is drawn in by 4 pixels on each side, so the card's edge does not count
            // towards its ground.
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), card.adjusted(4, 4, -4, -4))) << d.name;
            EXPECT_TRUE(testkit::readsOn(shot, card)) << d.name;
            dialog->close(DialogResult::dismiss);
            QTRY_VERIFY_WITH_TIMEOUT(host.findChild<OverlayDialog*>() == nullptr, 2000);
        }
    }
}

TEST(BookmarkHotColours, LevelsTakeThePaletteAndAnythingElseTheAccent)
{
    for (int skin : {0, 1}) {
        ScopedSkin scoped(skin);
        const SkinPalette& p = SkinMgr::palette();
        EXPECT_EQ(BookmarkHotStyle::background(QStringLiteral("沸")).rgba(), p.hot3Light.rgba()) << skin;
        QColor accent = p.primary;
        // An empty or unknown level takes the primary colour, at 0.2 opacity for the ground and
        // 0.75 for the text. Colours are compared through rgba(), at 8 bits a channel, so finer
        // rounding of the opacity does not matter.
        accent.setAlphaF(0.2f);
        EXPECT_EQ(BookmarkHotStyle::background(QString()).rgba(), accent.rgba()) << skin;
        accent.setAlphaF(0.75f);
        EXPECT_EQ(BookmarkHotStyle::foreground(QStringLiteral("新")).rgba(), accent.rgba()) << skin;
        // This text colour is fixed and does not change with the skin.
        EXPECT_EQ(BookmarkHotStyle::foreground(QStringLiteral("爆")).rgba(), QColor::fromRgba(0xFFE24034).rgba()) << skin;
        // In the dark skin these levels share one ground, so there the text colour has to tell
        // them apart.
        if (skin == 1) {
            for (const char* level : {"火", "热", "爆"})
                EXPECT_EQ(BookmarkHotStyle::background(QString::fromUtf8(level)).rgba(), p.hot3Light.rgba()) << level;
        }
    }
    // The skin is back at index 0 once the loop's ScopedSkin is gone; this level has a light
    // ground of its own there, unlike in the dark skin.
    EXPECT_EQ(BookmarkHotStyle::background(QStringLiteral("火")).rgba(), QColor::fromRgba(0xFFFFFAE2).rgba());
}

TEST(BookmarkCard, ThePlaceholderAndTheFolderChipOpenWhatTheyShould)
{
    QStringList opened;
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString&, const QString& url) { opened << url; });
    // The first placeholder has no item id and the second one does. Both lead to a page, the blank
    // one to the plain payment address.
    BookmarkVipUnlockPlaceholder blank({}, {});
    blank.tap();
    BookmarkVipUnlockPlaceholder withId(QStringLiteral("9"), {});
    withId.tap();
    OpenWebViewMag::instance().setMiniWindowOpener({});
    ASSERT_EQ(opened.size(), 2) << "a blank id still opens the payment page";
    EXPECT_EQ(opened[0], BookmarkVipUnlockPlaceholder::vipPageUrl());

    // Outside the fixture the test has to bring its own storage folder and cut off the services
    // before a card opens a popup, since that popup starts to load its folder.
    testkit::ScopedTestDirs dirs;
    testkit::ScopedOfflineServices offline;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    QWidget host;
    host.resize(900, 700);
    host.show();
    BookmarkListCard none(item(flashEntry(QStringLiteral("x"))), QStringLiteral("宏观"), kCardWidth, &host);
    none._showFolderPopupDesktop();
    EXPECT_EQ(host.findChild<BookmarkFolderPopupPanel*>(), nullptr) << "folder 0 opens nothing";
    // flashEntry leaves folder_id out, which decodes to 0; setting it is what makes the same kind
    // of card open a popup.
    ordered_json inFolder = flashEntry(QStringLiteral("x"));
    inFolder["folder_id"] = 3;
    BookmarkListCard card(item(inFolder), QStringLiteral("宏观"), kCardWidth, &host);
    card._showFolderPopupDesktop();
    auto* popup = host.findChild<BookmarkFolderPopupPanel*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->folderId(), 3);
    EXPECT_EQ(popup->height(), BookmarkFolderPopupPanel::kHeight);
    auto* panel = host.findChild<CommonPopupPanel*>();
    ASSERT_NE(panel, nullptr);
    // The popup takes its title from the label the card was given; no folder list has been loaded
    // here to look the name up in.
    EXPECT_EQ(panel->options().title, QStringLiteral("宏观"));
    EXPECT_EQ(panel->options().fWidth, 414);
    // The popup used the shared cache, which lives on after this test and is emptied for the next
    // one.
    BookmarkCacheMag::instance().clearForTests();
}

TEST_F(BookmarkSimTest, ARowThatComesBackIntoViewShowsTheCardMadeForItBefore)
{
    sim.bookmarks().pageOverride = [](qint64 folder, const QString& offset) -> std::optional<ordered_json> {
        // Just folder 7 is made up here. Its first page, asked for with offset "0", holds 60
        // entries and later pages are empty, so the list ends there and scrolling adds no entries.
        if (folder != 7)
            return std::nullopt;
        ordered_json list = ordered_json::array();
        if (offset == QLatin1String("0"))
            for (int i = 0; i < 60; ++i) {
                const std::string id = std::to_string(20000 + i);
                list.push_back({{"id", id}, {"item_id", id}, {"folder_id", 7}, {"item_type", "flash"},
                                {"active_time", "2025-03-07 09:05:01"}, {"offset", std::to_string(i + 1)},
                                {"data", {{"type", 0}, {"id", id}, {"data", {{"content", "原油库存意外下降，油价或继续走高。"}}}}}});
            }
        return list;
    };
    BookmarkFolderPopupPanel folder(7);
    folder.resize(414, 600);
    folder.show();
    QTRY_VERIFY_WITH_TIMEOUT(folder.listArea()->mode() == QStringLiteral("list") && !lists().isLoading(7), 5000);
    InfiniteListView* list = folder.listArea()->list();
    QTRY_VERIFY(list->rowWidgetCount() > 0);
    QScrollBar* bar = list->verticalScrollBar();
    const QString first = folder.listArea()->keys().first();
    // The pointer is kept on purpose: the check below is that this very widget returns, not one
    // that looks like it.
    BookmarkListCard* before = folder.listArea()->card(first);
    ASSERT_NE(before, nullptr);

    // Down past the first rows and back, letting the rows that left go as the loop does.
    bar->setValue(bar->maximum());
    // Widgets given to deleteLater are normally destroyed when control returns to the event loop.
    // Sending the events by hand destroys them now, so a card wrongly given up with its row would
    // really be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Counted at the bottom of the list, after the cards needed there were made, so scrolling back
    // up must not add to it.
    const int made = folder.listArea()->cardsMade();
    bar->setValue(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(folder.listArea()->card(first), before) << "the card is shown again, not made again";
    EXPECT_EQ(folder.listArea()->cardsMade(), made);
    EXPECT_TRUE(before->isVisible());
    EXPECT_EQ(before->entry().itemId, QStringLiteral("20000"));

    // Another skin makes the cards again as they come into view.
    {
        // Kept cards were drawn in the old skin's colours, so reusing them would show light cards
        // in a dark list. The count has to rise above its value from before the change.
        ScopedSkin dark(1);
        bar->setValue(bar->maximum());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bar->setValue(0);
        EXPECT_GT(folder.listArea()->cardsMade(), made);
    }
    sim.bookmarks().pageOverride = {};
}

TEST_F(BookmarkSimTest, ACardGivenAnotherEntryShowsItAtItsHeightAndARemovalActsOnIt)
{
    // Short and folding entries in turn, so a card moving to the next entry changes height.
    sim.bookmarks().pageOverride = [](qint64 folder, const QString& offset) -> std::optional<ordered_json> {
        if (folder != 7)
            return std::nullopt;
        ordered_json list = ordered_json::array();
        if (offset == QLatin1String("0"))
            for (int i = 0; i < 60; ++i) {
                const std::string id = std::to_string(30000 + i);
                // Even entries have the sentence once and odd ones six times. The number at the
                // front lets a check tell which entry a card really shows.
                const QString text = QStringLiteral("第%1条：原油库存意外下降，油价或继续走高。").arg(i).repeated(i % 2 ? 6 : 1);
                list.push_back({{"id", id}, {"item_id", id}, {"folder_id", 7}, {"item_type", "flash"},
                                {"active_time", "2025-03-07 09:05:01"}, {"offset", std::to_string(i + 1)},
                                {"data", {{"type", 0}, {"id", id}, {"data", {{"content", text.toStdString()}}}}}});
            }
        return list;
    };
    auto* folder = new BookmarkFolderPopupPanel(7, &host);
    folder->setGeometry(0, 0, 414, 600);
    folder->show();
    QTRY_VERIFY_WITH_TIMEOUT(folder->listArea()->mode() == QStringLiteral("list") && !lists().isLoading(7), 5000);
    BookmarkListArea* area = folder->listArea();
    InfiniteListView* list = area->list();
    QScrollBar* bar = list->verticalScrollBar();
    auto inView = [&] {
        QStringList keys;
        for (const QString& k : area->keys())
            if (area->card(k))
                keys << k;
        return keys;
    };
    // The offset is the place counted from 1 and the text counts from 0, so key "5" must show
    // "第4条". The row must also have taken on the height of the card's present entry.
    auto showsItsEntry = [&](const QString& k) {
        BookmarkListCard* c = area->card(k);
        return c && c->entry().offset == k && c->bodyText().startsWith(QStringLiteral("第%1条").arg(k.toInt() - 1))
            && list->rowRect(k).height() == c->measuredHeight() + 12;
    };
    // Remembers for each card the key it showed when it was first seen.
    QHash<BookmarkListCard*, QString> firstShown;
    // Steps of half the visible height leave no entry out, and each step sends some cards out of
    // view for others to use.
    for (int v = 0; v < bar->maximum(); v += list->viewport()->height() / 2) {
        bar->setValue(v);
        auto allShowTheirEntries = [&] {
            const QStringList keys = inView();
            return std::all_of(keys.cbegin(), keys.cend(), showsItsEntry);
        };
        ASSERT_TRUE(QTest::qWaitFor(allShowTheirEntries, 5000)) << inView().join(',').toStdString();
        // The inner lookup returns the key already stored for a known card, so inserting again
        // does not overwrite the first one.
        for (const QString& k : inView())
            firstShown.insert(area->card(k), firstShown.value(area->card(k), k));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cards still held without being in view are children of the area too, so this bounds those in
    // store as well as those shown.
    EXPECT_LT(area->findChildren<BookmarkListCard*>().size(), 20) << "a few cards serve the 60 entries";

    QString key;
    // Looks for a card whose first key is not its present one: a card that was handed on, which is
    // the case the removal below is about.
    for (const QString& k : inView())
        if (firstShown.value(area->card(k)) != k)
            key = k;
    ASSERT_FALSE(key.isEmpty()) << "some card in view was made for another entry";
    BookmarkListCard* card = area->card(key);
    const QString itemId = card->entry().itemId;
    // Key and id differ by the same offset: key 12 belongs to item 30011.
    EXPECT_EQ(itemId, QString::number(30000 + key.toInt() - 1));
    // Held by reference, so its size follows the calls as they come in; a copy would stay empty.
    const QList<sim::HttpCall>& removals = sim.routes().calls(QStringLiteral("/v1/bookmark/deactivate"));
    // The item id may be sent as a text or a number; both are turned into a text. Without a call
    // or the field it gives "null", which matches no id.
    auto sentId = [&] {
        const ordered_json sent = removals.isEmpty() ? ordered_json() : removals.first().json();
        const ordered_json id = sent.is_object() && sent.contains("item_id") ? sent["item_id"] : ordered_json();
        return QString::fromStdString(id.is_string() ? id.get<std::string>() : id.dump());
    };

    // The question is about the entry tapped, even if the card shows another by the answer.
    card->tapRemove();
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<QAbstractButton*>(QStringLiteral("confirmButton")) != nullptr, 2000);
    // Kept so that the card can get its own entry back after the swap; otherwise it would not
    // match its row when the removal arrives.
    const BookmarkListItemModel tapped = card->entry();
    // Stands for the list handing the card on while the question is open. The request must still
    // carry the id that was tapped, or the wrong bookmark would be removed.
    card->setEntry(lists().stateFor(7).items.first(), {});
    host.findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(removals.size(), 1, 3000);
    EXPECT_EQ(sentId(), itemId);
    card->setEntry(tapped, {});
    QTRY_VERIFY_WITH_TIMEOUT(!area->keys().contains(key), 3000);
    // The panel goes while the simulator and the host are still there.
    delete folder;
    sim.bookmarks().pageOverride = {};
}
// A card the list gives one entry after another shows each as a card made for it would,
// and keeps the widgets it has: a second round through the same kinds makes none anew
// (a calendar view takes the next value in place).
TEST(BookmarkCard, ACardGivenAnotherEntryShowsItAsAFreshCardAndKeepsItsWidgets)
{
    const ordered_json cal{{"country", "美国"}, {"name", "CPI"}, {"previous", "3.2"}, {"star", 3}};
    const ordered_json otherCal{{"country", "欧元区"}, {"name", "GDP"}, {"previous", "0.1"}, {"actual", "0.3"}, {"star", 2}};
    const QString six = QStringList(6, QStringLiteral("短")).join(QLatin1Char('\n'));
    // Adds the parts that flashEntry leaves out: a title, a level and a folder. Empty strings are
    // allowed, as in the entry with just a title.
    auto titled = [](const char* id, const char* title, const QString& content, const char* hot) {
        ordered_json j = flashEntry(content, id);
        j["hot"] = hot;
        j["folder_id"] = 3;
        j["data"]["data"]["title"] = title;
        return j;
    };
    // The outer type picks intp or interp, while the data names the flash that the answer is
    // about.
    auto answer = [](const char* id, const char* type, const char* text) {
        return ordered_json{{"id", id}, {"item_id", id}, {"item_type", type}, {"active_time", "2025-03-08 10:00:00"}, {"offset", id},
                            {"data", {{"id", 9}, {"interpretation", text}, {"item_id", id}, {"item_type", "flash"}}}};
    };
    struct Step { const char* name; ordered_json entry; QString folder; bool expanded; };
    // Neighbouring steps differ in kind, height or parts, so what one entry leaves behind, such as
    // a chip, a marker or an unfolded body, would show in the next.
    const Step steps[] = {
        {"short flash", flashEntry(QStringLiteral("美元短线走强"), "1"), {}, false},
        {"folding flash", flashEntry(six, "2"), QStringLiteral("宏观"), false},
        {"unfolded flash", flashEntry(six, "3"), {}, true},
        {"titled flash, hot, folder", titled("4", "快讯标题", QStringLiteral("原油库存意外下降"), "沸"), QStringLiteral("数据"), false},
        {"title only", titled("5", "只有标题", {}, ""), {}, false},
        {"flash calendar", {{"id", "6"}, {"item_id", "6"}, {"item_type", "flash"}, {"active_time", "2025-03-07 09:05:01"}, {"offset", "6"},
                            {"data", {{"type", 1}, {"data", cal}}}}, {}, false},
        {"another flash calendar", {{"id", "12"}, {"item_id", "12"}, {"item_type", "flash"}, {"active_time", "2025-03-08 10:15:00"},
                                    {"offset", "12"}, {"hot", "热"}, {"data", {{"type", 1}, {"data", otherCal}}}}, {}, false},
        {"calendar entry", {{"id", "13"}, {"item_id", "13"}, {"item_type", "calendar"}, {"active_time", "2025-03-09 08:30:00"},
                            {"offset", "13"}, {"data", {{"type", 1}, {"data", cal}}}}, {}, false},
        {"intp", answer("7", "intp", "## 解读\n- 就业强于预期\n- 美元短线走强"), {}, false},
        {"folding intp unfolded", answer("8", "intp", "一\n二\n三\n四\n五\n六\n七\n八"), {}, true},
        {"interp", answer("9", "interp", "原油"), {}, false},
        {"empty interp", answer("10", "interp", ""), {}, false},
        {"unknown kind", {{"id", "11"}, {"item_id", "11"}, {"item_type", "Flash"}, {"active_time", "2025-03-09 11:00:00"}, {"offset", "11"},
                          {"data", {{"a", 1}}}}, {}, false},
    };
    QWidget host;
    host.resize(2 * kCardWidth + 20, 1200);
    host.show();
    // This one card goes through all the steps and is held against a new card at each of them.
    BookmarkListCard reused(item(steps[0].entry), steps[0].folder, kCardWidth, &host);
    reused.show();
    // Widgets already given up for deletion are destroyed first, so the set holds just those the
    // card really keeps. Comparing pointers shows a replaced widget even if the number stays the
    // same.
    auto kept = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget*> all = reused.findChildren<QWidget*>();
        return QSet<QWidget*>(all.cbegin(), all.cend());
    };
    QSet<QWidget*> afterFirstRound;
    // In the first round the card may still make widgets for kinds it has not met. In the second
    // it has met them all, so nothing may be added or dropped.
    for (int round = 0; round < 2; ++round) {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.name) + (round ? " (again)" : ""));
            reused.setEntry(item(s.entry), s.folder);
            // Set in both directions: the steps have ids of their own and so start folded, and the
            // flag then follows the step.
            reused.setExpanded(s.expanded);
            BookmarkListCard fresh(item(s.entry), s.folder, kCardWidth, &host);
            fresh.setExpanded(s.expanded);
            fresh.show();
            EXPECT_EQ(reused.bodyKind(), fresh.bodyKind());
            EXPECT_EQ(reused.bodyText(), fresh.bodyText());
            EXPECT_EQ(reused.marker(), fresh.marker());
            EXPECT_EQ(reused.hasHeader(), fresh.hasHeader());
            EXPECT_EQ(reused.headerTime(), fresh.headerTime());
            EXPECT_EQ(reused.remarkChips(), fresh.remarkChips());
            EXPECT_EQ(reused.folderChip() != nullptr, fresh.folderChip() != nullptr);
            EXPECT_EQ(reused.hotTag() != nullptr, fresh.hotTag() != nullptr);
            EXPECT_EQ(reused.placeholder() != nullptr, fresh.placeholder() != nullptr);
            EXPECT_EQ(reused.hasPicture(), fresh.hasPicture());
            const int height = fresh.measuredHeight();
            // Both cards get this height next, so unequal heights would make the picture
            // comparison pointless; the test stops here.
            ASSERT_EQ(reused.measuredHeight(), height);
            // The two stand side by side with a gap of 10, so neither covers the other: 382 + 10 +
            // 382 fits the host's 784.
            reused.setGeometry(0, 0, kCardWidth, height);
            fresh.setGeometry(kCardWidth + 10, 0, kCardWidth, height);
            // Pending layouts are run before the pictures are taken; otherwise children could
            // still sit where the last entry had them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(reused.grab().toImage(), fresh.grab().toImage());
            if (round == 1) {
                // Checked after each step against the set from the end of the first round, so
                // widgets of kinds not shown at the moment have to be kept as well.
                EXPECT_EQ(kept(), afterFirstRound) << "the card's widgets are the ones it had";
            }
        }
        if (round == 0)
            afterFirstRound = kept();
    }
}
