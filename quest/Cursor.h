#pragma once
#include <string>

#include "core/LifeLink.h"
#include "core/RefCountedObj.h"
#include "core/Vector.h"
#include "graphics/Image.h"
#include "quest/BaseSceneObject.h"

namespace vorn::graphics {
class CFont;
class CRenderer;
}  // namespace vorn::graphics

namespace hobe {

// The game's cursor over the GUI cursor: the scene object the player carries
// (drawn scaled to a fixed width beside the mouse, with an optional small
// picture under it), the hint text of the object under the mouse, and the
// drag flag the click flow reads. The scripts decide what is carried and
// call Draw. Main thread only.
class CCursor : public vorn::misc::CRefCountedObj {
public:
    // The process-wide cursor, created on first use and never destroyed.
    static CCursor& Instance();

    // A cursor of its own; the game uses Instance().
    CCursor();
    ~CCursor() override;

    // Carries the object (null for none) and chooses its shown state once:
    // a group shows "__cur", else "__inv", else its first state not hidden,
    // else its first state.
    void SetCursorObject(CBaseSceneObject* object);
    CBaseSceneObject* GetCursorObject() const { return m_Object.get(); }
    CBaseSceneObject* GetShownState() const { return m_ShownState.get(); }
    // Drops the carried object; with all also the hint text and both hint flags.
    void ClearCursor(bool all);

    // Stores the text with its string-table references expanded; the flag is unused.
    void SetHintText(const std::wstring& text, bool flag);
    const std::wstring& GetHintText() const { return m_HintText; }
    // The font of the id, or none (no hint drawn) when the id is unknown.
    void SetHintFont(const std::wstring& fontId);
    const vorn::graphics::CFont* GetHintFont() const { return m_HintFont.Get(); }
    void SetHintOffset(float x, float y) { m_HintOffset = {x, y}; }
    const vorn::misc::Vector<float>& GetHintOffset() const { return m_HintOffset; }
    void SetShowHints(bool show) { m_ShowHints = show; }
    bool GetShowHints() const { return m_ShowHints; }
    void SetDisableHints(bool disable) { m_DisableHints = disable; }
    bool GetDisableHints() const { return m_DisableHints; }
    void SetIsDrag(bool drag) { m_Drag = drag; }
    bool GetIsDrag() const { return m_Drag; }
    void SetWorkAreaSize(float width, float height) { m_WorkAreaSize = {width, height}; }
    void SetWorkAreaOffset(float x, float y) { m_WorkAreaOffset = {x, y}; }
    void SetObjectOffset(float x, float y) { m_ObjectOffset = {x, y}; }
    void SetPreObjectOffset(float x, float y) { m_PreObjectOffset = {x, y}; }
    // Stored for the scripts; the drawing scales by the object width.
    void SetCursorObjectScale(float x, float y) { m_ObjectScale = {x, y}; }
    const vorn::misc::Vector<float>& GetCursorObjectScale() const { return m_ObjectScale; }
    void SetObjectWidth(float width) { m_ObjectWidth = width; }
    // The picture of the image id, initialised afresh.
    void SetPreObject(const std::wstring& imageId);
    const vorn::graphics::CImage& GetPreObject() const { return m_PreObject; }

    // At the GUI cursor's position: the pre-object picture and the carried
    // state scaled to the object width (none for a state of width 0), then
    // the hint text kept left of the work area's right edge.
    void Draw(vorn::graphics::CRenderer& renderer) const;

private:
    void DrawObject(vorn::graphics::CRenderer& renderer, const vorn::misc::Vector<int>& mouse) const;
    void DrawHint(vorn::graphics::CRenderer& renderer, const vorn::misc::Vector<int>& mouse) const;

    CBaseSceneObject::Ptr m_Object;
    CBaseSceneObject::Ptr m_ShownState;
    vorn::misc::Vector<float> m_WorkAreaSize{1024, 768};
    vorn::misc::Vector<float> m_WorkAreaOffset;
    vorn::misc::Vector<float> m_HintOffset{10, 10};
    bool m_Drag = false;
    bool m_ShowHints = true;
    bool m_DisableHints = false;
    std::wstring m_HintText;
    vorn::misc::CLifeLink<const vorn::graphics::CFont> m_HintFont;
    vorn::misc::Vector<float> m_ObjectScale{1, 1};
    vorn::misc::Vector<float> m_ObjectOffset;
    vorn::misc::Vector<float> m_PreObjectOffset;
    vorn::graphics::CImage m_PreObject;
    float m_ObjectWidth = 100;
};

}  // namespace hobe
