#pragma once
// One wait for a lost device, however many tries it takes: a line in the
// graphics log when it begins and one when it ends (how, and after how long).
// The tries in between log nothing, so a game left away for hours keeps a
// log a player can send.
#include <string>

namespace vorn::graphics {

class CDeviceWait {
public:
    // A try found the device away: the first one begins the wait with the line.
    void Begin(const std::wstring& line);
    // Ends a wait that began with what ended it ("the device is back", ...),
    // at the given log level. Nothing when none began.
    void End(const std::wstring& how, int level = 0);
    bool IsWaiting() const { return m_Waiting; }

private:
    bool m_Waiting = false;
    double m_Began = 0;
};

}  // namespace vorn::graphics
