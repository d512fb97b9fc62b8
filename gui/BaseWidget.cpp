/*
 * The base widget keeps an ordered child list, frontmost layer first, and routes key and mouse
 * events into it. It draws children back to front, updates them and their effects, and loads its
 * attributes and layout box from settings. Each walk over the children registers a CChildWalk on
 * the widget. Any change to the list first freezes a shared copy into every active walk, so
 * handlers that add or remove children do not disturb a walk in progress. Removal through
 * RemoveWidget is deferred: the child is flagged dead and taken out on the next Update.
 * m_Memberships counts how many lists hold a widget.
 */
#include "gui/BaseWidget.h"

#include <algorithm>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/Geometry.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"
#include "gui/LayoutBox.h"
#include "gui/ToolTipHelperWidget.h"
#include "gui/Widget.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

// Larger layers first; LayerAlwaysOnTop is the largest unsigned value.
bool InFrontOf(unsigned a, unsigned b)
{
    // Both the insertion point in AddWidget and SortChildren use this order, so the list stays
    // sorted by descending layer.
    return a > b;
}

int RoundHalfAway(float v)
{
    // The value is rounded half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return misc::TruncateToInt(v > 0 ? v + 0.5f : v - 0.5f);
}

bool Eligible(const CWidget& child)
{
    return !child.HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead);
}

// Key routing: every enabled, live child whose subtree asked for the key gets
// it with broadcast set; the base never consumes a key.
template <class Call>
bool KeyVisit(CWidget& child, int bit, const Call& call)
{
    if (Eligible(child) && (child.GetChildrenBroadcastMask() & bit)) call(child);
    // Returning false keeps the walk going, so every eligible child is offered the key.
    return false;
}

// Mouse routing: the hit pass goes front to back to the children under the
// point until one consumes the event; the broadcast pass visits every
// eligible subtree that asked for it, passing silently through a child whose
// own mask lacks the bit.
template <class Virtual>
bool HitVisit(CWidget& child, const misc::Vector<int>& pos, const Virtual& call)
{
    // The child receives the point in its own coordinates, and a true result from its handler ends
    // the hit pass.
    return Eligible(child) && child.IsHit(pos) && call(child, child.AdaptPos(pos));
}

template <class Virtual, class Base>
void BroadcastVisit(CWidget& child, int bit, const misc::Vector<int>& pos, const Virtual& call, const Base& callBase,
                    bool& result)
{
    if (!Eligible(child) || !(child.GetChildrenBroadcastMask() & bit)) return;
    const misc::Vector<int> local = child.AdaptPos(pos);
    // A child that did not ask for the event itself gets the base handler, which only forwards the
    // event to its own children.
    result |= (child.GetBroadcastMask() & bit) ? call(child, local) : callBase(child, local);
}

// The "debug_render" switch of "game.xml", read the first time any widget draws.
bool DebugRender()
{
    static const bool on = [] {
        const core::CApplicationBase* app = core::GetApplication();
        // The value is computed once per process. If no application exists at the first draw,
        // debug rendering stays off from then on.
        return app && app->GetSettings().GetChild(L"settings")->GetValue(L"debug_render") == L"true";
    }();
    return on;
}

}  // namespace

class CBaseWidget::CChildWalk {
public:
    // Walks form a stack per widget. Nested walks, such as a handler that routes again, push
    // themselves here, and the destructor pops them in reverse order.
    explicit CChildWalk(CBaseWidget& owner) : m_Owner(owner), m_Next(owner.m_Walks) { owner.m_Walks = this; }
    ~CChildWalk() { m_Owner.m_Walks = m_Next; }
    CChildWalk(const CChildWalk&) = delete;
    CChildWalk& operator=(const CChildWalk&) = delete;

    // The walk reads the live list until the first change during the walk. After that it reads the
    // frozen copy.
    const Widgets& GetList() const { return m_Saved ? *m_Saved : m_Owner.m_Children; }

private:
    friend class CBaseWidget;
    CBaseWidget& m_Owner;
    CChildWalk* m_Next;
    // Also keeps the children it holds alive while their handlers run.
    std::shared_ptr<const Widgets> m_Saved;
};

template <class Visit>
bool CBaseWidget::VisitChildren(bool inReach, bool backToFront, const Visit& visit)
{
    std::vector<std::size_t> positions;
    // The base class has no reach filter, so ListChildrenInReach returns false and the walk covers
    // all children.
    const bool some = inReach && ListChildrenInReach(positions);
    const CChildWalk walk(*this);
    // The count is fixed when the walk starts, so children added during the walk are not visited.
    const std::size_t count = some ? positions.size() : m_Children.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Because the list is frontmost first, walking it back to front lets front children draw
        // last, on top of the others.
        const std::size_t at = backToFront ? count - 1 - k : k;
        const std::size_t index = some ? positions[at] : at;
        const Widgets& list = walk.GetList();
        if (index >= list.size()) continue;
        // A true result from a visit ends the walk and reports the event as consumed.
        if (visit(*list[index])) return true;
    }
    return false;
}

template <class Virtual, class Base>
bool CBaseWidget::RouteMouse(int bit, const misc::Vector<int>& pos, bool broadcast, const Virtual& call,
                             const Base& callBase)
{
    // Without broadcast, the first child under the point that handles the event stops the routing.
    if (!broadcast) return VisitChildren(true, false, [&](CWidget& child) { return HitVisit(child, pos, call); });
    bool result = false;
    // In broadcast mode every qualifying child is visited, and the result is true if any of them
    // handled the event.
    VisitChildren(true, false, [&](CWidget& child) {
        BroadcastVisit(child, bit, pos, call, callBase, result);
        return false;
    });
    return result;
}

void CBaseWidget::BeforeChildListChange()
{
    std::shared_ptr<const Widgets> saved;
    for (CChildWalk* walk = m_Walks; walk; walk = walk->m_Next) {
        if (walk->m_Saved) continue;
        // One copy is shared by all walks that have none yet. A walk that already holds a copy
        // keeps it, because that copy matches the list it started with.
        if (!saved) saved = std::make_shared<const Widgets>(m_Children);
        walk->m_Saved = saved;
    }
    ++m_ChildListStamp;
}

bool CBaseWidget::ListChildrenInReach(std::vector<std::size_t>&)
{
    // Returning false means callers ignore positions and visit every child.
    return false;
}

CBaseWidget::CBaseWidget(const std::wstring& id) : m_Id(id), m_Matrix(misc::MatrixIdentity()) {}

CBaseWidget::~CBaseWidget()
{
    // Children referenced elsewhere must not reach this widget any more.
    for (const WidgetPtr& child : m_Children) {
        child->ResetParent();
        // Lowering the count lets the child join another widget's list later.
        --static_cast<CBaseWidget&>(*child).m_Memberships;
    }
    DropLayoutBox();
}

void CBaseWidget::SetOffset(float x, float y)
{
    m_Offset = misc::Vector<float>(x, y);
}

void CBaseWidget::SetSize(float width, float height)
{
    const misc::Vector<float> old = m_Size;
    m_Size = misc::Vector<float>(width, height);
    // The box is arranged and placed even when the size has not changed. The early return below
    // only skips notifying the children.
    if (m_LayoutBox) {
        // Held: a pass may replace the box.
        const LayoutBoxPtr box = m_LayoutBox;
        box->Arrange();
        box->Place(0, 0, true);
    }
    if (old.X == width && old.Y == height) return;
    VisitChildren(false, false, [&](CWidget& child) {
        // Children are told the old size and can compare it with the new one.
        child.OnParentResized(old.X, old.Y);
        return false;
    });
}

misc::Vector<float> CBaseWidget::GetPreferredSize() const
{
    return misc::Vector<float>();
}

void CBaseWidget::SetRotation(const misc::Matrix<float>& matrix)
{
    m_Matrix = matrix;
}

void CBaseWidget::SetColor(const graphics::Color& color)
{
    m_Color = color;
}

void CBaseWidget::SetChildFocused(CWidget*) {}

void CBaseWidget::OnChildAction(const std::wstring&, CWidget*) {}

void CBaseWidget::MarkChildOrderDirty(CWidget*)
{
    m_ChildOrderDirty = true;
}

void CBaseWidget::OnHiddenChanged(bool) {}

void CBaseWidget::OnDisabledChanged(bool) {}

bool CBaseWidget::OnChar(wchar_t character, int modifiers, int keyData, bool)
{
    const auto call = [&](CWidget& c) { c.OnChar(character, modifiers, keyData, true); };
    // KeyVisit never reports consumption, so key handlers here always return false. Children are
    // called with broadcast set whatever value was passed in.
    return VisitChildren(true, false, [&](CWidget& child) { return KeyVisit(child, CWidget::BroadcastOnChar, call); });
}

bool CBaseWidget::OnKeyDown(int virtualKey, int modifiers, int keyData, bool)
{
    const auto call = [&](CWidget& c) { c.OnKeyDown(virtualKey, modifiers, keyData, true); };
    return VisitChildren(true, false, [&](CWidget& child) { return KeyVisit(child, CWidget::BroadcastOnKeyDown, call); });
}

bool CBaseWidget::OnKeyUp(int virtualKey, int modifiers, int keyData, bool)
{
    const auto call = [&](CWidget& c) { c.OnKeyUp(virtualKey, modifiers, keyData, true); };
    return VisitChildren(true, false, [&](CWidget& child) { return KeyVisit(child, CWidget::BroadcastOnKeyUp, call); });
}

bool CBaseWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const auto call = [&](CWidget& c, const misc::Vector<int>& p) { return c.OnMouseMove(p, modifiers, broadcast); };
    // The base handler is called non-virtually, so a child that did not ask for the event only
    // forwards it to its own subtree.
    const auto callBase = [&](CWidget& c, const misc::Vector<int>& p) { return c.CBaseWidget::OnMouseMove(p, modifiers, true); };
    return RouteMouse(CWidget::BroadcastOnMouseMove, pos, broadcast, call, callBase);
}

bool CBaseWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const auto call = [&](CWidget& c, const misc::Vector<int>& p) { return c.OnMouseDown(p, button, modifiers, broadcast); };
    const auto callBase = [&](CWidget& c, const misc::Vector<int>& p) { return c.CBaseWidget::OnMouseDown(p, button, modifiers, true); };
    return RouteMouse(CWidget::BroadcastOnMouseDown, pos, broadcast, call, callBase);
}

bool CBaseWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    const auto call = [&](CWidget& c, const misc::Vector<int>& p) { return c.OnMouseUp(p, button, modifiers, broadcast); };
    const auto callBase = [&](CWidget& c, const misc::Vector<int>& p) { return c.CBaseWidget::OnMouseUp(p, button, modifiers, true); };
    return RouteMouse(CWidget::BroadcastOnMouseUp, pos, broadcast, call, callBase);
}

bool CBaseWidget::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    const auto call = [&](CWidget& c, const misc::Vector<int>& p) { return c.OnDoubleClick(p, modifiers, broadcast); };
    const auto callBase = [&](CWidget& c, const misc::Vector<int>& p) { return c.CBaseWidget::OnDoubleClick(p, modifiers, true); };
    return RouteMouse(CWidget::BroadcastOnDoubleClick, pos, broadcast, call, callBase);
}

bool CBaseWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    const auto call = [&](CWidget& c, const misc::Vector<int>& p) { return c.OnMouseWheel(p, delta, modifiers, broadcast); };
    const auto callBase = [&](CWidget& c, const misc::Vector<int>& p) { return c.CBaseWidget::OnMouseWheel(p, delta, modifiers, true); };
    return RouteMouse(CWidget::BroadcastOnMouseWheel, pos, broadcast, call, callBase);
}

void CBaseWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // When the load path refuses this element, nothing at all is read.
    if (path.IsRefused()) return;
    try {
        element.GetString(L"id", m_Id);
        // A coordinate that is absent keeps its current value, and each one is clamped to the
        // coordinate range.
        if (element.IsValue(L"x") || element.IsValue(L"y")) {
            float x = m_Offset.X, y = m_Offset.Y;
            element.GetBoundedFloat(L"x", x, -misc::kMaxCoordinate, misc::kMaxCoordinate);
            element.GetBoundedFloat(L"y", y, -misc::kMaxCoordinate, misc::kMaxCoordinate);
            SetOffset(x, y);
        }
        if (element.IsValue(L"color")) {
            graphics::Color color = m_Color;
            element.GetColor(L"color", color);
            SetColor(color);
        }
    } catch (const core::BadCast& e) {
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }
    // Every load replaces the layout box, and the old box is detached first.
    DropLayoutBox();
    m_LayoutBox = std::make_shared<CLayoutBox>(this, true);
    // The box is held locally for the same reason as in SetSize: a pass may replace m_LayoutBox.
    const LayoutBoxPtr box = m_LayoutBox;
    box->Load(element, templates, this);
    const std::wstring& toolTip = element.GetValue(L"tool_tip_text");
    // The tooltip helper is a child covering the widget's size as it stood at load, placed at the
    // origin.
    if (!toolTip.empty()) {
        const boost::intrusive_ptr<CToolTipHelperWidget> helper(new CToolTipHelperWidget);
        helper->SetText(toolTip);
        helper->SetOffset(0, 0);
        helper->SetSize(m_Size.X, m_Size.Y);
        AddWidget(helper);
    }
}

core::SettingsGroupPtr CBaseWidget::GetTemplate(const core::CSettingsGroup& element,
                                                const core::CSettingsGroup& templates, const std::wstring& attribute)
{
    // Looks up in templates, by the given attribute, the entry whose id equals this element's
    // value for that attribute.
    return templates.GetChildByAttribute(attribute, L"id", element.GetValue(attribute), false);
}

void CBaseWidget::UpdateLayout()
{
    if (!m_LayoutBox) return;
    const LayoutBoxPtr box = m_LayoutBox;
    // UpdateLayout measures and then places, while UpdateLayoutOffsets only places.
    box->Measure();
    box->Place(0, 0, true);
}

void CBaseWidget::UpdateLayoutOffsets()
{
    if (!m_LayoutBox) return;
    const LayoutBoxPtr box = m_LayoutBox;
    box->Place(0, 0, true);
}

void CBaseWidget::DropLayoutBox()
{
    // The box may stay an item of a parent's box: it must stop reaching this
    // widget and its children's boxes.
    if (m_LayoutBox) m_LayoutBox->Detach();
    m_LayoutBox.reset();
}

void CBaseWidget::DoUpdate() {}

void CBaseWidget::DoDraw(graphics::CRenderer& renderer)
{
    if (DebugRender()) {
        // The debug outline traces the widget's local rectangle in its own colour.
        const misc::Vector<float> corners[] = {{0, 0}, {m_Size.X, 0}, {m_Size.X, m_Size.Y}, {0, m_Size.Y}};
        for (int i = 0; i < 4; ++i) renderer.RenderLine(corners[i], corners[(i + 1) % 4], m_Color);
    }
    VisitChildren(true, true, [&](CWidget& child) {
        // Hidden children are skipped but remain in the list.
        if (!child.HasFlags(FlagHidden)) child.Draw(renderer);
        return false;
    });
}

void CBaseWidget::Draw(graphics::CRenderer& renderer)
{
    graphics::CRenderer::StateGuard state(renderer);
    float x = m_Offset.X, y = m_Offset.Y;
    // Unless FlagDrawFloatRect is set, the offset is cut to whole pixels toward zero: 10.7 becomes
    // 10 and -2.7 becomes -2.
    if (!HasFlags(FlagDrawFloatRect)) {
        x = static_cast<float>(misc::TruncateToInt(x));
        y = static_cast<float>(misc::TruncateToInt(y));
    }
    // This is the same order as GetPoly: the rotation turns the widget about its own origin, and
    // the offset then moves it within the parent.
    renderer.ApplyMatrix(m_Matrix * misc::MatrixTranslation(x, y));
    // Colours multiply down the tree, so a child's colour is tinted by every ancestor's colour.
    renderer.SetColor(renderer.GetColor() * m_Color);
    if (HasFlags(FlagClipDraw)) renderer.SetClipPoly(misc::Poly4FromRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y)));
    // A hook may change the list: walk a snapshot, skip an effect taken off
    // the list before its turn, and give the after-draw hook to exactly the
    // effects whose before-draw hook ran.
    std::vector<EffectPtr> effects = m_Effects;
    for (EffectPtr& effect : effects) {
        if (HasEffect(effect)) {
            effect->OnBeforeDraw(*this, renderer);
        } else {
            effect.reset();
        }
    }
    DoDraw(renderer);
    for (const EffectPtr& effect : effects)
        if (effect) effect->OnAfterDraw(*this, renderer);
}

void CBaseWidget::SetFlags(int flags)
{
    // The hooks run before m_Flags changes, so HasFlags still reports the old flags inside them.
    if ((flags ^ m_Flags) & FlagHidden) OnHiddenChanged((flags & FlagHidden) != 0);
    if ((flags ^ m_Flags) & FlagDisabled) OnDisabledChanged((flags & FlagDisabled) != 0);
    m_Flags = flags;
}

void CBaseWidget::AddWidget(const WidgetPtr& widget)
{
    // A null widget is ignored.
    if (!widget) return;
    // Only a widget that sits in some list can sit in this one.
    if (static_cast<const CBaseWidget&>(*widget).m_Memberships > 0 &&
        std::find(m_Children.begin(), m_Children.end(), widget) != m_Children.end())
        return;
    // A widget below itself would recurse forever in Update and Draw.
    for (const CBaseWidget* up = this; up;) {
        if (up == widget.get()) {
            core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                        L"AddWidget refused: widget \"%s\" is \"%s\" or one of its ancestors",
                                        widget->GetId().c_str(), m_Id.c_str());
            return;
        }
        const CWidget* inner = dynamic_cast<const CWidget*>(up);
        up = inner ? inner->GetParentWidget() : nullptr;
    }
    // LayerTop is resolved to the layer of the frontmost child that is not always on top, or to 1
    // when there is no such child.
    if (widget->GetLayer() == CWidget::LayerTop) {
        unsigned layer = 1;
        for (const WidgetPtr& child : m_Children) {
            if (child->GetLayer() != CWidget::LayerAlwaysOnTop) {
                layer = child->GetLayer();
                break;
            }
        }
        widget->SetLayer(layer);
    }
    const unsigned layer = widget->GetLayer();
    // The insertion point comes after every child with a larger layer, so the new widget lands in
    // front of children that share its layer.
    const auto at = std::partition_point(m_Children.begin(), m_Children.end(),
                                         [layer](const WidgetPtr& c) { return InFrontOf(c->GetLayer(), layer); });
    // Active walks are frozen before the insertion. The parent is set last, once the widget is
    // already in the list.
    BeforeChildListChange();
    m_Children.insert(at, widget);
    ++static_cast<CBaseWidget&>(*widget).m_Memberships;
    ChildListChanged();
    widget->SetParent(this);
}

bool CBaseWidget::RemoveWidget(CWidget* widget)
{
    // Removal only marks the child dead. The next Update detaches and erases it. The result is
    // false for a widget whose parent is not this one.
    if (!widget || widget->GetParentWidget() != this) return false;
    widget->AddFlags(FlagDead);
    return true;
}

void CBaseWidget::RemoveAllWidgets()
{
    // Unlike RemoveWidget, this detaches the children at once and also drops the layout box.
    BeforeChildListChange();
    for (const WidgetPtr& child : m_Children) {
        child->ResetParent();
        --static_cast<CBaseWidget&>(*child).m_Memberships;
    }
    m_Children.clear();
    ChildListChanged();
    DropLayoutBox();
}

WidgetPtr CBaseWidget::GetWidget(const std::wstring& id, bool recursive) const
{
    // Direct children are searched first, then each child's subtree in order.
    for (const WidgetPtr& child : m_Children)
        if (child->GetId() == id) return child;
    if (recursive) {
        for (const WidgetPtr& child : m_Children)
            if (WidgetPtr found = child->GetWidget(id, true)) return found;
    }
    return nullptr;
}

void CBaseWidget::LayChildWidgetInFront(CWidget* child, CWidget* other)
{
    if (!child || child == other) return;
    const auto self =
        std::find_if(m_Children.begin(), m_Children.end(), [child](const WidgetPtr& c) { return c.get() == child; });
    if (self == m_Children.end()) return;
    // This reference keeps the child alive after it is erased from the list.
    WidgetPtr keep = *self;
    // Taking the other widget's layer keeps the new position consistent with a later sort by
    // layer.
    if (other) child->SetLayer(other->GetLayer());
    BeforeChildListChange();
    m_Children.erase(self);
    const auto target =
        std::find_if(m_Children.begin(), m_Children.end(), [other](const WidgetPtr& c) { return c.get() == other; });
    // If other is null or not a child, the target is the end of the list and the child becomes the
    // backmost.
    m_Children.insert(target, keep);
}

misc::Poly<4> CBaseWidget::GetPoly() const
{
    // The local rectangle is rotated first and then offset into the parent's space.
    misc::Poly<4> poly = misc::Poly4FromRect(misc::Rect<float>(0, 0, m_Size.X, m_Size.Y)) * m_Matrix;
    return poly + m_Offset;
}

misc::Vector<int> CBaseWidget::AdaptPos(const misc::Vector<int>& point) const
{
    const misc::Vector<float> local =
        (misc::Vector<float>(float(point.X), float(point.Y)) - m_Offset) * misc::MatrixInvert(m_Matrix);
    // This inverts GetPoly's mapping, then rounds half away from zero to whole units.
    return misc::Vector<int>(RoundHalfAway(local.X), RoundHalfAway(local.Y));
}

bool CBaseWidget::IsHit(const misc::Vector<int>& point) const
{
    return GetPoly().IsContains(point);
}

void CBaseWidget::RemoveDeadChildren()
{
    const auto dead = [](const WidgetPtr& child) { return child->HasFlags(FlagDead); };
    // When no child is dead, the function returns before freezing walks, so the list is left
    // untouched.
    if (std::none_of(m_Children.begin(), m_Children.end(), dead)) return;
    BeforeChildListChange();
    for (const WidgetPtr& child : m_Children) {
        if (!dead(child)) continue;
        child->ResetParent();
        --static_cast<CBaseWidget&>(*child).m_Memberships;
        // The child's box also leaves this widget's layout box.
        if (m_LayoutBox) m_LayoutBox->RemoveItem(child->GetLayoutBox());
        ChildListChanged();
    }
    // Erasing happens after the loop, so the loop reads a list that does not change under it.
    m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(), dead), m_Children.end());
}

void CBaseWidget::SortChildren()
{
    BeforeChildListChange();
    // A stable sort keeps the existing order of children within the same layer.
    std::stable_sort(m_Children.begin(), m_Children.end(),
                     [](const WidgetPtr& a, const WidgetPtr& b) { return InFrontOf(a->GetLayer(), b->GetLayer()); });
    m_ChildOrderDirty = false;
}

void CBaseWidget::AddEffect(const EffectPtr& effect)
{
    if (!effect) return;
    // The copy is taken because effect could refer into m_Effects, and push_back may move that
    // storage.
    const EffectPtr keep = effect;
    m_Effects.push_back(keep);
    keep->InitWidget(*this);
}

void CBaseWidget::UpdateEffects()
{
    // Effects that have ended are dropped before any hook runs.
    m_Effects.erase(std::remove_if(m_Effects.begin(), m_Effects.end(), [](const EffectPtr& e) { return e->IsDead(); }),
                    m_Effects.end());
    // A hook may add effects, end others or clear the list: walk a snapshot,
    // skipping an effect that was taken off the list or ended meanwhile.
    const std::vector<EffectPtr> snapshot = m_Effects;
    for (const EffectPtr& effect : snapshot)
        if (!effect->IsDead() && HasEffect(effect)) effect->UpdateWidget(*this);
}

bool CBaseWidget::HasEffect(const EffectPtr& effect) const
{
    return std::find(m_Effects.begin(), m_Effects.end(), effect) != m_Effects.end();
}

void CBaseWidget::Update()
{
    // Dead children are purged before anything else. Children update even while this widget is
    // disabled; only its own DoUpdate is skipped.
    RemoveDeadChildren();
    UpdateEffects();
    VisitChildren(false, false, [](CWidget& child) {
        child.Update();
        return false;
    });
    if (!HasFlags(FlagDisabled)) DoUpdate();
    // Sorting comes last, so layer changes made during this update take effect before the next
    // walk.
    if (m_ChildOrderDirty) SortChildren();
}

}  // namespace vorn::gui
