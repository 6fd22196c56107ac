// The test programs do not wait for the disk. Every save the program makes
// still asks for its syncs, through every layer above the system (SQLite's,
// the program's own file layers, the durable plain-file saves), and a layer
// a test puts in to count syncs or to make one fail sees each of them; only
// the system's sync itself, at the bottom, returns at once, as a disk with a
// write cache answers. Nothing a test checks can depend on it: a process that
// ends or is killed loses nothing it has written (the system keeps it), and
// the power-cut tests model what a sync makes durable in their own layer,
// which never calls down to the system's sync. A real sync waits for the
// disk, and on a machine whose disk is busy with other work the suite's
// 80,000 syncs took most of its time.
//
// These definitions stand in for the C library's for the whole test
// program, the shared libraries it loads included (the dynamic linker finds
// an executable's symbols first). The program itself, started by the tests
// that run it, syncs for real.
#include <cerrno>
#include <fcntl.h>

namespace {

int syncedAtOnce(int fd)
{
    // A closed or bad descriptor still gives the system's answer.
    if (::fcntl(fd, F_GETFD) == -1)
        return -1;
    return 0;
}

} // namespace

extern "C" int fsync(int fd) { return syncedAtOnce(fd); }
extern "C" int fdatasync(int fd) { return syncedAtOnce(fd); }
