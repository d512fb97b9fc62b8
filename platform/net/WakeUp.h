#pragma once
// A flag another thread raises to end every socket wait that polls it at
// once: an aborting client wakes its worker instead of waiting out a time-out.
namespace platform::net {

class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // The descriptor a wait polls for reading; readable while the flag is up.
    int GetDescriptor() const { return m_Fd; }

private:
    int m_Fd;
};

}  // namespace platform::net
