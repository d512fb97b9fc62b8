// Save files: the bytes written to a saves folder of their own as the options
// ("options.xml"), the profiles ("saves.xml") and the records ("records.xml")
// in turn, each loaded by its reader, saved, read back and saved again: the
// second save must write what the first wrote. The reader never changes the
// file it reads, a damaged file's "<name>.bad" copy holds its bytes (a file
// with a NUL byte is damaged wherever it is), and nothing is left behind but
// the file and that copy, or written outside the folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "core/StringConversion.h"
#include "game/GameOptions.h"
#include "game/ProfileManager.h"
#include "game/RecordTable.h"
#include "tests/fuzz/support/GameFolder.h"

namespace fs = std::filesystem;

namespace {

// The folder that holds only the saves folder, so that a stray file shows.
// Every save is flushed to the disk, so it goes to memory where it can.
const fs::path& Root()
{
    static const fs::path root = [] {
        vorn::fuzz::PrepareGameFolder();
        std::string pattern = (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : vorn::fuzz::ScratchFolder()) +
                              "/vorn-saves-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        return fs::path(made);
    }();
    return root;
}

const fs::path& Saves()
{
    static const fs::path saves = Root() / "saves";
    return saves;
}

std::wstring Wide()
{
    return vorn::misc::FromUtf8(Saves().string());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) std::abort();
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whatever the last round left is gone; the input is the only file.
void Start(const std::string& name, const uint8_t* data, size_t size)
{
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    fs::create_directories(Saves());
    std::ofstream file(Saves() / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) std::abort();
}

// Nothing outside the saves folder; in it only the file and its ".bad" copy.
void CheckFolder(const std::string& name)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
        if (entry.path() != Saves()) std::abort();
    for (const fs::directory_entry& entry : fs::directory_iterator(Saves())) {
        const std::string file = entry.path().filename().string();
        if (file != name && file != name + ".bad") std::abort();
    }
}

// `withFresh` loads a fresh object from the saves folder, calls its argument,
// and saves.
void RoundTrip(const std::string& name, const uint8_t* data, size_t size,
               const std::function<void(const std::function<void()>& loaded)>& withFresh)
{
    Start(name, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path file = Saves() / name;
    const fs::path bad = Saves() / (name + ".bad");
    const auto checkInput = [&] {
        if (fs::exists(bad) ? ReadBytes(bad) != input : input.find('\0') != std::string::npos) std::abort();
    };

    withFresh([&] {
        if (ReadBytes(file) != input) std::abort();
        checkInput();
    });
    CheckFolder(name);
    std::string first = ReadBytes(file);
    withFresh([] {});
    // A records file with elements but no record loads as an empty table,
    // which saves as a file with no element and so loads as a new table.
    if (name == "records.xml" && first.find("<record ") == std::string::npos && ReadBytes(file) != first) {
        first = ReadBytes(file);
        withFresh([] {});
    }
    if (ReadBytes(file) != first) std::abort();
    // A first save read back is never damaged, so the copy still holds the input.
    checkInput();
    CheckFolder(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Root();
    // Profiles name their files after the game's manager's folder.
    tesk::CProfileManager::Instance().SetSavesFolder(Wide());

    RoundTrip("options.xml", data, size, [](const std::function<void()>& loaded) {
        tesk::CGameOptions options;
        options.SetSavesFolder(Wide());
        options.Load();
        loaded();
        options.Save();
    });
    RoundTrip("saves.xml", data, size, [](const std::function<void()>& loaded) {
        tesk::CGameOptions options;
        tesk::CProfileManager profiles(options);
        profiles.SetSavesFolder(Wide());
        profiles.Load();
        loaded();
        profiles.Save();
    });
    RoundTrip("records.xml", data, size, [](const std::function<void()>& loaded) {
        tesk::CRecordTable records;
        records.SetSavesFolder(Wide());
        records.Load();
        loaded();
        records.Save();
    });
    return 0;
}
