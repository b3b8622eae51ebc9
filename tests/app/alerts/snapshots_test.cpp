// Pictures of the alert screens in both skins: the "预警" popup, the edit panel in a 414-wide
// popup and the two trigger dialogs.
#include "../market/marketfixture.h"
#include "alertsfixture.h"
#include "app/alerts/alertsectionwidget.h"
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/pricewarnpanel.h"
#include "app/alerts/warnalertpanel.h"
#include "snapshotcheck.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QTest>

using namespace app;
using namespace alertstest;

namespace {

// Built by a lambda because DN has to be set after construction while the constant itself stays
// const.
const MarketCategoryMo kGold = [] {
    MarketCategoryMo s({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("SNAP")});
    s.DN = QStringLiteral("XAUUSD.SNAP");
    return s;
}();

// The pictures cover the whole window, so a widget's box is needed in window coordinates. The
// window must be an ancestor of the widget for mapTo to work.
QRect boxOf(const QWidget* window, const QWidget* w) { return QRect(w->mapTo(window, QPoint()), w->size()); }

// The parameter is the skin index: 0 for light, 1 for dark. Each test runs once per skin, and the
// skin is part of the picture's name so that the two do not overwrite each other.
class AlertSnapshots : public AlertsTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        // The skin has to be chosen before the palette is filled, since surface() is read from the
        // current skin.
        SkinMgr::setSkinIndex(GetParam());
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    void TearDown() override
    {
        // The skin is global, so later tests would otherwise inherit the dark one.
        SkinMgr::setSkinIndex(0);
        AlertsTest::TearDown();
    }
    [[nodiscard]] QString name(const char* base) const { return QString::fromLatin1(base) + (GetParam() ? "_dark" : "_light"); }
    // Sends one quote through the market socket's receive path and waits until it has been heard.
    // The probe is created before the packet goes in, so the quote cannot slip past it.
    static void deliver(double price, double histClose)
    {
        markettest::HubQuoteProbe probe(kGold.fullCode());
        SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(
            10005, [&](corekit::ByteBuffer& w) { markettest::writeQuote(w, kGold.fullCode(), price, histClose); }));
        QTRY_VERIFY(probe.heard(price));
    }
    markettest::ScopedMarketState market;
};

} // namespace

TEST_P(AlertSnapshots, TheAlertPopupOverTheWidthsPeopleUse)
{
    // The narrowest window is exactly as wide as the popup's requested 414, the tightest fit for
    // the "nothing cut" check.
    for (const QSize size : {QSize(414, 720), QSize(1280, 720), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        QWidget* content = new WarnAlertPanel(kGold, false);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("预警");
        o.fWidth = 414;
        CommonPopupPanel* popup = CommonPopupPanel::push(&window, content, o);
        ASSERT_NE(popup, nullptr);
        // The price is above the 2330 close, so the header shows a rise; the check for kRise
        // pixels below depends on it.
        deliver(2345.67, 2330);
        QTRY_COMPARE(content->findChild<AssetHeaderWidget*>()->priceText(), QStringLiteral("2345.67"));
        // The rise field is prefilled 0.2% above the price: 2345.67 × 1.002 = 2350.36134, shown as
        // 2350.36. Waiting for header and field keeps a half-updated panel out of the picture.
        QTRY_COMPARE(content->findChild<PriceAlertView*>()->riseSection()->priceField()->text(), QString::number(2345.67 * 1.002, 'f', 2));
        const QImage shot = testkit::grabSnapshot(&window, QStringLiteral("alerts_popup_%1_%2").arg(size.width()).arg(GetParam() ? "dark" : "light"));
        auto* header = content->findChild<AssetHeaderWidget*>();
        auto* view = content->findChild<PriceAlertView*>();
        ASSERT_TRUE(header && view);
        EXPECT_EQ(header->priceText(), QStringLiteral("2345.67"));
        EXPECT_EQ(view->riseSection()->priceField()->text(), QString::number(2345.67 * 1.002, 'f', 2));
        // panelRect() is in the popup's own coordinates and has to be moved into the window's
        // before it can be compared with the picture.
        const QRect panel = popup->panelRect().translated(popup->mapTo(&window, QPoint()));
        EXPECT_LE(panel.width(), 414 + 2);
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(panel)) << "nothing cut";
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), panel));
        EXPECT_TRUE(testkit::readsOn(shot, boxOf(&window, view->riseSection()), 3.0));
        // Only pixels inside the header count, so the same colour elsewhere in the panel cannot
        // satisfy this.
        EXPECT_GT(testkit::pixelsNear(shot, QColor::fromRgba(AssetHeaderWidget::kRise), 12, boxOf(&window, header)), 20);
        const QRect ok = boxOf(&window, view->findChild<QWidget*>(QStringLiteral("alertPrimaryButton")));
        EXPECT_TRUE(panel.contains(ok)) << "the button sits inside the popup";
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), ok));
        // The window is reused for the next width, so this popup must go before another is pushed.
        delete popup;
    }
}

TEST_P(AlertSnapshots, TheEditPanelInANarrowPopup)
{
    window.resize(414, 720);
    window.show();
    // The stored lower bound is in millionths: 2300000000 is 2300.00. With no upper bound, the
    // alert watches the fall side only.
    auto* panel = new PriceWarnPanel(kGold, priceWarn(3, 0, kWarnNoUpperBound, 2300000000));
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("价格预警");
    o.fWidth = 414;
    CommonPopupPanel* popup = CommonPopupPanel::push(&window, panel, o);
    ASSERT_NE(popup, nullptr);
    // This time the price is under the 2360 close, so the header is drawn in the fall colour.
    deliver(2345.67, 2360);
    // The field keeps the alert's own price after the quote has come in and is not refilled from
    // the market price.
    QTRY_COMPARE(panel->fallSection()->priceField()->text(), QStringLiteral("2300.00"));
    const QImage shot = testkit::grabSnapshot(&window, name("alerts_edit_panel_414"));
    EXPECT_LE(panel->height(), PriceWarnPanel::kMaxHeight);
    EXPECT_TRUE(panel->form().fallOn);
    EXPECT_EQ(panel->fallSection()->priceField()->text(), QStringLiteral("2300.00"));
    const QRect box = popup->panelRect().translated(popup->mapTo(&window, QPoint()));
    EXPECT_TRUE(QRect(QPoint(), window.size()).contains(box));
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), box));
    EXPECT_GT(testkit::pixelsNear(shot, QColor::fromRgba(AssetHeaderWidget::kFall), 12, boxOf(&window, panel->header())), 20);
    const QRect remove = boxOf(&window, panel->findChild<QWidget*>(QStringLiteral("alertSecondaryButton")));
    const QRect ok = boxOf(&window, panel->findChild<QWidget*>(QStringLiteral("alertPrimaryButton")));
    // Both buttons share the row evenly, and the next check keeps them from overlapping.
    EXPECT_EQ(remove.width(), ok.width());
    EXPECT_LT(remove.right(), ok.left()) << "删除 on the left";
    EXPECT_TRUE(box.contains(ok) && box.contains(remove));
    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), ok));
    delete popup;
}

TEST_P(AlertSnapshots, BothTriggerDialogs)
{
    window.resize(1280, 720);
    window.show();
    // Local managers with senders that drop everything keep this test away from the shared
    // instances. The indicator manager is declared first because the price manager refers to it,
    // and so it is also destroyed last.
    IndexWarnMag index([](const QByteArray&) {});
    PriceWarnMag price(index, [](const QByteArray&) {});
    // Sub-operation 5 carries the price alert followed by nine 64-bit numbers; their order is part
    // of the message format.
    corekit::ByteBuffer fired(reply(5, [](corekit::ByteBuffer& w) {
        priceWarn(7, 1, 2400000).write(w);
        for (qint64 v : {2500000LL, 0LL, 0LL, 5LL, 0LL, 0LL, 0LL, 2000000LL, 0LL})
            w.writeUint64(quint64(v));
    }));
    corekit::ByteBuffer firedIndex(reply(15, [](corekit::ByteBuffer& w) {
        indexWarn(5, 1).write(w);
        w.writeInt32(1).writeUint64(80000000).writeUint64(81234567);
    }));
    // Both messages enter through the price manager. It passes sub-operation 15 on to the
    // indicator manager it was given, which is how the second dialog appears.
    for (corekit::ByteBuffer* message : {&fired, &firedIndex}) {
        const bool isPrice = message == &fired;
        price.handleWarnOperationMessage(*message);
        QTRY_COMPARE(dialogs().size(), 1);
        const QList<OverlayDialog*> shown = dialogs();
        ASSERT_EQ(shown.size(), 1);
        const QImage shot = testkit::grabSnapshot(&window, name(isPrice ? "alerts_price_dialog" : "alerts_index_dialog"));
        EXPECT_EQ(textsOf(shown[0]).value(0), isPrice ? QStringLiteral("预警已触发") : QStringLiteral("指标KDJ已触发"));
        const QRect card = boxOf(&window, shown[0]->card());
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(card));
        EXPECT_TRUE(testkit::readsOn(shot, card, 3.0));
        // The strip along the top edge lies away from the card. If the plain surface colour still
        // showed there, the dimming layer would be absent.
        EXPECT_FALSE(testkit::hasGround(shot, SkinMgr::surface(), QRect(0, 0, window.width(), 40))) << "the window is dimmed";
        // The next round expects exactly one dialog, so this one may not linger.
        delete shown[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, AlertSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
