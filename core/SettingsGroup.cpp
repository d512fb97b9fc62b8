/*
 * A tree of settings groups. Each group holds an ordered list of children, an index of the
 * children added under a name, and an ordered list of name/value attributes. Each child keeps a
 * plain pointer to its parent and its position in the parent's list; GetNextSibling walks siblings
 * through these. One process-wide mutex guards changes to every child list and the snapshot taken
 * on the loader thread. Lookups come in pairs: the Ref form returns null when nothing matches, and
 * the other returns the shared Empty group instead. The typed getters convert attribute text:
 * plain ones throw BadCast on bad text, and bounded ones log the fault and report it.
 */
#include "core/SettingsGroup.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <mutex>
#include <type_traits>
#include <typeinfo>

#include "core/BadCast.h"
#include "core/CheckedNumber.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"

namespace vorn::core {
namespace {

const std::wstring& EmptyText()
{
    // Allocated and never freed, so the reference stays valid even while other statics are being
    // destroyed.
    static const std::wstring* empty = new std::wstring;
    return *empty;
}

// Guards every child list against GetChildrenSnapshot on the loader thread;
// the main thread reads its own tree without it.
std::mutex& ChildListMutex()
{
    // A single mutex for all groups, leaked on purpose like the empty text so it outlives static
    // destruction.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// The attribute's text as a T; a text that is no T raises the conversion
// error naming the attribute.
template <class T>
T CastAttribute(const CSettingsGroup& group, const std::wstring& name, const std::wstring& text)
{
    try {
        // The whole text must convert: "12abc", or a number outside T's range, fails.
        return boost::lexical_cast<T>(text);
    } catch (const boost::bad_lexical_cast&) {
        // RaiseBadNumber always throws, so control never falls off the end of this function. The
        // range it names is the full range of T.
        group.RaiseBadNumber(name, typeid(T), static_cast<double>(std::numeric_limits<T>::lowest()),
                             static_cast<double>(std::numeric_limits<T>::max()), std::is_integral_v<T>);
    }
}

// A whole decimal number with an optional sign and any number of digits,
// saturated to 64 bits; anything else fails as GetInt does. Its size is no
// fault: only its form is.
int64_t WholeNumber(const CSettingsGroup& group, const std::wstring& name, const std::wstring& text)
{
    // The text must not be empty; GetBoundedInt checks for that before calling. A sign with no
    // digits after it raises.
    size_t i = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    if (i == text.size()) group.RaiseBadNumber(name, typeid(int32_t), -HUGE_VAL, HUGE_VAL, true);
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') group.RaiseBadNumber(name, typeid(int32_t), -HUGE_VAL, HUGE_VAL, true);
        // Once value passes (INT64_MAX - 9) / 10, another digit could overflow, so it pins at
        // INT64_MAX and stays there for the remaining digits.
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (text[i] - L'0');
    }
    // "-42" gives -42, and a saturated negative number gives -INT64_MAX. The range check at the
    // caller then judges the size.
    return text[0] == L'-' ? -value : value;
}

}  // namespace

CSettingsGroup::CSettingsGroup(const std::wstring& name) : m_Name(name) {}

CSettingsGroup::~CSettingsGroup()
{
    // Children that live on (a script may hold one) must not reach this group.
    for (const SettingsGroupPtr& child : m_Children)
        if (child->m_Parent == this) child->m_Parent = nullptr;
}

const SettingsGroupPtr& CSettingsGroup::Empty()
{
    static const SettingsGroupPtr* empty = new SettingsGroupPtr(std::make_shared<CSettingsGroup>());
    return *empty;
}

void CSettingsGroup::AddChild(const SettingsGroupPtr& child, const std::wstring& name)
{
    // A null child is ignored.
    if (!child) return;
    // The index key is built before the lock is taken, keeping the work under the lock short.
    const CStringId indexName(name);
    std::lock_guard<std::mutex> lock(ChildListMutex());
    child->m_Parent = this;
    child->m_IndexInParent = m_Children.size();
    m_Children.push_back(child);
    // An empty name adds no index entry. Duplicate names are kept, and FindNamedChild returns the
    // first one added.
    if (!name.empty()) m_NamedChildren.push_back({indexName, static_cast<uint32_t>(name.size()), child});
}

void CSettingsGroup::RemoveChild(const CSettingsGroup& child)
{
    // The removed group is released after the lock, with its whole subtree.
    SettingsGroupPtr removed;
    NamedChild removedEntry;
    std::lock_guard<std::mutex> lock(ChildListMutex());
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (m_Children[i].get() != &child) continue;
        for (auto it = m_NamedChildren.begin(); it != m_NamedChildren.end(); ++it) {
            if (it->group.get() == &child) {
                removedEntry = std::move(*it);
                m_NamedChildren.erase(it);
                break;
            }
        }
        removed = std::move(m_Children[i]);
        removed->m_Parent = nullptr;
        m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
        // The children after the removed one shift down by one: removing b from [a, b, c] leaves c
        // at index 1.
        for (size_t k = i; k < m_Children.size(); ++k) m_Children[k]->m_IndexInParent = k;
        return;
    }
}

std::vector<SettingsGroupPtr> CSettingsGroup::TakeChildren()
{
    std::lock_guard<std::mutex> lock(ChildListMutex());
    std::vector<SettingsGroupPtr> taken = std::move(m_Children);
    // The moved-from vector is cleared so that its state is definite.
    m_Children.clear();
    m_NamedChildren.clear();
    for (const SettingsGroupPtr& child : taken) {
        child->m_Parent = nullptr;
        child->m_IndexInParent = 0;
    }
    return taken;
}

std::vector<SettingsGroupPtr> CSettingsGroup::GetChildrenSnapshot() const
{
    std::lock_guard<std::mutex> lock(ChildListMutex());
    // Copies the pointers under the lock, so the caller can walk them while the main thread keeps
    // changing the list.
    return m_Children;
}

void CSettingsGroup::CopyTo(CSettingsGroup& target) const
{
    // Into itself or its own subtree the copy would walk lists it is changing:
    // it copies the group as it was before the copy began.
    for (const CSettingsGroup* g = &target; g; g = g->m_Parent) {
        if (g != this) continue;
        CSettingsGroup before;
        CopyTo(before);
        before.CopyTo(target);
        return;
    }
    // The target's existing children are kept and the copies are appended after them; its
    // attributes are replaced as a whole.
    target.m_Name = m_Name;
    for (const SettingsGroupPtr& child : m_Children) {
        std::wstring indexName;
        // A child that has no entry in the named list is copied with an empty index name, so it
        // stays unnamed in the copy.
        for (const NamedChild& entry : m_NamedChildren) {
            if (entry.group == child) {
                indexName = entry.name.GetString();
                break;
            }
        }
        auto copy = std::make_shared<CSettingsGroup>();
        child->CopyTo(*copy);
        target.AddChild(copy, indexName);
    }
    target.m_Attributes = m_Attributes;
}

void CSettingsGroup::AddAttribute(const std::wstring& name, const std::wstring& value)
{
    // No check for an existing attribute of that name: a second one is appended, and lookups find
    // the first.
    m_Attributes.push_back(
        {CStringId(name), static_cast<uint32_t>(name.size()), CSettingsRefCountedConstString(value)});
}

void CSettingsGroup::AddAttribute(const wchar_t* name, const wchar_t* value)
{
    // Null pointers are treated as empty strings.
    AddAttribute(std::wstring(name ? name : L""), std::wstring(value ? value : L""));
}

unsigned CSettingsGroup::EnumChildren(const std::wstring& name) const
{
    // An empty name counts all children; otherwise the children whose id equals the name are
    // counted.
    if (name.empty()) return static_cast<unsigned>(m_Children.size());
    unsigned count = 0;
    for (const SettingsGroupPtr& child : m_Children)
        if (child->GetId() == name) ++count;
    return count;
}

SettingsGroupPtr CSettingsGroup::GetFirstChildRef() const
{
    return m_Children.empty() ? nullptr : m_Children.front();
}

SettingsGroupPtr CSettingsGroup::GetFirstChild() const
{
    SettingsGroupPtr child = GetFirstChildRef();
    return child ? child : Empty();
}

SettingsGroupPtr CSettingsGroup::GetNextSiblingRef() const
{
    // A group with an empty name, or one with no parent, reports no next sibling. The parent's
    // list is read without the lock.
    if (!m_Parent || m_Name.empty()) return nullptr;
    const auto& siblings = m_Parent->m_Children;
    const size_t next = m_IndexInParent + 1;
    return next < siblings.size() ? siblings[next] : nullptr;
}

SettingsGroupPtr CSettingsGroup::GetNextSibling() const
{
    SettingsGroupPtr sibling = GetNextSiblingRef();
    return sibling ? sibling : Empty();
}

// Depth first: a match deep under an earlier child wins over a later direct child.
SettingsGroupPtr CSettingsGroup::FindChild(const std::wstring& name, bool recursive) const
{
    for (const SettingsGroupPtr& child : m_Children) {
        if (child->GetId() == name) return child;
        if (recursive && !child->m_Children.empty())
            if (SettingsGroupPtr found = child->FindChild(name, true)) return found;
    }
    return nullptr;
}

SettingsGroupPtr CSettingsGroup::GetChildRef(const std::wstring& name, bool recursive) const
{
    return FindChild(name, recursive);
}

SettingsGroupPtr CSettingsGroup::GetChild(const std::wstring& name, bool recursive) const
{
    SettingsGroupPtr child = FindChild(name, recursive);
    return child ? child : Empty();
}

SettingsGroupPtr CSettingsGroup::FindNamedChild(const std::wstring& name, bool recursive) const
{
    for (const NamedChild& entry : m_NamedChildren) {
        // The stored length is compared first as a cheap filter before the strings are compared.
        if (entry.nameLength == name.size() && entry.name.GetString() == name) return entry.group;
        // The recursion goes only through named children; unnamed children and their subtrees are
        // never searched.
        if (recursive && !entry.group->m_Children.empty())
            if (SettingsGroupPtr found = entry.group->FindNamedChild(name, true)) return found;
    }
    return nullptr;
}

SettingsGroupPtr CSettingsGroup::GetNamedChildRef(const std::wstring& name, bool recursive) const
{
    return FindNamedChild(name, recursive);
}

SettingsGroupPtr CSettingsGroup::GetNamedChild(const std::wstring& name, bool recursive) const
{
    SettingsGroupPtr child = FindNamedChild(name, recursive);
    return child ? child : Empty();
}

SettingsGroupPtr CSettingsGroup::FindChildByAttribute(const std::wstring& element, const std::wstring& attribute,
                                                      const std::wstring& value, bool recursive) const
{
    // A child must match both the element id and the value of the first attribute with that name.
    for (const SettingsGroupPtr& child : m_Children) {
        if (child->GetId() == element) {
            const Attribute* a = child->FindAttribute(attribute);
            if (a && a->value.Get() == value) return child;
        }
        if (recursive && !child->m_Children.empty())
            if (SettingsGroupPtr found = child->FindChildByAttribute(element, attribute, value, true)) return found;
    }
    return nullptr;
}

SettingsGroupPtr CSettingsGroup::GetChildByAttributeRef(const std::wstring& element, const std::wstring& attribute,
                                                        const std::wstring& value, bool recursive) const
{
    return FindChildByAttribute(element, attribute, value, recursive);
}

SettingsGroupPtr CSettingsGroup::GetChildByAttribute(const std::wstring& element, const std::wstring& attribute,
                                                     const std::wstring& value, bool recursive) const
{
    SettingsGroupPtr child = FindChildByAttribute(element, attribute, value, recursive);
    return child ? child : Empty();
}

const CSettingsGroup::Attribute* CSettingsGroup::FindAttribute(const std::wstring& name) const
{
    // Linear search; when names repeat, the first attribute added wins.
    for (const Attribute& a : m_Attributes)
        if (a.nameLength == name.size() && a.name.GetString() == name) return &a;
    return nullptr;
}

bool CSettingsGroup::IsValue(const std::wstring& name) const
{
    return FindAttribute(name) != nullptr;
}

const std::wstring& CSettingsGroup::GetValue(const std::wstring& name) const
{
    const Attribute* a = FindAttribute(name);
    return a ? a->value.Get() : EmptyText();
}

const std::wstring& CSettingsGroup::GetAttribute(unsigned index) const
{
    // Returns the attribute's name at that position, not its value; an index out of range gives
    // the empty text.
    return index < m_Attributes.size() ? m_Attributes[index].name.GetString() : EmptyText();
}

std::wstring CSettingsGroup::GetValueCopy(const std::wstring& name) const
{
    return GetValue(name);
}

void CSettingsGroup::GetString(const std::wstring& name, std::wstring& out) const
{
    // out is left unchanged when the attribute is missing.
    if (const Attribute* a = FindAttribute(name)) out = a->value.Get();
}

void CSettingsGroup::GetString(const std::wstring& name, std::string& out) const
{
    if (const Attribute* a = FindAttribute(name)) out = misc::AssignNarrow(a->value.Get());
}

std::string CSettingsGroup::GetNarrowValue(const std::wstring& name) const
{
    return misc::AssignNarrow(GetValue(name));
}

void CSettingsGroup::GetInt(const std::wstring& name, int32_t& out) const
{
    const Attribute* a = FindAttribute(name);
    if (!a) return;
    // A missing attribute leaves out unchanged and an empty one gives 0; any other text that is
    // not an int32 throws through CastAttribute.
    out = a->value.Get().empty() ? 0 : CastAttribute<int32_t>(*this, name, a->value.Get());
}

void CSettingsGroup::GetFloat(const std::wstring& name, float& out) const
{
    const Attribute* a = FindAttribute(name);
    if (!a) return;
    out = a->value.Get().empty() ? 0.0f : CastAttribute<float>(*this, name, a->value.Get());
}

float CSettingsGroup::GetFloatValue(const std::wstring& name) const
{
    // Gives 0 when the attribute is missing; bad text still throws.
    float value = 0.0f;
    GetFloat(name, value);
    return value;
}

void CSettingsGroup::LogBoundedValue(const std::wstring& place, const std::wstring& name, misc::NumberFault fault,
                                     double low, double high, const std::wstring& outcome) const
{
    const std::wstring& id = GetValue(L"id");
    // For example, `menu, button "ok": "width" = "900" <fault>; 640 is used`.
    std::wstring text = place.empty() ? GetId() : place + L", " + GetId();
    if (!id.empty()) text += L" \"" + id + L"\"";
    text += L": \"" + name + L"\" = \"" + GetValue(name) + L"\" " + misc::DescribeNumberFault(fault, low, high) +
            L"; " + outcome;
    GetCoreLog().LogString(CLogClient::Warning, text);
}

bool CSettingsGroup::GetBoundedInt(const std::wstring& name, int32_t& out, int32_t low, int32_t high,
                                   const std::wstring& place) const
{
    const Attribute* a = FindAttribute(name);
    // A missing attribute counts as exact and leaves out unchanged.
    if (!a) return true;
    const std::wstring& text = a->value.Get();
    const misc::Checked<int32_t> value =
        misc::CheckWhole<int32_t>(text.empty() ? 0.0 : double(WholeNumber(*this, name, text)), low, high);
    out = value.Value;
    if (value.IsExact()) return true;
    LogBoundedValue(place, name, value.Fault, low, high, misc::NumberText(value.Value) + L" is used");
    return false;
}

bool CSettingsGroup::GetBoundedFloat(const std::wstring& name, float& out, float low, float high,
                                     const std::wstring& place) const
{
    const Attribute* a = FindAttribute(name);
    if (!a) return true;
    const std::wstring& text = a->value.Get();
    const misc::Checked<float> value =
        misc::CheckReal<float>(text.empty() ? 0.0 : CastAttribute<double>(*this, name, text), low, high);
    if (value.IsExact()) {
        out = value.Value;
        return true;
    }
    // A value that is not a number leaves out as it was, and the log names that kept value.
    if (value.Fault == misc::NumberFault::NotANumber) {
        LogBoundedValue(place, name, value.Fault, low, high, L"it stays " + misc::NumberText(out));
        return false;
    }
    out = value.Value;
    LogBoundedValue(place, name, value.Fault, low, high, misc::NumberText(value.Value) + L" is used");
    return false;
}

void CSettingsGroup::RaiseBadNumber(const std::wstring& name, const std::type_info& target, double low, double high,
                                    bool whole) const
{
    const std::wstring& text = GetValue(name);
    // The exception carries the group's id, its "id" attribute, the attribute name and its text,
    // together with a description of why the text fails.
    throw BadCast(
        typeid(std::wstring), target,
        BadCast::Attribute{GetId(), GetValue(L"id"), name, text, misc::DescribeNumberText(text, low, high, whole)});
}

misc::Vector<int> CSettingsGroup::GetPoint(const std::wstring& name) const
{
    int x = 0, y = 0;
    const std::wstring& value = GetValue(name);
    // %i also reads hex and octal ("0x10" is 16, "010" is 8). Numbers that are not parsed stay 0,
    // so "5" gives (5, 0).
    if (!value.empty()) std::swscanf(value.c_str(), L"%i %i", &x, &y);
    return misc::Vector<int>(x, y);
}

misc::Rect<int> ParseRect(const std::wstring& text)
{
    int x = 0, y = 0, w = 0, h = 0;
    // Same rules as GetPoint: missing numbers stay 0, so "1 2" gives a rectangle at (1, 2) with
    // zero size.
    std::swscanf(text.c_str(), L"%i %i %i %i", &x, &y, &w, &h);
    return misc::Rect<int>(x, y, w, h);
}

void CSettingsGroup::GetRect(const std::wstring& name, misc::Rect<int>& out) const
{
    // out is left unchanged when the attribute is missing.
    if (const Attribute* a = FindAttribute(name)) out = ParseRect(a->value.Get());
}

void CSettingsGroup::GetColor(const std::wstring& name, graphics::Color& out) const
{
    if (const Attribute* a = FindAttribute(name)) out = graphics::Color::FromString(a->value.Get());
}

}  // namespace vorn::core
