#pragma once
#include <cstdlib>
#include <string>

#include "platform/system/Folders.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

// A fresh game folder that is the current folder for the object's life, and
// a fresh folder of its own for the image cache.
class GameFolder {
public:
    GameFolder()
    {
        m_OldCwd = platform::CurrentFolder();
        setenv("XDG_CACHE_HOME", m_Cache.Path().c_str(), 1);
        platform::SetCurrentFolder(m_Game.Path());
    }
    ~GameFolder() { platform::SetCurrentFolder(m_OldCwd); }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const TempFolder& Game() const { return m_Game; }

private:
    TempFolder m_Cache, m_Game;
    std::string m_OldCwd;
};

}  // namespace vorn::test
