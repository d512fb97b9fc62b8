/* Makes one file fail as a bad sector or a file the user may not read does,
 * for root too and without FUSE: its opening fails with an error of the
 * test's choice, or every read past a given offset fails with EIO. Linked
 * into a test program, FailingReads.h sets the file; preloaded into the game,
 * VORN_FAILING_READ="<open error> <offset> <path>" does, read at the start.
 * Only calls through the C library's open, fopen and read meet the fault. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);
typedef ssize_t (*ReadFunction)(int, void*, size_t);
typedef FILE* (*FopenFunction)(const char*, const char*);

static pthread_mutex_t g_Mutex = PTHREAD_MUTEX_INITIALIZER;
static int g_Active;
static char g_Path[PATH_MAX];
static int g_OpenError;
static long long g_FailAt;

void vorn_fail_reads(const char* path, int openError, long long failAt)
{
    pthread_mutex_lock(&g_Mutex);
    const int active = path && realpath(path, g_Path) != NULL;
    g_OpenError = openError;
    g_FailAt = failAt;
    __atomic_store_n(&g_Active, active, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&g_Mutex);
}

__attribute__((constructor)) static void FromEnvironment(void)
{
    const char* setting = getenv("VORN_FAILING_READ");
    int openError = 0;
    long long failAt = 0;
    int consumed = 0;
    if (setting && sscanf(setting, "%d %lld %n", &openError, &failAt, &consumed) == 2)
        vorn_fail_reads(setting + consumed, openError, failAt);
}

/* Whether the file a path or descriptor names is the failing one; the open
 * error and the offset of the first byte that fails to read when it is. */
static int IsFailing(const char* path, int fd, int* openError, long long* failAt)
{
    char real[PATH_MAX];
    int failing = 0;
    if (!__atomic_load_n(&g_Active, __ATOMIC_ACQUIRE)) return 0;
    if (path) {
        failing = realpath(path, real) != NULL;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, real, sizeof real - 1);
        failing = n > 0;
        if (failing) real[n] = 0;
    }
    pthread_mutex_lock(&g_Mutex);
    failing = failing && g_Active && strcmp(real, g_Path) == 0;
    *openError = g_OpenError;
    *failAt = g_FailAt;
    pthread_mutex_unlock(&g_Mutex);
    return failing;
}

/* The error opening the path fails with; 0 when it opens. */
static int OpenError(const char* path)
{
    int openError = 0;
    long long failAt = 0;
    return IsFailing(path, -1, &openError, &failAt) ? openError : 0;
}

static int Open(const char* name, const char* path, int flags, mode_t mode)
{
    const int error = OpenError(path);
    if (error == 0) return ((OpenFunction)dlsym(RTLD_NEXT, name))(path, flags, mode);
    errno = error;
    return -1;
}

#include "InterposedOpen.h"

static FILE* Fopen(const char* name, const char* path, const char* mode)
{
    const int error = OpenError(path);
    if (error == 0) return ((FopenFunction)dlsym(RTLD_NEXT, name))(path, mode);
    errno = error;
    return NULL;
}

FILE* fopen(const char* path, const char* mode)
{
    return Fopen("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    return Fopen("fopen64", path, mode);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ReadFunction next;
    ReadFunction real = __atomic_load_n(&next, __ATOMIC_ACQUIRE);
    if (!real) {
        real = (ReadFunction)dlsym(RTLD_NEXT, "read");
        __atomic_store_n(&next, real, __ATOMIC_RELEASE);
    }
    int openError = 0;
    long long failAt = 0;
    if (IsFailing(NULL, fd, &openError, &failAt)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= failAt) {
            errno = EIO;
            return -1;
        }
        if ((long long)count > failAt - at) count = (size_t)(failAt - at);
    }
    return real(fd, buffer, count);
}
