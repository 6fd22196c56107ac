#pragma once
// Memory the process took at its peak since the last reset, beyond what it
// held at the reset (Linux: clearing the peak through clear_refs). A peak
// taken as the growth of the process's all-time peak reads 0 for any run
// after a larger one in the same process. The memory earlier runs freed is
// given back to the system first: kept by the allocator, the run would take
// it again without growing the process, and its growth would read near 0.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

#include <malloc.h>

struct PeakMemory {
    static qint64 status(const char* key)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    PeakMemory()
    {
        malloc_trim(0);
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
        base = status("VmRSS:");
    }
    double moreMb() const { return double(status("VmHWM:") - base) / (1024.0 * 1024.0); }
    qint64 base = 0;
};
