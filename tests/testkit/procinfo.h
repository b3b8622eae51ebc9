#pragma once

#include <QList>
#include <QtGlobal>

namespace testkit {

// Live (not zombie) children of a process, from the kernel's parent field in /proc.
[[nodiscard]] QList<qint64> childrenOf(qint64 parent);

// True while the process exists and is not a zombie.
[[nodiscard]] bool isRunning(qint64 pid);

} // namespace testkit
