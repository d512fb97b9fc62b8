#pragma once
#include <boost/intrusive_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ConstGenericIterator.h"
#include "core/GenericIterator.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/RefCountedObj.h"
#include "core/Vector.h"
#include "graphics/Color.h"
#include "gui/Effect.h"
#include "gui/Insets.h"
#include "gui/WidgetList.h"

namespace vorn::graphics {
class CRenderer;
}
namespace vorn::core {
class CSettingsGroup;
using SettingsGroupPtr = std::shared_ptr<CSettingsGroup>;
}  // namespace vorn::core

namespace vorn::gui {

// A node of the widget tree: identity, geometry, colour, flags, the ordered
// child list (front = frontmost) and the layout box made by Load. Input enters
// at the root and is routed down by the base input operations: a hit pass to
// the children under the point, then a broadcast pass to every subtree that
// asked for the event.
class CBaseWidget : public misc::CRefCountedObj {
public:
    // Box layout of loaded widgets; defined in gui/LayoutBox.h.
    class CLayoutBox;
    using LayoutBoxPtr = std::shared_ptr<CLayoutBox>;

    enum Flags {
        FlagHidden = 1,
        FlagDisabled = 2,
        FlagClipDraw = 4,
        FlagDead = 8,
        FlagDrawFloatRect = 16,
    };
    enum MouseButtons { LeftButton = 0, RightButton = 1, MiddleButton = 2 };
    enum Modifiers { ShiftPressed = 1, ControlPressed = 2, AltPressed = 4 };

    explicit CBaseWidget(const std::wstring& id);
    ~CBaseWidget() override;

    // Virtual operations, in the order every derived class keeps.
    virtual void SetOffset(float x, float y);
    virtual misc::Vector<float> GetAbsPos(bool absolute) const = 0;
    virtual void SetSize(float width, float height);
    virtual misc::Vector<float> GetPreferredSize() const;
    virtual void SetRotation(const misc::Matrix<float>& matrix);
    virtual void SetColor(const graphics::Color& color);
    virtual void SetChildFocused(CWidget* widget);
    virtual void OnChildAction(const std::wstring& action, CWidget* sender);
    virtual void MarkChildOrderDirty(CWidget* child);
    virtual void OnHiddenChanged(bool hidden);
    virtual void OnDisabledChanged(bool disabled);
    virtual bool OnChar(wchar_t character, int modifiers, int keyData, bool broadcast);
    virtual bool OnKeyDown(int virtualKey, int modifiers, int keyData, bool broadcast);
    virtual bool OnKeyUp(int virtualKey, int modifiers, int keyData, bool broadcast);
    virtual bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast);
    virtual bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast);
    virtual bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast);
    virtual bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast);
    virtual bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast);
    // Reads the common keys from the element, then makes a new layout box and
    // loads the child widgets and boxes into it; a non-empty "tool_tip_text"
    // adds a tool-tip helper covering the widget. A value that is no number
    // raises the settings' conversion error ("bad cast").
    virtual void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates);
    virtual void DoDraw(graphics::CRenderer& renderer);
    virtual void DoUpdate();

    const std::wstring& GetId() const { return m_Id; }
    const misc::Vector<float>& GetOffset() const { return m_Offset; }
    const misc::Vector<float>& GetSize() const { return m_Size; }
    const misc::Matrix<float>& GetRotation() const { return m_Matrix; }
    const graphics::Color& GetColor() const { return m_Color; }
    const Insets<float>& GetInsets() const { return m_Insets; }
    void SetInsets(const Insets<float>& insets) { m_Insets = insets; }

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags);
    void AddFlags(int bits) { SetFlags(m_Flags | bits); }
    void RemFlags(int bits) { SetFlags(m_Flags & ~bits); }
    bool HasFlags(int bits) const { return (m_Flags & bits) != 0; }

    void AddWidget(const WidgetPtr& widget);
    bool RemoveWidget(CWidget* widget);
    bool RemoveWidget(const WidgetPtr& widget) { return RemoveWidget(widget.get()); }
    void RemoveAllWidgets();
    WidgetPtr GetWidget(const std::wstring& id, bool recursive) const;
    // Front insertion does not move the others: a widget joins in front of
    // its layer, and a parent of thousands of children fills in linear time.
    using Widgets = CWidgetList;
    // Cursors over the child list for scripts; native code reads the list itself.
    misc::CGenericIterator<Widgets> GetWidgets() { return misc::CGenericIterator<Widgets>(m_Children); }
    misc::CConstGenericIterator<Widgets> GetWidgets() const { return misc::CConstGenericIterator<Widgets>(m_Children); }
    const Widgets& GetChildWidgets() const { return m_Children; }
    void LayChildWidgetInFront(CWidget* child, CWidget* other);

    // Effects run in the order added; one marked dead is dropped at the next
    // Update. Adding calls the effect's InitWidget; a null effect is ignored.
    void AddEffect(const EffectPtr& effect);
    // Drops every effect without calling any of its hooks.
    void RemoveAllEffects() { m_Effects.clear(); }
    const std::vector<EffectPtr>& GetEffects() const { return m_Effects; }

    misc::Poly<4> GetPoly() const;
    misc::Vector<int> AdaptPos(const misc::Vector<int>& point) const;

    // The per-frame traversals from the root down.
    void Update();
    void Draw(graphics::CRenderer& renderer);

    // Measures and places the widget's layout box; a widget that was not
    // loaded from XML has no box and nothing to lay out.
    void UpdateLayout();
    // Places the box's items again without measuring.
    void UpdateLayoutOffsets();
    const LayoutBoxPtr& GetLayoutBox() const { return m_LayoutBox; }

    // The template of a widget kind: the first direct child of the templates
    // named after the attribute (such as "button_template") whose "id" is the
    // element's value of that attribute; the shared empty group when none is.
    static core::SettingsGroupPtr GetTemplate(const core::CSettingsGroup& element,
                                              const core::CSettingsGroup& templates, const std::wstring& attribute);

    // True when the point (in this widget's parent coordinates) lies inside
    // the widget's outline; a point on an edge is outside.
    bool IsHit(const misc::Vector<int>& point) const;

private:
    // A walk over the child list that handlers may change: it reads the list
    // in place until the first change, which first leaves it a copy of the
    // list as it was, so a walk visits exactly the children it started with.
    class CChildWalk;

    // Calls visit(child) for the children in reach (or every child), front to
    // back or back to front, until a call returns true; returns whether one did.
    template <class Visit>
    bool VisitChildren(bool inReach, bool backToFront, const Visit& visit);
    template <class Virtual, class Base>
    bool RouteMouse(int bit, const misc::Vector<int>& pos, bool broadcast, const Virtual& call, const Base& callBase);
    // Gives the walks under way their copy of the list before it changes.
    void BeforeChildListChange();

    inline static std::uint64_t s_ChildListsVersion = 1;

protected:
    // The positions in the child list, front to back, that routing and the
    // base drawing visit; false visits every child. A widget may leave out
    // children that no point inside it hits, that asked for no broadcast and
    // that draw nothing inside its clip.
    virtual bool ListChildrenInReach(std::vector<std::size_t>& positions);
    // Counts every change of this widget's child list, reorderings included.
    std::uint64_t GetChildListStamp() const { return m_ChildListStamp; }

    void RemoveDeadChildren();
    void SortChildren();
    void UpdateEffects();
    bool HasEffect(const EffectPtr& effect) const;
    // Makes the box stop standing for this widget (the box may live on in a
    // parent's box, where it must not reach this widget any more).
    void DropLayoutBox();

    // Counts the changes of every child list (additions and removals, not
    // reorderings); a subtree mask cached under another count may be stale.
    // Code that adds to or takes from m_Children calls ChildListChanged.
    static std::uint64_t ChildListsVersion() { return s_ChildListsVersion; }
    static void ChildListChanged() { ++s_ChildListsVersion; }

    std::wstring m_Id;
    misc::Vector<float> m_Offset;
    misc::Vector<float> m_Size;
    misc::Matrix<float> m_Matrix;
    graphics::Color m_Color;
    int m_Flags = 0;
    Insets<float> m_Insets;
    Widgets m_Children;
    LayoutBoxPtr m_LayoutBox;
    bool m_ChildOrderDirty = false;
    std::vector<EffectPtr> m_Effects;

private:
    CChildWalk* m_Walks = nullptr;
    std::uint64_t m_ChildListStamp = 0;
    // In how many child lists this widget sits (a removed widget stays in its
    // old parent's list until that parent's next update).
    int m_Memberships = 0;
};

}  // namespace vorn::gui
