// Property files: the settings reader's scan of any bytes, then every group
// and attribute of the tree it built read back through the typed getters.
// Its verdict stays inside the text, and a text it finds whole holds one
// element tree, with no NUL in any value (a writer would cut it there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/BadCast.h"
#include "core/Settings.h"
#include "core/XmlScan.h"
#include "tests/fuzz/support/SettingsWalk.h"

using vorn::core::CSettings;
using vorn::core::CSettingsGroup;

namespace {

void ReadAttributes(const CSettingsGroup& group, bool whole)
{
    for (unsigned i = 0; i < group.EnumAttributes(); ++i) {
        const std::wstring name = group.GetAttribute(i);
        if (whole && group.GetValue(name).find(L'\0') != std::wstring::npos) std::abort();
        std::string narrow;
        group.GetString(name, narrow);
        try {
            int32_t number = 0;
            group.GetInt(name, number);
        } catch (const vorn::core::BadCast&) {
        }
        try {
            float number = 0;
            group.GetFloat(name, number);
        } catch (const vorn::core::BadCast&) {
        }
        try {
            group.GetPoint(name);
        } catch (const vorn::core::BadCast&) {
        }
        try {
            vorn::misc::Rect<int> rect;
            group.GetRect(name, rect);
        } catch (const vorn::core::BadCast&) {
        }
        try {
            vorn::graphics::Color color;
            group.GetColor(name, color);
        } catch (const vorn::core::BadCast&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSettings settings;
    vorn::core::XmlScanDamage damage;
    const char* const bytes = reinterpret_cast<const char*>(data);
    settings.ParseXml(bytes, size, nullptr, &damage);
    if (damage.found ? damage.offset > size || damage.what.empty() : settings.EnumChildren() > 1) std::abort();
    if (damage.found) vorn::core::XmlDamageText(bytes, damage);
    vorn::fuzz::ForEachGroup(settings, [&damage](const CSettingsGroup& group) {
        ReadAttributes(group, !damage.found);
        group.EnumChildren(group.GetId());
    });
    settings.GetChildByAttributeRef(L"template", L"id", L"window", true);
    return 0;
}
