/*
 * Gives the alert screen tests a way to read what a list widget shows and a fixture that runs the
 * app's singleton managers without a server. Alerts go in as encoded reply bytes through the same
 * handler that serves the socket, and packets going out are recorded in sent. The helpers find
 * groups, rows and icons by object name and child order. SetUp swaps senders and the web opener
 * and TearDown restores or clears them, so a derived fixture has to call both.
 */
#pragma once

#include "alertsfixture.h"
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/warnlistkit.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/collectdatamag.h"
#include "app/market/symbolutil.h"
#include "corekit/localstorageutil.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"

#include <QTest>

#include <QCoreApplication>
#include <QLabel>

namespace alertstest {

// What a list shows: per group its header name and its row texts (with "已提醒" appended).
struct GroupView {
    QString code;
    QString header;
    QStringList rows;
    bool operator==(const GroupView&) const = default;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of GroupView; a
// failed comparison then prints text and not raw bytes.
inline void PrintTo(const GroupView& g, std::ostream* os)
{
    *os << g.code.toStdString() << " [" << g.header.toStdString() << "] " << g.rows.join('|').toStdString();
}

// Groups and rows come in the order of the child widgets, which is what the indices in the tests
// refer to. A group must have a header with at least one label, whose text is taken as the name.
inline QList<GroupView> groupsOf(const QWidget* list)
{
    QList<GroupView> out;
    for (QWidget* g : list->findChildren<QWidget*>(QStringLiteral("warnGroup"))) {
        GroupView v;
        v.code = g->property("fullCode").toString();
        v.header = g->findChild<app::AssetHeaderWidget*>()->findChildren<QLabel*>().value(0)->text();
        for (app::warnlist::WarnRow* row : g->findChildren<app::warnlist::WarnRow*>()) {
            QString text = row->text();
            if (row->fired())
                text += QStringLiteral("+已提醒");
            v.rows << text;
        }
        out << v;
    }
    return out;
}

// Needs both the hint label with its exact text and no group at all, so a hint left standing
// beside rows doesn't count as empty.
inline bool showsEmpty(const QWidget* list)
{
    auto* l = list->findChild<QLabel*>(QStringLiteral("warnListEmpty"));
    return l && l->text() == QStringLiteral("您尚未设置预警哦") && list->findChildren<QWidget*>(QStringLiteral("warnGroup")).isEmpty();
}

// An index out of range gives null and doesn't crash, because value() returns a null pointer
// there; tap() then reports it.
inline app::HoverLightContainer* editIconOf(const QWidget* list, int group, int row)
{
    QWidget* g = list->findChildren<QWidget*>(QStringLiteral("warnGroup")).value(group);
    app::warnlist::WarnRow* r = g ? g->findChildren<app::warnlist::WarnRow*>().value(row) : nullptr;
    // The pointer over the row builds its icon's hover box.
    return r ? qobject_cast<app::HoverLightContainer*>(r->editIcon()) : nullptr;
}

// A null widget fails the test, but the assertion leaves this helper alone: the caller runs on.
inline void tap(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}


// Two symbols the store knows (2 and 3 decimals); every other code is unknown to it.
inline app::MarketCategoryMo knownSymbol(int which)
{
    app::MarketCategoryMo s({which == 0 ? QStringLiteral("品种甲") : QStringLiteral("品种乙"),
                             which == 0 ? QStringLiteral("AAA") : QStringLiteral("BBB"), QStringLiteral("LST")});
    s.decimal = which == 0 ? 2 : 3;
    // DN ends in .L while the alerts use codes ending in .LST, so a screen that mixed up the two
    // would show it.
    s.DN = s.code + QStringLiteral(".L");
    return s;
}

// The order differs from priceWarn(): here the bounds come before the state, there the state comes
// second.
inline app::STWarn priceWarnOn(const QString& code, qint64 id, qint64 more, qint64 less, int state = 0)
{
    app::STWarn w = priceWarn(id, state, more, less);
    w.strCodeMarket = code;
    return w;
}

// Type comes before state here and after it in indexWarn(). The code goes into strCode, not
// strCodeMarket as for a price alert.
inline app::STIndexWarn indexWarnOn(const QString& code, qint64 id, int type = 3, int state = 0)
{
    app::STIndexWarn w = indexWarn(id, state, type);
    w.strCode = code;
    return w;
}

// The app's own managers (the screens read them) fed by reply bytes, their packets recorded;
// both lists, popups, the user and the web opener are put back afterwards.
class ScreensTest : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        corekit::LocalStorageUtil::init(dirs.supportDir());
        corekit::CollectStorageUtil::init(dirs.supportDir());
        // The first record of a run carries the machine's details instead of its own.
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        // A flush of the usage queue goes nowhere.
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        app::MarketDataMo data;
        data.allStock = QList<app::MarketCategoryMo>{knownSymbol(0), knownSymbol(1)};
        app::SymbolUtil::symbolUtil().saveMarketData(data);
        // setSender() hands back the sender it replaces, which is kept for TearDown.
        m_price = app::PriceWarnMag::instance().setSender(sent.sender());
        m_index = app::IndexWarnMag::instance().setSender(sent.sender());
        // Captures this, so TearDown must clear the opener before the fixture goes away.
        app::OpenWebViewMag::instance().setMiniWindowOpener([this](const QString&, const QString& url) { webPages << url; });
        // The queue may already hold records, so its length now marks where this test's own begin.
        m_events = app::CollectDataMag::instance().queue().size();
    }
    void TearDown() override
    {
        for (app::CommonPopupPanel* p : window.findChildren<app::CommonPopupPanel*>())
            delete p;
        // An empty list reply clears the price alerts. It runs while the recording sender is still
        // in place.
        priceList({});
        app::IndexWarnMag::instance().resetForTests();
        app::PriceWarnMag::instance().setSender(m_price);
        app::IndexWarnMag::instance().setSender(m_index);
        app::OpenWebViewMag::instance().setMiniWindowOpener({});
        app::UserInfoMag::instance().clearnUserInfo();
        corekit::CollectStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        AlertsTest::TearDown();
    }
    static void handle(const QByteArray& bytes)
    {
        corekit::ByteBuffer r(bytes);
        app::PriceWarnMag::instance().handleWarnOperationMessage(r);
    }
    static void priceList(const QList<app::STWarn>& warns)
    {
        // The body is a 16-bit count followed by the alerts; 1 marks the price list and 11, below,
        // the indicator list.
        handle(reply(1, [&](corekit::ByteBuffer& w) {
            w.writeInt16(warns.size());
            for (const app::STWarn& x : warns)
                x.write(w);
        }));
    }
    static void indexList(const QList<app::STIndexWarn>& warns)
    {
        handle(reply(11, [&](corekit::ByteBuffer& w) {
            w.writeInt16(warns.size());
            for (const app::STIndexWarn& x : warns)
                x.write(w);
        }));
    }
    static void signInAsVip(bool vip)
    {
        ASSERT_TRUE(app::UserInfoMag::instance().fromJson(
            ordered_json::parse(vip ? R"({"id":42,"vip_info":{"ucenter_vip":{"is_vip":1}}})" : R"({"id":42})"), {}, false));
    }
    // Leaves out popups that still exist as children of the window but are not inserted.
    [[nodiscard]] QList<app::CommonPopupPanel*> popups() const
    {
        QList<app::CommonPopupPanel*> out;
        for (app::CommonPopupPanel* p : window.findChildren<app::CommonPopupPanel*>())
            if (p->isInserted())
                out << p;
        return out;
    }
    // The usage records since the test began.
    [[nodiscard]] std::vector<ordered_json> events() const
    {
        std::vector<ordered_json> out;
        const ordered_json q = app::CollectDataMag::instance().queue();
        for (size_t i = m_events; i < q.size(); ++i) {
            out.push_back(q[i]);
        }
        return out;
    }
    // The indicator alerts the packets set.
    [[nodiscard]] QList<app::STIndexWarn> indexSets() const
    {
        QList<app::STIndexWarn> out;
        // Each packet starts with two 16-bit fields, which are read past to reach the alert.
        for (const QByteArray& p : sent.withSubOp(12)) {
            corekit::ByteBuffer r(p);
            (void)r.readInt16();
            (void)r.readInt16();
            app::STIndexWarn w;
            w.read(r);
            out << w;
        }
        return out;
    }
    // processEvents() alone doesn't carry out deleteLater() calls made outside a running event
    // loop, so deferred deletes are sent explicitly. Three rounds let events posted by one round
    // be handled in the next.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    SentPackets sent;
    QStringList webPages;

private:
    app::WarnChannel::Sender m_price;
    app::WarnChannel::Sender m_index;
    size_t m_events = 0;
};

} // namespace alertstest
