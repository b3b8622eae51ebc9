#include "app/alerts/warnchannel.h"

#include "app/core/session.h"
#include "app/market/protocolcode.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "uikit/myglobal.h"
#include "uikit/widgets/dialogs.h"

#include <QLabel>
#include <QPointer>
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

QString WarnChannel::symbolName(const QString& fullCode)
{
    const auto symbol = SymbolUtil::symbolUtil().findMarketCategory(fullCode);
    return symbol && !symbol->cn.isEmpty() ? symbol->cn : fullCode;
}

void WarnChannel::showTrigger(QWidget* screen, const QString& title, const QString& text)
{
    static QPointer<OverlayDialog> open;
    if (open && open->isInserted() && OverlayEntry::hostFor(screen) == open->host()) {
        // The dialog's second label is its message.
        const QList<QLabel*> labels = open->card()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        if (labels.size() >= 2) {
            labels[1]->setText(labels[1]->text() + QStringLiteral("\n\n") + title + QLatin1Char('\n') + text);
            open->relayout();
            return;
        }
    }
    open = DialogUtils::showInfoDialog(text, screen, title);
}

} // namespace app
