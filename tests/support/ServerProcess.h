#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vorn::test {

// A program that tests and benchmarks start beside them (an X server, a
// window manager), taken from PATH and ended with the object. What it writes
// goes to a file of its own, so that one that is installed but does not start
// can say why instead of passing for one that is not installed.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The program's path on PATH; empty when it is not installed.
    static std::string Find(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        const std::string folders = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return {};
    }

    // Starts the program (arguments[0] is its name) with these NAME=value
    // settings over the environment, its output going to the file; the
    // descriptor inherited is left open in it even if made close-on-exec.
    // False when it is not installed, or when it could not be started
    // (Failure() then says why).
    bool Start(const std::string& name, const std::vector<std::string>& arguments,
               const std::vector<std::string>& settings = {}, int inherited = -1)
    {
        m_Name = name;
        const std::string program = Find(name);
        m_Installed = !program.empty();
        if (!m_Installed) return false;
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vorn-output-XXXXXX";
        m_Output = mkostemp(pattern.data(), O_CLOEXEC);
        if (m_Output < 0) return Failed(std::string("no file for its output: ") + std::strerror(errno));
        unlink(pattern.c_str());
        // Everything the child needs is made before it exists: after fork it
        // may only make calls that are safe there.
        std::vector<std::string> environment = settings;
        for (char** entry = environ; *entry; ++entry) {
            const std::string setting = *entry;
            bool replaced = false;
            for (const std::string& own : settings)
                replaced = replaced || setting.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0;
            if (!replaced) environment.push_back(setting);
        }
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const std::string cannotRun = name + " could not be run\n";
        const pid_t parent = getpid();
        m_Pid = fork();
        if (m_Pid == 0) {
            // A test that crashes (one that checks a crash does on purpose)
            // leaves no server running: it ends with the thread that made it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0) dup2(null, 0);
            dup2(m_Output, 1);
            dup2(m_Output, 2);
            if (inherited >= 0) fcntl(inherited, F_SETFD, 0);
            execve(program.c_str(), argv.data(), envp.data());
            [[maybe_unused]] const ssize_t written = write(2, cannotRun.data(), cannotRun.size());
            _exit(127);
        }
        if (m_Pid < 0) return Failed(std::string("fork failed: ") + std::strerror(errno));
        return true;
    }

    bool Installed() const { return m_Installed; }
    // Whether the program has ended, noting how; it is given up to waitMs
    // milliseconds to end.
    bool Ended(int waitMs = 0)
    {
        for (int waited = 0; m_Pid > 0; waited += 10) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                m_Ending = HowItEnded(status);
            } else if (waited >= waitMs) {
                return false;
            } else {
                usleep(10000);
            }
        }
        return true;
    }
    // Ends a program that did not come up: Failure() then tells why. One
    // that is ending by itself gets a few seconds to say how it ended; one
    // still running after them is ended, for this reason.
    void GiveUp(const std::string& reason)
    {
        if (!Ended(5000)) {
            End();
            m_Ending = reason;
        }
        Failed(m_Ending);
    }
    // An installed program that did not start: how it ended and what it
    // wrote. Empty while it runs.
    const std::string& Failure() const { return m_Failure; }
    // Stops the program where it is, as a hung server: it takes connections
    // and requests but answers none until it is ended.
    void Freeze()
    {
        if (m_Pid > 0) kill(m_Pid, SIGSTOP);
    }
    // Lets a frozen program run again.
    void Thaw()
    {
        if (m_Pid > 0) kill(m_Pid, SIGCONT);
    }
    pid_t Pid() const { return m_Pid; }
    // Ends the program at once, as a crash would.
    void Kill()
    {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

private:
    // A frozen program takes its end once it runs again; one that does not
    // end within seconds is killed.
    void End()
    {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGTERM);
        kill(m_Pid, SIGCONT);
        if (!Ended(10000)) Kill();
        m_Pid = -1;
    }

    void Stop()
    {
        End();
        if (m_Output >= 0) close(m_Output);
        m_Output = -1;
    }

    static std::string HowItEnded(int status)
    {
        if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
        return "it ended";
    }

    bool Failed(const std::string& how)
    {
        std::string written;
        char block[4096];
        ssize_t got = 0;
        for (off_t at = 0; m_Output >= 0 && (got = pread(m_Output, block, sizeof block, at)) > 0; at += got)
            written.append(block, size_t(got));
        m_Failure = m_Name + " did not start (" + how + ")" +
                    (written.empty() ? std::string(", writing nothing") : "; it wrote:\n" + written);
        Stop();
        return false;
    }

    std::string m_Name;
    bool m_Installed = false;
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Ending;
    std::string m_Failure;
};

}  // namespace vorn::test
