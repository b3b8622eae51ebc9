/*
 * Pins the clock, captures Qt's message lines and reads or writes whole files for tests. Both
 * scoped types change process-wide state when built and reset it when destroyed. Qt's message
 * handler is a plain function with no user argument, so captured lines find their object through a
 * static pointer.
 */
#pragma once

#include "corekit/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <mutex>

namespace corekit_test {

// Pins corekit::Clock for one test.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& t) { corekit::Clock::setFixed(t); }
    ~ScopedClock() { corekit::Clock::setSource({}); }
    void advanceMs(qint64 ms) { corekit::Clock::advanceMs(ms); }
};

// Collects console lines (qDebug/qInfo/qWarning...) for the life of the object.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handler);
    }
    // The pointer goes back to null, not to an earlier capture, so keep one alive at a time.
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    [[nodiscard]] QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    [[nodiscard]] bool contains(const QString& part) const
    {
        // lines() returns a copy taken under the lock, so the search itself holds no mutex.
        for (const QString& l : lines()) {
            if (l.contains(part))
                return true;
        }
        return false;
    }

private:
    static ConsoleCapture*& current()
    {
        static ConsoleCapture* c = nullptr;
        return c;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (ConsoleCapture* c = current()) {
            std::lock_guard lock(c->m_mutex);
            c->m_lines << msg;
        }
    }
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A file that cannot be opened reads the same as an empty one.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace corekit_test
