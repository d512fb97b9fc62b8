/* Makes one folder a file system without hard links, or without a rename
 * that only takes a free name, without FUSE or root: a link or linkat whose
 * new name is in the folder fails with an error of the test's choice, and so
 * does a renameat2 with RENAME_NOREPLACE there. Every other call, and a plain
 * rename, goes on to the C library. Linked into a test program,
 * RefusedLinks.h sets the folder. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*LinkFunction)(const char*, const char*);
typedef int (*LinkatFunction)(int, const char*, int, const char*, int);
typedef int (*Renameat2Function)(int, const char*, int, const char*, unsigned int);

static pthread_mutex_t g_Mutex = PTHREAD_MUTEX_INITIALIZER;
static char g_Folder[PATH_MAX];
static int g_LinkError;
static int g_NoReplaceError;

void vorn_refuse_links(const char* folder, int linkError, int noReplaceError)
{
    const int kept = errno;
    pthread_mutex_lock(&g_Mutex);
    if (!folder || !realpath(folder, g_Folder)) g_Folder[0] = 0;
    g_LinkError = linkError;
    g_NoReplaceError = noReplaceError;
    pthread_mutex_unlock(&g_Mutex);
    errno = kept;
}

/* The error chosen for a call (refused, g_LinkError or g_NoReplaceError;
 * NULL for one always left alone) that makes a new name, relative to the
 * working folder or absolute, in the refusing folder; 0 for any other. */
static int ErrorFor(const int* refused, int directory, const char* name)
{
    char folder[PATH_MAX];
    char real[PATH_MAX];
    if (!refused || directory != AT_FDCWD || !name) return 0;
    const char* slash = strrchr(name, '/');
    if (!slash) {
        if (!getcwd(folder, sizeof folder)) return 0;
    } else {
        const size_t length = slash == name ? 1 : (size_t)(slash - name);
        if (length >= sizeof folder) return 0;
        memcpy(folder, name, length);
        folder[length] = 0;
    }
    if (!realpath(folder, real)) return 0;
    pthread_mutex_lock(&g_Mutex);
    const int error = g_Folder[0] && strcmp(real, g_Folder) == 0 ? *refused : 0;
    pthread_mutex_unlock(&g_Mutex);
    return error;
}

/* The C library's function of that name, or NULL when the new name is in
 * the refusing folder: errno then holds the error, else it stays as the
 * caller left it. */
static void* Next(const char* function, const int* refused, int directory, const char* name)
{
    const int kept = errno;
    const int error = ErrorFor(refused, directory, name);
    void* const next = error ? NULL : dlsym(RTLD_NEXT, function);
    errno = error ? error : kept;
    return next;
}

int link(const char* from, const char* to)
{
    const LinkFunction next = (LinkFunction)Next("link", &g_LinkError, AT_FDCWD, to);
    return next ? next(from, to) : -1;
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)
{
    const LinkatFunction next = (LinkatFunction)Next("linkat", &g_LinkError, toDirectory, to);
    return next ? next(fromDirectory, from, toDirectory, to, flags) : -1;
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags)
{
    const int* const refused = (flags & RENAME_NOREPLACE) ? &g_NoReplaceError : NULL;
    const Renameat2Function next = (Renameat2Function)Next("renameat2", refused, toDirectory, to);
    return next ? next(fromDirectory, from, toDirectory, to, flags) : -1;
}
