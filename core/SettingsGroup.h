#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/LifeToken.h"
#include "core/Rect.h"
#include "core/SettingsRefCountedConstString.h"
#include "core/StringId.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::core {

class CSettingsGroup;
using SettingsGroupPtr = std::shared_ptr<CSettingsGroup>;

// One node of the settings tree: every XML element of a property file becomes
// a group and every attribute an attribute of it. Lookups whose names end in
// Ref give null when nothing matches; the others give the shared empty group
// (or an empty text), so chains of lookups never meet null.
class CSettingsGroup : public std::enable_shared_from_this<CSettingsGroup>, public misc::CLifeToken {
public:
    explicit CSettingsGroup(const std::wstring& name = std::wstring());
    virtual ~CSettingsGroup();
    CSettingsGroup(const CSettingsGroup&) = delete;
    CSettingsGroup& operator=(const CSettingsGroup&) = delete;

    // The process-wide empty group; it is never changed.
    static const SettingsGroupPtr& Empty();

    const std::wstring& GetId() const { return m_Name.GetString(); }
    CSettingsGroup* GetParent() const { return m_Parent; }

    void AddChild(const SettingsGroupPtr& child, const std::wstring& name);
    void RemoveChild(const CSettingsGroup& child);
    // Detaches every child at once and hands them over in their order, so
    // that a caller can release them one by one in linear time.
    std::vector<SettingsGroupPtr> TakeChildren();
    // Deep copy: the target takes this group's name and attributes, and copies
    // of its children are appended to the target's own. Into this group or
    // one of its descendants it copies the group as it was before.
    void CopyTo(CSettingsGroup& target) const;

    void AddAttribute(const std::wstring& name, const std::wstring& value);
    void AddAttribute(const wchar_t* name, const wchar_t* value);

    unsigned EnumChildren(const std::wstring& name = std::wstring()) const;
    SettingsGroupPtr GetFirstChildRef() const;
    SettingsGroupPtr GetFirstChild() const;
    SettingsGroupPtr GetNextSiblingRef() const;
    SettingsGroupPtr GetNextSibling() const;
    SettingsGroupPtr GetChildRef(const std::wstring& name, bool recursive = false) const;
    SettingsGroupPtr GetChild(const std::wstring& name, bool recursive = false) const;
    SettingsGroupPtr GetNamedChildRef(const std::wstring& name, bool recursive = false) const;
    SettingsGroupPtr GetNamedChild(const std::wstring& name, bool recursive = false) const;
    SettingsGroupPtr GetChildByAttributeRef(const std::wstring& element, const std::wstring& attribute,
                                            const std::wstring& value, bool recursive = false) const;
    SettingsGroupPtr GetChildByAttribute(const std::wstring& element, const std::wstring& attribute,
                                         const std::wstring& value, bool recursive = false) const;
    // The child list itself: for the main thread, which is the only one that changes it.
    const std::vector<SettingsGroupPtr>& GetChildren() const { return m_Children; }
    // A copy of the child list that another thread may take while the main
    // thread adds and removes children; the groups in it stay alive.
    std::vector<SettingsGroupPtr> GetChildrenSnapshot() const;

    struct Attribute {
        CStringId name;
        uint32_t nameLength;
        CSettingsRefCountedConstString value;
    };
    const Attribute* FindAttribute(const std::wstring& name) const;
    bool IsValue(const std::wstring& name) const;
    const std::wstring& GetValue(const std::wstring& name) const;
    unsigned EnumAttributes() const { return static_cast<unsigned>(m_Attributes.size()); }
    const std::wstring& GetAttribute(unsigned index) const;

    // Typed getters: an absent attribute leaves the output untouched, an empty
    // value reads as 0. Numbers must be the whole value ("bad cast" otherwise).
    std::wstring GetValueCopy(const std::wstring& name) const;
    void GetString(const std::wstring& name, std::wstring& out) const;
    void GetString(const std::wstring& name, std::string& out) const;
    std::string GetNarrowValue(const std::wstring& name) const;
    void GetInt(const std::wstring& name, int32_t& out) const;
    void GetFloat(const std::wstring& name, float& out) const;
    float GetFloatValue(const std::wstring& name) const;
    misc::Vector<int> GetPoint(const std::wstring& name) const;
    void GetRect(const std::wstring& name, misc::Rect<int>& out) const;
    void GetColor(const std::wstring& name, graphics::Color& out) const;

    // Numbers kept within [low, high], read as GetInt and GetFloat read them
    // (an integer may have any number of digits). A value outside the range,
    // and for a float NaN or an infinity, logs one Warning line naming the
    // place (when given), this element, its id, the attribute, its text and
    // what was wrong: a value outside is clamped, NaN leaves out unchanged.
    // False when it logged.
    bool GetBoundedInt(const std::wstring& name, int32_t& out, int32_t low, int32_t high,
                       const std::wstring& place = std::wstring()) const;
    bool GetBoundedFloat(const std::wstring& name, float& out, float low, float high,
                         const std::wstring& place = std::wstring()) const;

    // Raises the conversion error for an attribute whose text is no number
    // of the target type, taken as a number within [low, high] (whole: a
    // whole number); the error names this element, its id, the attribute,
    // its text and what is wrong with it.
    [[noreturn]] void RaiseBadNumber(const std::wstring& name, const std::type_info& target, double low, double high,
                                     bool whole) const;

private:
    struct NamedChild {
        CStringId name;
        uint32_t nameLength;
        SettingsGroupPtr group;
    };

    void LogBoundedValue(const std::wstring& place, const std::wstring& name, misc::NumberFault fault, double low,
                         double high, const std::wstring& outcome) const;
    SettingsGroupPtr FindChild(const std::wstring& name, bool recursive) const;
    SettingsGroupPtr FindNamedChild(const std::wstring& name, bool recursive) const;
    SettingsGroupPtr FindChildByAttribute(const std::wstring& element, const std::wstring& attribute,
                                          const std::wstring& value, bool recursive) const;

    CStringId m_Name;
    CSettingsGroup* m_Parent = nullptr;
    size_t m_IndexInParent = 0;  // position in the parent's child list, for sibling walks
    std::vector<SettingsGroupPtr> m_Children;
    std::vector<NamedChild> m_NamedChildren;
    std::vector<Attribute> m_Attributes;
};

// "%i %i %i %i" into a rectangle; numbers that are not there stay 0.
misc::Rect<int> ParseRect(const std::wstring& text);

}  // namespace vorn::core
