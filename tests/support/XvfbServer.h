#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace vorn::test {

// A private X server for what only a real one shows (message boxes, focus,
// the present). Where Xvfb is not installed (CI) Running() is false and the
// caller skips. The server takes the first free display itself, so tests and
// benchmarks running at once never meet on one; it ends with the object.
class XvfbServer {
public:
    // fontPath: a folder of fonts (with its fonts.dir) the server offers
    // before its built-in ones; the machine may have no X fonts at all.
    explicit XvfbServer(int width = 1280, int height = 1024, const std::string& fontPath = "")
    {
        const std::string program = Find();
        if (program.empty()) return;
        int ready[2];
        if (pipe(ready) != 0) return;
        const std::string fd = std::to_string(ready[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fonts = fontPath.empty() ? std::string("built-ins") : fontPath + ",built-ins";
        m_Pid = fork();
        if (m_Pid == 0) {
            close(ready[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            if (fontPath.empty())
                execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                      "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                      "tcp", "-noreset", "-fp", fonts.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (m_Pid > 0) m_Display = ReadDisplay(ready[0]);
        close(ready[0]);
        if (m_Pid > 0 && m_Display.empty()) Stop();
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !m_Display.empty(); }
    // ":N", the value for DISPLAY.
    const std::string& Display() const { return m_Display; }

    static std::string Find()
    {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/Xvfb";
            if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return {};
    }

private:
    // Xvfb writes its display number and a line end once it takes clients.
    static std::string ReadDisplay(int fd)
    {
        std::string number;
        pollfd wait{fd, POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fd, &c, 1) != 1) return {};
            if (c == '\n') return number.empty() ? std::string() : ":" + number;
            number += c;
        }
        return {};
    }

    void Stop()
    {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Display.clear();
    }

    pid_t m_Pid = -1;
    std::string m_Display;
};

}  // namespace vorn::test
