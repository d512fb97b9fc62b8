/*
 * Keeps a tree of reference-counted nodes under an invisible root group and shows the expanded
 * ones as indented rows with an expand mark, an icon and text, scrolled by two bars. Edits only
 * mark the layout stale; EnsureLayout later flattens the visible nodes into m_Rows and sizes the
 * bars, and hit-testing, drawing and scrolling all read those rows. Mouse handlers select, expand,
 * and drag a node to a new place. The event handler can veto parenting and selection, and it can
 * also change the tree while it runs. So callers hold references across each Ask and check
 * ownership again afterwards. Load builds the bars and background from a "tree_template".
 */
#include "controls/TreeWidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/ControlSupport.h"
#include "controls/LuaTreeEventHandler.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/Matrix.h"
#include "core/Poly.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "gui/WidgetLoadPath.h"

namespace vorn::gui {
namespace {

using CNode = CTreeWidget::CNode;

// The background follows every edge, the vertical bar stays on the right edge and stretches
// vertically, and the horizontal bar stays on the bottom edge and stretches horizontally.
constexpr int kAllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int kVerticalAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int kHorizontalAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorBottom;

// Load indexes this by the colour values from ColorTextNormal to ColorDragTarget, so its order
// must follow theirs.
const wchar_t* const kColorKeys[] = {L"color_text_normal", L"color_text_selected", L"color_selection",
                                     L"color_drag_target"};

// Depth-first successor of a node within the subtree of top (null after the
// last); expanded only follows the children of expanded nodes.
CNode* Successor(CNode* node, const CNode* top, bool expandedOnly)
{
    // The children of top are always entered, even when top is collapsed, so a walk from top
    // covers at least its first level. Example: under top with children A (collapsed, child A1)
    // and B, an expanded-only walk from top gives A, then B, then null.
    if (node->GetFirstChild() && (!expandedOnly || node == top || node->ReadFlag(CNode::FlagExpanded)))
        return node->GetFirstChild();
    // Climbs to the nearest ancestor that has a next sibling; stopping at top keeps the walk from
    // leaking into top's own siblings.
    while (node && node != top) {
        if (node->GetNextSibling()) return node->GetNextSibling();
        node = node->GetParent();
    }
    return nullptr;
}

// Used to refuse making a node the parent of itself or of one of its ancestors, and to tell
// whether a removal takes a tracked node with it.
bool IsAncestorOrSelf(const CNode* ancestor, const CNode* node)
{
    for (; node; node = node->GetParent())
        if (node == ancestor) return true;
    return false;
}

// Keeps NaN or infinite settings out of the layout, where they would spread into every row
// position.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

bool Contains(const misc::Rect<float>& rect, const misc::Vector<float>& point)
{
    return rect.IsContains(point.X, point.Y);
}

}  // namespace

CTreeWidget::CNode::CNode(const graphics::CImage& icon, const std::wstring& text, int userType, std::intptr_t userData,
                          unsigned flags)
    : m_Icon(icon), m_Text(text), m_UserData(userData), m_UserType(userType), m_Flags(flags)
{
}

// Frees chains of children and siblings with an explicit stack rather than by recursion through
// member pointers, so a very deep tree or a long sibling list cannot overflow the call stack.
CTreeWidget::CNode::~CNode()
{
    std::vector<NodePtr> pending;
    // Empties a dying node's links, so that its own destructor walks nothing.
    const auto letGo = [&pending](CNode& dying) {
        // A dying parent leaves its children without a parent pointer, so a surviving child never
        // points at freed memory.
        for (CNode* child = dying.m_FirstChild.get(); child; child = child->m_Next.get()) child->m_Parent = nullptr;
        if (dying.m_Next) dying.m_Next->m_Prev = nullptr;
        pending.push_back(std::move(dying.m_FirstChild));
        pending.push_back(std::move(dying.m_Next));
    };
    letGo(*this);
    while (!pending.empty()) {
        const NodePtr next = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the pending entry is the last owner, so the node dies at the end of
        // this pass; its links are moved out first. A node still held elsewhere keeps its subtree
        // intact.
        if (next && next->GetRefCount() == 1) letGo(*next);
    }
}

// Nodes not in a tree mark nothing; for attached nodes any visible change only flags the layout
// for a lazy rebuild.
void CTreeWidget::CNode::Touch()
{
    if (m_Tree) m_Tree->UpdateScrolls();
}

void CTreeWidget::CNode::SetText(const std::wstring& text)
{
    m_Text = text;
    // -1 marks the cached width as unknown; TextWidth measures it again on the next use.
    m_TextWidth = -1;
    Touch();
}

void CTreeWidget::CNode::RaiseFlag(unsigned flag)
{
    m_Flags |= flag;
    Touch();
}

void CTreeWidget::CNode::ClearFlag(unsigned flag)
{
    m_Flags &= ~flag;
    Touch();
}

// The root is a group so that AddNode accepts it as a parent. RebuildRows starts at its first
// child, so the root itself is never a row.
CTreeWidget::CTreeWidget()
    : CWidget(std::wstring(), 0, BroadcastOnMouseUp),
      m_Root(new CNode(graphics::CImage(), std::wstring(), 0, 0, CNode::FlagGroup))
{
    m_Root->m_Tree = this;
}

CTreeWidget::~CTreeWidget()
{
    // Nodes can outlive the widget through other references; clearing their tree pointer keeps
    // them from touching a destroyed widget.
    Forget(m_Root.get());
}

void CTreeWidget::Forget(CNode* top)
{
    // Walks every node in the subtree, collapsed parts included.
    for (CNode* node = top; node; node = Successor(node, top, false)) node->m_Tree = nullptr;
}

boost::intrusive_ptr<CTreeWidget> CTreeWidget::HoldSelf()
{
    // Holds the widget only when something already owns it, so that handlers run during a call
    // cannot free it underneath. An unowned widget gets no hold, since taking and then releasing
    // its first reference would bring its count back to zero.
    return GetRefCount() > 0 ? boost::intrusive_ptr<CTreeWidget>(this) : boost::intrusive_ptr<CTreeWidget>();
}

float CTreeWidget::PixHeight() const
{
    // No font, or a font with no positive height, gives 0. HitRow and DoDraw treat 0 as having no
    // rows.
    return m_Font && m_Font->PixHeight > 0 ? float(m_Font->PixHeight) : 0.0f;
}

void CTreeWidget::SetFont(const graphics::CFont* font)
{
    m_Font = font;
    // Cached text widths depend on the font, so every node's width is cleared, collapsed nodes
    // included.
    for (CNode* node = m_Root.get(); node; node = Successor(node, m_Root.get(), false)) node->m_TextWidth = -1;
    UpdateScrolls();
}

void CTreeWidget::SetIndent(float offset)
{
    m_Offset = FiniteOrZero(offset);
    UpdateScrolls();
}

graphics::Color CTreeWidget::GetRowColor(int which) const
{
    const auto found = m_Colors.find(which);
    // Colours missing from the map come back fully transparent.
    return found == m_Colors.end() ? graphics::Color(0, 0, 0, 0) : found->second;
}

bool CTreeWidget::CheckOwned(const CNode* node, const wchar_t* operation, const wchar_t* what) const
{
    if (Owns(node)) return true;
    // A node that has a tree but that Owns rejects is reported as foreign. A node with no tree,
    // for example one that was removed, is reported as detached.
    core::GetGuiLog().LogFormat(core::CLogClient::Warning, L"Tree widget \"%s\": %s refuses a %s %s", GetId().c_str(),
                                operation,
                                !node          ? L"null"
                                : node->m_Tree ? L"foreign"
                                               : L"detached",
                                what);
    return false;
}

bool CTreeWidget::Ask(int event, CNode* node, CNode* second)
{
    // A local copy of the handler keeps it alive if the handler replaces itself through
    // SetEventHandler during the call.
    const std::shared_ptr<EventHandler> handler = m_Handler;
    // Without a handler, the two veto events allow their action, and every other event counts as
    // unhandled.
    const bool vetoEvent = event == EventCheckNodeParent || event == EventOnNodeSelection;
    if (!handler || !*handler) return vetoEvent;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    // The handler may remove these nodes; these holds keep them valid until it returns.
    const NodePtr heldNode(node), heldSecond(second);
    return (*handler)(this, event, node, second);
}

// Layout

float CTreeWidget::TextWidth(CNode& node) const
{
    // Measured once and cached until the text or font changes; 0 without a font.
    if (node.m_TextWidth < 0) node.m_TextWidth = m_Font ? float(m_Font->GetStringWidth(node.m_Text)) : 0.0f;
    return node.m_TextWidth;
}

float CTreeWidget::IconWidth(const CNode& node) const
{
    return float(node.m_Icon.GetTextureSize().X);
}

float CTreeWidget::IconHeight(const CNode& node) const
{
    return float(node.m_Icon.GetTextureSize().Y);
}

void CTreeWidget::UpdateScrolls()
{
    // Only flags the work, so many edits in a row cost a single rebuild in EnsureLayout.
    m_RowsStale = true;
    m_ScrollsStale = true;
}

// Makes a pre-order pass over the nodes whose ancestors are all expanded, recording each one's
// depth and the widest right edge.
void CTreeWidget::RebuildRows()
{
    m_Rows.clear();
    m_Widest = 0;
    CNode* root = m_Root.get();
    int depth = 0;
    CNode* node = root->m_FirstChild.get();
    while (node) {
        m_Rows.push_back(Row{node, depth});
        // The right edge is the indent plus the mark column, icon and text. Example: offset 16,
        // depth 2, icon 16 and text 40 give 32+16+16+40 = 104.
        m_Widest = std::max(m_Widest, float(depth) * m_Offset + m_Offset + IconWidth(*node) + TextWidth(*node));
        if (node->m_FirstChild && node->ReadFlag(CNode::FlagExpanded)) {
            node = node->m_FirstChild.get();
            ++depth;
            continue;
        }
        // Climbs out of finished subtrees, one depth level per parent, and stops at the root.
        while (node && node != root && !node->m_Next) {
            node = node->m_Parent;
            --depth;
        }
        // Reaching the root means every visible node has been listed.
        node = node && node != root ? node->m_Next.get() : nullptr;
    }
    m_RowsStale = false;
}

void CTreeWidget::EnsureLayout()
{
    // The guard stops a nested call from rebuilding while the bars are being set.
    if (m_InLayout) return;
    if (m_RowsStale) RebuildRows();
    if (!m_ScrollsStale) return;
    m_ScrollsStale = false;
    m_InLayout = true;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    const misc::Rect<float> viewport = Viewport();
    if (m_VScroll) {
        // The extra pixel matches the one-pixel overhang of each row in RowRect. Example: 10 rows
        // of 14 pixels give a range of 141.
        m_VScroll->SetMaxValue(float(m_Rows.size()) * PixHeight() + 1);
        m_VScroll->SetPageSize(viewport.Height);
    }
    if (m_HScroll) {
        m_HScroll->SetMaxValue(m_Offset + m_Widest);
        m_HScroll->SetPageSize(viewport.Width);
        // Each horizontal button click scrolls half the viewport width.
        m_HScroll->SetButtonStep(viewport.Width / 2);
    }
    m_InLayout = false;
    // Setting the bars can run code that marks the rows stale again, so they are rebuilt before
    // they are used.
    if (m_RowsStale) RebuildRows();
    // A change in rows or scroll can move a different row under the drag pointer.
    UpdateDropTarget();
}

size_t CTreeWidget::EnumRows()
{
    EnsureLayout();
    return m_Rows.size();
}

float CTreeWidget::BarValue(bool vertical) const
{
    const CScrollWidget* bar = Bar(vertical);
    return bar ? bar->GetValue() : 0.0f;
}

float CTreeWidget::VBarWidth() const
{
    return m_VScroll ? m_VScroll->GetSize().X : 0.0f;
}

float CTreeWidget::HBarHeight() const
{
    return m_HScroll ? m_HScroll->GetSize().Y : 0.0f;
}

misc::Rect<float> CTreeWidget::Viewport() const
{
    // The area left for rows in widget coordinates, after the insets and whichever bars exist.
    return misc::Rect<float>(m_Insets.Left, m_Insets.Top, m_Size.X - VBarWidth() - m_Insets.Left - m_Insets.Right,
                             m_Size.Y - HBarHeight() - m_Insets.Top - m_Insets.Bottom);
}

misc::Rect<float> CTreeWidget::RowRect(size_t row)
{
    CNode& node = *m_Rows[row].node;
    const float height = PixHeight();
    // Row rectangles are shifted by both scroll values. Each starts at its indent, covers the mark
    // column, icon and text, and reaches one pixel into the next row. Example: row 3, height 14,
    // top inset 2, vertical scroll 10 give Y = 2 - 10 + 42 = 34.
    return misc::Rect<float>(m_Insets.Left - BarValue(false) + float(m_Rows[row].depth) * m_Offset,
                             m_Insets.Top - BarValue(true) + float(row) * height,
                             m_Offset + IconWidth(node) + TextWidth(node), height + 1);
}

int CTreeWidget::HitRow(const misc::Vector<float>& point)
{
    EnsureLayout();
    const float height = PixHeight();
    if (height <= 0 || m_Rows.empty()) return -1;
    // Rows lie PixHeight apart and reach one pixel into the next: only the
    // row under the point and the one above it can hold it.
    const float y = point.Y - (m_Insets.Top - BarValue(true));
    // Starts one row above the computed one to catch the overlap. Example: height 14, y 30:
    // floor(2.14) - 1 = 1; row 1 spans 14 to 29 and misses, and row 2, from 28, holds the point.
    const float first = std::floor(y / height) - 1;
    // Also rejects NaN positions, because every comparison with NaN is false.
    if (!(first < float(m_Rows.size()))) return -1;
    for (size_t row = first <= 0 ? 0 : size_t(first); row < m_Rows.size(); ++row) {
        const misc::Rect<float> rect = RowRect(row);
        // Rows further down start below the point, so the scan can stop.
        if (point.Y < rect.Y) break;
        // The point must also lie inside the row horizontally, so clicks beside a row's text hit
        // nothing.
        if (Contains(rect, point)) return int(row);
    }
    return -1;
}

// Operations

CNode* CTreeWidget::AddNode(const graphics::CImage& icon, const std::wstring& text, int userType,
                            std::intptr_t userData)
{
    return AddNode(icon, text, m_Root.get(), userType, userData);
}

CNode* CTreeWidget::LastChild(CNode* parent)
{
    CNode* last = nullptr;
    // Repeated appends to one parent reuse the last added node instead of walking the whole child
    // list each time.
    if (m_LastAdded && m_LastAdded->m_Parent == parent && !m_LastAdded->m_Next) return m_LastAdded.get();
    for (CNode* child = parent->m_FirstChild.get(); child; child = child->m_Next.get()) last = child;
    return last;
}

CNode* CTreeWidget::AddNode(const graphics::CImage& icon, const std::wstring& text, CNode* parent, int userType,
                            std::intptr_t userData)
{
    if (!CheckOwned(parent, L"AddNode", L"parent")) return nullptr;
    // Only group nodes take children; a leaf parent is refused without a log.
    if (!parent->ReadFlag(CNode::FlagGroup)) return nullptr;
    const NodePtr node(new CNode(icon, text, userType, userData, 0));
    node->m_Tree = this;
    Link(node.get(), parent, LastChild(parent));
    m_LastAdded = node;
    UpdateScrolls();
    // The handler may remove the new node at once; the caller then gets null rather than a
    // detached node.
    Ask(EventNodeAdded, node.get(), nullptr);
    return Owns(node.get()) ? node.get() : nullptr;
}

void CTreeWidget::Unlink(CNode* node)
{
    // The slot that gets overwritten may hold the only other reference to the node, so this hold
    // keeps it alive through the unlink.
    const NodePtr held(node);
    // The node's own next link is left empty, which Link expects when it puts the node back.
    NodePtr next = std::move(node->m_Next);
    if (next) next->m_Prev = node->m_Prev;
    if (node->m_Prev) {
        node->m_Prev->m_Next = std::move(next);
    } else if (node->m_Parent) {
        node->m_Parent->m_FirstChild = std::move(next);
    }
    node->m_Parent = nullptr;
    node->m_Prev = nullptr;
    // A detached node must not serve as LastChild's shortcut.
    if (m_LastAdded == node) m_LastAdded.reset();
}

void CTreeWidget::Link(CNode* node, CNode* parent, CNode* after)
{
    node->m_Parent = parent;
    node->m_Prev = after;
    // A null after inserts at the front of the parent's children.
    NodePtr& slot = after ? after->m_Next : parent->m_FirstChild;
    // The node takes over whatever the slot held, and the slot then points to the node.
    node->m_Next = std::move(slot);
    if (node->m_Next) node->m_Next->m_Prev = node;
    slot = node;
}

bool CTreeWidget::DoMoveNode(CNode* node, CNode* newParent, CNode* after)
{
    // Every check fails quietly, so MoveNode sends no event for a move that was refused.
    if (!node || node == m_Root.get() || !newParent) return false;
    if (after && (after->m_Parent != newParent || after == node)) return false;
    if (!newParent->ReadFlag(CNode::FlagGroup)) return false;
    // A move to the place the node already holds counts as a failure.
    if (newParent == node->m_Parent && after == node->m_Prev) return false;
    // Refuses moving a node into its own subtree, which would cut the subtree out of the tree into
    // a cycle.
    if (IsAncestorOrSelf(node, newParent)) return false;
    const NodePtr held(node);
    Unlink(node);
    Link(node, newParent, after);
    return true;
}

bool CTreeWidget::MoveNode(CNode* node, CNode* newParent, CNode* after)
{
    if (!CheckOwned(node, L"MoveNode", L"node") || !CheckOwned(newParent, L"MoveNode", L"parent")) return false;
    const NodePtr heldNode(node), heldParent(newParent), heldAfter(after);
    // The handler sees the root as null. Its answer can veto the move, and the handler can also
    // change the tree.
    if (!Ask(EventCheckNodeParent, node, newParent == m_Root.get() ? nullptr : newParent)) return false;
    // The ownership checks are repeated because the handler may have removed any of the three
    // nodes.
    if (!Owns(node) || !Owns(newParent) || (after && !Owns(after))) return false;
    CNode* const former = node->m_Parent;
    // The former parent is held so that the event can still pass it after the move.
    const NodePtr heldFormer(former);
    if (!DoMoveNode(node, newParent, after)) return false;
    UpdateScrolls();
    Ask(EventNodeMoved, node, former);
    return true;
}

void CTreeWidget::RemoveNode(CNode* node)
{
    if (!CheckOwned(node, L"RemoveNode", L"node") || node == m_Root.get()) return;
    const NodePtr held(node);
    // A drag whose node or target goes with the removed subtree ends at once.
    if ((m_DraggedNode && IsAncestorOrSelf(node, m_DraggedNode)) ||
        (m_DropTarget && IsAncestorOrSelf(node, m_DropTarget)))
        EndDrag();
    if (m_Anchor && IsAncestorOrSelf(node, m_Anchor)) m_Anchor = nullptr;
    Unlink(node);
    // After this, every node of the removed subtree is reported as detached by the checks.
    Forget(node);
    // Unlink only clears the last added node when it is the removed node itself; a descendant of
    // it is caught here.
    if (m_LastAdded && !Owns(m_LastAdded.get())) m_LastAdded.reset();
    UpdateScrolls();
    // The handler gets the node already detached; the hold keeps it alive for the call.
    Ask(EventNodeRemoved, node, nullptr);
}

void CTreeWidget::UpdateNodes()
{
    CNode* root = m_Root.get();
    for (CNode* node = root; node; node = Successor(node, root, false))
        if (node->ReadFlag(CNode::FlagSelected))
            for (CNode* up = node->m_Parent; up && up != root; up = up->m_Parent) up->m_Flags |= CNode::FlagExpanded;
    UpdateScrolls();
}

void CTreeWidget::Clear()
{
    EndDrag();
    m_Anchor = nullptr;
    m_LastAdded.reset();
    // Nodes held outside survive the clear but are forgotten, so later operations refuse them as
    // detached.
    const NodePtr old = std::move(m_Root);
    m_Root = new CNode(graphics::CImage(), std::wstring(), 0, 0, CNode::FlagGroup);
    m_Root->m_Tree = this;
    Forget(old.get());
    // The bars keep their ranges until the next update.
    m_RowsStale = true;
}

void CTreeWidget::ScrollToNode(CNode* node)
{
    EnsureLayout();
    // Only visible rows are searched, so a node under a collapsed ancestor leaves the scroll
    // unchanged.
    for (size_t row = 0; row < m_Rows.size(); ++row) {
        if (m_Rows[row].node != node) continue;
        const float height = PixHeight();
        if (m_HScroll) m_HScroll->SetValue(float(m_Rows[row].depth) * m_Offset);
        // Puts the node three rows below the top where possible. Example: row 10 at height 14
        // gives 140 - 42 = 98; the first three rows clamp to 0.
        if (m_VScroll) m_VScroll->SetValue(std::max(0.0f, float(row) * height - 3 * height));
        return;
    }
}

CNode* CTreeWidget::FindNodeByPos(const misc::Vector<float>& point, misc::Rect<float>& rect)
{
    const int row = HitRow(point);
    if (row < 0) {
        // A miss also empties the rectangle, so callers never read a stale one.
        rect = misc::Rect<float>();
        return nullptr;
    }
    rect = RowRect(size_t(row));
    return m_Rows[size_t(row)].node;
}

CNode* CTreeWidget::FindNodeByUserData(std::intptr_t data) const
{
    CNode* root = m_Root.get();
    // Searches in pre-order over all nodes, collapsed ones included, and returns the first match;
    // the root is never compared.
    for (CNode* node = root->m_FirstChild.get(); node; node = Successor(node, root, false))
        if (node->m_UserData == data) return node;
    return nullptr;
}

void CTreeWidget::GetSelectedNodes(SelectedNodesT& nodes) const
{
    nodes.clear();
    CNode* root = m_Root.get();
    // Gives tree order and includes selected nodes hidden under collapsed parents.
    for (CNode* node = root->m_FirstChild.get(); node; node = Successor(node, root, false))
        if (node->ReadFlag(CNode::FlagSelected)) nodes.push_back(node);
}

void CTreeWidget::ClearSelection()
{
    ClearSelectionBelow(m_Root.get(), true);
}

bool CTreeWidget::ClearSelectionBelow(CNode* top, bool withTop)
{
    bool changed = false;
    // With withTop false the top node keeps its own flag. Selection is not part of the layout, so
    // nothing is marked stale.
    for (CNode* node = withTop ? top : Successor(top, top, false); node; node = Successor(node, top, false)) {
        // The short-circuit only skips the read; the next line still clears every node.
        changed = changed || node->ReadFlag(CNode::FlagSelected);
        node->m_Flags &= ~CNode::FlagSelected;
    }
    return changed;
}

void CTreeWidget::SetScrollValue(bool vertical, float value)
{
    // The layout is settled first, so the value is clamped against current ranges rather than
    // stale ones.
    EnsureLayout();
    if (CScrollWidget* bar = Bar(vertical)) bar->SetValue(value);
}

float CTreeWidget::GetScrollValue(bool vertical)
{
    EnsureLayout();
    return BarValue(vertical);
}

CScrollWidget* CTreeWidget::GetVerticalScroll()
{
    EnsureLayout();
    return m_VScroll.get();
}

CScrollWidget* CTreeWidget::GetHorizontalScroll()
{
    EnsureLayout();
    return m_HScroll.get();
}

void CTreeWidget::SetEventHandler(EventHandler handler)
{
    // Stored behind a shared pointer so that Ask can keep its own copy; an empty handler clears
    // the stored one.
    m_Handler = handler ? std::make_shared<EventHandler>(std::move(handler)) : nullptr;
}

void CTreeWidget::SetEventHandler(lua::CLua* lua, const std::string& function)
{
    SetEventHandler(EventHandler(CLuaTreeEventHandler(lua, function)));
}

void CTreeWidget::NotifySelectionChanged()
{
    SendToParent(*this, L"selection_changed");
}

// Dragging

CNode* CTreeWidget::ImpliedParent(CNode* target, int zone) const
{
    // A drop into a group, or below an expanded node that has children, lands inside that node;
    // every other drop lands beside it under its parent.
    const bool group = target->ReadFlag(CNode::FlagGroup);
    if ((group && zone == ZoneInto) ||
        (zone == ZoneBelow && target->ReadFlag(CNode::FlagExpanded) && target->m_FirstChild))
        return target;
    return target->m_Parent;
}

void CTreeWidget::EndDrag()
{
    m_Dragging = false;
    m_DraggedNode = nullptr;
    m_DropTarget = nullptr;
}

void CTreeWidget::UpdateDropTarget()
{
    if (!m_Dragging) return;
    const bool noted = m_DropTarget != nullptr;
    // The parent implied by the previous target is kept, so the handler is only asked again when
    // the drop parent changes.
    CNode* const notedParent = noted ? ImpliedParent(m_DropTarget, m_DropZone) : nullptr;
    m_DropTarget = nullptr;
    const int row = HitRow(m_DragPos);
    // HitRow can rebuild the layout, so the drag is checked again before its rows are used.
    if (row < 0 || !m_Dragging) return;
    CNode* const target = m_Rows[size_t(row)].node;
    CNode* const dragged = m_DraggedNode;
    const float a = m_DragPos.Y - RowRect(size_t(row)).Y;
    const float h = PixHeight() + 1;
    int zone;
    // Group rows split into thirds and other rows into halves. Example: height 14 gives h = 15; at
    // a = 4 the drop goes above, at 7 into and at 12 below, while a leaf row turns from above to
    // below at 7.5.
    if (target->ReadFlag(CNode::FlagGroup)) zone = a < h / 3 ? ZoneAbove : a < 2 * h / 3 ? ZoneInto : ZoneBelow;
    else zone = a < h / 2 ? ZoneAbove : ZoneBelow;
    CNode* const newParent = ImpliedParent(target, zone);
    // Refuses drops on the node itself or into its own subtree.
    if (IsAncestorOrSelf(dragged, newParent) || target == dragged) return;
    // These two drops would leave the node exactly where it is.
    if (zone == ZoneAbove && target == dragged->m_Next.get()) return;
    if (zone == ZoneBelow && target == dragged->m_Prev) return;
    if ((!noted || newParent != notedParent) && m_Handler) {
        const NodePtr heldTarget(target);
        const bool allowed = Ask(EventCheckNodeParent, dragged, newParent == m_Root.get() ? nullptr : newParent);
        // The handler may veto the drop or change the tree. Any vetoed or changed case leaves no
        // drop target.
        if (!allowed || !m_Dragging || m_DraggedNode != dragged || !Owns(dragged) || !Owns(target) || !Owns(newParent))
            return;
    }
    m_DropTarget = target;
    m_DropZone = zone;
}

// Mouse

void CTreeWidget::ToggleExpanded(CNode* node)
{
    if (node->ReadFlag(CNode::FlagExpanded)) {
        node->m_Flags &= ~CNode::FlagExpanded;
        // Collapsing clears the selection of nodes it hides, and notifies only when something was
        // selected.
        if (ClearSelectionBelow(node, false)) NotifySelectionChanged();
    } else {
        node->m_Flags |= CNode::FlagExpanded;
    }
    UpdateScrolls();
}

void CTreeWidget::SelectRange(CNode* node)
{
    CNode* const parent = node->m_Parent;
    // Handler calls below may remove the parent or the anchor; these holds keep both valid for the
    // loop.
    const NodePtr heldParent(parent), heldAnchor(m_Anchor);
    CNode* const anchor = m_Anchor;
    // Clears the whole subtree of the shared parent; selection elsewhere in the tree is kept.
    ClearSelectionBelow(parent, false);
    bool inside = false;
    // Each sibling is held while the handler runs, so removing it does not break the walk.
    for (NodePtr child(parent->m_FirstChild); child; child = child->m_Next) {
        bool last = false;
        // The first of anchor or node opens the range and the second closes it after being
        // handled. Example: siblings A B C D with the anchor at B and a click on D select B, C and
        // D, each if the handler allows it.
        if (child == anchor || child == node) {
            last = inside;
            inside = true;
        }
        if (inside && Ask(EventOnNodeSelection, child.get(), nullptr)) child->m_Flags |= CNode::FlagSelected;
        // Stops when the handler detached or moved the current sibling, because its next link no
        // longer leads through this list.
        if (last || !Owns(child.get()) || child->m_Parent != parent) break;
    }
}

bool CTreeWidget::OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    // Children such as the scroll bars get the press first.
    if (CWidget::OnMouseDown(pos, button, modifiers, broadcast)) return true;
    if (broadcast) return false;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    const misc::Vector<float> point(float(pos.X), float(pos.Y));
    misc::Rect<float> row;
    const NodePtr node(FindNodeByPos(point, row));
    if (!node) {
        if (ClearSelectionBelow(m_Root.get(), false)) NotifySelectionChanged();
        return false;
    }
    const float height = PixHeight();
    if (m_HasChecks) {
        const float w = float(m_Checks[0].GetWidth()), h = float(m_Checks[0].GetHeight());
        // The expand mark is centred in the indent column before the icon.
        if (Contains(misc::Rect<float>(row.X + (m_Offset - w) / 2, row.Y + (height - h) / 2, w, h), point)) {
            ToggleExpanded(node.get());
            return true;
        }
    }
    const float iconWidth = IconWidth(*node), iconHeight = IconHeight(*node);
    // Icon clicks go to the handler first. Only a handled click stops here, so an unhandled one
    // goes on to selection.
    if (m_Handler &&
        Contains(misc::Rect<float>(row.X + m_Offset, row.Y + (height - iconHeight) / 2, iconWidth, iconHeight),
                 point)) {
        if (Ask(EventIconClicked, node.get(), nullptr)) return true;
        if (!Owns(node.get())) return false;
    }
    // Shift extends from the anchor only among its siblings; in every other case the click falls
    // through to a plain one.
    if ((modifiers & ShiftPressed) && m_Anchor && m_Anchor != node && m_Anchor->m_Parent == node->m_Parent) {
        SelectRange(node.get());
        NotifySelectionChanged();
        return true;
    }
    m_Anchor = node.get();
    if (modifiers & ControlPressed) {
        // Deselecting is never offered to the handler for a veto.
        if (node->ReadFlag(CNode::FlagSelected)) node->m_Flags &= ~CNode::FlagSelected;
        else if (Ask(EventOnNodeSelection, node.get(), nullptr) && Owns(node.get()))
            node->m_Flags |= CNode::FlagSelected;
        NotifySelectionChanged();
        return true;
    }
    // A plain click selects only this node, if the handler allows, and starts a drag on it.
    ClearSelectionBelow(m_Root.get(), false);
    if (Ask(EventOnNodeSelection, node.get(), nullptr) && Owns(node.get())) {
        node->m_Flags |= CNode::FlagSelected;
        m_Dragging = true;
        m_DragPos = point;
        m_DraggedNode = node.get();
        m_DropTarget = nullptr;
        UpdateDropTarget();
    }
    NotifySelectionChanged();
    return true;
}

bool CTreeWidget::OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (m_Dragging) {
        const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
        m_DragPos = misc::Vector<float>(float(pos.X), float(pos.Y));
        // Autoscroll zones are one row high at each edge; each move inside one scrolls one unit.
        const float border = PixHeight();
        EnsureLayout();
        if (m_HScroll) {
            if (m_DragPos.X <= border) m_HScroll->SetValue(m_HScroll->GetValue() - 1);
            else if (m_DragPos.X >= m_Size.X - VBarWidth() - border) m_HScroll->SetValue(m_HScroll->GetValue() + 1);
        }
        if (m_VScroll) {
            if (m_DragPos.Y <= border) m_VScroll->SetValue(m_VScroll->GetValue() - 1);
            else if (m_DragPos.Y >= m_Size.Y - HBarHeight() - border) m_VScroll->SetValue(m_VScroll->GetValue() + 1);
        }
        // Scrolling moves other rows under the pointer, so the target is worked out again.
        UpdateDropTarget();
    }
    return CWidget::OnMouseMove(pos, modifiers, broadcast);
}

bool CTreeWidget::OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast)
{
    if (CWidget::OnMouseUp(pos, button, modifiers, broadcast)) return true;
    if (!m_Dragging) return false;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    // The target is taken at the release position, then the drag state is cleared before any
    // return.
    UpdateDropTarget();
    const NodePtr dragged(m_DraggedNode), target(m_DropTarget);
    const int zone = m_DropZone;
    EndDrag();
    // A broadcast release only ends the drag and moves nothing.
    if (!target || broadcast || !Owns(dragged.get())) return false;
    const NodePtr former(dragged->m_Parent);
    bool moved;
    if (ImpliedParent(target.get(), zone) == target) {
        // A group that gets its first child is expanded so the dropped node stays visible.
        if (!target->m_FirstChild) target->m_Flags |= CNode::FlagExpanded;
        CNode* const last = LastChild(target.get());
        // Dropping a node into the group it already ends counts as handled but moves nothing.
        if (last == dragged) return true;
        moved = DoMoveNode(dragged.get(), target.get(), last);
    } else {
        // A drop below goes after the target, and a drop above goes after the target's previous
        // sibling; a null previous sibling means the front of the list.
        moved = DoMoveNode(dragged.get(), target->m_Parent, zone == ZoneBelow ? target.get() : target->m_Prev);
    }
    if (!moved) return true;
    // The moved subtree leaves the selection, the dragged node included, and the parent is told.
    ClearSelectionBelow(dragged.get(), true);
    UpdateScrolls();
    Ask(EventNodeMoved, dragged.get(), former.get());
    NotifySelectionChanged();
    return true;
}

bool CTreeWidget::OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast)
{
    if (CWidget::OnDoubleClick(pos, modifiers, broadcast)) return true;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    const misc::Vector<float> point(float(pos.X), float(pos.Y));
    misc::Rect<float> row;
    const NodePtr node(FindNodeByPos(point, row));
    if (!node) return false;
    const float height = PixHeight();
    const float iconWidth = IconWidth(*node), iconHeight = IconHeight(*node);
    // Without a handler, or when the handler does not take the click, a double click toggles
    // expansion anywhere on the row.
    if (m_Handler) {
        if (Contains(misc::Rect<float>(row.X + m_Offset, row.Y + (height - iconHeight) / 2, iconWidth, iconHeight),
                     point)) {
            if (Ask(EventIconClicked, node.get(), nullptr)) return true;
        } else if (Contains(misc::Rect<float>(row.X + m_Offset + iconWidth, row.Y, row.Width - m_Offset - iconWidth,
                                              row.Height),
                            point)) {
            if (Ask(EventTextDoubleClick, node.get(), nullptr)) return true;
        }
        // The handler may have removed the node, which must then not be toggled.
        if (!Owns(node.get())) return false;
    }
    ToggleExpanded(node.get());
    return true;
}

bool CTreeWidget::OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast)
{
    if (CWidget::OnMouseWheel(pos, delta, modifiers, broadcast)) return true;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    EnsureLayout();
    // The wheel always scrolls the vertical bar, wherever the pointer is.
    const bool taken = m_VScroll ? m_VScroll->OnMouseWheel(pos, delta, modifiers, broadcast) : false;
    // Scrolling during a drag changes the row under the pointer.
    UpdateDropTarget();
    return taken;
}

// Size, drawing, loading

void CTreeWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    UpdateScrolls();
}

misc::Vector<float> CTreeWidget::GetPreferredSize() const
{
    const misc::Vector<float> v = m_VScroll ? m_VScroll->GetPreferredSize() : misc::Vector<float>();
    const misc::Vector<float> h = m_HScroll ? m_HScroll->GetPreferredSize() : misc::Vector<float>();
    // Width is two indent columns plus both bars' preferred widths; height is at least one row.
    // Example: offset 16, bar widths 12 and 30 give 74.
    return misc::Vector<float>(2 * m_Offset + v.X + h.X, std::max(PixHeight(), v.Y + h.Y));
}

void CTreeWidget::DoDraw(graphics::CRenderer& renderer)
{
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    EnsureLayout();
    CWidget::DoDraw(renderer);
    const float height = PixHeight();
    if (height <= 0 || m_Rows.empty()) return;
    const misc::Rect<float> viewport = Viewport();
    const graphics::CRenderer::StateGuard guard(renderer);
    // Rows are clipped to the viewport and drawn in content coordinates shifted by both scroll
    // values.
    renderer.SetClipPoly(misc::Poly4FromRect(viewport));
    const float scrollX = BarValue(false), scrollY = BarValue(true);
    renderer.ApplyMatrix(misc::MatrixTranslation(m_Insets.Left - scrollX, m_Insets.Top - scrollY));
    // Rows wholly outside the viewport draw nothing.
    const float first = std::floor(scrollY / height) - 1;
    const float last = std::ceil((scrollY + viewport.Height) / height) + 1;
    const size_t begin = first <= 0 ? 0 : size_t(std::min(first, float(m_Rows.size())));
    const size_t end = last <= 0 ? 0 : size_t(std::min(last, float(m_Rows.size())));
    const graphics::Color white(255, 255, 255, 255), none(0, 0, 0, 0);
    for (size_t row = begin; row < end; ++row) {
        CNode& node = *m_Rows[row].node;
        // Depth plus one indent puts x at the icon's left, after the mark column.
        const float x = float(m_Rows[row].depth + 1) * m_Offset;
        const float y = float(row) * height;
        const float iconWidth = IconWidth(node), iconHeight = IconHeight(node);
        bool highlighted = false;
        if (m_Dragging && &node == m_DropTarget) {
            // A drop into the node highlights its whole text; drops above or below draw a line at
            // the row's top or bottom edge instead.
            highlighted = ImpliedParent(&node, m_DropZone) == &node;
            if (!highlighted) {
                const float e = m_DropZone == ZoneAbove ? 0.0f : height;
                renderer.RenderLine(misc::Vector<float>(x + iconWidth, y + e),
                                    misc::Vector<float>(x + iconWidth + m_DragLineLength, y + e),
                                    GetRowColor(ColorDragTarget));
            }
        }
        if (m_HasChecks && node.ReadFlag(CNode::FlagGroup)) {
            // Frame 1 marks a collapsed group that has children; frame 0 covers every other group.
            const int frame = node.m_FirstChild && !node.ReadFlag(CNode::FlagExpanded) ? 1 : 0;
            renderer.RenderTexture(&m_Checks[frame], x - m_Offset + (m_Offset - float(m_Checks[0].GetWidth())) / 2,
                                   y + (height - float(m_Checks[0].GetHeight())) / 2, white);
        }
        if (iconWidth > 0)
            node.m_Icon.Draw(renderer, misc::Rect<float>(x, y + (height - iconHeight) / 2, iconWidth, iconHeight));
        // The fill lies under the text only, not under the icon or indent.
        const bool selected = highlighted || node.ReadFlag(CNode::FlagSelected);
        if (selected)
            renderer.RenderFilledPoly4(
                misc::Poly4FromRect(misc::Rect<float>(x + iconWidth, y, TextWidth(node), height)),
                GetRowColor(highlighted ? ColorDragTarget : ColorSelection));
        renderer.RenderString(m_Font, node.m_Text.c_str(), x + iconWidth, y, -1, -1, 0,
                              GetRowColor(selected ? ColorTextSelected : ColorTextNormal), none);
    }
}

void CTreeWidget::Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates)
{
    const CWidgetLoadPath path(element, this);
    // Nothing is loaded when the load path refuses this element.
    if (path.IsRefused()) return;
    const boost::intrusive_ptr<CTreeWidget> self = HoldSelf();
    const core::SettingsGroupPtr style = GetTemplate(element, templates, L"tree_template");
    // Without its template a tree has no font and no marks: that one cause is said, not each of them.
    const bool templated = style != core::CSettingsGroup::Empty();
    if (!templated)
        core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                    L"Tree widget \"%s\": no tree template \"%s\"; its rows are neither drawn nor hit",
                                    element.GetValue(L"id").c_str(), element.GetValue(L"tree_template").c_str());
    try {
        // Insets change only when the template names them.
        if (style->EnumChildren(L"insets") > 0) SetInsets(ReadInsets(*style, L"insets", *this));
        for (int which = ColorTextNormal; which <= ColorDragTarget; ++which) {
            graphics::Color color(0, 0, 0, 0);
            style->GetColor(kColorKeys[which], color);
            m_Colors[which] = color;
        }
        const std::wstring& fontId = style->GetValue(L"font");
        m_Font = FindControlFont(fontId);
        if (templated && (!m_Font || m_Font->PixHeight <= 0))
            core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                        L"Tree widget \"%s\": no font \"%s\"; its rows are neither drawn nor hit",
                                        element.GetValue(L"id").c_str(), fontId.c_str());
        float offset = 0;
        style->GetFloat(L"offset", offset);
        // A non-finite indent or drag-line length becomes 0.
        m_Offset = FiniteOrZero(offset);
        float dragLine = 0;
        style->GetFloat(L"drag_line_length", dragLine);
        m_DragLineLength = FiniteOrZero(dragLine);

        const std::wstring& checkId = style->GetValue(L"check_texture");
        core::CApplicationBase* app = core::GetApplication();
        core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
        const graphics::CAnimatedTexture* checks =
            resources && !checkId.empty() ? resources->GetTexture(checkId) : nullptr;
        // The check texture needs exactly two frames; with any other count no marks are drawn and
        // clicks never hit them.
        m_HasChecks = checks && checks->EnumFrames() == 2;
        if (m_HasChecks) {
            m_Checks[0] = checks->GetFrames()[0].Texture;
            m_Checks[1] = checks->GetFrames()[1].Texture;
        } else {
            m_Checks[0] = m_Checks[1] = graphics::CTexture();
            if (templated)
                core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                            L"Check texture (\"%s\") for \"%s\" tree widget is wrong!",
                                            checkId.c_str(), element.GetValue(L"id").c_str());
        }

        // A second load removes the old bars and background first, so they are not added twice.
        for (ScrollWidgetPtr* bar : {&m_VScroll, &m_HScroll})
            if (*bar) RemoveWidget(bar->get());
        if (m_Background) RemoveWidget(m_Background.get());
        RemoveDeadChildren();
        m_VScroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                      true, std::wstring(), 0, 0);
        m_VScroll->Load(*style->GetChild(L"vertical_scroll"), templates);
        m_HScroll = new CScrollWidget(graphics::CImage(), graphics::CImage(), graphics::CImage(), graphics::CImage(),
                                      false, std::wstring(), 0, 0);
        m_HScroll->Load(*style->GetChild(L"horizontal_scroll"), templates);
        m_Background = new CImageWidget(style->GetValue(L"background"), std::wstring(), 0, 0);
    } catch (const core::BadCast& e) {
        // A bad cast is thrown again with this element's context.
        CWidgetLoadPath::RethrowBadCast(e, element, *this);
    }

    const misc::Vector<float> preferred = GetPreferredSize();
    const misc::Rect<float> inner(m_Insets.Left, m_Insets.Top, preferred.X - m_Insets.Left - m_Insets.Right,
                                  preferred.Y - m_Insets.Top - m_Insets.Bottom);
    const misc::Vector<float> v = m_VScroll->GetSize(), h = m_HScroll->GetSize();
    // The vertical bar sits at the right inside the insets and stops above the horizontal bar; the
    // horizontal bar spans the bottom left of it.
    m_VScroll->SetOffset(inner.X + inner.Width - v.X, inner.Y);
    m_VScroll->SetSize(v.X, inner.Height - h.Y);
    m_VScroll->SetAnchors(kVerticalAnchors);
    // One wheel step or button click scrolls one row.
    m_VScroll->SetWheelFactor(PixHeight());
    m_VScroll->SetButtonStep(PixHeight());
    m_HScroll->SetOffset(inner.X, inner.Y + inner.Height - h.Y);
    m_HScroll->SetSize(inner.Width - v.X, h.Y);
    m_HScroll->SetAnchors(kHorizontalAnchors);
    m_Background->GetImage().SetFlags(graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Background->SetAnchors(kAllAnchors);
    m_Background->SetSize(preferred.X, preferred.Y);
    CWidget::SetSize(preferred.X, preferred.Y);
    AddWidget(m_Background);
    AddWidget(m_VScroll);
    AddWidget(m_HScroll);
    // The layout is marked stale, so the first later use sizes the bars against the new rows.
    UpdateScrolls();
    CWidget::Load(element, templates);
}

}  // namespace vorn::gui
