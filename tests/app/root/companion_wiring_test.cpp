// The web-view companion's commands as the composition root wires them: a skin change sends
// {"idark"}, the window's close sends {"close"} through app core's account seam, and the
// token stays home for a companion nobody verified.
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/core/net/socketserver.h"
#include "app/core/neighbours.h"
#include "app/root/startup.h"
#include "corekit/json.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "testenv.h"
#include "uikit/appthemecubit.h"
#include "uikit/skinmgr.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Records one JSON object per connection, as the companion reads them.
struct CompanionListener {
    QTcpServer server;
    QStringList received;
    CompanionListener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, buffer] { *buffer += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    received << QString::fromUtf8(*buffer);
                    s->deleteLater();
                });
            }
        });
    }
};

} // namespace

TEST(CompanionWiring, SkinChangesAndTheCloseReachTheCompanionTheTokenDoesNot)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    CompanionListener companion;
    ASSERT_TRUE(companion.server.isListening());
    SocketClient::setPort(companion.server.serverPort());

    AppThemeCubit theme(false);
    Startup::wireCompanion(&theme);
    theme.updateTheme(1);
    QTRY_COMPARE(companion.received, QStringList{QStringLiteral(R"({"idark":1})")});

    Neighbours::account().setQuvioWebViewState(QStringLiteral("close"), QStringLiteral("close"));
    QTRY_COMPARE(companion.received.size(), 2);
    EXPECT_EQ(companion.received[1], QStringLiteral(R"({"close":"close"})"));

    // The token is refused before any connection; the skin change after it is the barrier.
    UserInfoMag::instance().setToken(QStringLiteral("tok-secret"));
    theme.updateTheme(0);
    QTRY_COMPARE(companion.received.size(), 3);
    EXPECT_EQ(companion.received[2], QStringLiteral(R"({"idark":0})"));

    UserInfoMag::instance().setToken(QString());
    SocketClient::setPort(SocketClient::kDefaultPort);
    OpenWebViewMag::instance().setCompanionProbe({});
    OpenWebViewMag::instance().setCommandSender({});
    Neighbours::resetAll();
    SkinMgr::setSkinIndex(0);
}
