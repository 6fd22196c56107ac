#include "platform/threadshare.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kn {

void takeASmallerShare()
{
#if defined(Q_OS_LINUX)
    // On Linux the niceness is each thread's own: the rest of the program keeps its share.
    const auto thread = id_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, thread, getpriority(PRIO_PROCESS, thread) + 10);
#endif
}

} // namespace kn
