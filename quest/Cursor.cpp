/*
 * Implements the game cursor: the carried object, its shown state, the hint text and font, and the
 * drawing of all three at the GUI cursor. The one shared instance is created on first use and held
 * by an extra reference. SetCursorObject fixes the shown state, and ClearCursor drops it. Draw
 * reads the mouse position on each call and draws the pre-object picture, then the shown state,
 * then the hint.
 */
#include "quest/Cursor.h"

#include <cmath>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/Matrix.h"
#include "graphics/ResourceManager.h"
#include "core/StringTable.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "gui/Cursor.h"
#include "quest/ObjectsBox.h"

namespace hobe {

using vorn::graphics::CRenderer;
using vorn::misc::Vector;

CCursor& CCursor::Instance()
{
    // Never destroyed (the carried object's destructor must not run after the
    // statics it uses are gone); the reference taken here keeps a script's
    // last release from deleting it.
    static CCursor* const cursor = [] {
        CCursor* made = new CCursor;
        // The extra reference keeps the count above zero, so releases elsewhere never delete the
        // instance.
        intrusive_ptr_add_ref(made);
        return made;
    }();
    return *cursor;
}

CCursor::CCursor() = default;
CCursor::~CCursor() = default;

void CCursor::SetCursorObject(CBaseSceneObject* object)
{
    m_Object = object;
    // The shown state is chosen only here; later changes to a group's states are not picked up
    // until it is set again.
    m_ShownState = FindShownState(object, L"__cur", L"__inv");
}

void CCursor::ClearCursor(bool all)
{
    m_Object.reset();
    m_ShownState.reset();
    // A partial clear keeps the hint text and the hint flags.
    if (!all) return;
    m_DisableHints = false;
    m_ShowHints = true;
    m_HintText.clear();
}

void CCursor::SetHintText(const std::wstring& text, bool)
{
    // The second argument is ignored.
    m_HintText = vorn::misc::CStringTable::Instance().FormatByStringsID(text);
}

void CCursor::SetHintFont(const std::wstring& fontId)
{
    vorn::core::CApplicationBase* app = vorn::core::GetApplication();
    // A missing application or resource manager leaves the font null, which also logs the warning
    // below.
    vorn::core::CResourceManager* resources = app ? app->GetResourceManager() : nullptr;
    m_HintFont = resources ? resources->GetFont(fontId) : nullptr;
    if (!m_HintFont.Get())
        vorn::core::GetCoreLog().LogFormat(vorn::core::CLogClient::Warning,
                                           L"Game cursor: unknown hint font \"%s\"; no hints drawn", fontId.c_str());
}

void CCursor::SetPreObject(const std::wstring& imageId)
{
    m_PreObject.SetTexture(imageId, true);
}

void CCursor::Draw(CRenderer& renderer) const
{
    const Vector<int> mouse = vorn::gui::CCursor::Instance().GetPosition();
    if (m_ShownState) DrawObject(renderer, mouse);
    // The hint needs hints shown, a font and hints not disabled.
    if (m_ShowHints && m_HintFont.Get() && !m_DisableHints) DrawHint(renderer, mouse);
}

void CCursor::DrawObject(CRenderer& renderer, const Vector<int>& mouse) const
{
    {
        CRenderer::StateGuard state(renderer);
        // The pre-object sits at the mouse plus its own offset, in its own guard so its
        // translation does not reach the carried state.
        renderer.ApplyMatrix(vorn::misc::MatrixTranslation(mouse.X + m_PreObjectOffset.X, mouse.Y + m_PreObjectOffset.Y));
        m_PreObject.Draw(renderer);
    }
    // A state without width has no scale to the object width.
    const float scale = m_ObjectWidth / m_ShownState->GetSize().X;
    // A width of 0 gives an infinite or NaN scale, which skips drawing. Example: object width 100
    // over a state width of 200 gives 0.5.
    if (!std::isfinite(scale)) return;
    CRenderer::StateGuard state(renderer);
    // Truncation places the state on whole pixels.
    const float ox = float(vorn::misc::TruncateToInt(mouse.X + m_ObjectOffset.X));
    const float oy = float(vorn::misc::TruncateToInt(mouse.Y + m_ObjectOffset.Y));
    // Rotation about the placed point, then translation to it, then uniform scale, so the state is
    // drawn centred there.
    renderer.ApplyMatrix(vorn::misc::MatrixRotation(m_ShownState->GetAngle(), ox, oy));
    renderer.ApplyMatrix(vorn::misc::MatrixTranslation(ox, oy));
    renderer.ApplyMatrix(vorn::misc::MatrixScale(scale, scale));
    m_ShownState->Draw(renderer);
}

void CCursor::DrawHint(CRenderer& renderer, const Vector<int>& mouse) const
{
    if (m_HintText.empty()) return;
    const float width = float(m_HintFont.Get()->GetStringWidth(m_HintText));
    const float right = m_WorkAreaOffset.X + m_WorkAreaSize.X;
    float x = m_HintOffset.X + mouse.X;
    // Pulls the text left so its end stays at the work area's right edge, e.g. right 1024 with
    // width 200 moves x from 900 to 824.
    if (x + width > right) x = right - width;
    // Drawn in white, with a fully transparent second colour.
    renderer.RenderString(m_HintFont.Get(), m_HintText.c_str(), x, m_HintOffset.Y + mouse.Y, -1, -1, 1,
                          vorn::graphics::Color(255, 255, 255, 255), vorn::graphics::Color(0, 0, 0, 0));
}

}  // namespace hobe
