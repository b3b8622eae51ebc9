/*
 * Gives each extra window its own process and joins it to the main process by a local socket. The
 * main engine listens, starts the program again with a window id and the server's path, and waits
 * for a hello frame from that very process before it answers the caller. From then on both sides
 * exchange length-prefixed frames of target, sender, method and value, the main engine being
 * number 0. Methods starting with "mw." steer the window and are handled here; others go to the
 * handlers. Whichever way a window ends, windowEnded() clears up its records.
 */
#include "platform/desktop/localmultiwindow.h"

#include "corekit/console.h"
#include "platform/messagecodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform::desktop {
namespace {

using corekit::Console;

// The "mw." prefix is reserved for the engines: invokeMethod() refuses it on both sides, and no
// handler is given such a method.
const QString kHello = QStringLiteral("mw.hello");
const QString kSetTitle = QStringLiteral("mw.setTitle");
const QString kSetFrame = QStringLiteral("mw.setFrame");
const QString kShow = QStringLiteral("mw.show");
const QString kClose = QStringLiteral("mw.close");
const QString kSetOnTop = QStringLiteral("mw.setAlwaysOnTop");
const QString kSkipTaskbar = QStringLiteral("mw.setSkipTaskbar");

// SubMultiWindowEngine::deliver() reads these four keys back, so both places must change together.
QVariantMap rectMap(const QRectF& r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()}};
}

// Accepts the integer types as they are and refuses the rest, so a double or a numeric string is
// not quietly converted into a window id.
std::optional<qint64> integer(const QVariant& v)
{
    const int t = v.metaType().id();
    if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::ULongLong)
        return v.toLongLong();
    return std::nullopt;
}

// The process at the other end of a local socket, 0 when it cannot be told.
qint64 peerPid(QLocalSocket* socket)
{
#ifdef Q_OS_LINUX
    // The kernel fills these credentials in, so the process id does not depend on anything the
    // other end says in its frames.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
        return cred.pid;
#else
    Q_UNUSED(socket)
#endif
    return 0;
}

} // namespace

// Takes one frame off the front of the buffer: a 4-byte big-endian length, then an encoded list of
// four. NeedMore leaves the buffer as it was, so callers append bytes and call again until they
// get NeedMore.
MultiWindowFrameReader::Status MultiWindowFrameReader::next(MultiWindowFrame& out)
{
    if (m_buffer.size() < 4)
        return Status::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked as soon as the header is there, so an absurd length is refused instead of being
    // waited for while the buffer grows.
    if (len > kMaxFrameBytes)
        return Status::Malformed;
    // Added in 64 bits, so 4 + len cannot wrap around.
    if (static_cast<quint64>(m_buffer.size()) < 4ull + len)
        return Status::NeedMore;
    const QByteArray body = m_buffer.mid(4, len);
    // The bytes go before decoding, so a body that fails to decode is consumed as well; both
    // engines end the connection on Malformed.
    m_buffer.remove(0, 4 + static_cast<qsizetype>(len));
    const auto value = StandardMessageCodec::decode(body);
    if (!value || value->metaType().id() != QMetaType::QVariantList)
        return Status::Malformed;
    const QVariantList list = value->toList();
    if (list.size() != 4 || list.at(2).metaType().id() != QMetaType::QString)
        return Status::Malformed;
    const auto target = integer(list.at(0));
    const auto sender = integer(list.at(1));
    if (!target || !sender)
        return Status::Malformed;
    out = {*target, *sender, list.at(2).toString(), list.at(3)};
    return Status::Frame;
}

// The reverse of MultiWindowFrameReader::next(). The length counts the body without its own 4
// bytes: a 20-byte body is sent as 00 00 00 14 and then the body, 24 bytes in all.
QByteArray encodeMultiWindowFrame(const MultiWindowFrame& frame)
{
    const QByteArray body = StandardMessageCodec::encode(
        QVariantList{QVariant::fromValue<qlonglong>(frame.target), QVariant::fromValue<qlonglong>(frame.sender),
                     frame.method, frame.value});
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

// ---------------------------------------------------------------------------------------
// Main engine

struct MainMultiWindowEngine::Window {
    // Also the sender number the window's frames must carry.
    qint64 id = 0;
    // A child of the engine until windowEnded() deletes it or the application quits.
    QProcess* process = nullptr;
    QLocalSocket* socket = nullptr; // once connected
    QTimer* connectTimer = nullptr;
    // Once this object is gone, the reply is dropped uncalled.
    QPointer<QObject> replyTo;
    CreateReply reply; // until answered
};

// The state of one connection, made when it is accepted and before it is known which window is
// calling.
struct MainMultiWindowEngine::Peer {
    MultiWindowFrameReader reader;
    qint64 id = 0; // 0 until its hello was accepted
};

MainMultiWindowEngine::MainMultiWindowEngine(QString program, QStringList leadingArguments)
    : m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)),
      m_leading(std::move(leadingArguments))
{
    // A QProcess kills its child when deleted; ask the windows to close while the loop runs.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // A connected window is asked to close by message; one without a socket can only be
            // sent the terminate signal.
            for (const auto& w : m_windows) {
                if (w->socket)
                    send(w->id, kClose, {});
                else
                    w->process->terminate();
                // Cut loose from the engine: its end no longer runs windowEnded(), and without a
                // parent the QProcess is not destroyed with the engine, which would kill the
                // child. It deletes itself once the child has finished.
                w->process->disconnect(this);
                w->process->setParent(nullptr);
                connect(w->process, &QProcess::finished, w->process, &QObject::deleteLater);
            }
            m_windows.clear();
        });
}

MainMultiWindowEngine::~MainMultiWindowEngine()
{
    // waitForFinished() below emits finished, which must not run windowEnded() on an engine that
    // is being destroyed.
    for (const auto& w : m_windows)
        w->process->disconnect(this);
    // Windows that were told to close are given a moment to end before their QProcess goes.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Each process still owned here gets up to 2 seconds before it is killed, so this can
        // block for that long per window.
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(2000))
            process->kill();
    }
}

QString MainMultiWindowEngine::serverPath() const { return m_server ? m_server->fullServerName() : QString(); }

qint64 MainMultiWindowEngine::processIdOf(qint64 windowId) const
{
    const auto w = m_windows.value(windowId);
    return w && w->process ? w->process->processId() : 0;
}

// Called for each new window; the server is made the first time and kept. A failure leaves
// m_server null, so the next window tries again.
bool MainMultiWindowEngine::listen()
{
    if (m_server && m_server->isListening())
        return true;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // The process id in the name keeps two running instances apart.
    const QString path = dir + QStringLiteral("/quvio-mw-%1").arg(QCoreApplication::applicationPid());
    // A crashed process with the same id may have left its socket file behind, and listen() would
    // fail on it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Must be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        Console::warning(QStringLiteral("multi-window server: ") + m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &MainMultiWindowEngine::onNewConnection);
    return true;
}

// Starts the process and returns; the answer comes later. onPeerBytes() replies with the id once
// the hello is accepted, windowEnded() replies with an error if the window ends first.
void MainMultiWindowEngine::createWindow(const QString& arguments, QObject* context, CreateReply reply)
{
    // Posted to the event loop so the caller is not called back from inside createWindow(); a
    // context deleted in between cancels it.
    auto answerLater = [context, reply](const QString& error) {
        QTimer::singleShot(0, context, [reply, error] { reply(std::nullopt, error); });
    };
    if (!listen()) {
        answerLater(QStringLiteral("no multi-window server"));
        return;
    }
    auto w = std::make_shared<Window>();
    w->id = m_nextId++;
    w->replyTo = context;
    w->reply = std::move(reply);
    w->process = new QProcess(this);
    w->process->setProcessChannelMode(QProcess::ForwardedChannels);
    w->process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The new process learns from its environment where to connect.
    env.insert(QString::fromLatin1(kMultiWindowServerVar), m_server->fullServerName());
    w->process->setProcessEnvironment(env);
#ifdef Q_OS_LINUX
    // The window ends with this process however it ends (kill -9 included), not as an orphan.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec. If the parent died before prctl took effect, no
    // signal would ever come, so a changed parent id ends the child at once.
    w->process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(0);
    });
#endif
    // A child of the process object, so it goes when that does.
    w->connectTimer = new QTimer(w->process);
    w->connectTimer->setSingleShot(true);
    // The lambdas hold the id, not the Window: they do not keep it alive, and they find nothing
    // once it has ended.
    const qint64 id = w->id;
    connect(w->connectTimer, &QTimer::timeout, this, [this, id] {
        const auto win = m_windows.value(id);
        if (!win || win->socket)
            return;
        Console::warning(QStringLiteral("multi-window: window %1 did not connect in time").arg(id));
        win->process->kill();
        windowEnded(id);
    });
    connect(w->process, &QProcess::finished, this, [this, id] { windowEnded(id); });
    // After FailedToStart QProcess emits no finished, so this is the one error that has to end the
    // window here.
    connect(w->process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            windowEnded(id);
    });
    // Filed before the start, so that a failure reported during start() finds the window.
    m_windows.insert(id, w);
    w->connectTimer->start(m_connectTimeoutMs);
    w->process->start(m_program,
                      m_leading + QStringList{QStringLiteral("multi_window"), QString::number(id), arguments});
}

// The single place where a window leaves the books, reached from the process's end, a failed
// start, the connect timeout or a lost socket. take() lets the first of these win; a later one
// finds nothing and returns.
void MainMultiWindowEngine::windowEnded(qint64 id)
{
    const auto w = m_windows.take(id);
    if (!w)
        return;
    // Decides below who is told: the handler hears "onWindowClose" for a window that had a
    // connection.
    const bool wasConnected = w->socket != nullptr;
    if (w->socket) {
        m_peers.remove(w->socket);
        // Disconnected before abort(), which would otherwise emit disconnected and run the lambda
        // from onNewConnection().
        w->socket->disconnect(this);
        w->socket->abort();
        w->socket->deleteLater();
    }
    w->process->disconnect(this);
    if (w->process->state() == QProcess::NotRunning) {
        w->process->deleteLater();
    } else {
        // Ending by itself; one that does not is ended.
        QProcess* process = w->process;
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QTimer::singleShot(2000, process, [process] { process->kill(); });
    }
    if (w->reply) {
        // Moved out before the call, so the reply cannot be given a second time.
        auto reply = std::move(w->reply);
        if (w->replyTo)
            reply(std::nullopt, QStringLiteral("window %1 ended before it connected").arg(id));
    }
    // Comes last, so a handler that asks about the window already finds it gone.
    if (wasConnected && m_handler)
        m_handler(QStringLiteral("onWindowClose"), QVariant::fromValue<qlonglong>(id), id);
}

void MainMultiWindowEngine::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Starts with id 0; the connection stands for no window until its hello passes in
        // onPeerBytes().
        m_peers.insert(socket, std::make_shared<Peer>());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onPeerBytes(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Taken out first, so a socket that is going away is no longer found as a peer.
            const auto peer = m_peers.take(socket);
            socket->deleteLater();
            if (peer && peer->id > 0) {
                // The window's engine is ending; its process end closes the window here.
                if (const auto w = m_windows.value(peer->id); w && w->socket == socket)
                    windowEnded(peer->id);
            }
        });
    }
}

// Ends a connection that broke the rules, and the window's process too if the connection had been
// accepted as its own. Each reason is logged once, so repeated drops do not flood the log.
void MainMultiWindowEngine::dropPeer(QLocalSocket* socket, const QString& reason)
{
    if (!m_loggedDrops.contains(reason)) {
        m_loggedDrops.insert(reason);
        Console::warning(QStringLiteral("multi-window: dropped a connection: ") + reason);
    }
    const auto peer = m_peers.take(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (peer && peer->id > 0) {
        if (const auto w = m_windows.value(peer->id); w && w->socket == socket) {
            // Cleared before the kill, because windowEnded() runs when the process finishes and
            // must not touch a socket already on its way to deletion.
            w->socket = nullptr;
            w->process->kill();
        }
    }
}

void MainMultiWindowEngine::onPeerBytes(QLocalSocket* socket)
{
    // A shared copy, so the reader stays alive through the loop even if a reply or handler removes
    // the peer.
    const auto peer = m_peers.value(socket);
    if (!peer)
        return;
    peer->reader.append(socket->readAll());
    MultiWindowFrame f;
    // One readyRead may bring several frames or part of one, so it reads until the buffer holds no
    // whole frame.
    for (;;) {
        const auto status = peer->reader.next(f);
        if (status == MultiWindowFrameReader::Status::NeedMore)
            return;
        if (status == MultiWindowFrameReader::Status::Malformed) {
            dropPeer(socket, QStringLiteral("malformed frame"));
            return;
        }
        if (peer->id == 0) {
            // The first frame must be a hello from a window still waiting for its connection. A
            // hello with sender 3 passes if window 3 is known, has no socket yet, and its process
            // id equals the one the kernel reports for this socket.
            const auto w = m_windows.value(f.sender);
            if (f.method != kHello || !w || w->socket || w->process->processId() <= 0
                || peerPid(socket) != w->process->processId()) {
                dropPeer(socket, QStringLiteral("peer is not the window it names"));
                return;
            }
            peer->id = f.sender;
            w->socket = socket;
            w->connectTimer->stop();
            // Emptying the stored reply keeps windowEnded() from answering with an error later.
            if (w->reply) {
                auto reply = std::move(w->reply);
                if (w->replyTo)
                    reply(w->id, {});
            }
            continue;
        }
        // The sender is fixed by the hello, and a window can address the main engine alone; frames
        // are not passed on from window to window.
        if (f.sender != peer->id || f.target != 0) {
            dropPeer(socket, QStringLiteral("frame with a sender or target not its own"));
            return;
        }
        // Control methods run from the main engine to the windows, so one coming back is skipped
        // without ending the connection.
        if (f.method.startsWith(QLatin1String("mw.")))
            continue;
        if (m_handler) {
            const qint64 sender = peer->id;
            m_handler(f.method, f.value, sender);
        }
        if (!m_peers.contains(socket))
            return; // the handler closed it
    }
}

// Nothing is queued for a window that has not connected: the call returns false. True means the
// frame was handed to the socket, not that the window has acted on it; the setters below report
// the same.
bool MainMultiWindowEngine::send(qint64 id, const QString& method, const QVariant& value)
{
    const auto w = m_windows.value(id);
    if (!w || !w->socket)
        return false;
    w->socket->write(encodeMultiWindowFrame({id, 0, method, value}));
    return true;
}

bool MainMultiWindowEngine::invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments)
{
    if (method.startsWith(QLatin1String("mw.")))
        return false;
    return send(targetId, method, arguments);
}

bool MainMultiWindowEngine::isConnected(qint64 windowId) const
{
    const auto w = m_windows.value(windowId);
    return w && w->socket;
}

bool MainMultiWindowEngine::setTitle(qint64 windowId, const QString& title) { return send(windowId, kSetTitle, title); }
bool MainMultiWindowEngine::setFrame(qint64 windowId, const QRectF& frame)
{
    return send(windowId, kSetFrame, rectMap(frame));
}
bool MainMultiWindowEngine::show(qint64 windowId) { return send(windowId, kShow, {}); }
bool MainMultiWindowEngine::setAlwaysOnTop(qint64 windowId, bool on) { return send(windowId, kSetOnTop, on); }
bool MainMultiWindowEngine::setSkipTaskbar(qint64 windowId, bool skip) { return send(windowId, kSkipTaskbar, skip); }

// Asks by message, or by the terminate signal while there is no connection. The window stays on
// the books until its socket or process ends and windowEnded() runs.
bool MainMultiWindowEngine::close(qint64 windowId)
{
    const auto w = m_windows.value(windowId);
    if (!w)
        return false;
    if (!send(windowId, kClose, {}))
        w->process->terminate();
    // One that ignores the request is ended.
    QPointer<QProcess> process = w->process;
    // The QProcess may be deleted within these 2 seconds, hence the QPointer.
    QTimer::singleShot(2000, this, [process] {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    });
    return true;
}

// ---------------------------------------------------------------------------------------
// A window's engine

SubMultiWindowEngine::SubMultiWindowEngine(qint64 windowId, const QString& serverPath) : m_id(windowId)
{
    m_socket = new QLocalSocket(this);
    connect(m_socket, &QLocalSocket::connected, this, [this] {
        // Set before the flush; frames written from here on go straight to the socket, after the
        // queued ones in their original order.
        m_connected = true;
        for (const QByteArray& b : std::as_const(m_queued))
            m_socket->write(b);
        m_queued.clear();
    });
    connect(m_socket, &QLocalSocket::readyRead, this, &SubMultiWindowEngine::onBytes);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        m_connected = false;
        // Without the main window nothing can reach or keep this one.
        if (m_window)
            m_window->close();
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        Console::warning(QStringLiteral("multi-window: ") + m_socket->errorString());
    });
    // Queued before a caller can send anything, because the main engine drops a connection whose
    // first frame is not the hello.
    writeFrame({0, m_id, kHello, {}});
    if (!serverPath.isEmpty())
        m_socket->connectToServer(serverPath);
}

SubMultiWindowEngine::~SubMultiWindowEngine()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Deleting a connected socket emits disconnected, and its lambda must not run on an engine
    // that is being destroyed.
    m_socket->disconnect(this);
}

void SubMultiWindowEngine::writeFrame(const MultiWindowFrame& frame)
{
    const QByteArray bytes = encodeMultiWindowFrame(frame);
    if (m_connected)
        m_socket->write(bytes);
    else
        m_queued.push_back(bytes);
}

// A window can reach the main engine, number 0, and no other window.
bool SubMultiWindowEngine::invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments)
{
    if (targetId != 0 || method.startsWith(QLatin1String("mw.")))
        return false;
    // An idle socket has failed, lost its peer or was given no server, so a queued frame would
    // never leave. While the connection is still being made, frames are accepted and wait in
    // m_queued.
    if (!m_connected && m_socket->state() == QLocalSocket::UnconnectedState)
        return false;
    writeFrame({0, m_id, method, arguments});
    return true;
}

void SubMultiWindowEngine::createWindow(const QString&, QObject* context, CreateReply reply)
{
    // Refused through the same delayed reply as in the main engine, so callers need not tell the
    // two apart.
    QTimer::singleShot(0, context, [reply] { reply(std::nullopt, QStringLiteral("only the main engine creates windows")); });
}

bool SubMultiWindowEngine::isConnected(qint64 windowId) const { return windowId == 0 && m_connected; }

void SubMultiWindowEngine::onBytes()
{
    m_reader.append(m_socket->readAll());
    MultiWindowFrame f;
    for (;;) {
        const auto status = m_reader.next(f);
        if (status == MultiWindowFrameReader::Status::NeedMore)
            return;
        if (status == MultiWindowFrameReader::Status::Malformed) {
            // abort() on a connected socket emits disconnected, which also closes the attached
            // window.
            m_socket->abort();
            return;
        }
        if (f.target != m_id || f.sender != 0)
            continue;
        deliver(f);
    }
}

// Control methods are applied to this engine's own window, and their results are not sent back. An
// unknown "mw." method is ignored; anything else goes to the handler with 0, the main engine, as
// sender.
void SubMultiWindowEngine::deliver(const MultiWindowFrame& f)
{
    if (f.method == kSetTitle)
        setTitle(m_id, f.value.toString());
    else if (f.method == kSetFrame) {
        const QVariantMap m = f.value.toMap();
        setFrame(m_id, QRectF(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                              m.value(QStringLiteral("width")).toDouble(), m.value(QStringLiteral("height")).toDouble()));
    } else if (f.method == kShow)
        show(m_id);
    else if (f.method == kClose)
        close(m_id);
    else if (f.method == kSetOnTop)
        setAlwaysOnTop(m_id, f.value.toBool());
    else if (f.method == kSkipTaskbar)
        setSkipTaskbar(m_id, f.value.toBool());
    else if (!f.method.startsWith(QLatin1String("mw.")) && m_handler)
        m_handler(f.method, f.value, 0);
}

// Replaces the window this engine steers; null detaches it. Control messages that arrive while
// none is attached have no effect and are not kept for later.
void SubMultiWindowEngine::attachWindow(QWidget* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

// Uses the screen the window is on, then the primary screen, then 1.0 when there is no screen.
double SubMultiWindowEngine::scale() const
{
    const QScreen* s = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

bool SubMultiWindowEngine::setTitle(qint64 windowId, const QString& title)
{
    if (windowId != m_id || !m_window)
        return false;
    m_window->setWindowTitle(title);
    return true;
}

// Takes the frame in device pixels and sets Qt's logical ones: at scale 2, x 200 and width 800
// become 100 and 400. isValid() refuses a width or height of zero or less, which is also what
// missing keys in a message turn into.
bool SubMultiWindowEngine::setFrame(qint64 windowId, const QRectF& frame)
{
    if (windowId != m_id || !m_window || !frame.isValid())
        return false;
    const double s = scale();
    m_window->setGeometry(qRound(frame.x() / s), qRound(frame.y() / s), qRound(frame.width() / s),
                          qRound(frame.height() / s));
    return true;
}

// The reverse of setFrame(), in device pixels again. Rounding can shift a value slightly: at scale
// 1.5, x 100 is set as 67 and reads back as 100.5.
std::optional<QRectF> SubMultiWindowEngine::frame(qint64 windowId) const
{
    if (windowId != m_id || !m_window)
        return std::nullopt;
    const double s = scale();
    const QRect g = m_window->geometry();
    return QRectF(g.x() * s, g.y() * s, g.width() * s, g.height() * s);
}

bool SubMultiWindowEngine::show(qint64 windowId)
{
    if (windowId != m_id || !m_window)
        return false;
    m_window->show();
    return true;
}

bool SubMultiWindowEngine::close(qint64 windowId)
{
    if (windowId != m_id || !m_window)
        return false;
    m_window->close();
    return true;
}

// Changing a window flag hides the window and may remake its native window, so geometry and
// visibility are saved and put back. Callers check m_window first; a flag already as wanted
// returns early and spares the flicker.
void SubMultiWindowEngine::changeFlag(Qt::WindowType flag, bool on)
{
    if (m_window->windowFlags().testFlag(flag) == on)
        return;
    const QRect g = m_window->geometry();
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(flag, on);
    m_window->setGeometry(g);
    if (visible)
        m_window->show();
}

bool SubMultiWindowEngine::setAlwaysOnTop(qint64 windowId, bool on)
{
    if (windowId != m_id || !m_window)
        return false;
    changeFlag(Qt::WindowStaysOnTopHint, on);
    return true;
}

std::optional<bool> SubMultiWindowEngine::isAlwaysOnTop(qint64 windowId) const
{
    if (windowId != m_id || !m_window)
        return std::nullopt;
    return m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool SubMultiWindowEngine::setSkipTaskbar(qint64 windowId, bool skip)
{
    if (windowId != m_id || !m_window)
        return false;
    // Qt::Tool is the window type that stays off the task bar.
    const QRect g = m_window->geometry();
    const bool visible = m_window->isVisible();
    // The type is a value in shared bits, not a flag of its own: Qt::Window is 0x1 and Qt::Tool
    // 0xb. Adding Qt::Window to a tool window would leave it a tool, so the old type is masked out
    // first.
    Qt::WindowFlags flags = m_window->windowFlags() & ~Qt::WindowType_Mask;
    flags |= skip ? Qt::Tool : Qt::Window;
    if (flags == m_window->windowFlags())
        return true;
    m_window->setWindowFlags(flags);
    m_window->setGeometry(g);
    if (visible)
        m_window->show();
    return true;
}

bool SubMultiWindowEngine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && !m_frameNoticePending) {
        // One notice per turn of the loop, with the frame it ends on.
        m_frameNoticePending = true;
        QTimer::singleShot(0, this, [this] {
            m_frameNoticePending = false;
            // Empty if the window was detached or deleted before this turn came.
            const auto f = frame(m_id);
            if (!f || !m_handler)
                return;
            // Goes to this process's own handler, not over the socket, with the window's own id as
            // sender; position and size are in device pixels, as frame() gives them.
            m_handler(QStringLiteral("onWindowFrameChanged"),
                      QVariantMap{{QStringLiteral("left"), f->x()},
                                  {QStringLiteral("top"), f->y()},
                                  {QStringLiteral("width"), f->width()},
                                  {QStringLiteral("height"), f->height()},
                                  {QStringLiteral("isAlwaysOnTop"), isAlwaysOnTop(m_id).value_or(false)}},
                      m_id);
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::desktop
