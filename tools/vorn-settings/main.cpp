// vorn-settings: loads settings files into one tree and prints it, the way
// the engine sees "game.xml" and the property files.
//
//   vorn-settings FILE_OR_PATTERN...    e.g. vorn-settings game.xml "properties\*.xml"
#include <cstdio>

#include "core/Settings.h"
#include "core/StringConversion.h"

namespace {

void Print(const vorn::core::CSettingsGroup& group, int depth)
{
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += vorn::misc::ToNarrowUtf8(group.GetId());
    for (unsigned i = 0; i < group.EnumAttributes(); ++i) {
        const std::wstring& name = group.GetAttribute(i);
        line += " " + vorn::misc::ToNarrowUtf8(name) + "=\"" + vorn::misc::ToNarrowUtf8(group.GetValue(name)) + "\"";
    }
    std::printf("%s\n", line.c_str());
    for (const auto& child : group.GetChildren()) Print(*child, depth + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_PATTERN...\n", argv[0]);
        return 2;
    }
    vorn::core::CSettings root;
    unsigned loaded = 0;
    for (int i = 1; i < argc; ++i) loaded += root.LoadXmlFiles(vorn::misc::FromUtf8(argv[i]), std::wstring());
    for (const auto& top : root.GetChildren()) Print(*top, 0);
    return loaded > 0 ? 0 : 1;
}
