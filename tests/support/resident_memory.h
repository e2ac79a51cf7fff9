// The process's resident memory from /proc/self/status, for tests and benchmarks that bound it.
#pragma once

#include <QByteArray>
#include <QFile>

namespace testing_support {

// Kilobytes for a field of /proc/self/status: "VmRSS:" now, "VmHWM:" the most held since the mark
// was last reset; -1 when it cannot be read.
inline qint64 residentKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toLongLong();
    return -1;
}

}  // namespace testing_support
