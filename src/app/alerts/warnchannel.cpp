#include "app/alerts/warnchannel.h"

#include "app/core/session.h"
#include "app/market/protocolcode.h"
#include "app/market/socketfactory.h"
#include "uikit/myglobal.h"

#include <QWidget>

namespace app {

WarnChannel::Sender WarnChannel::socketSender()
{
    return [](const QByteArray& packet) {
        SocketFactory::instance().manager().sendMsgPacket(ProtocolCode::msgKindRequest, packet);
    };
}

qint64 WarnChannel::currentUserId()
{
    bool ok = false;
    const qint64 id = Session::current().userId().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

QWidget* WarnChannel::screen() { return MyGlobal::toastHost(); }

} // namespace app
