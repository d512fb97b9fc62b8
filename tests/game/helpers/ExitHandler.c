/* Preloaded into the game by a test: an exit handler, run after the game's
 * own, that does what VORN_TEST_EXIT_HANDLER asks: "leak" loses a block of
 * memory, "hang" never returns, "leak hang" both. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char* g_Asked = "";
/* Holds the block an instant, so that it is truly allocated. */
static void* volatile g_Block;

/* On a thread of its own, so that no register or stack of a thread still
 * running keeps the block's address. */
static void* Leak(void* unused)
{
    (void)unused;
    g_Block = malloc(4096);
    g_Block = NULL;
    return NULL;
}

static void AtExit(void)
{
    if (strstr(g_Asked, "leak")) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, Leak, NULL) == 0) pthread_join(thread, NULL);
    }
    if (strstr(g_Asked, "hang"))
        for (;;) pause();
}

__attribute__((constructor)) static void Register(void)
{
    const char* asked = getenv("VORN_TEST_EXIT_HANDLER");
    if (!asked) return;
    g_Asked = strdup(asked);
    atexit(AtExit);
}
