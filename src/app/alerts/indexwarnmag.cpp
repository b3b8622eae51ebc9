/*
 * Holds the list of indicator alerts in m_warns and keeps it in step with the service. Requests
 * are built by warncommand and go out through m_sender; replies come in through
 * handleWarnOperationMessage, which picks a handler by sub-operation. A handler that changes the
 * list then calls post, which sends the whole list to NotifyCenter. Deletions span both
 * directions: the request notes the id in m_pending and the reply handler removes the noted ids. A
 * change of user empties both containers.
 */
#include "app/alerts/indexwarnmag.h"

#include "app/core/session.h"
#include "app/market/protocolcode.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebuffer.h"
#include "corekit/notifycenter.h"
#include "uikit/myglobal.h"
#include "uikit/widgets/dialogs.h"

#include <QVariant>

namespace app {

namespace {

QString indexErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

// The instance is created on the first call, with the default socket sender, and lives until the
// program ends.
IndexWarnMag& IndexWarnMag::instance()
{
    static IndexWarnMag mag;
    return mag;
}

IndexWarnMag::IndexWarnMag(WarnChannel::Sender sender, QObject* parent) : QObject(parent), m_sender(std::move(sender)) {}

// After the swap the parameter holds the previous sender, which is returned so that the caller can
// put it back later.
WarnChannel::Sender IndexWarnMag::setSender(WarnChannel::Sender sender)
{
    std::swap(m_sender, sender);
    return sender;
}

void IndexWarnMag::resetForTests()
{
    m_warns.clear();
    m_pending.clear();
    // Taking the current user as already followed means that a later session signal for the same
    // user does not count as a change.
    m_followedUser = WarnChannel::currentUserId();
}

// The handlers read on from the buffer's current position, so the caller must have consumed the
// sub-operation already. An unknown code is ignored and leaves the buffer unread.
void IndexWarnMag::handleWarnOperationMessage(int subOp, corekit::ByteBuffer& r)
{
    switch (subOp) {
    case ProtocolCode::indexWarnGetList: handleGetList(r); break;
    case ProtocolCode::indexWarnSet: handleSet(r); break;
    case ProtocolCode::indexWarnDel: handleDel(r); break;
    case ProtocolCode::indexWarnDelUser: handleDelUser(r); break;
    case ProtocolCode::indexWarnTrigger: handleTrigger(r); break;
    default: break;
    }
}

// Returns a copy, so changing the result does not alter the held list; an id that is not in the
// list gives nullopt.
std::optional<STIndexWarn> IndexWarnMag::findWarnByID(qint64 id) const
{
    for (const STIndexWarn& w : m_warns)
        if (w.iWarnID == id)
            return w;
    return std::nullopt;
}

QList<STIndexWarn> IndexWarnMag::getTriggeredWarns() const
{
    QList<STIndexWarn> out;
    for (const STIndexWarn& w : m_warns)
        if (w.iState == 1)
            out << w;
    return out;
}

// Sends nothing and leaves the record as it is; it only logs that an id of 0 is left for the
// service to assign. The sending is done by requestSetWarnIndex, which indexwarnservice::send
// calls right after this.
void IndexWarnMag::requestAddWarnIndex(STIndexWarn& warn)
{
    if (warn.iWarnID == 0)
        corekit::LogUtils::i(QStringLiteral("新指标预警以 warnID=0 发送，由服务端分配ID"));
}

void IndexWarnMag::requestSetWarnIndex(const STIndexWarn& warn)
{
    // Exceptions from building or sending the packet end here as a log entry and an error message,
    // so the caller gets no failure signal. Success is reported later, by handleSet.
    try {
        corekit::LogUtils::i(QStringLiteral("发送指标预警操作: code=%1, warn=").arg(ProtocolCode::indexWarnSet) + warn.toString());
        send(warncommand::setIndexWarn(warn));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("发送指标预警操作失败: ") + indexErrorText(e));
        MyGlobal::showError(QStringLiteral("添加指标预警失败"));
    }
}

void IndexWarnMag::requestGetWarnIndexList(qint64 userID)
{
    try {
        corekit::LogUtils::i(QStringLiteral("请求获取指标预警列表: userID=") + QString::number(userID));
        send(warncommand::listRequest(ProtocolCode::indexWarnGetList, userID));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("请求获取指标预警列表失败: ") + indexErrorText(e));
    }
}

void IndexWarnMag::requestListOfCurrentUser()
{
    const qint64 id = WarnChannel::currentUserId();
    // With nobody signed in the id is 0 and no request goes out.
    if (id > 0)
        requestGetWarnIndexList(id);
}

void IndexWarnMag::requestDeleteWarnIndex(const STIndexWarn& warn)
{
    // The id has to be noted before sending, because handleDel takes the ids to remove from
    // m_pending and not from the reply.
    m_pending.insert(warn.iWarnID);
    try {
        corekit::LogUtils::i(QStringLiteral("请求删除指标预警: warnID=%1, userID=%2").arg(warn.iWarnID).arg(warn.iUserID));
        send(warncommand::deleteRequest(ProtocolCode::indexWarnDel, warn.iUserID, warn.iWarnID));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("请求删除指标预警失败: ") + indexErrorText(e));
    }
}

void IndexWarnMag::deleteInvalidWarns()
{
    // These are copies, so writing the user id into them below leaves m_warns untouched. The held
    // records go away only when handleDel processes the reply.
    QList<STIndexWarn> fired = getTriggeredWarns();
    if (fired.isEmpty()) {
        MyGlobal::showError(QStringLiteral("没有已触发的指标预警需要删除"));
        return;
    }
    corekit::LogUtils::i(QStringLiteral("准备删除 %1 条已触发的指标预警").arg(fired.size()));
    const qint64 userId = WarnChannel::currentUserId();
    if (userId == 0) {
        corekit::LogUtils::i(QStringLiteral("批量删除指标预警失败: 用户未登录"));
        MyGlobal::showError(QStringLiteral("用户未登录"));
        return;
    }
    // One request goes out per fired alert, each under the current user's id whatever iUserID the
    // record held.
    for (STIndexWarn& w : fired) {
        w.iUserID = userId;
        requestDeleteWarnIndex(w);
    }
}

void IndexWarnMag::onMarketOpened() { requestListOfCurrentUser(); }

void IndexWarnMag::followSession(Session& session)
{
    // Stored before connecting, so the first signal is compared with the user present now; if that
    // user is unchanged, the list survives it.
    m_followedUser = WarnChannel::currentUserId();
    connect(&session, &Session::changed, this, [this] { onSessionChanged(WarnChannel::currentUserId()); });
}

void IndexWarnMag::onSessionChanged(qint64 userId)
{
    // Signals that leave the user id as it was must not empty the list: 7 to 7 does nothing, while
    // 7 to 0, a sign-out, clears it.
    if (userId == m_followedUser)
        return;
    m_followedUser = userId;
    m_warns.clear();
    // Ids noted for the previous user must go too, or a later delete reply would apply them to the
    // next user's list.
    m_pending.clear();
    post();
}

void IndexWarnMag::send(const QByteArray& packet)
{
    if (m_sender)
        m_sender(packet);
}

void IndexWarnMag::post()
{
    // The list travels inside a QVariant, which relies on the Q_DECLARE_METATYPE at the end of the
    // header.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strWarnListUpdated, QVariant::fromValue(m_warns));
}

// ---- replies

void IndexWarnMag::handleGetList(corekit::ByteBuffer& r)
{
    try {
        const int n = r.readInt16();
        // The records are collected in a local list and moved into m_warns only after the last one
        // is read, so an exception halfway keeps the old list. A count of 0 replaces it with an
        // empty one.
        QList<STIndexWarn> list;
        for (int i = 0; i < n; ++i) {
            STIndexWarn w;
            w.read(r);
            list << w;
        }
        corekit::LogUtils::i(QStringLiteral("收到服务器指标预警列表: %1 条").arg(list.size()));
        corekit::LogUtils::i(QStringLiteral("IndexWarnMag: 更新前列表数量: %1, 服务器返回数量: %2").arg(m_warns.size()).arg(list.size()));
        m_warns = std::move(list);
        post();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理预警列表失败: ") + indexErrorText(e));
    }
}

void IndexWarnMag::handleSet(corekit::ByteBuffer& r)
{
    try {
        const int result = r.readInt16();
        STIndexWarn stored;
        stored.read(r);
        corekit::LogUtils::i(QStringLiteral("设置指标预警 -> result: %1, warnID: %2").arg(result).arg(stored.iWarnID));
        if (result != ProtocolCode::warnResultSuccess) {
            MyGlobal::showError(QStringLiteral("添加指标预警失败"));
            return;
        }
        MyGlobal::showInfo(QStringLiteral("添加指标预警成功"));
        // A stored alert with a known id replaces the held record in place; an unknown id, as for
        // a newly added alert, is appended. Listeners see this at once, and the list request that
        // follows then brings the service's own version.
        bool replaced = false;
        for (STIndexWarn& w : m_warns) {
            if (w.iWarnID == stored.iWarnID) {
                w = stored;
                replaced = true;
                corekit::LogUtils::i(QStringLiteral("更新指标预警: warnID=") + QString::number(stored.iWarnID));
                break;
            }
        }
        if (!replaced) {
            corekit::LogUtils::i(QStringLiteral("添加指标预警: warnID=") + QString::number(stored.iWarnID));
            m_warns << stored;
        }
        post();
        requestListOfCurrentUser();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理设置指标预警失败: ") + indexErrorText(e));
        MyGlobal::showError(QStringLiteral("处理设置指标预警失败"));
    }
}

void IndexWarnMag::handleDel(corekit::ByteBuffer& r)
{
    try {
        // Both fields are read only for the log; the removal does not depend on them. For example,
        // with 4 and 9 pending and 4, 5 and 9 held, 5 remains.
        const qint64 userId = r.readUint32();
        const int count = r.readInt16();
        corekit::LogUtils::i(QStringLiteral("删除指标预警 -> userId: %1, size: %2").arg(userId).arg(count));
        // The reply carries no result: whatever was asked for is taken as done.
        m_warns.removeIf([this](const STIndexWarn& w) { return m_pending.contains(w.iWarnID); });
        m_pending.clear();
        post();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理删除指标预警失败: ") + indexErrorText(e));
    }
}

void IndexWarnMag::handleDelUser(corekit::ByteBuffer& r)
{
    try {
        const int result = r.readInt16();
        corekit::LogUtils::i(QStringLiteral("清空所有指标预警 -> result: ") + QString::number(result));
        // Only a success result empties the list; with any other result the alerts stay and
        // nothing is posted.
        if (result == ProtocolCode::warnResultSuccess) {
            m_warns.clear();
            corekit::LogUtils::i(QStringLiteral("清空所有指标预警成功"));
            post();
        }
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理清空指标预警失败: ") + indexErrorText(e));
    }
}

void IndexWarnMag::handleTrigger(corekit::ByteBuffer& r)
{
    try {
        STIndexWarn fired;
        fired.read(r);
        // The three values follow the record in this order, and each read advances the buffer, so
        // index must be read even though it serves only the log.
        const qint32 index = r.readInt32();
        const qint64 userVal = r.readInt64();
        const qint64 triggerVal = r.readInt64();
        corekit::LogUtils::i(QStringLiteral("指标预警触发 -> warnID: %1, strCode: %2, iIndex: %3, fUserVal: %4, fTriggerVal: %5")
                                 .arg(fired.iWarnID)
                                 .arg(fired.strCode)
                                 .arg(index)
                                 .arg(userVal)
                                 .arg(triggerVal));
        // For an alert already held only iState is taken over, and its other fields stay as they
        // are. An alert missing from the list is appended whole, so a trigger that arrives before
        // the list is not lost.
        bool held = false;
        for (STIndexWarn& w : m_warns) {
            if (w.iWarnID != fired.iWarnID)
                continue;
            held = true;
            if (w.iState != fired.iState) {
                corekit::LogUtils::i(QStringLiteral("更新指标预警状态为已触发: warnID=") + QString::number(fired.iWarnID));
                w.iState = fired.iState;
            }
            break;
        }
        if (!held) {
            corekit::LogUtils::i(QStringLiteral("添加服务器触发的指标预警: warnID=") + QString::number(fired.iWarnID));
            m_warns << fired;
        }
        post();
        // The list is updated and posted by now, so without a screen only the popup is skipped.
        QWidget* screen = WarnChannel::screen();
        if (!screen)
            return;
        const QString name = fired.indexTypeName();
        const QString text = WarnChannel::symbolName(fired.strCode) + QLatin1Char(' ') + name + QStringLiteral("已触发，当前值 ")
                             + WarnChannel::fixed2(warnUnscale(triggerVal)) + QStringLiteral("，预警值 ")
                             + WarnChannel::fixed2(warnUnscale(userVal));
        WarnChannel::showTrigger(screen, QStringLiteral("指标") + name + QStringLiteral("已触发"), text);
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理指标预警触发失败: ") + indexErrorText(e));
    }
}

} // namespace app
