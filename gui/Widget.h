#pragma once
#include "gui/BaseWidget.h"

namespace vorn::gui {

// A widget inside a parent: layer among its siblings, broadcast mask,
// anchors and the focused flag.
class CWidget : public CBaseWidget {
public:
    enum Layers : unsigned { LayerTop = 0, LayerAlwaysOnTop = 0xFFFFFFFFu };
    enum Anchors { AnchorLeft = 1, AnchorRight = 2, AnchorTop = 4, AnchorBottom = 8 };
    enum Broadcasts {
        BroadcastOnChar = 1,
        BroadcastOnKeyDown = 2,
        BroadcastOnKeyUp = 4,
        BroadcastOnMouseMove = 8,
        BroadcastOnMouseDrag = 16,
        BroadcastOnMouseDown = 32,
        BroadcastOnMouseUp = 64,
        BroadcastOnDoubleClick = 128,
        BroadcastOnMouseWheel = 256,
    };

    CWidget(const std::wstring& id, unsigned layer, int broadcastMask);

    misc::Vector<float> GetAbsPos(bool absolute) const override;
    void SetChildFocused(CWidget* widget) override;
    void OnChildAction(const std::wstring& action, CWidget* sender) override;
    // The common keys, then "layer" when present (stored as is; a widget being
    // loaded is not yet in its parent's list).
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override;

    virtual void SetParent(CBaseWidget* parent);
    virtual void ResetParent();
    virtual void SetFocused(bool focused);
    virtual void OnParentResized(float oldWidth, float oldHeight);

    CBaseWidget* GetParentWidget() { return m_Parent; }
    const CBaseWidget* GetParentWidget() const { return m_Parent; }
    unsigned GetLayer() const { return m_Layer; }
    void SetLayer(unsigned layer);
    void LayInFront(CWidget* other);
    bool IsFocused() const { return m_Focused; }
    int GetAnchors() const { return m_Anchors; }
    void SetAnchors(int anchors) { m_Anchors = anchors; }
    int GetBroadcastMask() const { return m_BroadcastMask; }
    // The own mask OR the subtree masks of all children, whatever their
    // flags; cached until a child list anywhere changes.
    int GetChildrenBroadcastMask() const;

private:
    CBaseWidget* m_Parent = nullptr;
    unsigned m_Layer;
    int m_BroadcastMask;
    int m_Anchors = AnchorLeft | AnchorTop;
    bool m_Focused = false;
    mutable int m_SubtreeMask = 0;
    mutable std::uint64_t m_SubtreeMaskVersion = 0;
};

}  // namespace vorn::gui
