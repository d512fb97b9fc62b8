#pragma once
#include <string>

#include "core/Poly.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::core {
class CSettingsGroup;
}

namespace vorn::misc::anim {

// Reads the numbers of clip file elements without ever throwing: a value that
// is not a number is logged on "misc" at level 30 with its owner, element,
// attribute and text, and the clip and file being loaded, and counts as absent. Each getter returns whether it
// stored a value; an empty value reads as 0.
class CClipValueReader {
public:
    // owner names what is loading, e.g. clip object "door".
    explicit CClipValueReader(std::wstring owner) : m_Owner(std::move(owner)) {}

    bool GetInt(const core::CSettingsGroup& group, const std::wstring& name, int& out) const;
    bool GetFloat(const core::CSettingsGroup& group, const std::wstring& name, float& out) const;
    // "%f %f": missing numbers are 0.
    bool GetVector(const core::CSettingsGroup& group, const std::wstring& name, Vector<float>& out) const;
    // Eight numbers, x and y of the four points; missing numbers are 0.
    bool GetPoly(const core::CSettingsGroup& group, const std::wstring& name, Poly<4>& out) const;
    // A packed decimal or "#a r g b"; an empty value is (0, 0, 0, 0).
    bool GetColor(const core::CSettingsGroup& group, const std::wstring& name, graphics::Color& out) const;

    void SetOwner(std::wstring owner) { m_Owner = std::move(owner); }

    // While a place lives, the log lines of every reader on its thread also
    // name the clip being loaded and the file it came from (the innermost
    // place when clips nest); an empty file is left out.
    class Place {
    public:
        Place(const std::wstring& clip, const std::wstring& file);
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
    };

private:
    void LogBad(const core::CSettingsGroup& group, const std::wstring& name, const std::wstring& value) const;

    std::wstring m_Owner;
};

}  // namespace vorn::misc::anim
