#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/system/ShutdownBound.h"

namespace vorn::test {

// A child that should have ended long ago ends with this code instead.
constexpr int kBoundedEndGuardCode = 99;

// A death test's child that has not ended within a minute ends with
// kBoundedEndGuardCode.
inline void GuardTheEnd()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        _exit(kBoundedEndGuardCode);
    }).detach();
}

// A way out played in a death test's child: the bound enabled (its line goes
// to standard error unless another reporter is given), the end decided with
// the code once a wait of that name runs (at once for null), and the way out
// run on the child's main thread. A child that does not end within a minute
// ends with kBoundedEndGuardCode, as does one whose wait is never named.
[[noreturn]] inline void RunBoundedEnd(int code, const char* awaited, const std::function<void()>& wayOut,
                                       platform::ShutdownBound::Reporter reporter = nullptr)
{
    GuardTheEnd();
    if (!reporter) {
        reporter = [](const std::string& line) {
            const std::string text = line + "\n";
            (void)!write(2, text.data(), text.size());
        };
    }
    if (!platform::ShutdownBound::Enable(reporter)) _exit(kBoundedEndGuardCode);
    if (!awaited) platform::ShutdownBound::Begin(code);
    else {
        std::thread([code, awaited] {
            for (;;) {
                for (const std::string& wait : platform::ShutdownBound::Waits()) {
                    if (wait != awaited) continue;
                    platform::ShutdownBound::Begin(code);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }).detach();
    }
    wayOut();
    _exit(kBoundedEndGuardCode);
}

// A regular expression matching the text as it stands.
inline std::string LiteralPattern(const std::string& text)
{
    std::string pattern;
    for (const char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Makes standard output a pipe that nobody reads, full: the next write to it
// never returns, as to a terminal that is stopped.
inline void MakeStandardOutputAFullPipe()
{
    int fds[2];
    if (pipe(fds) != 0 || fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) std::abort();
    const char block[4096] = {};
    while (write(fds[1], block, sizeof block) > 0) {}
    if (fcntl(fds[1], F_SETFL, 0) != 0 || dup2(fds[1], 1) != 1) std::abort();
}

// Blocks the calling thread in a read that never returns.
[[noreturn]] inline void ReadForever()
{
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    char byte;
    for (;;) (void)!read(fds[0], &byte, 1);
}

}  // namespace vorn::test
