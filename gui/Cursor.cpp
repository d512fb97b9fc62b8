/*
 * Keeps the one GUI cursor. Widgets set a kind while they handle a move. Update turns that kind
 * into a system cursor or, with drawn cursors on, into one of the pictures loaded per kind. Draw
 * then puts that picture on the frame, centred on the last stored position.
 */
#include "gui/Cursor.h"

#include "core/Matrix.h"
#include "core/SubSystemLogClient.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Renderer.h"
#include "platform/window/Cursor.h"

namespace vorn::gui {

namespace {

// Per kind from CursorPointer to CursorCustom: the system cursor shown while
// drawn cursors are off (0: none) and the picture drawn while they are on
// (CursorCustom's comes from SetCustomCursor).
struct KindShape {
    unsigned systemCursor;
    const wchar_t* imageId;
};
// Indexed by kind, so its order must follow the Kinds enum; CursorNone lies past its end.
constexpr KindShape kShapes[] = {
    {platform::IDC_ARROW, L"gui_cursors_pointer"},
    {platform::IDC_HAND, L"gui_cursors_hand"},
    {platform::IDC_IBEAM, L"gui_cursors_text"},
    {platform::IDC_WAIT, L"gui_cursors_hourglass"},
    {0, L""},
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];

// The picture's centre on the drawing point.
void Centre(graphics::CImage& image)
{
    const misc::Rect<float>& rect = image.GetRect();
    image.SetTransformationMatrix(misc::MatrixTranslation(-rect.Width / 2, -rect.Height / 2));
}

}  // namespace

CCursor& CCursor::Instance()
{
    // Created on first use and never deleted.
    static CCursor* cursor = new CCursor;
    return *cursor;
}

void CCursor::SetCustomCursor(const graphics::CAnimatedTexture* texture)
{
    m_Kind = CursorCustom;
    m_CustomTexture = texture;
}

void CCursor::MoveTo(const misc::Vector<int>& position)
{
    m_Position = position;
    m_Kind = CursorPointer;
}

void CCursor::EnableCustomCursors(bool on)
{
    m_CustomCursors = on;
    if (on) LoadCursors();
}

void CCursor::LoadCursors()
{
    // Cleared first because it points into the map that is emptied next.
    m_CurrentImage = nullptr;
    m_Images.clear();
    for (int kind = 0; kind < kShapeCount; ++kind) {
        graphics::CImage& image = m_Images.try_emplace(kind, std::wstring(kShapes[kind].imageId)).first->second;
        // The custom kind's picture gets its texture only in Update, so a missing one is not
        // warned about here.
        if (kind != CursorCustom && !image.GetTexture())
            core::GetGuiLog().LogString(core::CLogClient::Warning,
                                        L"Cursor image not found: " + std::wstring(kShapes[kind].imageId));
        Centre(image);
    }
}

void CCursor::Update()
{
    if (!m_CustomCursors) {
        // Kinds outside the table, and those with no system cursor, hide the system cursor.
        const bool shown = m_Kind >= 0 && m_Kind < kShapeCount && kShapes[m_Kind].systemCursor;
        platform::SetCursor(shown ? platform::LoadCursor(nullptr, kShapes[m_Kind].systemCursor) : nullptr);
        return;
    }
    platform::SetCursor(nullptr);
    const auto found = m_Images.find(m_Kind);
    m_CurrentImage = found == m_Images.end() ? nullptr : &found->second;
    // The custom picture takes the texture only when it has changed, and is then centred again
    // because its size may differ.
    if (m_Kind == CursorCustom && m_CurrentImage && m_CurrentImage->GetTexture() != m_CustomTexture.Get()) {
        m_CurrentImage->SetTexture(m_CustomTexture.Get(), true);
        Centre(*m_CurrentImage);
    }
}

void CCursor::Draw(graphics::CRenderer& renderer)
{
    if (!m_CustomCursors || !m_CurrentImage) return;
    // The translation set by Centre puts the picture's middle on this point.
    m_CurrentImage->Draw(renderer, misc::Rect<float>(float(m_Position.X), float(m_Position.Y), 0, 0));
}

}  // namespace vorn::gui
