#pragma once
// A saves folder of its own for the options, profile and record files, with
// every log record captured, and the helpers their tests share.
#include <string>
#include <vector>

#include "core/StringConversion.h"
#include "game/GameOptions.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

class SavesFolder {
public:
    SavesFolder() : fixture(""), folder(fixture.Game().File("saves"))
    {
        // Profiles name their save files after the game's manager's folder.
        tesk::CProfileManager::Instance().SetSavesFolder(Wide());
    }
    std::wstring Wide() const { return misc::FromUtf8(folder); }
    std::string File(const std::string& name) const { return folder + "/" + name; }
    std::string Read(const std::string& name) const { return ReadFileBytes(File(name)); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        fixture.Game().Write("saves/" + name, bytes);
    }
    // Warnings and errors of the log that name the file.
    int WarningsNaming(const std::string& name) const
    {
        int n = 0;
        const std::wstring path = misc::FromUtf8(File(name));
        for (const std::wstring& line : fixture.m_Log)
            if (line.find(path) != std::wstring::npos &&
                (line.find(L"/20: ") != std::wstring::npos || line.find(L"/30: ") != std::wstring::npos))
                ++n;
        return n;
    }

    AppFixture fixture;
    std::string folder;
};

}  // namespace vorn::test
