/* Preloaded into the game by a test, it plays files on a hung network mount:
 * - opening a download's temporary file whose name holds "held-download",
 *   or a file whose name holds "held-picture", never returns; before it
 *   holds the caller, it makes the file "held-in-open" beside it;
 * - in a folder named "hung-folder", files open, but a write or fsync of one
 *   and its removal never return; before each holds its caller, it makes the
 *   file "<target>.held-in-<call>" beside it (the target is the name before
 *   a temporary file's mark), so that the test knows. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);

/* The next definition of a function, looked up once: writes and closes come often. */
static void* Next(void** cached, const char* name)
{
    void* function = __atomic_load_n(cached, __ATOMIC_ACQUIRE);
    if (!function) {
        function = dlsym(RTLD_NEXT, name);
        __atomic_store_n(cached, function, __ATOMIC_RELEASE);
    }
    return function;
}

enum { kKnownFds = 4096 };
/* The path of each open file of the hung folder, by descriptor. */
static char* g_HungPaths[kKnownFds];

static int IsHeldInOpen(const char* path)
{
    return path && ((strstr(path, "held-download") && strstr(path, ".vorn-tmp.")) || strstr(path, "held-picture"));
}

static int IsInHungFolder(const char* path)
{
    return path && strstr(path, "hung-folder/");
}

static int RealOpen(const char* path, int flags, mode_t mode)
{
    const OpenFunction real = (OpenFunction)dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}

static void Mark(const char* mark)
{
    const int fd = RealOpen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

static void HoldForever(void)
{
    for (;;) pause();
}

static void HoldInOpen(const char* path)
{
    char mark[4096];
    const char* slash = strrchr(path, '/');
    const int folder = slash ? (int)(slash - path) : 1;
    snprintf(mark, sizeof mark, "%.*s/held-in-open", folder, slash ? path : ".");
    Mark(mark);
    HoldForever();
}

static void HoldInHungFolder(const char* path, const char* call)
{
    char mark[4096];
    const char* temporary = strstr(path, ".vorn-tmp.");
    const int target = temporary ? (int)(temporary - path) : (int)strlen(path);
    snprintf(mark, sizeof mark, "%.*s.held-in-%s", target, path, call);
    Mark(mark);
    HoldForever();
}

static void HoldIfHung(int fd, const char* call)
{
    if (fd >= 0 && fd < kKnownFds) {
        const char* path = __atomic_load_n(&g_HungPaths[fd], __ATOMIC_SEQ_CST);
        if (path) HoldInHungFolder(path, call);
    }
}

static int Open(const char* name, const char* path, int flags, mode_t mode)
{
    if (IsHeldInOpen(path)) HoldInOpen(path);
    const OpenFunction real = (OpenFunction)dlsym(RTLD_NEXT, name);
    const int fd = real(path, flags, mode);
    if (fd >= 0 && fd < kKnownFds && IsInHungFolder(path))
        free(__atomic_exchange_n(&g_HungPaths[fd], strdup(path), __ATOMIC_SEQ_CST));
    return fd;
}

#include "InterposedOpen.h"

typedef int (*FdFunction)(int);
typedef ssize_t (*WriteFunction)(int, const void*, size_t);
typedef int (*UnlinkFunction)(const char*);
typedef int (*UnlinkAtFunction)(int, const char*, int);

int close(int fd)
{
    static void* real;
    if (fd >= 0 && fd < kKnownFds) free(__atomic_exchange_n(&g_HungPaths[fd], NULL, __ATOMIC_SEQ_CST));
    return ((FdFunction)Next(&real, "close"))(fd);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static void* real;
    HoldIfHung(fd, "write");
    return ((WriteFunction)Next(&real, "write"))(fd, data, size);
}

int fsync(int fd)
{
    static void* real;
    HoldIfHung(fd, "fsync");
    return ((FdFunction)Next(&real, "fsync"))(fd);
}

int fdatasync(int fd)
{
    static void* real;
    HoldIfHung(fd, "fsync");
    return ((FdFunction)Next(&real, "fdatasync"))(fd);
}

int unlink(const char* path)
{
    static void* real;
    if (IsInHungFolder(path)) HoldInHungFolder(path, "unlink");
    return ((UnlinkFunction)Next(&real, "unlink"))(path);
}

int unlinkat(int folder, const char* path, int flags)
{
    static void* real;
    if (IsInHungFolder(path)) HoldInHungFolder(path, "unlink");
    return ((UnlinkAtFunction)Next(&real, "unlinkat"))(folder, path, flags);
}
