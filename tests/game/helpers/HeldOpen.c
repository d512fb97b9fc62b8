/* Preloaded into the game by a test: opening a download's temporary file (a
 * name holding "held-download" and the writers' mark) never returns, as on a
 * hung network mount. Before it holds the caller, it makes the file
 * "held-in-open" beside the download, so that the test knows. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);

static int IsHeld(const char* path)
{
    return path && strstr(path, "held-download") && strstr(path, ".vorn-tmp.");
}

static void HoldForever(const char* path)
{
    char mark[4096];
    const char* slash = strrchr(path, '/');
    const int folder = slash ? (int)(slash - path) : 1;
    snprintf(mark, sizeof mark, "%.*s/held-in-open", folder, slash ? path : ".");
    const OpenFunction real = (OpenFunction)dlsym(RTLD_NEXT, "open");
    const int fd = real(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    for (;;) pause();
}

static int Open(const char* name, const char* path, int flags, mode_t mode)
{
    if (IsHeld(path)) HoldForever(path);
    const OpenFunction real = (OpenFunction)dlsym(RTLD_NEXT, name);
    return real(path, flags, mode);
}

#include "InterposedOpen.h"
