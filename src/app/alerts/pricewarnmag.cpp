/*
 * Holds the user's price alerts in memory and exchanges alert commands with the service. Messages
 * enter at handleWarnOperationMessage, which reads the sub-operation and hands the rest of the
 * buffer to a handler; requests leave through send(). The list m_warns and its index m_byId must
 * change together: a whole new list goes through reindex(), a single record through append().
 * Local changes are provisional, because the next list reply replaces everything held.
 */
#include "app/alerts/pricewarnmag.h"

#include "app/alerts/indexwarnmag.h"
#include "app/core/session.h"
#include "app/market/marketseams.h"
#include "app/market/protocolcode.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebuffer.h"
#include "corekit/notifycenter.h"
#include "uikit/myglobal.h"
#include "uikit/widgets/dialogs.h"

#include <QVariant>
#include <stdexcept>

namespace app {

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

PriceWarnMag& PriceWarnMag::instance()
{
    static PriceWarnMag mag(IndexWarnMag::instance());
    return mag;
}

PriceWarnMag::PriceWarnMag(IndexWarnMag& indexMag, WarnChannel::Sender sender, QObject* parent)
    : QObject(parent), m_index(indexMag), m_sender(std::move(sender))
{
}

// The swap leaves the former sender in the parameter, so the caller gets it back and can restore
// it later.
WarnChannel::Sender PriceWarnMag::setSender(WarnChannel::Sender sender)
{
    std::swap(m_sender, sender);
    return sender;
}

void PriceWarnMag::handleWarnOperationMessage(corekit::ByteBuffer& r)
{
    // The price handlers catch their own exceptions, so this catch mainly serves a failed read of
    // the sub-operation and whatever the indicator manager throws.
    try {
        const int subOp = r.readInt16();
        switch (subOp) {
        case ProtocolCode::warnGetList: handleGetList(r); break;
        case ProtocolCode::warnSet: handleSet(r); break;
        case ProtocolCode::warnDel: handleDel(r); break;
        case ProtocolCode::warnDelUser: handleDelUser(r); break;
        case ProtocolCode::warnTrigger: handleTrigger(r); break;
        // The sub-operation is already consumed from the buffer, so it travels as an argument.
        default: m_index.handleWarnOperationMessage(subOp, r); break;
        }
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理预警操作消息失败: ") + errorText(e));
        reportMarketError(e, QStringLiteral("处理预警操作消息异常"));
    }
}

// The caller gets a copy: changing it does not touch the held record until it goes through
// updateWarn().
std::optional<STWarn> PriceWarnMag::findWarnByID(qint64 warnID) const
{
    const int i = indexOf(warnID);
    if (i < 0)
        return std::nullopt;
    return m_warns[i];
}

bool PriceWarnMag::updateWarn(const STWarn& warn)
{
    const int i = indexOf(warn.warnID);
    if (i < 0) {
        corekit::LogUtils::i(QStringLiteral("更新预警失败: 未找到 warnID=") + QString::number(warn.warnID));
        return false;
    }
    // The record keeps its id and its place, so m_byId stays right without a reindex.
    m_warns[i] = warn;
    return true;
}

// The first record of an id wins: ids 7, 9, 7 give 7 -> 0 and 9 -> 1, and the third record can be
// reached only by walking the list. Must run after m_warns is replaced as a whole, or indexOf()
// would return places of the old list.
void PriceWarnMag::reindex()
{
    m_byId.clear();
    m_byId.reserve(m_warns.size());
    for (int i = 0; i < m_warns.size(); ++i)
        if (!m_byId.contains(m_warns[i].warnID))
            m_byId.insert(m_warns[i].warnID, i);
}

// Follows the rule of reindex(): a repeated id joins the list, but lookups still find the earlier
// record. With three records held, the new one gets place 3.
void PriceWarnMag::append(const STWarn& warn)
{
    m_warns << warn;
    if (!m_byId.contains(warn.warnID))
        m_byId.insert(warn.warnID, int(m_warns.size() - 1));
}

bool PriceWarnMag::setPriceWarn(const QString& fullCode, bool upOn, double upPrice, bool downOn, double downPrice)
{
    if (!upOn && !downOn) {
        corekit::LogUtils::i(QStringLiteral("设置价格预警失败: 至少需要开启一个预警开关"));
        return false;
    }
    const qint64 userId = WarnChannel::currentUserId();
    if (userId == 0) {
        corekit::LogUtils::i(QStringLiteral("设置价格预警失败: 用户未登录"));
        return false;
    }
    try {
        // Both scaled before anything is sent, so a price that does not fit sends nothing.
        const qint64 more = upOn ? warnScale(upPrice) : kWarnNoUpperBound;
        const qint64 less = downOn ? warnScale(downPrice) : kWarnNoLowerBound;
        // Each side becomes an alert of its own, with the opposite bound set to its "no bound"
        // value. With both sides on, two set commands go out and each gets its own reply. The
        // records join m_warns before sending, but nothing is posted until a list reply comes.
        if (upOn) {
            STWarn w;
            w.userID = userId;
            w.warnMore = more;
            w.warnLess = kWarnNoLowerBound;
            w.strCodeMarket = fullCode;
            requestAddWarn(w);
            requestSetWarn(w);
        }
        if (downOn) {
            STWarn w;
            w.userID = userId;
            w.warnMore = kWarnNoUpperBound;
            w.warnLess = less;
            w.strCodeMarket = fullCode;
            requestAddWarn(w);
            requestSetWarn(w);
        }
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("设置价格预警失败: ") + errorText(e));
        return false;
    }
    // requestSetWarn catches a failed send and shows its own toast, so such a failure does not
    // turn this result into false.
    return true;
}

bool PriceWarnMag::changePriceWarn(const STWarn& edited, bool upOn, double upPrice, bool downOn, double downPrice)
{
    // One the service has not numbered yet can only be set again.
    if (edited.warnID == 0)
        return setPriceWarn(edited.strCodeMarket, upOn, upPrice, downOn, downPrice);
    if (!upOn && !downOn) {
        corekit::LogUtils::i(QStringLiteral("修改价格预警失败: 至少需要开启一个预警开关"));
        return false;
    }
    const qint64 userId = WarnChannel::currentUserId();
    if (userId == 0) {
        corekit::LogUtils::i(QStringLiteral("修改价格预警失败: 用户未登录"));
        return false;
    }
    // Works on a copy, so a price that fails to scale leaves the held record as it was.
    STWarn w = edited;
    try {
        w.warnMore = upOn ? warnScale(upPrice) : kWarnNoUpperBound;
        w.warnLess = downOn ? warnScale(downPrice) : kWarnNoLowerBound;
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("修改价格预警失败: ") + errorText(e));
        return false;
    }
    // A changed alert watches again.
    w.state = 0;
    w.warnTime = 0;
    w.userID = userId;
    // The result is not needed: if a newer list has dropped this id, the command still goes out
    // under it.
    updateWarn(w);
    requestSetWarn(w);
    return true;
}

void PriceWarnMag::requestAddWarn(const STWarn& warn)
{
    append(warn);
    corekit::LogUtils::i(QStringLiteral("临时添加预警到内存: warn=") + warn.toString());
}

void PriceWarnMag::requestSetWarn(const STWarn& warn)
{
    corekit::LogUtils::i(QStringLiteral("requestSetWarn: ") + warn.toString());
    try {
        corekit::LogUtils::i(QStringLiteral("发送预警操作: code=%1, warn=").arg(ProtocolCode::warnSet) + warn.toString());
        send(warncommand::setPriceWarn(warn));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("发送预警操作失败: ") + errorText(e));
        MyGlobal::showError(QStringLiteral("添加预警失败"));
    }
}

void PriceWarnMag::requestGetWarnList(qint64 userID)
{
    try {
        corekit::LogUtils::i(QStringLiteral("请求获取预警列表: userID=") + QString::number(userID));
        send(warncommand::listRequest(ProtocolCode::warnGetList, userID));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("请求获取预警列表失败: ") + errorText(e));
    }
}

void PriceWarnMag::requestListOfCurrentUser()
{
    const qint64 id = WarnChannel::currentUserId();
    // An id of 0 means nobody is signed in, and then no list is requested.
    if (id > 0)
        requestGetWarnList(id);
}

// The record stays in m_warns after this call; it goes only when a later list reply comes without
// it.
void PriceWarnMag::requestDeleteWarn(const STWarn& warn)
{
    try {
        corekit::LogUtils::i(QStringLiteral("请求删除预警: warnID=%1, userID=%2").arg(warn.warnID).arg(warn.userID));
        send(warncommand::deleteRequest(ProtocolCode::warnDel, warn.userID, warn.warnID));
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("请求删除预警失败: ") + errorText(e));
    }
}

void PriceWarnMag::deleteInvalidWarns()
{
    QList<STWarn> fired;
    for (const STWarn& w : m_warns)
        if (w.state == 1)
            fired << w;
    if (fired.isEmpty()) {
        MyGlobal::showError(QStringLiteral("没有已触发的预警需要删除"));
        return;
    }
    const qint64 userId = WarnChannel::currentUserId();
    if (userId == 0) {
        corekit::LogUtils::i(QStringLiteral("批量删除预警失败: 用户未登录"));
        MyGlobal::showError(QStringLiteral("用户未登录"));
        return;
    }
    corekit::LogUtils::i(QStringLiteral("准备删除 %1 条已触发的预警").arg(fired.size()));
    // Set before the first request goes out, because handleDel counts replies against it. With
    // three fired alerts, the third reply closes the batch and the list is requested once instead
    // of three times.
    m_batch = {true, 0, int(fired.size())};
    // Taken by value, since the user id is overwritten with the current one before the request.
    for (STWarn w : fired) {
        w.userID = userId;
        requestDeleteWarn(w);
    }
}

// Empties memory only and sends nothing; handleDelUser calls it once the service has reported
// success.
void PriceWarnMag::clearAllWarns()
{
    m_warns.clear();
    m_byId.clear();
    corekit::LogUtils::i(QStringLiteral("清空所有预警"));
    post();
}

void PriceWarnMag::onMarketOpened() { requestListOfCurrentUser(); }

void PriceWarnMag::followSession(Session& session)
{
    // The present id is noted before connecting, so a change signal that keeps the same user does
    // not empty the list.
    m_followedUser = WarnChannel::currentUserId();
    connect(&session, &Session::changed, this, [this] { onSessionChanged(WarnChannel::currentUserId()); });
}

void PriceWarnMag::onSessionChanged(qint64 userId)
{
    if (userId == m_followedUser)
        return;
    m_followedUser = userId;
    // The batch belonged to the former user. A late delete reply is then treated as a single one
    // and at most asks for the current user's list.
    m_batch = {};
    m_warns.clear();
    m_byId.clear();
    post();
}

void PriceWarnMag::send(const QByteArray& packet)
{
    // Without a sender the packet is dropped silently.
    if (m_sender)
        m_sender(packet);
}

void PriceWarnMag::post()
{
    // The notification carries the list itself; the metatype declaration in the header is what
    // lets QVariant hold it.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strWarnListUpdated, QVariant::fromValue(m_warns));
}

// ---- replies

void PriceWarnMag::handleGetList(corekit::ByteBuffer& r)
{
    try {
        const int n = r.readInt16();
        // Read into a local list first, so a record that throws halfway leaves the held list and
        // its index untouched.
        QList<STWarn> list;
        for (int i = 0; i < n; ++i) {
            STWarn w;
            w.read(r);
            list << w;
        }
        m_warns = std::move(list);
        // Indexed before posting, because a receiver may call findWarnByID() straight away.
        reindex();
        post();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理预警列表失败: ") + errorText(e));
    }
}

void PriceWarnMag::handleSet(corekit::ByteBuffer& r)
{
    try {
        const int result = r.readInt16();
        if (result == ProtocolCode::warnResultSuccess) {
            MyGlobal::showInfo(QStringLiteral("添加预警成功"));
        } else {
            // The record appended before the answer is the service's to confirm: the list
            // that follows drops it.
            MyGlobal::showError(QStringLiteral("添加预警失败"));
        }
        // Requested after success too: the appended record has no id from the service yet, and the
        // list brings the numbered one.
        requestListOfCurrentUser();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理设置预警失败: ") + errorText(e));
    }
}

void PriceWarnMag::handleDel(corekit::ByteBuffer& r)
{
    try {
        const int result = r.readInt16();
        if (m_batch.inProgress) {
            // Every reply counts, refused ones too, so one refusal cannot hold the batch open.
            if (++m_batch.replies >= m_batch.asked) {
                m_batch = {};
                requestListOfCurrentUser();
            }
        } else if (result == ProtocolCode::warnResultSuccess) {
            requestListOfCurrentUser();
        }
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理删除预警失败: ") + errorText(e));
    }
}

void PriceWarnMag::handleDelUser(corekit::ByteBuffer& r)
{
    try {
        const int result = r.readInt16();
        corekit::LogUtils::i(QStringLiteral("清空所有预警 -> result: ") + QString::number(result));
        if (result == ProtocolCode::warnResultSuccess)
            clearAllWarns();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理清空预警失败: ") + errorText(e));
    }
}

void PriceWarnMag::handleTrigger(corekit::ByteBuffer& r)
{
    try {
        STWarn fired;
        fired.read(r);
        // Nine values follow the record; only the first (price) and the eighth (close) are used.
        // Reading all of them before touching m_warns means a message that ends early changes
        // nothing.
        qint64 values[9];
        for (qint64& v : values)
            v = r.readInt64();
        const double price = warnUnscale(values[0]);
        const double close = warnUnscale(values[7]);
        // Dividing by the absolute close keeps the sign of the move when prices are negative: from
        // -40 to -30 is 10 * 100 / 40 = 25. A zero price or close gives 0 and avoids dividing by
        // zero.
        const double percent = price != 0 && close != 0 ? (price - close) * 100 / std::abs(close) : 0;
        // The bound the alert has; an alert with both shows the one the price is past.
        const bool upper = warnHasUpperBound(fired.warnMore);
        const bool lower = warnHasLowerBound(fired.warnLess);
        double bound = 0;
        // With bounds 120 and 90, a price of 121 shows 120 and a price of 89 shows 90. With a
        // single bound, that one is shown whatever the price.
        if (upper && (!lower || price >= warnUnscale(fired.warnMore)))
            bound = warnUnscale(fired.warnMore);
        else if (lower)
            bound = warnUnscale(fired.warnLess);

        const int at = indexOf(fired.warnID);
        if (at < 0) {
            corekit::LogUtils::i(QStringLiteral("添加服务器触发的预警: warnID=") + QString::number(fired.warnID));
            append(fired);
        } else if (m_warns[at].state != fired.state) {
            // Only the state is taken over; the bounds and the other fields of the held record
            // stay.
            corekit::LogUtils::i(QStringLiteral("更新预警状态为已触发: warnID=") + QString::number(fired.warnID));
            m_warns[at].state = fired.state;
        }

        // The held list is updated before this check, so a trigger counts even with no screen to
        // show it on. In that case no new list is requested either.
        QWidget* screen = WarnChannel::screen();
        if (!screen)
            return;
        const QString text = QStringLiteral("品种：") + WarnChannel::symbolName(fired.strCodeMarket) + QStringLiteral("\n当前价格：") + WarnChannel::fixed2(price)
                             + QStringLiteral("\n涨跌幅：") + WarnChannel::fixed2(percent) + QStringLiteral("%\n预警价格：")
                             + WarnChannel::fixed2(bound);
        WarnChannel::showTrigger(screen, QStringLiteral("预警已触发"), text);
        requestListOfCurrentUser();
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("处理预警触发失败: ") + errorText(e));
        reportMarketError(e, QStringLiteral("处理预警触发异常"));
    }
}

} // namespace app
