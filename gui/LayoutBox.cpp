/*
 * Lays out widgets in nested boxes along a main axis, X in a horizontal box and Y in a vertical
 * one, with the other as the cross axis. Load builds the item tree from settings: factory-made
 * child widgets are added to the widget and contribute their boxes, while "hbox", "vbox" and
 * "spacer" elements become ownerless grouping boxes. Measure sizes boxes bottom-up, Arrange shares
 * the free main length among flex items, and Place assigns offsets top-down. A box with an owner
 * keeps its size in the widget and copies it in through Sync.
 */
#include "gui/LayoutBox.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    // The size check keeps the compare offset from underflowing; an empty tail matches any text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Beyond the float range a narrowing conversion is undefined: saturate.
float ToFloat(double value)
{
    // NaN is returned before clamp, which cannot order it; 1e300 becomes FLT_MAX and negative
    // infinity becomes -FLT_MAX.
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

CBaseWidget::CLayoutBox::CLayoutBox(CBaseWidget* owner, bool horizontal) : m_Owner(owner), m_Horizontal(horizontal) {}

misc::Vector<float> CBaseWidget::CLayoutBox::CurrentSize() const
{
    return m_Owner ? m_Owner->GetSize() : m_Size;
}

Insets<float> CBaseWidget::CLayoutBox::CurrentInsets() const
{
    return m_Owner ? m_Owner->GetInsets() : m_Insets;
}

void CBaseWidget::CLayoutBox::Sync()
{
    // The passes call this before reading m_Size, so a box with an owner works from the widget's
    // current size.
    if (m_Owner) m_Size = m_Owner->GetSize();
}

misc::Vector<float> CBaseWidget::CLayoutBox::FromAxes(float main, float cross) const
{
    return m_Horizontal ? misc::Vector<float>(main, cross) : misc::Vector<float>(cross, main);
}

void CBaseWidget::CLayoutBox::Detach()
{
    m_Owner = nullptr;
    m_Items.clear();
}

void CBaseWidget::CLayoutBox::AddItem(const LayoutBoxPtr& item)
{
    if (item) m_Items.push_back(item);
}

void CBaseWidget::CLayoutBox::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates,
                                   CBaseWidget* widget)
{
    try {
        float width = 0, height = 0;
        element.GetFloat(L"width", width);
        element.GetFloat(L"height", height);
        SetMinSize(width, height);
        if (element.IsValue(L"abs_pos")) m_Absolute = element.GetValue(L"abs_pos") == L"true";
        const std::wstring& orient = element.GetValue(L"orient");
        if (orient == L"horizontal") m_Horizontal = true;
        if (orient == L"vertical") m_Horizontal = false;
        // Read as a signed 32-bit integer and converted, so -1 becomes the weight 4294967295.
        int32_t flex = static_cast<int32_t>(m_Flex);
        element.GetInt(L"flex", flex);
        m_Flex = static_cast<unsigned>(flex);
        // The index of the matching string is the enum value, e.g. "center" gives AlignCenter 2
        // but PackCenter 1; no match leaves the value as it was.
        static const wchar_t* const aligns[] = {L"stretch", L"start", L"center", L"end"};
        static const wchar_t* const packs[] = {L"start", L"center", L"end"};
        const std::wstring& align = element.GetValue(L"align");
        for (int i = 0; i < 4; ++i)
            if (align == aligns[i]) m_Align = i;
        const std::wstring& pack = element.GetValue(L"pack");
        for (int i = 0; i < 3; ++i)
            if (pack == packs[i]) m_Pack = i;
        // Only an "insets" child sets them: a window's insets from its template stay otherwise.
        if (const core::SettingsGroupPtr insets = element.GetNamedChildRef(L"insets")) {
            Insets<float> in;
            insets->GetFloat(L"left", in.Left);
            insets->GetFloat(L"right", in.Right);
            insets->GetFloat(L"top", in.Top);
            insets->GetFloat(L"bottom", in.Bottom);
            m_Insets = in;
            // The owner gets the insets too, since Arrange, Place and Measure read them back from
            // it.
            if (m_Owner) m_Owner->SetInsets(in);
        }
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *widget);
    }

    // A copy: loading a child may run code that changes the settings tree.
    const std::vector<core::SettingsGroupPtr> children = element.GetChildren();
    for (const core::SettingsGroupPtr& child : children) {
        const std::wstring& name = child->GetId();
        if (name == L"hbox" || name == L"vbox" || name == L"spacer") {
            const CWidgetLoadPath path(*child, nullptr);
            if (path.IsRefused()) continue;
            // "hbox" makes a horizontal box, "vbox" and "spacer" vertical ones; loaded with the
            // same widget, their child widgets still join the widget while their boxes go into the
            // grouping box.
            auto box = std::make_shared<CLayoutBox>(nullptr, name == L"hbox");
            box->Load(*child, templates, widget);
            m_Items.push_back(box);
            continue;
        }
        // A refused element is not made at all; the widget's Load enters the path itself.
        if (!CWidgetLoadPath::Admits(*child, true)) continue;
        WidgetPtr made;
        try {
            made = WidgetFactory::Instance().Create(name);
        } catch (const Loki::DefaultFactoryError<std::wstring, CWidget>::Exception&) {
            // Every factory name ends so: a misspelling or a missing registration.
            if (EndsWith(name, L"_widget"))
                core::GetGuiLog().LogFormat(core::CLogClient::Warning,
                                            L"Unknown widget element \"%s\" skipped while loading widget \"%s\"",
                                            name.c_str(), widget->GetId().c_str());
            continue;
        }
        try {
            made->Load(*child, templates);
        } catch (const core::BadCast& e) {
            CWidgetLoadPath::RethrowBadCast(e, *child, *widget);
        }
        // AddItem drops a null box, so a widget without one is added but takes no part in this
        // box's layout.
        const LayoutBoxPtr box = made->GetLayoutBox();
        widget->AddWidget(made);
        AddItem(box);
    }
}

void CBaseWidget::CLayoutBox::SetMinSize(float width, float height)
{
    m_MinSize.X = std::max(m_MinSize.X, width);
    m_MinSize.Y = std::max(m_MinSize.Y, height);
    // Only an axis below the minimum grows: with size (40, 100) and minimum (50, 20) the call is
    // SetSize(50, 100). Sync first, so the test sees the owner's current size.
    Sync();
    if (m_Size.X < m_MinSize.X || m_Size.Y < m_MinSize.Y)
        SetSize(std::max(m_Size.X, m_MinSize.X), std::max(m_Size.Y, m_MinSize.Y));
}

void CBaseWidget::CLayoutBox::SetSize(float width, float height)
{
    // A NaN compares false and so takes the minimum.
    width = std::max(m_MinSize.X, width);
    height = std::max(m_MinSize.Y, height);
    // With an owner the stored size is provisional: the Sync after the owner's SetSize leaves
    // m_Size equal to the size the widget holds.
    m_Size = misc::Vector<float>(width, height);
    if (m_Owner) {
        m_Owner->SetSize(width, height);
        Sync();
    } else {
        // An ownerless box has no widget to lay out its items, so it arranges them itself on each
        // resize.
        Arrange();
    }
}

void CBaseWidget::CLayoutBox::Arrange()
{
    Sync();
    float fixed = 0;
    // Summed wide: weights are unsigned 32-bit and their sum must not wrap.
    double flexSum = 0;
    for (const LayoutBoxPtr& item : m_Items) {
        // Absolute items are skipped by every pass; a flex 0 item counts by its main length, the
        // others by weight.
        if (item->m_Absolute) continue;
        if (item->m_Flex == 0) {
            item->Sync();
            fixed += Main(item->m_Size);
        } else {
            flexSum += item->m_Flex;
        }
    }
    if (m_Owner) m_Insets = m_Owner->GetInsets();
    const misc::Vector<float> avail(m_Size.X - m_Insets.Left - m_Insets.Right,
                                    m_Size.Y - m_Insets.Top - m_Insets.Bottom);
    const float availMain = Main(avail), availCross = Cross(avail);
    // A copy: resizing an owner may change what this box holds.
    const std::vector<LayoutBoxPtr> items = m_Items;
    for (const LayoutBoxPtr& item : items) {
        if (item->m_Absolute) continue;
        if (item->m_Flex > 0) {
            // E.g. weights 1 and 3, 180 available and 40 fixed leave 140, split as 35 and 105. A
            // negative remainder gives a negative length, which SetSize raises to the item's
            // minimum.
            const float share = ToFloat(item->m_Flex / flexSum);
            const float main = share * (availMain - fixed);
            item->Sync();
            // Under stretch the item fills the cross space; under the other aligns it keeps its
            // own cross size and Place positions it.
            const float cross = m_Align == AlignStretch ? availCross : Cross(item->m_Size);
            const misc::Vector<float> size = FromAxes(main, cross);
            item->SetSize(size.X, size.Y);
        } else if (m_Align == AlignStretch) {
            item->Sync();
            const misc::Vector<float> size = FromAxes(Main(item->m_Size), availCross);
            item->SetSize(size.X, size.Y);
        }
    }
}

void CBaseWidget::CLayoutBox::Place(float x, float y, bool root)
{
    // A non-root owner moves to (x, y) and its items are placed relative to it from 0; an
    // ownerless box passes the coordinates through, so its items land in the enclosing widget's
    // space.
    if (m_Owner && !root) {
        m_Owner->SetOffset(x, y);
        x = y = 0;
    }
    misc::Vector<float> sum;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_Absolute) continue;
        item->Sync();
        sum = sum + item->m_Size;
    }
    if (m_Owner) {
        m_Insets = m_Owner->GetInsets();
        m_Size = m_Owner->GetSize();
    }
    const misc::Vector<float> avail(m_Size.X - m_Insets.Left - m_Insets.Right,
                                    m_Size.Y - m_Insets.Top - m_Insets.Bottom);
    const float availMain = Main(avail), availCross = Cross(avail);
    float main = Main(misc::Vector<float>(x + m_Insets.Left, y + m_Insets.Top));
    const float cross = Cross(misc::Vector<float>(x + m_Insets.Left, y + m_Insets.Top));
    // E.g. 180 available and items 100 long: center starts 40 further along, end 80; when the
    // items overflow, the shift is negative.
    if (m_Pack == PackCenter) main += (availMain - Main(sum)) * 0.5f;
    if (m_Pack == PackEnd) main += availMain - Main(sum);
    const std::vector<LayoutBoxPtr> items = m_Items;
    for (const LayoutBoxPtr& item : items) {
        if (item->m_Absolute) continue;
        item->Sync();
        float across = cross;
        // E.g. 50 of cross space and an item 20 across: center adds 15, end adds 30; stretch and
        // start stay at the inset edge.
        if (m_Align == AlignCenter) across += (availCross - Cross(item->m_Size)) * 0.5f;
        if (m_Align == AlignEnd) across += availCross - Cross(item->m_Size);
        const misc::Vector<float> at = FromAxes(main, across);
        item->Place(at.X, at.Y, false);
        item->Sync();
        main += Main(item->m_Size);
    }
}

void CBaseWidget::CLayoutBox::Measure()
{
    const std::vector<LayoutBoxPtr> items = m_Items;
    for (const LayoutBoxPtr& item : items) item->Measure();
    double flexSum = 0;
    float fixedMain = 0, maxCross = -std::numeric_limits<float>::infinity();
    bool active = false;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_Absolute) continue;
        active = true;
        item->Sync();
        flexSum += item->m_Flex;
        if (item->m_Flex == 0) fixedMain += Main(item->m_Size);
        maxCross = std::max(maxCross, Cross(item->m_Size));
    }
    const misc::Vector<float> preferred = m_Owner ? m_Owner->GetPreferredSize() : misc::Vector<float>();
    if (active) {
        float maxUnit = 0;
        for (const LayoutBoxPtr& item : m_Items)
            if (!item->m_Absolute && item->m_Flex > 0)
                maxUnit = std::max(maxUnit, ToFloat(Main(item->m_Size) * flexSum / item->m_Flex));
        const float total = fixedMain + maxUnit;
        if (m_Owner) m_Insets = m_Owner->GetInsets();
        const misc::Vector<float> inner = FromAxes(total, maxCross);
        float width = m_Insets.Left + m_Insets.Right + inner.X;
        float height = m_Insets.Top + m_Insets.Bottom + inner.Y;
        // A box with an owner never measures below the widget's own preferred size; SetSize also
        // applies the minimum.
        if (m_Owner) {
            width = std::max(width, preferred.X);
            height = std::max(height, preferred.Y);
        }
        SetSize(width, height);
        return;
    }
    // Without items an ownerless box keeps its size, and a box with an owner grows to the widget's
    // preferred size but never shrinks; SetSize is skipped when nothing changes.
    if (!m_Owner) return;
    const misc::Vector<float> own = m_Owner->GetSize();
    const float width = std::max(own.X, preferred.X), height = std::max(own.Y, preferred.Y);
    Sync();
    if (width != m_Size.X || height != m_Size.Y) SetSize(width, height);
}

misc::Vector<float> CBaseWidget::CLayoutBox::GetPreferredSize() const
{
    // Mirrors Measure but from the items' preferred sizes, writing nothing; sizes holds one entry
    // per non-absolute item in order, and i below advances for those only, so it indexes the same
    // item.
    boost::container::small_vector<misc::Vector<float>, 8> sizes;
    double flexSum = 0;
    float fixedMain = 0, maxCross = -std::numeric_limits<float>::infinity();
    bool active = false;
    for (const LayoutBoxPtr& item : m_Items) {
        if (item->m_Absolute) continue;
        active = true;
        const misc::Vector<float> size = item->GetPreferredSize();
        sizes.push_back(size);
        flexSum += item->m_Flex;
        if (item->m_Flex == 0) fixedMain += Main(size);
        maxCross = std::max(maxCross, Cross(size));
    }
    misc::Vector<float> result;
    if (active) {
        float maxUnit = 0;
        size_t i = 0;
        for (const LayoutBoxPtr& item : m_Items) {
            if (item->m_Absolute) continue;
            if (item->m_Flex > 0) maxUnit = std::max(maxUnit, ToFloat(Main(sizes[i]) * flexSum / item->m_Flex));
            ++i;
        }
        const Insets<float> in = CurrentInsets();
        const misc::Vector<float> inner = FromAxes(fixedMain + maxUnit, maxCross);
        result = misc::Vector<float>(in.Left + in.Right + inner.X, in.Top + in.Bottom + inner.Y);
        if (m_Owner) {
            const misc::Vector<float> preferred = m_Owner->GetPreferredSize();
            result = misc::Vector<float>(std::max(result.X, preferred.X), std::max(result.Y, preferred.Y));
        }
    } else if (m_Owner) {
        const misc::Vector<float> own = m_Owner->GetSize(), preferred = m_Owner->GetPreferredSize();
        result = misc::Vector<float>(std::max(own.X, preferred.X), std::max(own.Y, preferred.Y));
    } else {
        return result;
    }
    return misc::Vector<float>(std::max(result.X, m_MinSize.X), std::max(result.Y, m_MinSize.Y));
}

void CBaseWidget::CLayoutBox::RemoveItem(const LayoutBoxPtr& item)
{
    if (!item) return;
    // Erase-remove drops every copy of the item; the recursion then removes it from each nested
    // box. A null item is ignored.
    m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), item), m_Items.end());
    for (const LayoutBoxPtr& rest : m_Items) rest->RemoveItem(item);
}

}  // namespace vorn::gui
