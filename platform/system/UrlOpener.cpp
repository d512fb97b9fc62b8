/*
 * Opens a web or mail address only after IsLinkOpenable has checked its scheme and characters. It
 * passes the address to a hook set under g_HookMutex, or else to xdg-open run in a grandchild
 * process that nobody waits for.
 */
#include "platform/system/UrlOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/system/Text.h"

namespace platform {
namespace {

std::mutex g_HookMutex;
LinkOpenerHook g_Hook;

bool StartsWithScheme(const std::wstring& url, const std::wstring& scheme)
{
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (FoldCase(url[i]) != scheme[i]) return false;
    }
    return true;
}

// The opener is the grandchild: the child exits at once and is reaped here,
// so no zombie stays behind and the caller never waits for the program.
bool SpawnXdgOpen(const std::string& url)
{
    char program[] = "xdg-open";
    std::string argument = url;
    char* const argv[] = {program, argument.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The grandchild's exit status, 127 when execvp fails, never reaches this process; only
        // the child's is read below.
        if (fork() == 0) {
            execvp(program, argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool IsLinkOpenable(const std::wstring& url)
{
    const bool scheme =
        StartsWithScheme(url, L"http://") || StartsWithScheme(url, L"https://") || StartsWithScheme(url, L"mailto:");
    // Every character at or below space (NUL, tab, newline, space) and DEL refuses the address.
    return scheme && std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || c == 0x7F; });
}

bool OpenLink(const std::wstring& url)
{
    if (!IsLinkOpenable(url)) return false;
    const std::string narrow = WideToUtf8(url);
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        // The hook runs while the mutex is held, so a hook must not call SetLinkOpenerHook.
        if (g_Hook) {
            g_Hook(narrow);
            return true;
        }
    }
    return SpawnXdgOpen(narrow);
}

void SetLinkOpenerHook(LinkOpenerHook hook)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Hook = std::move(hook);
}

}  // namespace platform
