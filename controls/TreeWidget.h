#pragma once
#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScrollWidget.h"
#include "core/LifeLink.h"
#include "core/RefCountedObj.h"
#include "graphics/Color.h"
#include "graphics/Image.h"
#include "graphics/Texture.h"
#include "gui/ImageWidget.h"
#include "gui/Widget.h"

namespace vorn::graphics {
class CFont;
}
namespace vorn::lua {
class CLua;
}

namespace vorn::gui {

// A hierarchy of nodes shown one text row per visible node, with an icon and,
// for groups, an expand mark. Clicks select (Ctrl toggles, Shift takes a
// range among siblings), a plain click starts dragging the node to a new
// place, and an event handler hears of additions, moves and removals and may
// veto new parents and selections. Rows are laid out lazily: a change marks
// the layout stale and the next query, hit or draw rebuilds it once.
class CTreeWidget : public CWidget {
public:
    class CNode;
    using NodePtr = boost::intrusive_ptr<CNode>;

    class CNode : public misc::CRefCountedObj {
    public:
        enum Flags { FlagSelected = 1, FlagExpanded = 2, FlagGroup = 4 };

        CNode(const graphics::CImage& icon, const std::wstring& text, int userType, std::intptr_t userData,
              unsigned flags);
        // Walks the subtree and the following siblings it owns without
        // recursion; nodes held elsewhere lose their links to the dying ones.
        ~CNode() override;

        graphics::CImage& GetIcon() { return m_Icon; }
        const graphics::CImage& GetIcon() const { return m_Icon; }
        void SetText(const std::wstring& text);
        const std::wstring& GetText() const { return m_Text; }
        void SetUserData(std::intptr_t data) { m_UserData = data; }
        std::intptr_t GetUserData() const { return m_UserData; }
        void SetUserType(int type) { m_UserType = type; }
        int GetUserType() const { return m_UserType; }
        CNode* GetParent() { return m_Parent; }
        const CNode* GetParent() const { return m_Parent; }
        CNode* GetFirstChild() { return m_FirstChild.get(); }
        const CNode* GetFirstChild() const { return m_FirstChild.get(); }
        CNode* GetNextSibling() { return m_Next.get(); }
        const CNode* GetNextSibling() const { return m_Next.get(); }
        CNode* GetPrevSibling() { return m_Prev; }
        const CNode* GetPrevSibling() const { return m_Prev; }
        // Plain accessors: the tree shows the change at its next frame and
        // tells nobody.
        void RaiseFlag(unsigned flag);
        bool ReadFlag(unsigned flag) const { return (m_Flags & flag) != 0; }
        void ClearFlag(unsigned flag);
        unsigned GetFlags() const { return m_Flags; }
        // The tree the node is in; null once removed or cleared.
        const CTreeWidget* GetTree() const { return m_Tree; }

    private:
        friend class CTreeWidget;
        void Touch();

        graphics::CImage m_Icon;
        std::wstring m_Text;
        std::intptr_t m_UserData;
        int m_UserType;
        CNode* m_Parent = nullptr;
        NodePtr m_FirstChild;
        CNode* m_Prev = nullptr;
        NodePtr m_Next;
        unsigned m_Flags;
        CTreeWidget* m_Tree = nullptr;
        // The text's width in the tree's font; negative until measured.
        float m_TextWidth = -1;
    };

    enum Events {
        EventNodeAdded = 0,
        EventNodeMoved = 1,
        EventNodeRemoved = 2,
        EventCheckNodeParent = 3,
        EventIconClicked = 4,
        EventTextDoubleClick = 5,
        EventOnNodeSelection = 6,
    };
    enum ColorIndex { ColorTextNormal = 0, ColorTextSelected = 1, ColorSelection = 2, ColorDragTarget = 3 };
    enum DropZone { ZoneAbove = 0, ZoneInto = 1, ZoneBelow = 2 };

    using EventHandler = std::function<bool(CTreeWidget* tree, int event, CNode* node, CNode* second)>;
    // Each element keeps its node alive.
    using SelectedNodesT = std::deque<NodePtr>;

    CTreeWidget();
    ~CTreeWidget() override;

    void SetSize(float width, float height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& pos, int modifiers, bool broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override;
    // Style from the "tree_template"; id and position from the element.
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;
    void DoDraw(graphics::CRenderer& renderer) override;

    // Null (with a warning for a null, removed or foreign parent) when the
    // parent cannot take the node.
    CNode* AddNode(const graphics::CImage& icon, const std::wstring& text, CNode* parent, int userType,
                   std::intptr_t userData);
    CNode* AddNode(const graphics::CImage& icon, const std::wstring& text, int userType, std::intptr_t userData);
    bool MoveNode(CNode* node, CNode* newParent, CNode* after);
    void RemoveNode(CNode* node);
    void UpdateNodes();
    void Clear();
    void ScrollToNode(CNode* node);
    // The node of the row under the point (widget coordinates), its row
    // rectangle filled in; null and a zero rectangle when no row is hit.
    CNode* FindNodeByPos(const misc::Vector<float>& point, misc::Rect<float>& rect);
    CNode* FindNodeByUserData(std::intptr_t data) const;
    CNode* GetFirstNode() { return m_Root->m_FirstChild.get(); }
    const CNode* GetFirstNode() const { return m_Root->m_FirstChild.get(); }
    CNode* GetRoot() const { return m_Root.get(); }
    void GetSelectedNodes(SelectedNodesT& nodes) const;
    void ClearSelection();
    void SetScrollValue(bool vertical, float value);
    float GetScrollValue(bool vertical);
    void SetEventHandler(EventHandler handler);
    // Calls the named function of the state at each event; the state is held
    // weakly, a state gone answers as no handler would.
    void SetEventHandler(lua::CLua* lua, const std::string& function);

    // Sends "selection_changed" to the parent.
    void NotifySelectionChanged();
    // Marks the rows and the scroll bars stale; the next query updates them.
    void UpdateScrolls();

    // The scroll bars with their ranges brought up to date; null before Load.
    CScrollWidget* GetVerticalScroll();
    CScrollWidget* GetHorizontalScroll();
    const graphics::CFont* GetFont() const { return m_Font.Get(); }
    void SetFont(const graphics::CFont* font);
    float GetOffset() const { return m_Offset; }
    void SetIndent(float offset);
    void SetRowColor(int which, const graphics::Color& color) { m_Colors[which] = color; }
    graphics::Color GetRowColor(int which) const;
    bool IsDragging() const { return m_Dragging; }
    const CNode* GetDraggedNode() const { return m_DraggedNode; }
    const CNode* GetDropTarget() const { return m_DropTarget; }
    int GetDropZone() const { return m_DropZone; }
    const CNode* GetAnchor() const { return m_Anchor; }
    bool HasCheckMarks() const { return m_HasChecks; }
    // The number of visible rows.
    size_t EnumRows();

private:
    struct Row {
        CNode* node;
        int depth;
    };

    float PixHeight() const;
    bool Owns(const CNode* node) const { return node && node->m_Tree == this; }
    bool CheckOwned(const CNode* node, const wchar_t* operation, const wchar_t* what) const;
    void EnsureLayout();
    void RebuildRows();
    float TextWidth(CNode& node) const;
    float IconWidth(const CNode& node) const;
    float IconHeight(const CNode& node) const;
    misc::Rect<float> RowRect(size_t row);
    int HitRow(const misc::Vector<float>& point);
    CNode* ImpliedParent(CNode* target, int zone) const;
    void UpdateDropTarget();
    void EndDrag();
    bool DoMoveNode(CNode* node, CNode* newParent, CNode* after);
    void Unlink(CNode* node);
    void Link(CNode* node, CNode* parent, CNode* after);
    CNode* LastChild(CNode* parent);
    void ToggleExpanded(CNode* node);
    // Clears the selection below the node (the node itself too when asked);
    // true when anything changed.
    bool ClearSelectionBelow(CNode* top, bool withTop);
    void SelectRange(CNode* node);
    void Forget(CNode* top);
    // Asks the handler; without one, the answer that changes nothing.
    bool Ask(int event, CNode* node, CNode* second);
    boost::intrusive_ptr<CTreeWidget> HoldSelf();
    CScrollWidget* Bar(bool vertical) const { return vertical ? m_VScroll.get() : m_HScroll.get(); }
    float BarValue(bool vertical) const;
    float VBarWidth() const;
    float HBarHeight() const;
    misc::Rect<float> Viewport() const;

    NodePtr m_Root;
    misc::CLifeLink<const graphics::CFont> m_Font;
    graphics::CTexture m_Checks[2];
    bool m_HasChecks = false;
    float m_Offset = 0;
    std::map<int, graphics::Color> m_Colors;
    float m_DragLineLength = 0;
    bool m_Dragging = false;
    misc::Vector<float> m_DragPos;
    CNode* m_DraggedNode = nullptr;
    CNode* m_DropTarget = nullptr;
    int m_DropZone = ZoneAbove;
    CNode* m_Anchor = nullptr;
    // Shared so that a handler replacing itself finishes its running call.
    std::shared_ptr<EventHandler> m_Handler;
    ScrollWidgetPtr m_HScroll;
    ScrollWidgetPtr m_VScroll;
    ImageWidgetPtr m_Background;

    std::vector<Row> m_Rows;
    float m_Widest = 0;
    bool m_RowsStale = true;
    bool m_ScrollsStale = true;
    bool m_InLayout = false;
    // The last node appended and its parent: appending under the same parent
    // again starts from it instead of walking the children.
    NodePtr m_LastAdded;
};

using TreeWidgetPtr = boost::intrusive_ptr<CTreeWidget>;

}  // namespace vorn::gui
