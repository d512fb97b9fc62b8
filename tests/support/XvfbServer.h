#pragma once
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"

namespace vorn::test {

// A private X server for what only a real one shows (message boxes, focus,
// the present). Where Xvfb is not installed (CI) Installed() is false and the
// caller skips; an installed server that does not start is a failure, which
// Failure() explains with the server's own output. The server takes the first
// free display itself, so tests and benchmarks running at once never meet on
// one; it ends with the object.
class XvfbServer {
public:
    // fontPath: a folder of fonts (with its fonts.dir) the server offers
    // before its built-in ones; the machine may have no X fonts at all.
    explicit XvfbServer(int width = 1280, int height = 1024, const std::string& fontPath = "")
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        std::vector<std::string> arguments{
            "Xvfb",      "-displayfd", std::to_string(ready[1]),
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp",        "-noreset"};
        if (!fontPath.empty()) arguments.insert(arguments.end(), {"-fp", fontPath + ",built-ins"});
        const bool started = m_Process.Start("Xvfb", arguments, {}, ready[1]);
        close(ready[1]);
        if (started) m_Display = ReadDisplay(ready[0]);
        close(ready[0]);
        if (started && m_Display.empty()) m_Process.GiveUp("no display number within a minute");
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Installed() const { return m_Process.Installed(); }
    bool Running() const { return !m_Display.empty(); }
    // ":N", the value for DISPLAY.
    const std::string& Display() const { return m_Display; }
    // Why an installed server is not running: how it ended and what it wrote.
    const std::string& Failure() const { return m_Process.Failure(); }
    // Ends the server at once, as a crash or the end of the session does.
    void Kill() { m_Process.Kill(); }
    // Stops it answering, as a hung server; Kill then ends it.
    void Freeze() { m_Process.Freeze(); }
    void Thaw() { m_Process.Thaw(); }
    pid_t Pid() const { return m_Process.Pid(); }

private:
    // Xvfb writes its display number and a line end once it takes clients; a
    // server that ends first closes the pipe.
    static std::string ReadDisplay(int fd)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::minutes(1);
        std::string number;
        pollfd wait{fd, POLLIN, 0};
        while (Clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (poll(&wait, 1, int(left)) <= 0) continue;
            char c = 0;
            if (read(fd, &c, 1) != 1) return {};
            if (c == '\n') return number.empty() ? std::string() : ":" + number;
            number += c;
        }
        return {};
    }

    ServerProcess m_Process;
    std::string m_Display;
};

}  // namespace vorn::test
