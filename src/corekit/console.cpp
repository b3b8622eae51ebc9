/*
 * Masks each line first, then hands it to the tap if one is set, or else to Qt's message logger or
 * stdout, depending on the level. The four named methods all end in write(). The tap sits in one
 * process-wide slot behind a mutex; setTap() swaps it, and ConsoleRecorder borrows it between its
 * constructor and destructor.
 */
#include "corekit/console.h"

#include "corekit/logutils.h"

#include <QDebug>

#include <cstdio>

namespace corekit {
namespace {

struct TapSlot {
    std::mutex mutex;
    Console::Tap tap;
};

TapSlot& tapSlot()
{
    static TapSlot s;
    return s;
}

} // namespace

void Console::debug(const QString& line) { write(ConsoleLevel::Debug, line); }
void Console::info(const QString& line) { write(ConsoleLevel::Info, line); }
void Console::warning(const QString& line) { write(ConsoleLevel::Warning, line); }
void Console::out(const QString& line) { write(ConsoleLevel::Out, line); }

void Console::write(ConsoleLevel level, const QString& line)
{
    const QString safe = LogUtils::redact(line);
    Tap tap;
    {
        // Copied under the lock but called after its release: a tap that prints or calls setTap()
        // would otherwise lock this non-recursive mutex twice.
        TapSlot& s = tapSlot();
        std::lock_guard lock(s.mutex);
        tap = s.tap;
    }
    if (tap) {
        tap(level, safe);
        return;
    }
    switch (level) {
    case ConsoleLevel::Debug: QMessageLogger().debug().noquote() << safe; break;
    case ConsoleLevel::Info: QMessageLogger().info().noquote() << safe; break;
    case ConsoleLevel::Warning: QMessageLogger().warning().noquote() << safe; break;
    case ConsoleLevel::Out: {
        // One write per line, so lines of two threads do not interleave.
        const QByteArray bytes = safe.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        break;
    }
    }
}

Console::Tap Console::setTap(Tap tap)
{
    TapSlot& s = tapSlot();
    std::lock_guard lock(s.mutex);
    std::swap(s.tap, tap);
    return tap;
}

ConsoleRecorder::ConsoleRecorder()
{
    m_previous = Console::setTap([this](ConsoleLevel level, const QString& line) {
        std::lock_guard lock(m_mutex);
        m_lines << line;
        m_levels << level;
    });
}

// Puts back the tap found at construction, so nested recorders must end in reverse order of
// creation.
ConsoleRecorder::~ConsoleRecorder() { Console::setTap(std::move(m_previous)); }

QStringList ConsoleRecorder::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

QList<ConsoleLevel> ConsoleRecorder::levels() const
{
    std::lock_guard lock(m_mutex);
    return m_levels;
}

} // namespace corekit
