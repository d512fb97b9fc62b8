/*
 * Stdin and stdout pipes are wired to the child, which is spawned through posix_spawn with the
 * system python3 and the script found under the source directory. The first line it prints is
 * taken as its port. Later lines are read through a buffer that keeps any part of a line until the
 * rest arrives. The destructor closes the child's input, then reaps it, then closes the output
 * pipe.
 */
#pragma once
// tests/net/smtp_peer.py run as a child process: the port it listens on and
// the JSON lines of the mails it took. Closing its input ends it.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace vorn::net::testing {

class SmtpPeerProcess {
public:
    SmtpPeerProcess()
    {
        int in[2], out[2];
        // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions still give it
        // stdin and stdout. If a pipe cannot be made, the port stays 0.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string script = std::string(VORN_SOURCE_DIR) + "/tests/net/smtp_peer.py";
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()), nullptr};
        // On a failed spawn the pid is set to -1, so the port is never read and the destructor
        // does not wait.
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv, environ) != 0) m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends, so end-of-file on the output pipe means the child is
        // gone.
        close(in[0]);
        close(out[1]);
        m_Input = in[1];
        m_Output = out[0];
        std::string line;
        // The first line must come within 20 s; text that is not a number makes atoi give 0, the
        // same as a failed start.
        if (m_Pid > 0 && ReadLine(line, 20000)) m_Port = std::atoi(line.c_str());
    }
    ~SmtpPeerProcess()
    {
        if (m_Input >= 0) close(m_Input);
        // Reaped only after the input is closed, since the child keeps running until then.
        if (m_Pid > 0) waitpid(m_Pid, nullptr, 0);
        if (m_Output >= 0) close(m_Output);
    }
    SmtpPeerProcess(const SmtpPeerProcess&) = delete;
    SmtpPeerProcess& operator=(const SmtpPeerProcess&) = delete;

    int GetPort() const { return m_Port; }
    // The next line of its output; false when none came within the time.
    bool ReadLine(std::string& line, int timeoutMs = 20000)
    {
        for (;;) {
            const size_t end = m_Pending.find('\n');
            if (end != std::string::npos) {
                line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                return true;
            }
            pollfd fd{m_Output, POLLIN, 0};
            if (poll(&fd, 1, timeoutMs) != 1) return false;
            char buffer[65536];
            const ssize_t n = read(m_Output, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_Pending.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Output = -1;
    int m_Port = 0;
    std::string m_Pending;
};

}  // namespace vorn::net::testing
