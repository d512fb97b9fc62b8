#pragma once
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

// Plays files on a hung network mount in a child process: the calls of the
// given system calls (openat, unlink, unlinkat) that the constructing thread
// makes on a path holding the text, and so do the threads it makes
// afterwards, never return; their other calls go on. A thread of its own
// answers them, made before the filter and never joined: the child ends with
// the calls held.
class HeldCalls {
public:
    HeldCalls(std::vector<long> calls, std::string text) : m_Text(std::move(text))
    {
        std::thread([this] { Answer(); }).detach();
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, static_cast<unsigned char>(calls.size() + 1)),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (size_t i = 0; i < calls.size(); ++i) {
            const auto toNotify = static_cast<unsigned char>(calls.size() - i);
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]), toNotify, 0));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
        const long fd = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
        if (fd >= 0) m_Listener = static_cast<int>(fd);
    }
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    bool Installed() const { return m_Listener.load() >= 0; }
    // Waits until this many calls are held; false when they are not within a minute.
    bool WaitForHeld(int count) const
    {
        for (int waited = 0; m_Held.load() < count; waited += 10) {
            if (waited >= 60000) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    // The argument that holds the path, by system call.
    static int PathArgument(long call) { return call == SYS_unlink ? 0 : 1; }

    void Answer()
    {
        while (m_Listener.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (;;) {
            seccomp_notif call{};
            if (ioctl(m_Listener.load(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
            // The caller is a thread of this process; its path is read by the
            // system, as the kernel handed it over behind a race detector's back.
            char path[PATH_MAX] = {};
            const iovec to{path, sizeof path - 1};
            const iovec from{reinterpret_cast<void*>(call.data.args[PathArgument(call.data.nr)]), sizeof path - 1};
            if (process_vm_readv(getpid(), &to, 1, &from, 1, 0) > 0 && std::strstr(path, m_Text.c_str())) {
                m_Held.fetch_add(1);
                continue;
            }
            seccomp_notif_resp answer{};
            answer.id = call.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ioctl(m_Listener.load(), SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
    }

    const std::string m_Text;
    std::atomic<int> m_Listener{-1};
    std::atomic<int> m_Held{0};
};

}  // namespace vorn::test
