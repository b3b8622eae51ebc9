/*
 * Takes newline-ended JSON requests over loopback TCP and hands the accepted ones to the
 * main-to-sub channel. Bytes gather per socket in m_clients, are cut into lines and decoded, then
 * pass the peer check and the filter on sender, method and window id before m_dispatch runs. A
 * socket counts as live while it is a key of m_clients, and the handlers look it up there before
 * touching its buffer. The last filter asks MultiWindowMag::current() for the registered ids, so
 * without a registry nothing is dispatched.
 */
#include "app/windows/multimainipcserver.h"

#include "app/core/trayservice.h"
#include "app/windows/maintosubchannel.h"
#include "app/windows/multiwindowmag.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "platform/multiwindowengine.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace app {
namespace {

using corekit::LogUtils;

// The inode of the socket in /proc/net/tcp whose local end is 127.0.0.1:local and remote end
// 127.0.0.1:remote; empty when none.
QString loopbackInode(quint16 local, quint16 remote)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString want = QStringLiteral("0100007F:%1").arg(local, 4, 16, QLatin1Char('0')).toUpper();
    const QString peer = QStringLiteral("0100007F:%1").arg(remote, 4, 16, QLatin1Char('0')).toUpper();
    f.readLine(); // header
    while (!f.atEnd()) {
        // The table pads its columns with runs of spaces; simplified() folds them so the split
        // indexes hold: 1 is the local end, 2 the remote end, 9 the inode. The size test below
        // skips short rows.
        const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
        if (cols.size() > 9 && cols.at(1).toUpper() == want && cols.at(2).toUpper() == peer)
            return cols.at(9);
    }
    return {};
}

} // namespace

std::optional<MultiIpcMessage> MultiIpcMessage::tryDecode(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    try {
        const auto parsed = corekit::parseJsonText(text.toUtf8());
        if (!parsed.ok() || !parsed.value.is_object())
            return std::nullopt;
        const ordered_json& j = parsed.value;
        auto from = j.find("from");
        auto method = j.find("method");
        if (from == j.end() || method == j.end() || !from->is_string() || !method->is_string())
            return std::nullopt;
        MultiIpcMessage m;
        m.from = QString::fromStdString(from->get<std::string>());
        m.method = QString::fromStdString(method->get<std::string>());
        // A payload that is not an object is left out and the message still decodes, unlike a bad
        // "from" or "method", which rejects the whole line.
        if (auto p = j.find("payload"); p != j.end() && p->is_object())
            m.payload = *p;
        if (auto id = j.find("windowId"); id != j.end()) {
            if (id->is_number_integer()) {
                m.windowId = id->get<qint64>();
            } else if (id->is_string()) {
                bool ok = false;
                // The whole text must be a number: " 12 " gives 12, while "12a" leaves windowId
                // unset without rejecting the message.
                const qint64 v = QString::fromStdString(id->get<std::string>()).trimmed().toLongLong(&ok);
                if (ok)
                    m.windowId = v;
            }
        }
        return m;
    } catch (const std::exception&) {
        // A throw from the JSON code counts as one more undecodable line, so it does not escape
        // into the socket's signal handler.
        return std::nullopt;
    }
}

ordered_json MultiIpcMessage::toJson() const
{
    ordered_json j = {{"from", from.toStdString()}, {"method", method.toStdString()}};
    // Absent fields are left out, not written as null, so the receiver can tell them by the
    // missing key.
    if (windowId)
        j["windowId"] = *windowId;
    if (payload)
        j["payload"] = *payload;
    return j;
}

MultiMainIpcServer& MultiMainIpcServer::instance()
{
    static MultiMainIpcServer s;
    return s;
}

MultiMainIpcServer::MultiMainIpcServer()
{
    m_peerCheck = [this](quint16 peerPort, quint16 localPort) { return defaultPeerCheck(peerPort, localPort); };
    // The channel is looked up for each message, not captured, so this hook may be set before a
    // channel exists. Without one the message is dropped; a missing payload is passed on as a JSON
    // null.
    m_dispatch = [](const MultiIpcMessage& m, qint64 id) {
        if (auto* channel = MainToSubChannel::instance())
            channel->handleMessageFromMultiIpc(m.method, m.payload.value_or(ordered_json()), id);
    };
}

// Stopping here ends the sockets while m_clients still exists; the QObject base would delete the
// server only after the members are gone.
MultiMainIpcServer::~MultiMainIpcServer() { stop(); }

bool MultiMainIpcServer::start(quint16 port)
{
    // The port argument is ignored while listening, even if it differs, so moving to another port
    // needs stop() first.
    if (m_server && m_server->isListening())
        return true;
    if (port == 0) {
        const auto configured = corekit::LocalStorageUtil::getData(QString::fromLatin1(kPortKey));
        // Only integers from 1 to 65535 are taken from the settings. A 0, 65536 or a text value
        // falls back to kDefaultPort instead of being cut down to 16 bits.
        port = configured.is_number_integer() && configured.get<qint64>() > 0 && configured.get<qint64>() < 65536
            ? quint16(configured.get<qint64>())
            : kDefaultPort;
    }
    delete m_server;
    m_server = new QTcpServer(this);
    m_server->setMaxPendingConnections(kMaxClients);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        LogUtils::e(QStringLiteral("[MultiIPC] Failed to start MultiMainIpcServer: ") + m_server->errorString());
        // Leaving no half-made server behind keeps port() at 0 and lets a later start() try again.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &MultiMainIpcServer::onConnection);
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        LogUtils::e(QStringLiteral("[MultiIPC] MultiMainIpcServer error: ") + m_server->errorString());
    });
    LogUtils::i(QStringLiteral("[MultiIPC] MultiMainIpcServer started on 127.0.0.1:%1").arg(m_server->serverPort()));
    return true;
}

void MultiMainIpcServer::stop()
{
    for (QTcpSocket* s : m_clients.keys()) {
        // The signals are cut before abort(), which would otherwise emit disconnected and run the
        // handler that edits m_clients.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_clients.clear();
    // Accepted sockets are children of the server, so this deletes them as well; Qt discards the
    // deferred deletes posted for them above.
    delete m_server;
    m_server = nullptr;
}

quint16 MultiMainIpcServer::port() const { return m_server ? m_server->serverPort() : 0; }

void MultiMainIpcServer::onConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // With eight clients in the table a ninth is accepted and aborted at once, so it does not
        // linger in the server's pending queue.
        if (m_clients.size() >= kMaxClients) {
            drop(s, QStringLiteral("too many clients"));
            continue;
        }
        m_clients.insert(s, {});
        LogUtils::i(QStringLiteral("[MultiIPC] Client connected: ") + s->peerAddress().toString() + QLatin1Char(':')
                    + QString::number(s->peerPort()));
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onBytes(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // One failure can raise both errorOccurred and disconnected. Whichever handler finds
            // the entry removes it and frees the socket; the other then does nothing.
            if (m_clients.remove(s)) {
                s->deleteLater();
                LogUtils::i(QStringLiteral("[MultiIPC] Client disconnected"));
            }
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            // A far end that simply closes is no error worth logging; the disconnected handler
            // cleans up after it.
            if (e == QAbstractSocket::RemoteHostClosedError || !m_clients.contains(s))
                return;
            LogUtils::e(QStringLiteral("[MultiIPC] Client stream error: ") + s->errorString());
            m_clients.remove(s);
            s->deleteLater();
        });
    }
}

void MultiMainIpcServer::drop(QTcpSocket* socket, const QString& reason)
{
    // Each reason is logged once in the server object's life, since stop() does not clear
    // m_logged; a client that keeps reconnecting cannot fill the log.
    if (!m_logged.contains(reason)) {
        m_logged.insert(reason);
        LogUtils::e(QStringLiteral("[MultiIPC] dropped a client: ") + reason);
    }
    // Removing a socket that was never inserted, as with one over the client limit, does nothing.
    // Deletion is deferred because onBytes calls this from the socket's own readyRead signal.
    m_clients.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MultiMainIpcServer::onBytes(QTcpSocket* socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    it->append(socket->readAll());
    for (;;) {
        // The entry is looked up again on every turn: dispatching runs outside handlers that may
        // stop the server, and the old iterator would then be invalid.
        it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        const qsizetype nl = it->indexOf('\n');
        if (nl < 0) {
            // An unfinished line may wait at exactly 65536 bytes; one byte more without a newline
            // drops the client, which bounds the memory a connection can hold.
            if (it->size() > kMaxLineBytes)
                drop(socket, QStringLiteral("line over 64 KiB"));
            return;
        }
        if (nl > kMaxLineBytes) {
            drop(socket, QStringLiteral("line over 64 KiB"));
            return;
        }
        const QByteArray line = it->left(nl);
        it->remove(0, nl + 1);
        // An undecodable line is skipped and the connection kept. The peer check comes after
        // decoding and runs again for each message, so blank or malformed lines do not cost a walk
        // through the proc file system.
        const auto m = MultiIpcMessage::tryDecode(QString::fromUtf8(line));
        if (!m)
            continue;
        // Only a float window of ours is heard, whatever it says it is.
        if (!m_peerCheck || !m_peerCheck(socket->peerPort(), socket->localPort())) {
            drop(socket, QStringLiteral("peer is not one of our float windows"));
            return;
        }
        dispatchMessage(*m);
    }
}

void MultiMainIpcServer::dispatchMessage(const MultiIpcMessage& m)
{
    LogUtils::i(QStringLiteral("[MultiIPC] 主窗口收到来自子窗口的消息 method=") + m.method + QStringLiteral(", windowId=")
                + (m.windowId ? QString::number(*m.windowId) : QStringLiteral("null")) + QStringLiteral(", payload=")
                + (m.payload ? QString::fromUtf8(corekit::dumpJson(*m.payload)) : QStringLiteral("null")));
    static const QSet<QString> methods{QStringLiteral("showMainWindow"), QStringLiteral("onSubWindowClose"),
                                       QStringLiteral("onSubWindowPositionUpdate")};
    if (m.from != QLatin1String("sub") || !methods.contains(m.method))
        return;
    // An integer "windowId" inside the payload wins over the top-level one: with 3 outside and 5
    // inside, id is 5. A text value inside the payload is ignored here.
    std::optional<qint64> id = m.windowId;
    if (m.payload) {
        if (auto w = m.payload->find("windowId"); w != m.payload->end() && w->is_number_integer())
            id = w->get<qint64>();
    }
    MultiWindowMag* mag = MultiWindowMag::current();
    // The id must belong to a window still registered, so a late message from one already
    // forgotten ends here.
    if (!id || !mag || !mag->getAllWindowIds().contains(*id))
        return;
    if (m_dispatch)
        m_dispatch(m, *id);
}

bool MultiMainIpcServer::defaultPeerCheck(quint16 peerPort, quint16 localPort) const
{
    MultiWindowMag* mag = MultiWindowMag::current();
    if (!mag)
        return false;
    QList<qint64> pids;
    for (qint64 id : mag->getAllWindowIds()) {
        if (const qint64 pid = mag->engine().processIdOf(id); pid > 0)
            pids << pid;
    }
    // The ports are named from the peer's side. For a client on 40000 talking to 58231 the row
    // sought has local 40000 and remote 58231, which is the client's own socket and not our
    // accepted end.
    return !pids.isEmpty() && loopbackSocketOwner(peerPort, localPort, pids) > 0;
}

qint64 MultiMainIpcServer::loopbackSocketOwner(quint16 localPort, quint16 remotePort, const QList<qint64>& candidatePids)
{
    const QString inode = loopbackInode(localPort, remotePort);
    // Inode 0 marks a row that no open file owns any more, such as a connection in TIME_WAIT, so
    // no process can be matched to it.
    if (inode.isEmpty() || inode == QLatin1String("0"))
        return 0;
    const QString target = QStringLiteral("socket:[%1]").arg(inode);
    for (qint64 pid : candidatePids) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // QDir::System is needed because socket links point at no real path, and Qt lists such
        // broken links only with that filter. A directory that cannot be read lists nothing, so
        // that process is passed over.
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char buf[64] = {};
            const QByteArray path = QFile::encodeName(fds.filePath(fd));
            // readlink() adds no terminating zero, so the comparison uses n. A longer target is
            // cut at 63 bytes, which cannot produce a false match because "socket:[inode]" is far
            // shorter.
            const ssize_t n = ::readlink(path.constData(), buf, sizeof buf - 1);
            if (n > 0 && QLatin1String(buf, n) == target)
                return pid;
        }
    }
    return 0;
}

} // namespace app
