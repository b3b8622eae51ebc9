#pragma once

#include "corekit/netconsole.h"
#include "corekit/toastsink.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Records toasts and console lines of the network layer for one test.
class Captured {
public:
    Captured()
    {
        corekit::ToastSink::install([this](corekit::ToastKind k, const QString& t) { toasts << qMakePair(k, t); });
        corekit::NetConsole::setHook([this](const QString& line) { console << line; });
    }
    ~Captured()
    {
        corekit::ToastSink::install({});
        corekit::NetConsole::setHook({});
    }
    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList out;
        for (const auto& t : toasts)
            out << t.second;
        return out;
    }
    QList<QPair<corekit::ToastKind, QString>> toasts;
    QStringList console;
};

// A loopback listener whose accept queue is full, so a new connection never completes:
// a real connect timeout without leaving the machine.
class StalledListener {
public:
    StalledListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Fill the queue until a connection attempt hangs.
        for (int i = 0; i < 8; ++i) {
            auto* s = new QTcpSocket;
            m_fillers << s;
            s->connectToHost(QHostAddress::LocalHost, m_port);
            if (!s->waitForConnected(300)) {
                m_full = true;
                break;
            }
        }
    }
    ~StalledListener()
    {
        qDeleteAll(m_fillers);
        ::close(m_fd);
    }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] bool isFull() const { return m_full; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    bool m_full = false;
    QList<QTcpSocket*> m_fillers;
};
