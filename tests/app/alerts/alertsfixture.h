/*
 * Lets alert tests play the service on both sides: outgoing packets are captured in a list, and
 * incoming messages and alerts are built by hand. A manager given the capturing sender writes its
 * requests there, tests pick them out by sub-operation, and reply() makes the bytes a manager then
 * decodes. The fixture signs in a fake session and sets a root window for each test, so toasts and
 * dialogs are found through that window and compared by text. The session and the sample alerts
 * share user 42.
 */
#pragma once

#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricewarnmag.h"
#include "corekit/net/bytebuffer.h"
#include "corekit/notifycenter.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "uikit/myglobal.h"
#include "uikit/toast.h"
#include "uikit/widgets/dialogs.h"

#include <QLabel>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace alertstest {

// The packets a manager sent, read back by their sub-operation.
struct SentPackets {
    QList<QByteArray> packets;
    app::WarnChannel::Sender sender()
    {
        // The lambda holds a pointer to this object, so the object must outlive its use as a
        // sender and stay where it is.
        return [this](const QByteArray& p) { packets << p; };
    }
    [[nodiscard]] static int subOpOf(const QByteArray& p)
    {
        // A sent packet opens with two 16-bit fields and the sub-operation is the second. A
        // message from reply() has only the sub-operation in front, so it cannot be read with
        // this.
        corekit::ByteBuffer r(p);
        (void)r.readInt16();
        return r.readInt16();
    }
    [[nodiscard]] int count(int subOp) const
    {
        int n = 0;
        for (const QByteArray& p : packets)
            n += subOpOf(p) == subOp ? 1 : 0;
        return n;
    }
    [[nodiscard]] QList<QByteArray> withSubOp(int subOp) const
    {
        QList<QByteArray> out;
        for (const QByteArray& p : packets)
            if (subOpOf(p) == subOp)
                out << p;
        return out;
    }
};

// A message as the socket hands it over: the sub-operation, then the payload.
inline QByteArray reply(int subOp, const std::function<void(corekit::ByteBuffer&)>& body = {})
{
    corekit::ByteBuffer w;
    w.writeInt16(subOp);
    if (body)
        body(w);
    return w.toBuffer();
}

// Bounds are integers in millionths of a price, so 105000000 means 105. With both defaults the
// alert has no bound at all.
inline app::STWarn priceWarn(qint64 id, int state = 0, qint64 more = app::kWarnNoUpperBound, qint64 less = app::kWarnNoLowerBound)
{
    app::STWarn w;
    w.warnID = id;
    w.state = state;
    w.userID = 42;
    w.warnMore = more;
    w.warnLess = less;
    w.strCodeMarket = QStringLiteral("AB.CD");
    return w;
}

inline app::STIndexWarn indexWarn(qint64 id, int state = 0, int type = 3)
{
    app::STIndexWarn w;
    w.iWarnID = id;
    w.iState = state;
    w.iUserID = 42;
    w.iIndexType = type;
    w.strCode = QStringLiteral("AB.CD");
    w.iTimeType = 5;
    w.vtSetting = {9, 3, 3};
    w.vtCmp = {{0, 0}, {1, 80000000}, {0, 0}};
    return w;
}

// Counts the posts of the alert lists.
class ListPosts {
public:
    ListPosts()
    {
        m_id = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strWarnListUpdated,
                                                             [this](const QVariant&) { ++count; });
    }
    // The observer captures this object, so it has to be removed before the object goes.
    ~ListPosts() { corekit::NotifyCenter::instance().removeCallback(m_id); }
    int count = 0;

private:
    int m_id = 0;
};

// A root window for toasts and dialogs, signed in as user 42.
class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        window.resize(800, 600);
        app::MyGlobal::setRootWindow(&window);
    }
    void TearDown() override
    {
        app::MyGlobal::removeAllToasts();
        app::MyGlobal::setRootWindow(nullptr);
    }
    [[nodiscard]] QStringList toasts() const
    {
        QStringList out;
        for (app::Toast* t : app::Toast::toastsIn(&window))
            out << t->text();
        return out;
    }
    [[nodiscard]] QList<app::OverlayDialog*> dialogs() const { return window.findChildren<app::OverlayDialog*>(); }
    // Every text a dialog shows, title first.
    [[nodiscard]] static QStringList textsOf(const app::OverlayDialog* d)
    {
        QStringList out;
        for (QLabel* l : d->card()->findChildren<QLabel*>())
            out << l->text();
        return out;
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    // Declared last and so destroyed first: widgets parented to it are deleted while the session
    // and the directories still exist.
    QWidget window;
};

} // namespace alertstest
