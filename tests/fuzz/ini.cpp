// .ini text ("log.ini"): parsed, then every key it seems to name looked up
// under the section it seems to be in, cut to a few buffer sizes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/system/IniFile.h"

namespace {

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\f\v");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\f\v") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::IniFile ini;
    ini.Parse(text);
    // A rough second reading of the lines, only to choose names to ask for.
    std::istringstream lines(text);
    std::string line;
    std::string section;
    size_t count = 0;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            section = Trim(line.substr(1, line.find(']') - 1));
            continue;
        }
        const std::string key = Trim(line.substr(0, line.find('=')));
        ini.GetString(section, key, "default", count++ % 9);
        ini.GetString(section, key, std::string());
    }
    ini.GetString("logging", "level", "0", 4);
    return 0;
}
