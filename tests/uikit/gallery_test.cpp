// Builds every control of the kit in both skins and writes one snapshot per skin, with
// normal, hovered, selected and disabled looks side by side.
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/selection.h"
#include "uikit/widgets/statusviews.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "waituntil.h"

#include <QAbstractAnimation>
#include <QGridLayout>
#include <QLabel>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The colour is read from SkinMgr once, while the label is built, so the skin has to be chosen
// before the first caption is made. A caption from the other skin would keep its old colour and
// fail the contrast check at the end of the test. The label has no parent here; it gets one when
// it is put in the grid.
QLabel* caption(const QString& t)
{
    auto* l = new QLabel(t);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
    l->setPalette(pal);
    l->setFont(FontTable::uiFont(11));
    return l;
}

// Like caption(), it copies the palette, changes one role and sets it back, because palette()
// hands out a read-only reference. The colour again belongs to the skin in force at the time of
// the call.
QLabel* text(const QString& t, int px = 14)
{
    auto* l = new QLabel(t);
    l->setFont(FontTable::uiFont(px));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    l->setPalette(pal);
    return l;
}

// Sends an enter event so the control shows its hover look in the still image.
template <typename W>
W* hovered(W* w)
{
    // The event is sent straight to the widget and handled before sendEvent returns, so it can
    // live on the stack and the real pointer need not move. No leave event follows, which keeps
    // the hover look for the picture.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &e);
    return w;
}

// The parameter is the skin index: 0 is light and 1 is dark.
class Gallery : public ::testing::TestWithParam<int> {};

// The order matters: skin and loader first, then the widgets that read them, then show, hold the
// endless animations, let the finite ones finish, and only then take the picture that the checks
// at the end read.
TEST_P(Gallery, EveryControlInThisSkin)
{
    // Must come before any widget is made, since the helpers and option blocks below copy colours
    // out of SkinMgr as they run.
    SkinMgr::setSkinIndex(GetParam());
    const QString skin = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    MyCachedNetworkImage::setLoader([](const QUrl&, QObject* ctx, auto done) {
        QTimer::singleShot(0, ctx, [done] { done(false, {}); });
    });

    QWidget page;
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, SkinMgr::background());
    page.setPalette(pal);
    auto* grid = new QGridLayout(&page);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    int row = 0;
    QList<QLabel*> captions;
    // Adds one row: the caption in column 0 and the looks from column 1 on, so three looks fill
    // columns 1 to 3. The layout makes the page the parent of each widget, and the page deletes
    // them when the test ends. The captions are also kept in a list for the contrast check.
    auto add = [&](const QString& name, std::vector<QWidget*> looks) {
        captions << caption(name);
        grid->addWidget(captions.last(), row, 0);
        int col = 1;
        for (QWidget* w : looks)
            grid->addWidget(w, row, col++, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    };

    // Here the hover look is asked for through an option instead of an enter event, so hovered()
    // is not needed for this control.
    auto container = [](bool hover, bool disabled) {
        HoverLightContainer::Options o;
        o.height = 32;
        o.padding = {12, 0, 12, 0};
        // An empty action still counts as one: a container with no actions at all takes no taps,
        // as hoverwidget_test.cpp checks.
        o.onTap = [] {};
        o.bIsMouseConnected = false;
        o.bShowHover = hover;
        o.normalColor = SkinMgr::surface();
        // The disabled look comes from the fill and the text alone; setEnabled is not called.
        if (disabled)
            o.decoration = BoxStyle{.fill = SkinRole::disabled, .radii = allCorners(4)};
        return new HoverLightContainer(text(disabled ? QStringLiteral("不可用") : QStringLiteral("悬停区域")), o);
    };
    add(QStringLiteral("HoverLightContainer"), {container(false, false), container(true, false), container(false, true)});

    // Built ahead of the row because setExpanded needs a statement of its own, while the list
    // passed to add() holds only expressions.
    auto* expanded = new HoverBtn;
    expanded->setExpanded(true);
    add(QStringLiteral("HoverBtn"), {new HoverBtn, hovered(new HoverBtn), expanded});
    add(QStringLiteral("HoverText"),
        {new HoverText({14, 400, {}}, {14, 400, SkinMgr::primary()}, QStringLiteral("全部频道")),
         hovered(new HoverText({14, 400, {}}, {14, 400, SkinMgr::primary()}, QStringLiteral("全部频道")))});
    add(QStringLiteral("CustomTextButton"), {new CustomTextButton({}), hovered(new CustomTextButton({}))});

    // Selected and success are set through the options from the start, so neither look depends on
    // a click or on timing.
    auto svgButton = [](bool selected, bool success) {
        HoverSvgButton::Options o;
        o.svg = QStringLiteral("assets/svg/copy.svg");
        o.successSvg = QStringLiteral("assets/svg/success_icon.svg");
        o.size = {20, 20};
        o.normalColor = SkinMgr::onSurfaceLow();
        o.hoverColor = SkinMgr::primary();
        // A fixed colour, the same in both skins, unlike the two above it.
        o.successColor = QColor(0x2B, 0xB6, 0x73);
        o.label = QStringLiteral("复制");
        o.successLabel = QStringLiteral("已复制");
        o.isSelected = selected;
        o.isSuccess = success;
        auto* b = new HoverSvgButton(o);
        // Makes the size hint the least size, so the grid cannot squeeze the button when the row
        // is tight.
        b->setMinimumSize(b->sizeHint());
        return b;
    };
    add(QStringLiteral("HoverSvgButton"), {svgButton(false, false), svgButton(true, false), svgButton(false, true)});

    // The address defaults to an empty string, so only the network look passes one.
    auto icon = [](ImageType type, bool selected, bool done, QString url = {}) {
        HoverableSvgIcon::Options o;
        o.imageType = type;
        o.normalImage = QStringLiteral("assets/svg/log_out.svg");
        // Only the svgColor type gets a hover picture that differs from the normal one; for svg
        // and network both names are the same.
        o.hoverImage = type == ImageType::svgColor ? QStringLiteral("assets/svg/copy.svg") : QStringLiteral("assets/svg/log_out.svg");
        o.label = QStringLiteral("退出");
        o.direction = Qt::Horizontal;
        o.leadingGap = 4;
        o.isSelected = selected;
        o.bIsDone = done;
        o.networkUrl = url;
        auto* w = new HoverableSvgIcon(o);
        w->setMinimumSize(w->sizeHint());
        return w;
    };
    // The network look uses a loopback address, so even a real fetch would not leave the machine.
    add(QStringLiteral("HoverableSvgIcon"), {icon(ImageType::svg, false, false), icon(ImageType::svgColor, true, false),
                                             icon(ImageType::svg, false, true),
                                             icon(ImageType::network, false, false, QStringLiteral("http://127.0.0.1:9/x.png"))});
    add(QStringLiteral("ThemeSvgIcon"),
        {new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"),
                                             QStringLiteral("assets/svg/success_icon.svg"), {24, 24}, false, true, {}, {}),
         new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"),
                                             QStringLiteral("assets/svg/success_icon.svg"), {24, 24}, true, true, {}, {})});
    add(QStringLiteral("Tinted"), {new TintedSvgIcon(QStringLiteral("assets/svg/fail_tips.svg"), SkinMgr::primary(), {20, 20})});

    auto item = [](bool selected, bool radio, bool hover) {
        auto* w = new SelectableItem(radio ? QStringLiteral("单选项") : QStringLiteral("多选项"), selected, {}, false, {}, radio);
        w->setFixedWidth(150);
        // hovered() returns the type it was given, so both branches are SelectableItem pointers
        // and the conditional compiles.
        return hover ? hovered(w) : w;
    };
    add(QStringLiteral("SelectableItem"), {item(false, false, false), item(true, false, false), item(false, false, true), item(true, true, false)});
    auto* list = new SelectableListColumn({QStringLiteral("最新"), QStringLiteral("最热"), QStringLiteral("关注")}, 1, {});
    // Fixed at its size hint, so the layout neither stretches nor squeezes the list.
    list->setFixedSize(list->sizeHint());
    add(QStringLiteral("SelectableListColumn / ExpandableTitle"),
        {list, new ExpandableTitle(QStringLiteral("展开的分组"), true), new ExpandableTitle(QStringLiteral("收起的分组"), false)});

    NetworkImageOptions io;
    io.size = QSize(60, 40);
    add(QStringLiteral("Images"), {new MyCachedNetworkImage(QString(), io), new IconStar(2), new IconStar(4),
                                   new IconText(QStringLiteral("12:30 发布"), QStringLiteral("assets/svg/copy.svg"), {0, 0, 4, 0}, 12.0)});
    add(QStringLiteral("Loading / logo"), {new CommonLoadingWidget(QStringLiteral("加载中...")),
                                           appLogoWithPlusBadge(32, true, true, false), appLogoWithPlusBadge(32, false, true, true)});
    add(QStringLiteral("LoadBottom"), {LoadBottom::renderBottom(true), LoadBottom::renderBottom(false), LoadBottom::noDataWidget()});
    add(QStringLiteral("noNetworkUI"), {noNetworkUI([] {}), noNetworkUI([] {}, QStringLiteral("无法连接Quvio服务"),
                                                                  QStringLiteral("当前网络可能无法访问外网，请检查网络设置或联系管理员"))});

    page.resize(1100, 1250);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The spinners turn for as long as they are shown: held at their first frame, so the
    // picture is the same every run; then the turns that do end have ended.
    for (QAbstractAnimation* a : page.findChildren<QAbstractAnimation*>())
        if (a->loopCount() < 0 && a->state() == QAbstractAnimation::Running) {
            // Qt marks an endless animation with a negative loop count. The time is set back to 0
            // before the pause, because a paused animation holds the frame it is on. Only running
            // ones are touched, as Qt refuses to pause a stopped one and prints a warning.
            a->setCurrentTime(0);
            a->pause();
        }
    // Has to follow the loop above, as an endless animation left running would not end by itself.
    WAIT_UNTIL(testkit::animationsSettled(&page));
    // One for each add() call above; adding or removing a row means changing this number.
    EXPECT_EQ(row, 14);
    // The skin is part of the name, giving gallery_light and gallery_dark, so the two runs do not
    // share a snapshot.
    const QImage shot = testkit::grabSnapshot(&page, QStringLiteral("gallery_") + skin);
    // The page's ground is the skin's background; every caption, in the faint caption colour,
    // stands out from it (one left in the other skin's colour would not).
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::background()));
    // EXPECT and not ASSERT, so one run names every caption that does not stand out.
    for (QLabel* c : captions)
        EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&page, c), 2.0)) << c->text().toStdString();
    // The loader and the skin index are shared by the whole process and outlive the page, so both
    // are put back for the tests that follow.
    MyCachedNetworkImage::setLoader({});
    SkinMgr::setSkinIndex(0);
}

// Turns the index into a readable test name, with the same words the snapshot names use.
INSTANTIATE_TEST_SUITE_P(Skins, Gallery, ::testing::Values(0, 1), [](const auto& info) { return info.param ? "dark" : "light"; });

} // namespace
