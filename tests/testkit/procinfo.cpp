/*
 * Answers questions about processes by reading the kernel's stat files under /proc. Both functions
 * skip past the process name to reach the state letter, and treat a file that cannot be opened as
 * a process that is gone.
 */
#include "procinfo.h"

#include <QDir>
#include <QFile>

namespace testkit {

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> out;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // The name in parentheses may hold spaces: the fields start after its last ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // For "812 (my app) S 640 ..." the fields start with "S" and "640": the state, then the
        // parent's id.
        if (fields.size() > 1 && fields[1].toLongLong() == parent && fields[0] != "Z")
            out << pid;
    }
    return out;
}

bool isRunning(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace testkit
