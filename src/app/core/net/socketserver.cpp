/*
 * Takes JSON objects from loopback connections and sends single ones to a companion program. On
 * the receiving side, bytes gather in a buffer per socket, complete objects are cut from its
 * front, then decoded, parsed and passed to the handler; a disconnect flushes what is left before
 * the buffer is erased. The sending side opens one connection per message and reports the outcome
 * through a callback. Its port, time-out and verifier are process-wide, so a setter affects every
 * later send.
 */
#include "app/core/net/socketserver.h"

#include "corekit/netconsole.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace app {
namespace {

// Length of the complete JSON object at the start of text (after blanks), 0 when it is
// still incomplete, -1 when the text does not start with an object.
qsizetype completeObjectLength(const QByteArray& text, qsizetype& start)
{
    start = 0;
    while (start < text.size() && QChar::isSpace(uchar(text[start])))
        ++start;
    if (start == text.size())
        return 0;
    if (text[start] != '{')
        return -1;
    // One counter serves braces and brackets, and string contents are skipped: for
    // {"a":"}"}{"b":1} the brace at index 6 is inside a string and the one at index 8 brings depth
    // to 0, so the result is 9. A mismatched pair such as {] also counts as closed and is left for
    // the parser to reject.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i - start + 1;
    }
    return 0;
}

quint16& clientPort() { static quint16 p = SocketClient::kDefaultPort; return p; }
int& clientTimeout() { static int ms = 2000; return ms; }
SocketClient::CompanionVerifier& verifier() { static SocketClient::CompanionVerifier v; return v; }

} // namespace

SocketServer::SocketServer(Handler handler, quint16 port, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_port(port), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            // The entry must exist before the signals are connected, because onReadable ignores a
            // socket it cannot find.
            m_conns.insert(s, {});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Takes in bytes still unread at the close; only then does the closing drain stop
                // waiting for more.
                onReadable(s);
                auto it = m_conns.find(s);
                if (it != m_conns.end()) {
                    drain(*it, true);
                    m_conns.erase(it);
                }
                s->deleteLater();
            });
        }
    });
}

SocketServer::~SocketServer() = default;

bool SocketServer::start()
{
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    corekit::LogUtils::i(QStringLiteral("SocketServer 启动在端口 ") + QString::number(m_server->serverPort()));
    return true;
}

quint16 SocketServer::port() const { return m_server->serverPort(); }
QString SocketServer::errorString() const { return m_server->errorString(); }
bool SocketServer::isListening() const { return m_server->isListening(); }

void SocketServer::onReadable(QTcpSocket* socket)
{
    auto it = m_conns.find(socket);
    if (it == m_conns.end())
        return;
    // Read before the probe test, so the bytes of an ignored connection still leave the socket
    // instead of piling up in it.
    const QByteArray chunk = socket->readAll();
    if (chunk.isEmpty() || it->probe)
        return;
    it->buffer += chunk;
    // Checked before draining: a chunk that takes the buffer past 1,048,576 bytes loses everything
    // buffered, complete objects included.
    if (it->buffer.size() > kMaxBuffered) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: message too large"));
        it->buffer.clear();
        it->probe = true; // ignore the rest of this connection
        return;
    }
    drain(*it, false);
}

void SocketServer::drain(Conn& conn, bool closing)
{
    while (!conn.probe && !conn.buffer.isEmpty()) {
        // A browser probing the port: ignore everything it sends.
        if (conn.buffer.startsWith("GET ")) {
            conn.probe = true;
            conn.buffer.clear();
            return;
        }
        // "G", "GE" or "GET" may still grow into a browser request, so the decision waits for more
        // bytes; at the close there are none to wait for.
        if (!closing && QByteArray("GET ").startsWith(conn.buffer))
            return;
        qsizetype start = 0;
        const qsizetype len = completeObjectLength(conn.buffer, start);
        if (len > 0) {
            deliver(conn.buffer.mid(start, len));
            // Leading blanks go with the object: for " {}{" start is 1 and len is 2, so 3 bytes
            // are removed and "{" stays for the next round.
            conn.buffer.remove(0, start + len);
            continue;
        }
        if (len == 0 && !closing)
            return; // wait for the rest
        // Not an object, or the peer closed with an incomplete one: one failure for all of it.
        const QByteArray rest = conn.buffer.trimmed();
        conn.buffer.clear();
        if (!rest.isEmpty())
            deliver(rest);
        return;
    }
}

void SocketServer::deliver(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error, rather than keeping it for a later
    // decode call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: malformed UTF-8"));
        return;
    }
    const ordered_json j = corekit::parseJson(text.toUtf8(), corekit::JsonLimits::network());
    if (j.is_discarded()) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: FormatException: malformed JSON"));
        return;
    }
    // Reached by valid JSON of another kind, such as [1], which drain hands over whole because it
    // does not start with a brace.
    if (!j.is_object()) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: the message is not a JSON object"));
        return;
    }
    // A standard exception from the handler ends here as a log line, so it does not unwind into
    // Qt's signal delivery.
    try {
        if (m_handler)
            m_handler(j);
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: ") + QString::fromUtf8(e.what()));
    }
}

void SocketClient::setPort(quint16 port) { clientPort() = port; }
void SocketClient::setConnectTimeoutMs(int ms) { clientTimeout() = ms; }
void SocketClient::setCompanionVerifier(CompanionVerifier v) { verifier() = std::move(v); }

bool SocketClient::platformCompanionVerified(quint16 port)
{
    // The companion is a Windows program; here nothing listening on the port can be it.
    Q_UNUSED(port);
    return false;
}

void SocketClient::sendMessage(const ordered_json& message, QObject* context, Done done)
{
    const quint16 port = clientPort();
    auto finish = [done](bool ok) { if (done) done(ok); };
    if (message.is_object() && message.contains("token")) {
        const bool verified = verifier() ? verifier()(port) : platformCompanionVerified(port);
        if (!verified) {
            corekit::NetConsole::write(QStringLiteral("SocketClient: companion not verified, token not sent"));
            // Reported from the event loop, so the caller sees sendMessage return before done
            // runs; a context destroyed first cancels the report.
            QTimer::singleShot(0, context ? context : qApp, [finish] { finish(false); });
            return;
        }
    }
    auto* socket = new QTcpSocket(context ? context : qApp);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    const QByteArray payload = corekit::dumpJson(message);
    // Shared by the failure and disconnect paths so that done runs once. The failure path sets it
    // before abort(), whose disconnected signal would otherwise be reported as a success.
    auto settled = std::make_shared<bool>(false);
    auto fail = [socket, settled, finish](const QString& why) {
        if (*settled)
            return;
        *settled = true;
        corekit::NetConsole::write(QStringLiteral("❌ 发送失败，可能子程序未启动：") + why);
        socket->abort();
        socket->deleteLater();
        finish(false);
    };
    QObject::connect(timer, &QTimer::timeout, socket, [fail] { fail(QStringLiteral("connection timed out")); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, fail, settled](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError && socket->bytesToWrite() == 0 && *settled)
            return;
        fail(socket->errorString());
    });
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, timer, payload] {
        // The time-out covers connecting only, not the write that follows.
        timer->stop();
        socket->write(payload);
        socket->flush();
        // Closes only after the pending bytes are written, which is why disconnected counts as
        // sent. No reply is read, so success does not say the companion handled the message.
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, settled, finish] {
        if (*settled)
            return;
        *settled = true;
        socket->deleteLater();
        finish(true);
    });
    timer->start(clientTimeout());
    socket->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace app
