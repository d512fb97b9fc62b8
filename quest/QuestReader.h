#pragma once
#include <string>

#include "core/SettingsGroup.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace hobe {

// The value readers of the quest file. A number that cannot be used is logged
// with the file, the element, its id, the attribute and the value: one that
// is not a number counts as absent, one that is not finite or does not fit
// reads 0. Either way the rest of the file goes on loading.
class CQuestReader {
public:
    // Names the file in the log lines of the reads made while it lives.
    class FileScope {
    public:
        explicit FileScope(const std::wstring& fileName);
        ~FileScope();
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;

    private:
        const std::wstring* m_Previous;
    };

    // The file named by the innermost scope, or an empty name.
    static const std::wstring& GetFileName();

    // Absent leaves the output as it is.
    static void ReadText(const vorn::core::CSettingsGroup& element, const std::wstring& name, std::wstring& out);
    // Script text, in the system code page.
    static void ReadScript(const vorn::core::CSettingsGroup& element, const std::wstring& name, std::string& out);
    // A whole decimal integer; empty reads 0.
    static void ReadInt(const vorn::core::CSettingsGroup& element, const std::wstring& name, int& out);
    // One number; empty reads 0.
    static void ReadFloat(const vorn::core::CSettingsGroup& element, const std::wstring& name, float& out);
    // One or two numbers separated by blanks; a missing second one reads 0.
    static void ReadVector(const vorn::core::CSettingsGroup& element, const std::wstring& name,
                           vorn::misc::Vector<float>& out);
    // Empty or absent is transparent; "#a r g b" or a packed signed decimal.
    static void ReadColor(const vorn::core::CSettingsGroup& element, const std::wstring& name,
                          vorn::graphics::Color& out);
    // True only for exactly "true".
    static bool ReadBool(const vorn::core::CSettingsGroup& element, const std::wstring& name);
};

}  // namespace hobe
